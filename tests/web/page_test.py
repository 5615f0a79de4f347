#!/usr/bin/env python3
"""The page in a real browser: headless Chromium driven by WebDriver, with
real key presses and clipboard pastes (Ctrl+V), opened from file://.

usage: page_test.py PAGE.html [unittest options]

Expected links are built here with Python's base64 module, independently of
the page.
"""

import base64
import json
import os
import pathlib
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser  # noqa: E402

from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402
from selenium.webdriver.support.ui import Select, WebDriverWait  # noqa: E402

PAGE = None  # set from the command line
FIELDS = ["plain", "thunder", "flashget", "qqdl", "rayfile"]
LABELS = {
    "zh": ["普通地址", "迅雷地址", "快车地址", "旋风地址", "RayFile地址"],
    "en": ["Plain address", "Thunder link", "FlashGet link", "QQ Whirlwind link", "RayFile link"],
}
EXAMPLE = {
    "plain": "http://a.b/c",
    "thunder": "thunder://QUFodHRwOi8vYS5iL2NaWg==",
    "flashget": "flashget://W0ZMQVNIR0VUXWh0dHA6Ly9hLmIvY1tGTEFTSEdFVF0=",
    "qqdl": "qqdl://aHR0cDovL2EuYi9j",
    "rayfile": "fs2you://YS5iL2M=",
}
GBK_NAME = "测试.zip"
UTF8_NAME = "影片.rmvb"


def b64(data):
    return base64.b64encode(data).decode("ascii")


def links_of(address):
    """The four links of an address (bytes)."""
    return {
        "thunder": "thunder://" + b64(b"AA" + address + b"ZZ"),
        "flashget": "flashget://" + b64(b"[FLASHGET]" + address + b"[FLASHGET]"),
        "qqdl": "qqdl://" + b64(address),
        "rayfile": "fs2you://" + b64(address[7:]),
    }


def fields_of(address, shown):
    """All five fields for an address (bytes) shown as the text `shown`."""
    return {"plain": shown, **links_of(address)}


def request_of(address):
    return "".join(chr(b) if 0x20 < b < 0x7F else f"%{b:02X}" for b in address)


class Page(unittest.TestCase):
    language = "zh-CN"
    width, height = 1280, 900

    @classmethod
    def setUpClass(cls):
        cls.downloads = tempfile.mkdtemp(prefix="tarvik-downloads-")
        cls.driver = browser.start(cls.width, cls.height, cls.language, cls.downloads)
        cls.driver.execute_cdp_cmd(
            "Browser.grantPermissions",
            {"permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})

    @classmethod
    def tearDownClass(cls):
        browser.stop(cls.driver)

    def setUp(self):
        self.open_page()

    def open_page(self):
        self.driver.get(PAGE)
        WebDriverWait(self.driver, 10).until(
            lambda d: d.execute_script("return document.documentElement.dataset.ready") == "true")

    # What the page shows.
    def element(self, id_):
        return self.driver.find_element(By.ID, id_)

    def values(self):
        return self.driver.execute_script(
            "return Object.fromEntries(arguments[0].map(id => [id, document.getElementById(id).value]))",
            FIELDS)

    def note(self, field):
        return self.element(field + "-note").text

    def wait_for_download(self, path):
        """Waits until Chromium has saved `path`: it writes a download under
        another name and gives it its own once it is whole."""
        WebDriverWait(self.driver, 10, poll_frequency=0.05).until(
            lambda d: path.exists() and not any(pathlib.Path(self.downloads).glob("*.crdownload")))

    def focused_id(self):
        return self.driver.execute_script("return document.activeElement.id")

    # What the user does.
    def type_into(self, field, text):
        element = self.element(field)
        element.click()
        element.send_keys(text)

    def clear(self, field):
        element = self.element(field)
        element.click()
        element.send_keys(Keys.CONTROL, "a")
        element.send_keys(Keys.DELETE)

    def put_on_clipboard(self, text):
        self.driver.execute_async_script(
            "const done = arguments[1];"
            "navigator.clipboard.writeText(arguments[0]).then(() => done(), e => done(String(e)))", text)

    def clipboard(self):
        return self.driver.execute_async_script(
            "const done = arguments[0]; navigator.clipboard.readText().then(done, e => done('ERROR ' + e))")

    def paste_into(self, field, text):
        """Replaces the field's text by pasting `text` with Ctrl+V."""
        element = self.element(field)
        element.click()
        self.put_on_clipboard(text)
        element.send_keys(Keys.CONTROL, "a")
        element.send_keys(Keys.CONTROL, "v")

    def choose_charset(self, value):
        Select(self.element("charset")).select_by_value(value)

    def assert_fields(self, expected, label=""):
        self.assertEqual(self.values(), expected, label)


class Fields(Page):
    def test_worked_examples_typed_and_pasted_into_each_field(self):
        for way in ["type", "paste"]:
            for field in FIELDS:
                with self.subTest(way=way, field=field):
                    self.open_page()
                    if way == "type":
                        self.type_into(field, EXAMPLE[field])
                    else:
                        self.paste_into(field, EXAMPLE[field])
                    self.assert_fields(EXAMPLE)
                    self.assertEqual([self.note(f) for f in FIELDS], [""] * 5)

    def test_every_key_rewrites_the_other_fields_and_not_the_edited_one(self):
        typed = "http://a.b/" + GBK_NAME
        element = self.element("plain")
        element.click()
        steps = [typed[:i] for i in range(1, len(typed) + 1)] + [typed[:i] for i in range(len(typed) - 1, -1, -1)]
        for i, expected_text in enumerate(steps):
            element.send_keys(typed[i] if i < len(typed) else Keys.BACKSPACE)
            self.assert_fields(fields_of(expected_text.encode("utf-8"), expected_text), repr(expected_text))

    def test_a_link_field_keeps_what_is_typed_while_the_others_follow(self):
        link = links_of(b"http://a.b/long-name.zip")["flashget"]
        element = self.element("flashget")
        element.click()
        for i, key in enumerate(link):
            element.send_keys(key)
            values = self.values()
            self.assertEqual(values["flashget"], link[:i + 1])
            # The others are the links of whatever the plain field shows.
            plain = values["plain"].encode("utf-8")
            links = links_of(plain)
            del links["flashget"]
            self.assertEqual({k: values[k] for k in links}, links, link[:i + 1])
        self.assertEqual(self.values()["plain"], "http://a.b/long-name.zip")

    def test_cut_and_delete_rewrite_the_others(self):
        for field in FIELDS:
            empty = {**fields_of(b"", ""), field: ""}
            for keys in [(Keys.CONTROL, "x"), (Keys.DELETE,), (Keys.BACKSPACE,)]:
                with self.subTest(field=field, keys=keys):
                    self.paste_into(field, EXAMPLE[field])
                    self.assert_fields(EXAMPLE)
                    element = self.element(field)
                    element.send_keys(Keys.CONTROL, "a")
                    element.send_keys(*keys)
                    self.assert_fields(empty)
        self.assertEqual(self.clipboard(), EXAMPLE["rayfile"])

    def test_ime_composition_converts_what_it_commits(self):
        self.type_into("plain", "http://a.b/")
        self.driver.execute_cdp_cmd("Input.imeSetComposition",
                                    {"text": "ce", "selectionStart": 2, "selectionEnd": 2})
        self.driver.execute_cdp_cmd("Input.insertText", {"text": "测试"})
        text = "http://a.b/测试"
        self.assert_fields(fields_of(text.encode("utf-8"), text))

    def test_names_in_each_charset_both_ways(self):
        gbk = GBK_NAME.encode("gbk")
        utf8_of_gbk_name = GBK_NAME.encode("utf-8")
        utf8 = UTF8_NAME.encode("utf-8")
        # charset, bytes of the name in the link, the name shown (None: not text)
        decoding = [
            ("auto", gbk, GBK_NAME), ("gbk", gbk, GBK_NAME), ("utf-8", gbk, None),
            ("auto", utf8, UTF8_NAME), ("utf-8", utf8, UTF8_NAME),
            ("gbk", utf8, utf8.decode("gb18030")),
            ("auto", utf8_of_gbk_name, GBK_NAME), ("gbk", utf8_of_gbk_name, utf8_of_gbk_name.decode("gb18030")),
        ]
        for charset, name, shown in decoding:
            with self.subTest(direction="decode", charset=charset, name=name.hex()):
                self.open_page()
                self.choose_charset(charset)
                address = b"http://a.b/" + name
                self.paste_into("thunder", links_of(address)["thunder"])
                values = self.values()
                if shown is None:
                    self.assertIn("\ufffd", values["plain"])
                    self.assertNotEqual(self.note("thunder") + self.note("plain"), "")
                    # Edited, the shown text no longer holds those bytes: said so.
                    self.element("plain").send_keys("x")
                    self.assertIn("�", self.note("plain"))
                    self.paste_into("thunder", links_of(address)["thunder"])
                    values = self.values()
                else:
                    self.assertEqual(values["plain"], "http://a.b/" + shown)
                del values["plain"]
                self.assertEqual(values, links_of(address))
                self.assertEqual(self.element("plain-open").get_attribute("href"),
                                 "http://a.b/" + request_of(name))
        # charset, name typed, bytes in the links
        encoding = [
            ("auto", GBK_NAME, utf8_of_gbk_name), ("utf-8", GBK_NAME, utf8_of_gbk_name), ("gbk", GBK_NAME, gbk),
            ("auto", UTF8_NAME, utf8), ("utf-8", UTF8_NAME, utf8), ("gbk", UTF8_NAME, UTF8_NAME.encode("gbk")),
        ]
        for charset, name, carried in encoding:
            with self.subTest(direction="encode", charset=charset, name=name):
                self.open_page()
                self.choose_charset(charset)
                self.type_into("plain", "http://a.b/" + name)
                self.assert_fields(fields_of(b"http://a.b/" + carried, "http://a.b/" + name))

    def test_changing_the_charset_converts_the_last_edited_field_again(self):
        self.type_into("plain", "http://a.b/" + GBK_NAME)
        self.assertEqual(self.values()["qqdl"], links_of(("http://a.b/" + GBK_NAME).encode("utf-8"))["qqdl"])
        charset = self.element("charset")
        charset.click()
        charset.send_keys(Keys.ESCAPE)
        # Keyboard: the closed list moves to the next option, GBK.
        charset.send_keys(Keys.ARROW_DOWN)
        self.assertEqual(charset.get_attribute("value"), "gbk")
        self.assertEqual(self.values()["qqdl"], links_of(("http://a.b/" + GBK_NAME).encode("gbk"))["qqdl"])
        self.assertEqual(self.values()["plain"], "http://a.b/" + GBK_NAME)

    def test_mangled_links_are_read_and_the_repair_is_shown(self):
        # Its Base64 text has "+", "/" and "=".
        address = b"http://a.b/????~"
        link = links_of(address)["thunder"]
        base64_text = link[len("thunder://"):]
        # pasted text, whether a repair is reported under the field
        cases = [
            ('"' + link + '"', False),
            ("“" + link + "”。", False),
            ("  " + link + "/ ", False),
            (link.replace("+", " "), True),
            (link.replace("+", "%2B").replace("=", "%3D"), True),
            ("thunder://" + base64_text.replace("+", "-").replace("/", "_"), True),
            (link.rstrip("="), True),
            ("thunder%3A%2F%2F" + base64_text.replace("+", "%2B").replace("/", "%2F").replace("=", "%3D"), True),
        ]
        for text, repaired in cases:
            with self.subTest(text=text):
                self.paste_into("qqdl", text)
                values = self.values()
                self.assertEqual(values["qqdl"], text, "the edited field keeps the pasted text")
                self.assertEqual(values["plain"], address.decode())
                self.assertEqual(values["thunder"], link)
                self.assertEqual(self.note("qqdl") != "", True, "the form it was read as is shown")
                warnings = [w.text for w in self.driver.find_elements(By.CSS_SELECTOR, "#qqdl-note .warn")]
                self.assertEqual(len(warnings) > 0, repaired, warnings)
                for warning in warnings:
                    self.assertRegex(warning, "[\u4e00-\u9fff]", "shown in Chinese")

    def test_rayfile_shows_what_it_cannot_carry(self):
        for address, warned in [("http://a.b/c", False), ("https://a.b/c", True), ("ftp://a.b/c", True)]:
            with self.subTest(address=address):
                self.paste_into("plain", address)
                self.assertEqual(self.note("rayfile"),
                                 "RayFile 链接无法携带此地址：它总是还原为 http://" if warned else "")
                self.assertEqual([self.note(f) for f in FIELDS[:4]], [""] * 4)

    def test_open_link_is_the_exact_request_and_only_for_web_addresses(self):
        cases = [
            (b"http://a.b/" + GBK_NAME.encode("gbk"), "http://a.b/%B2%E2%CA%D4.zip"),
            (b"ftp://a.b/x y", "ftp://a.b/x%20y"),
            (b"javascript:alert(1)", None),
            (b"data:text/html,<b>x</b>", None),
        ]
        for address, href in cases:
            with self.subTest(address=address):
                self.paste_into("qqdl", links_of(address)["qqdl"])
                open_link = self.element("plain-open")
                self.assertEqual(open_link.get_attribute("href"), href)
                self.assertEqual(open_link.get_attribute("aria-disabled"), "false" if href else "true")

    def test_copy_buttons_copy_their_field(self):
        self.type_into("plain", EXAMPLE["plain"])
        for field in FIELDS:
            with self.subTest(field=field):
                self.element(field).click()
                # Keyboard: Tab from the field to its button, Enter presses it.
                self.element(field).send_keys(Keys.TAB)
                self.assertEqual(self.driver.execute_script("return document.activeElement.dataset.for"), field)
                self.driver.switch_to.active_element.send_keys(Keys.ENTER)
                WebDriverWait(self.driver, 5).until(lambda d: self.clipboard() == EXAMPLE[field])


class Batch(Page):
    POST = "\n".join([
        "Files of the week:",
        '<a href="{t}">{t}</a>',
        "{g}",
        "QUFodHRwOi8vYS5iL2NaWg==",
        "{q}",
        "http://x.y/z",
        "{t}",
    ])

    def fill(self, text):
        self.paste_into("batch-input", text)

    def rows(self):
        return self.driver.execute_script(
            "return [...document.querySelectorAll('#batch-results tbody tr')].map(tr =>"
            " [tr.className, ...[...tr.cells].map(td => td.textContent)])")

    def test_rows_counts_and_downloads(self):
        gbk = b"http://a.b/" + GBK_NAME.encode("gbk")
        self.fill(self.POST.format(t=EXAMPLE["thunder"], g=links_of(gbk)["flashget"], q=links_of(gbk)["qqdl"]))
        rows = self.rows()
        self.assertEqual([(r[0], r[2]) for r in rows], [
            ("", "http://a.b/c"),
            ("", "http://a.b/" + GBK_NAME),
            ("failed", ""),
            ("", "http://x.y/z"),
        ])
        self.assertTrue(rows[0][1].endswith(EXAMPLE["thunder"]) and "2" in rows[0][1], rows[0][1])
        self.assertIn("QUFodHRwOi8vYS5iL2NaWg==", rows[2][1])
        self.assertNotEqual(rows[2][3], "")
        counts = self.element("batch-counts").text
        for number in ["3", "1"]:
            self.assertIn(number, counts)
        self.assertIn("重复 3", counts)

        expected = {
            "batch-list": ("tarvik-links.txt", "http://a.b/c\nhttp://a.b/%B2%E2%CA%D4.zip\nhttp://x.y/z\n"),
            "batch-aria2": ("tarvik-aria2.txt",
                            "http://a.b/c\n  out=c\nhttp://a.b/%B2%E2%CA%D4.zip\n  out=测试.zip\n"
                            "http://x.y/z\n  out=z\n"),
        }
        for button, (name, content) in expected.items():
            with self.subTest(download=name):
                path = pathlib.Path(self.downloads, name)
                if path.exists():
                    path.unlink()
                self.element(button).send_keys(Keys.ENTER)
                self.wait_for_download(path)
                self.assertEqual(path.read_bytes().decode("utf-8"), content)
        self.element("batch-copy").click()
        WebDriverWait(self.driver, 5).until(
            lambda d: self.clipboard() == "http://a.b/c\nhttp://a.b/测试.zip\nhttp://x.y/z\n")

    def test_typing_converts_as_it_changes(self):
        self.type_into("batch-input", EXAMPLE["qqdl"])
        self.assertEqual([r[2] for r in self.rows()], ["http://a.b/c"])
        self.element("batch-input").send_keys(Keys.BACKSPACE)
        self.assertEqual([r[2] for r in self.rows()], ["http://a.b/"])
        self.assertFalse(self.element("batch-list").get_attribute("disabled"))
        self.clear("batch-input")
        self.assertEqual(self.rows(), [])
        self.assertTrue(self.element("batch-list").get_attribute("disabled"))

    def test_ten_thousand_links(self):
        links = "\n".join(links_of(f"http://a.b/{i}.zip".encode())["thunder"] for i in range(10000))
        self.fill(links)
        WebDriverWait(self.driver, 10).until(lambda d: len(self.rows()) == 10000)
        self.assertEqual(self.rows()[-1][2], "http://a.b/9999.zip")


class Offline(Page):
    def test_opened_from_file_with_networking_off_makes_no_request(self):
        self.driver.execute_cdp_cmd("Network.enable", {})
        self.driver.execute_cdp_cmd("Network.emulateNetworkConditions", {
            "offline": True, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})
        self.driver.get("about:blank")
        self.driver.get_log("performance")
        self.driver.get_log("browser")
        self.open_page()
        self.paste_into("thunder", links_of(b"http://a.b/" + GBK_NAME.encode("gbk"))["thunder"])
        self.type_into("plain", "x")
        self.paste_into("batch-input", EXAMPLE["flashget"] + "\n" + EXAMPLE["qqdl"])
        aria2 = pathlib.Path(self.downloads, "tarvik-aria2.txt")
        if aria2.exists():
            aria2.unlink()
        self.element("batch-aria2").click()
        self.wait_for_download(aria2)
        language = self.driver.execute_script("return document.documentElement.lang")
        self.element("language").click()
        WebDriverWait(self.driver, 5).until(
            lambda d: d.execute_script("return document.documentElement.lang") != language)
        self.assertEqual(self.values()["plain"], "http://a.b/" + GBK_NAME + "x")
        requests = []
        for entry in self.driver.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            if message["method"] == "Network.requestWillBeSent":
                requests.append(message["params"]["request"]["url"])
        # The page itself, and the aria2 file saved from memory.
        self.assertEqual([url for url in requests if not url.startswith("blob:")], [PAGE])
        self.assertEqual(self.driver.execute_script(
            "return performance.getEntriesByType('resource').map(e => e.name)"), [])
        self.assertEqual([e for e in self.driver.get_log("browser") if e["level"] == "SEVERE"], [])
        self.driver.execute_cdp_cmd("Network.emulateNetworkConditions", {
            "offline": False, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})


class Keyboard(Page):
    def test_tab_order_labels_and_visible_focus(self):
        self.type_into("plain", EXAMPLE["plain"])
        self.type_into("batch-input", EXAMPLE["qqdl"])
        # Sequential focus navigation starts after what was clicked last.
        self.driver.find_element(By.TAG_NAME, "h1").click()
        self.driver.switch_to.active_element.send_keys(Keys.TAB)
        order = [self.focused_id() or self.driver.execute_script(
            "return document.activeElement.dataset.for ? 'copy-' + document.activeElement.dataset.for : ''")]
        for _ in range(16):
            self.driver.switch_to.active_element.send_keys(Keys.TAB)
            order.append(self.focused_id() or self.driver.execute_script(
                "return document.activeElement.dataset.for ? 'copy-' + document.activeElement.dataset.for : ''"))
            outline = self.driver.execute_script(
                "const s = getComputedStyle(document.activeElement);"
                "return s.outlineStyle !== 'none' && parseFloat(s.outlineWidth) >= 2")
            self.assertTrue(outline, order[-1])
        self.assertEqual(order, [
            "language", "charset",
            "plain", "copy-plain", "plain-open", "thunder", "copy-thunder", "flashget", "copy-flashget",
            "qqdl", "copy-qqdl", "rayfile", "copy-rayfile", "batch-input", "batch-copy", "batch-list",
            "batch-aria2"][:len(order)])
        labels = self.driver.execute_script(
            "return arguments[0].map(id => document.getElementById(id).labels[0].textContent)", FIELDS)
        self.assertEqual(labels, LABELS["zh"])


class English(Page):
    language = "en-US"

    def test_english_by_default_and_the_switch(self):
        def labels():
            return self.driver.execute_script(
                "return arguments[0].map(id => document.getElementById(id).labels[0].textContent)", FIELDS)
        self.assertEqual(labels(), LABELS["en"])
        self.assertEqual(self.driver.execute_script("return document.documentElement.lang"), "en")
        self.paste_into("plain", "https://a.b/c")
        self.assertIn("RayFile link cannot carry", self.note("rayfile"))
        self.element("language").send_keys(Keys.ENTER)
        self.assertEqual(labels(), LABELS["zh"])
        self.assertIn("RayFile 链接无法携带", self.note("rayfile"))
        self.assertEqual(self.driver.execute_script("return document.documentElement.lang"), "zh-CN")
        self.assertEqual(self.element("language").text, "English")
        self.element("language").send_keys(Keys.ENTER)
        self.assertEqual(labels(), LABELS["en"])


class WithoutWebAssembly(Page):
    def open_page(self):
        # A browser with no WebAssembly, from before the page's own script.
        self.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument",
                                    {"source": "delete globalThis.WebAssembly;"})
        self.driver.get(PAGE)

    def test_the_page_says_it_cannot_convert(self):
        alert = self.driver.find_element(By.CSS_SELECTOR, "[role=alert]")
        self.assertIn("WebAssembly", alert.text)
        self.assertEqual(self.driver.find_elements(By.ID, "plain"), [])


class Phone(Page):
    width, height = 360, 740

    def setUp(self):
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": 360, "height": 740, "deviceScaleFactor": 2, "mobile": True})
        self.open_page()

    def test_no_horizontal_scroll_at_360_pixels(self):
        self.assertEqual(self.driver.execute_script("return window.innerWidth"), 360)
        long_address = "http://a.b/" + "很长的文件名" * 20 + ".zip"
        self.paste_into("plain", long_address)
        self.paste_into("batch-input", "\n".join(
            [links_of(long_address.encode("utf-8"))["thunder"], "x" * 300, "http://x.y/" + "z" * 300]))
        self.assertEqual(len(self.driver.find_elements(By.CSS_SELECTOR, "#batch-results tbody tr")), 3)
        widths = self.driver.execute_script(
            "return [document.documentElement.scrollWidth, document.body.scrollWidth,"
            " Math.max(...[...document.querySelectorAll('input, button, textarea, table')]"
            ".map(e => e.getBoundingClientRect().right))]")
        for width in widths:
            self.assertLessEqual(width, 360)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    PAGE = pathlib.Path(sys.argv.pop(1)).resolve().as_uri()
    unittest.main(verbosity=2)
