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
import struct
import sys
import tempfile
import unittest
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser  # noqa: E402

from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402
from selenium.webdriver.support.ui import Select, WebDriverWait  # noqa: E402

PAGE = None  # set from the command line
# axe-core, which scripts/setup.sh installs from npm.
AXE = pathlib.Path(os.environ.get("TARVIK_AXE") or pathlib.Path(__file__).resolve().parents[2]
                   / "build" / "node" / "node_modules" / "axe-core" / "axe.min.js")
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


def png_pixels(data):
    """The RGB(A) rows of an 8-bit, non-interlaced PNG (as Chromium writes
    its screenshots): a list of bytes objects, and the bytes per pixel."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    at, chunks, header = 8, [], None
    while at < len(data):
        size, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + size]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            chunks.append(body)
        at += 12 + size
    width, height, depth, colour, _, _, interlace = header
    assert depth == 8 and colour in (2, 6) and interlace == 0, header
    step = 3 if colour == 2 else 4
    raw = zlib.decompress(b"".join(chunks))
    stride = width * step
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - step] if i >= step else 0
            up, corner = previous[i], previous[i - step] if i >= step else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                near = min((abs(p - left), 0, left), (abs(p - up), 1, up), (abs(p - corner), 2, corner))[2]
                line[i] = (line[i] + near) & 0xFF
        rows.append(bytes(line))
        previous = line
    return rows, step


def luminance(rgb):
    """Relative luminance (WCAG) of an sRGB colour of 0-255 channels."""
    def linear(c):
        c /= 255
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (linear(c) for c in rgb[:3])
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    high, low = sorted([luminance(a), luminance(b)], reverse=True)
    return (high + 0.05) / (low + 0.05)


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

    def wait(self, condition, seconds=10):
        return WebDriverWait(self.driver, seconds).until(lambda d: condition())

    def wait_batch(self, seconds=30):
        """Waits until the table shows the result of the batch box's text."""
        self.wait(lambda: self.element("batch-results").get_attribute("data-state") == "done", seconds)

    def rows(self):
        """The drawn rows of the batch table: state, line, found link (whole),
        address, status."""
        return self.driver.execute_script(
            "return [...document.querySelectorAll('#batch-results tbody tr')].map(tr => {"
            " const found = tr.querySelector('.found');"
            " return [tr.className, tr.querySelector('.line').textContent,"
            "  found.querySelector('.full') ? found.querySelector('.full').textContent : found.textContent,"
            "  tr.cells[1].textContent, tr.cells[2].textContent]; })")

    def every_row(self):
        """Every row of the table, scrolled through from top to bottom: its
        state, its address and the marks of the invisible characters in it."""
        found = {}
        top = 0
        while True:
            drawn, bottom = self.driver.execute_async_script(
                "const [top, done] = arguments; const view = document.getElementById('batch-view');"
                "view.scrollTop = top;"
                # The table draws in the frame after the scroll.
                "requestAnimationFrame(() => requestAnimationFrame(() => done(["
                " [...document.querySelectorAll('#batch-results tbody tr')].map(tr =>"
                "  [tr.getAttribute('aria-rowindex'), [tr.className, tr.cells[1].textContent,"
                "   [...tr.cells[1].querySelectorAll('.invisible')].map(e => e.textContent).join('')]]),"
                " view.scrollTop + view.clientHeight >= view.scrollHeight - 1])))", top)
            found.update(drawn)
            if bottom:
                return [found[k] for k in sorted(found, key=int)]
            top += 400

    def announced(self):
        return self.element("announce").text.strip()

    def downloaded(self, button, name):
        """Presses `button` and returns the text of the file it saves."""
        path = pathlib.Path(self.downloads, name)
        if path.exists():
            path.unlink()
        self.element(button).send_keys(Keys.ENTER)
        self.wait_for_download(path)
        return path.read_bytes().decode("utf-8")

    def assert_no_axe_violation(self, label):
        self.driver.execute_script(AXE.read_text(encoding="utf-8"))
        violations = self.driver.execute_async_script(
            "const done = arguments[0];"
            "axe.run(document, {resultTypes: ['violations']}).then("
            " r => done(r.violations.map(v => [v.id, v.nodes.map(n => n.target.join(' ')).slice(0, 3)])),"
            " e => done([['error', String(e)]]))")
        self.assertEqual(violations, [], label)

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
        steps = [typed[:i] for i in range(1, len(typed) + 1)] + [typed[:i] for i in range(len(typed) - 1, 0, -1)]
        for i, expected_text in enumerate(steps):
            element.send_keys(typed[i] if i < len(typed) else Keys.BACKSPACE)
            # The links are of the address as read: a "." that ends the text
            # so far is taken for a sentence's, and said to be.
            address = expected_text.rstrip(".")
            self.assert_fields(fields_of(address.encode("utf-8"), expected_text), repr(expected_text))
        # The last character gone, so is every field's text.
        element.send_keys(Keys.BACKSPACE)
        self.assert_fields(dict.fromkeys(FIELDS, ""))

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

    def test_an_emptied_field_empties_the_others(self):
        empty = dict.fromkeys(FIELDS, "")
        for field in FIELDS:
            for keys in [(Keys.CONTROL, "x"), (Keys.DELETE,), (Keys.BACKSPACE,)]:
                with self.subTest(field=field, keys=keys):
                    self.paste_into(field, EXAMPLE[field])
                    self.assert_fields(EXAMPLE)
                    element = self.element(field)
                    element.send_keys(Keys.CONTROL, "a")
                    element.send_keys(*keys)
                    self.assert_fields(empty)
                    # No warning is left for an address that is not there.
                    self.assertEqual([self.note(f) for f in FIELDS], [""] * 5)
                    self.assertEqual(self.element("plain-open").get_attribute("aria-disabled"), "true")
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

    def test_a_link_cut_short_says_so_in_words(self):
        for text, cut in [("thunder://QUFodHRwOi8vYS5iL2Q", True), ("thunder://QUFodHRw", True),
                          (EXAMPLE["thunder"], False), (EXAMPLE["thunder"].rstrip("="), False)]:
            with self.subTest(text=text):
                self.paste_into("thunder", text)
                self.assertEqual("链接不完整：结尾缺失" in self.note("plain"), cut, self.note("plain"))

    def test_rayfile_shows_what_it_cannot_carry(self):
        for address, warned in [("http://a.b/c", False), ("https://a.b/c", True), ("ftp://a.b/c", True)]:
            with self.subTest(address=address):
                self.paste_into("plain", address)
                self.assertEqual(self.note("rayfile"),
                                 "RayFile 链接无法携带此地址：它总是还原为 http://" if warned else "")
                self.assertEqual([self.note(f) for f in FIELDS[:4]], [""] * 4)

    def test_a_charset_the_host_settled_is_a_milder_note_than_one_unsure(self):
        # 你好 in GBK is also Big5, EUC-JP and EUC-KR.
        name = "你好.txt".encode("gbk")
        colours = {}
        # host, the kind of note, its text
        cases = [
            ("a.b", "warn", "名称按 GBK 读出，也可能是 Big5, EUC-JP, EUC-KR"),
            ("dl.example.cn", "mild", "名称按 GBK 读出（主机所在地区常用的字符集），也可能是 Big5, EUC-JP, EUC-KR"),
        ]
        for host, kind, text in cases:
            with self.subTest(host=host):
                self.paste_into("qqdl", links_of(b"http://" + host.encode() + b"/" + name)["qqdl"])
                self.assertEqual(self.values()["plain"], "http://" + host + "/你好.txt")
                shown = self.driver.find_elements(By.CSS_SELECTOR, "#qqdl-note .warn, #qqdl-note .mild")
                self.assertEqual([(e.get_attribute("class"), e.text) for e in shown], [(kind, text)])
                colours[kind] = shown[0].value_of_css_property("color")
        self.assertNotEqual(colours["mild"], colours["warn"])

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
                self.wait(lambda: self.clipboard() == EXAMPLE[field], 5)
                self.wait(lambda: self.announced().startswith("已复制"), 5)

    def test_copy_gives_the_readable_address_or_the_exact_request(self):
        name = "http://a.b/" + GBK_NAME
        self.choose_charset("gbk")
        self.type_into("plain", name)
        cases = [("copy", name, "已复制地址"), ("plain-copy-request", "http://a.b/%B2%E2%CA%D4.zip", "已复制请求")]
        for button, text, said in cases:
            with self.subTest(button=button):
                self.put_on_clipboard("")
                if button == "copy":
                    self.driver.find_element(By.CSS_SELECTOR, "button.copy[data-for=plain]").click()
                else:
                    self.element(button).click()
                self.wait(lambda: self.clipboard() == text, 5)
                self.wait(lambda: self.announced() == said, 5)
        # One live region speaks; the notes are descriptions, not live.
        self.assertEqual(self.driver.execute_script(
            "return [...document.querySelectorAll('[aria-live]')].map(e => e.id)"), ["announce"])

    def test_enter_adds_no_line_break(self):
        self.type_into("thunder", EXAMPLE["thunder"])
        self.element("thunder").send_keys(Keys.ENTER, Keys.SHIFT + Keys.ENTER)
        self.assert_fields(EXAMPLE)

    def test_a_field_takes_the_link_out_of_what_is_pasted(self):
        first, second = links_of(b"http://a.b/1.zip"), links_of(b"http://a.b/2.zip")
        post = "\n".join(["下载地址：", "正片：" + first["thunder"], "备用 " + second["qqdl"], "密码 1234"])
        # pasted text, what the field takes, the links counted in the note (0: no offer)
        cases = [
            ("正片：" + first["thunder"], first["thunder"], 0),
            ("下载 " + first["flashget"] + " 提取码 abcd", first["flashget"], 0),
            (first["qqdl"] + " " + second["qqdl"], first["qqdl"], 2),
            ("http://a.b/1.zip\r\n\r\nhttp://a.b/2.zip\r\n", "http://a.b/1.zip", 2),
            (post, first["thunder"], 2),
        ]
        for text, taken, offered in cases:
            for field in ["plain", "qqdl"]:
                with self.subTest(text=text, field=field):
                    self.open_page()
                    self.paste_into(field, text)
                    values = self.values()
                    self.assertEqual(values[field], taken)
                    if field == "plain":
                        self.assertEqual(values["thunder"], first["thunder"])
                    else:
                        self.assertEqual(values["plain"], "http://a.b/1.zip")
                    offers = self.driver.find_elements(By.CSS_SELECTOR, f"#{field}-note button.send")
                    self.assertEqual(len(offers), 1 if offered else 0)
                    if offered:
                        self.assertIn(str(offered), self.note(field))
        # The offer sends the whole text to the batch.
        self.driver.find_element(By.CSS_SELECTOR, "#qqdl-note button.send").click()
        self.assertEqual(self.element("batch-input").get_attribute("value"), post)
        self.wait_batch()
        self.assertEqual(sorted(r[3] for r in self.rows()), ["http://a.b/1.zip", "http://a.b/2.zip"])
        self.assertEqual(self.focused_id(), "batch-input")
        # Typing on in the field drops the offer.
        self.element("qqdl").send_keys(Keys.END, "x")
        self.assertEqual(self.driver.find_elements(By.CSS_SELECTOR, "#qqdl-note button.send"), [])

    def test_invisible_and_direction_characters_are_shown(self):
        characters = [0x01, 0x1B, 0x7F, 0x85, 0x9B, 0xAD, 0x061C, 0x180E, *range(0x200B, 0x2010),
                      0x2028, 0x2029, *range(0x202A, 0x202F), *range(0x2060, 0x2065), *range(0x2066, 0x206A),
                      0xFEFF, 0xFFF9, 0xE0001]
        addresses = [f"http://a.b/invoice_2024{chr(c)}fdp.exe" for c in characters]
        self.choose_charset("utf-8")
        for code, address in zip(characters, addresses):
            with self.subTest(code=f"U+{code:04X}"):
                self.paste_into("qqdl", links_of(address.encode("utf-8"))["qqdl"])
                marks = [e.text for e in self.driver.find_elements(By.CSS_SELECTOR, "#plain-note .invisible")]
                self.assertEqual(marks, [f"⟨U+{code:04X}⟩"])
        # A tab is taken out, as browsers take it out of an address, and said
        # to be.
        self.paste_into("qqdl", links_of(b"http://a.b/invoice_2024\tfdp.exe")["qqdl"])
        self.assertEqual(self.values()["plain"], "http://a.b/invoice_2024fdp.exe")
        self.assertIn("U+0009", self.note("qqdl"))
        self.paste_into("batch-input", "\n".join(links_of(a.encode("utf-8"))["thunder"] for a in addresses))
        self.wait_batch()
        shown = [marks for _, _, marks in self.every_row()]
        self.assertEqual(sorted(shown), sorted(f"⟨U+{c:04X}⟩" for c in characters))
        # aria2's file names them as the reading library does: none of them
        # is written into a name.
        aria2 = self.downloaded("batch-aria2", "tarvik-aria2.txt")
        names = [line[len("  out="):] for line in aria2.splitlines() if line.startswith("  out=")]
        self.assertTrue(names)
        for name in names:
            self.assertFalse(any(chr(c) in name for c in characters), ascii(name))
        self.assert_no_axe_violation("invisible characters")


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
        self.wait_batch()

    def test_rows_counts_and_downloads(self):
        gbk = b"http://a.b/" + GBK_NAME.encode("gbk")
        self.fill(self.POST.format(t=EXAMPLE["thunder"], g=links_of(gbk)["flashget"], q=links_of(gbk)["qqdl"]))
        rows = self.rows()
        # Failed rows first.
        self.assertEqual([(r[0], r[3]) for r in rows], [
            ("failed", ""),
            ("converted", "http://a.b/c"),
            ("converted", "http://a.b/" + GBK_NAME),
            ("converted", "http://x.y/z"),
        ])
        self.assertEqual([r[1] for r in rows], ["第 4 行", "第 2 行", "第 3 行", "第 6 行"])
        self.assertEqual(rows[1][2], EXAMPLE["thunder"])
        self.assertIn("QUFodHRwOi8vYS5iL2NaWg==", rows[0][2])
        self.assertTrue(rows[0][4].startswith("失败"), rows[0][4])
        self.assertEqual(self.element("batch-counts").text, "已转换 3 个，不完整 0 个，失败 1 个，重复 3 个已略去，1 行无链接的文字")

        self.assertEqual(self.downloaded("batch-list", "tarvik-links.txt"),
                         "http://a.b/c\nhttp://a.b/%B2%E2%CA%D4.zip\nhttp://x.y/z\n")
        self.assertEqual(self.downloaded("batch-aria2", "tarvik-aria2.txt"),
                         "http://a.b/c\n  out=c\nhttp://a.b/%B2%E2%CA%D4.zip\n  out=测试.zip\n"
                         "http://x.y/z\n  out=z\n")
        copies = [
            ("batch-copy", "http://a.b/c\nhttp://a.b/测试.zip\nhttp://x.y/z\n", "已复制 3 个地址"),
            ("batch-copy-requests", "http://a.b/c\nhttp://a.b/%B2%E2%CA%D4.zip\nhttp://x.y/z\n", "已复制 3 个请求"),
        ]
        for button, text, said in copies:
            with self.subTest(copy=button):
                self.element(button).click()
                self.wait(lambda: self.clipboard() == text, 5)
                self.wait(lambda: self.announced() == said, 5)

    def test_three_states_their_counts_and_what_the_downloads_hold(self):
        self.fill("\n".join([
            "正片：thunder://QUFodHRwOi8vYS5iL2NaWg==",
            "下载：thunder://QUFodHRwOi8vYS5iL2Q",
            "第99集 thunder://!!!!",
            "备用：thunder://这个链接失效了",
            "下载：thunder://",
        ]))
        rows = self.rows()
        # Failed rows first, then incomplete ones, each in the order of the text.
        self.assertEqual([(r[0], r[1], r[3]) for r in rows], [
            ("failed", "第 3 行", ""), ("failed", "第 4 行", ""), ("failed", "第 5 行", ""),
            ("incomplete", "第 2 行", "http://a.b"),
            ("converted", "第 1 行", "http://a.b/c"),
        ])
        self.assertTrue(rows[3][4].startswith("不完整链接不完整：结尾缺失"), rows[3][4])
        self.assertTrue(rows[0][4].startswith("失败读不出地址"), rows[0][4])
        self.assertTrue(self.element("batch-counts").text.startswith("已转换 1 个，不完整 1 个，失败 3 个"))
        # Left out of both downloads and both copies, unless asked for.
        downloads = [("batch-list", "tarvik-links.txt", "http://a.b/c\n", "http://a.b/c\nhttp://a.b\n"),
                     ("batch-aria2", "tarvik-aria2.txt", "http://a.b/c\n  out=c\n", "http://a.b/c\n  out=c\nhttp://a.b\n")]
        copies = [("batch-copy", "http://a.b/c\n", "http://a.b/c\nhttp://a.b\n"),
                  ("batch-copy-requests", "http://a.b/c\n", "http://a.b/c\nhttp://a.b\n")]
        for ticked in [False, True]:
            if ticked:
                self.element("batch-incomplete").click()
            for button, name, without, including in downloads:
                with self.subTest(download=name, ticked=ticked):
                    self.assertEqual(self.downloaded(button, name), including if ticked else without)
            for button, without, including in copies:
                with self.subTest(copy=button, ticked=ticked):
                    self.put_on_clipboard("")
                    self.element(button).click()
                    self.wait(lambda: self.clipboard() == (including if ticked else without), 5)
        Select(self.element("batch-filter")).select_by_value("problems")
        self.assertEqual([r[0] for r in self.rows()], ["failed"] * 3 + ["incomplete"])
        Select(self.element("batch-filter")).select_by_value("incomplete")
        self.assertEqual([r[3] for r in self.rows()], ["http://a.b"])
        self.assert_no_axe_violation("three states")

    def test_only_incomplete_rows_leave_the_downloads_off_until_ticked(self):
        self.fill("下载：thunder://QUFodHRwOi8vYS5iL2Q")
        for button in ["batch-copy", "batch-copy-requests", "batch-list", "batch-aria2"]:
            self.assertTrue(self.element(button).get_attribute("disabled"), button)
        self.element("batch-incomplete").click()
        self.assertEqual(self.downloaded("batch-list", "tarvik-links.txt"), "http://a.b\n")

    def test_each_row_copies_both_kinds_and_opens(self):
        gbk = b"http://a.b/" + GBK_NAME.encode("gbk")
        self.fill(links_of(gbk)["qqdl"] + "\n" + links_of(b"javascript:alert(1)")["qqdl"])
        row = self.driver.find_element(By.CSS_SELECTOR, "#batch-results tbody tr:nth-child(1)")
        for kind, text in [("address", "http://a.b/" + GBK_NAME), ("request", "http://a.b/%B2%E2%CA%D4.zip")]:
            with self.subTest(kind=kind):
                row.find_element(By.CSS_SELECTOR, f"button[data-kind={kind}]").send_keys(Keys.ENTER)
                self.wait(lambda: self.clipboard() == text, 5)
        links = self.driver.find_elements(By.CSS_SELECTOR, "#batch-results tbody .open")
        self.assertEqual([link.get_attribute("href") for link in links], ["http://a.b/%B2%E2%CA%D4.zip", None])
        self.assertEqual(links[1].get_attribute("aria-disabled"), "true")
        reasons = [e.text for e in self.driver.find_elements(By.CSS_SELECTOR, "#batch-results tbody .reason")]
        self.assertEqual(reasons, ["不能打开：不是 http、https 或 ftp 地址"])

    def test_a_long_found_link_is_cut_in_the_middle_and_whole_on_focus(self):
        link = links_of(b"http://a.b/" + b"long-name" * 5 + b".zip")["thunder"]
        self.fill(link)
        found = self.driver.find_element(By.CSS_SELECTOR, "#batch-results .found")
        short, full = (found.find_element(By.CSS_SELECTOR, c) for c in [".short", ".full"])
        self.assertEqual(short.text, link[:15] + "…" + link[-4:])
        self.assertLessEqual(full.size["width"], 1)
        # Tab from the batch box's last control reaches the row's link.
        self.element("batch-filter").send_keys(Keys.TAB)
        self.assertEqual(self.driver.execute_script("return document.activeElement.className"), "found")
        self.assertFalse(short.is_displayed())
        self.assertEqual(full.text, link)
        self.assertGreater(full.size["width"], 100)

    def test_the_filter_shows_one_state(self):
        self.fill("\n".join([EXAMPLE["qqdl"], "thunder://!!!!!!!!", EXAMPLE["flashget"] + "x", "qqdl://aHR0cDovL3gueS96"]))
        cases = [("all", ["failed", "converted", "converted"]), ("failed", ["failed"]),
                 ("problems", ["failed"]), ("converted", ["converted", "converted"]), ("incomplete", [])]
        for value, states in cases:
            with self.subTest(filter=value):
                Select(self.element("batch-filter")).select_by_value(value)
                self.assertEqual([r[0] for r in self.rows()], states)

    def test_typing_converts_as_it_changes(self):
        self.type_into("batch-input", EXAMPLE["qqdl"])
        self.wait_batch()
        self.assertEqual([r[3] for r in self.rows()], ["http://a.b/c"])
        self.assertFalse(self.element("batch-list").get_attribute("disabled"))
        # Cut short, the link leaves stray bits: incomplete, and out of the downloads.
        self.element("batch-input").send_keys(Keys.BACKSPACE)
        self.wait_batch()
        self.assertEqual([(r[0], r[3]) for r in self.rows()], [("incomplete", "http://a.b/")])
        self.assertTrue(self.element("batch-list").get_attribute("disabled"))
        self.clear("batch-input")
        self.wait_batch()
        self.assertEqual(self.rows(), [])
        self.assertEqual(self.element("batch-counts").text, "")
        self.assertTrue(self.element("batch-list").get_attribute("disabled"))

    def test_ten_thousand_links_are_drawn_where_they_are_in_view(self):
        links = "\n".join(links_of(f"http://a.b/{i}.zip".encode())["thunder"] for i in range(10000))
        self.fill(links)
        self.assertTrue(self.element("batch-counts").text.startswith("已转换 10000 个"))
        drawn = len(self.rows())
        self.assertLess(drawn, 200)
        self.assertEqual(self.rows()[0][3], "http://a.b/0.zip")
        self.driver.execute_script("const v = document.getElementById('batch-view'); v.scrollTop = v.scrollHeight;")
        self.wait(lambda: self.rows() and self.rows()[-1][3] == "http://a.b/9999.zip")
        self.assertEqual(self.driver.execute_script(
            "return document.querySelector('#batch-results tbody tr:last-child').getAttribute('aria-rowindex')"), "10001")
        self.assertEqual(self.downloaded("batch-list", "tarvik-links.txt").count("\n"), 10000)

    def test_a_large_paste_is_held_beside_the_box(self):
        links = [links_of(f"http://a.b/{i}.zip".encode())["qqdl"] for i in range(3000)]
        self.fill("\n".join(links))
        held = self.element("batch-held-text")
        self.assertTrue(held.is_displayed())
        self.assertIn("3000 行", held.text)
        self.assertEqual(self.element("batch-input").get_attribute("value"), "")
        self.assert_no_axe_violation("held paste")
        # The paste's counts are said once.
        self.assertEqual(self.announced(), self.element("batch-counts").text)
        # What is typed in the box comes after the held text.
        typed = links_of(b"http://a.b/typed.zip")["flashget"]
        self.type_into("batch-input", typed)
        self.wait_batch()
        self.assertTrue(self.element("batch-counts").text.startswith("已转换 3001 个"))
        self.assertEqual(self.downloaded("batch-list", "tarvik-links.txt").splitlines()[-2:],
                         ["http://a.b/2999.zip", "http://a.b/typed.zip"])
        # Put back in the box, the whole text is there in its order.
        self.element("batch-held-edit").click()
        self.wait_batch()
        self.assertFalse(self.element("batch-held").is_displayed())
        self.assertEqual(self.element("batch-input").get_attribute("value"),
                         "\n".join(links + [typed]))
        self.assertTrue(self.element("batch-counts").text.startswith("已转换 3001 个"))
        # Removed, only the box's text is left.
        self.clear("batch-input")
        self.fill("\n".join(links))
        self.type_into("batch-input", EXAMPLE["qqdl"])
        self.element("batch-held-clear").click()
        self.wait_batch()
        self.assertEqual([r[3] for r in self.rows()], ["http://a.b/c"])
        self.assertEqual(self.focused_id(), "batch-input")

    def test_tab_goes_through_the_rows_and_keeps_focus_as_the_view_follows(self):
        self.fill("\n".join(links_of(f"http://a.b/{i}.zip".encode())["qqdl"] for i in range(200)))
        self.element("batch-filter").click()
        self.element("batch-filter").send_keys(Keys.ESCAPE)
        seen = set()
        for _ in range(160):
            self.driver.switch_to.active_element.send_keys(Keys.TAB)
            index = self.driver.execute_script(
                "const e = document.activeElement; const tr = e.closest('#batch-results tbody tr');"
                "return tr ? tr.getAttribute('aria-rowindex') : e.id || e.tagName")
            self.assertTrue(index.isdigit(), index)
            seen.add(int(index))
        # Four stops a row: the found link, copy, copy request, open.
        self.assertEqual(seen, set(range(2, 2 + 40)))

    def test_a_hundred_thousand_links_leave_the_page_answering(self):
        links = "\n".join(links_of(f"http://a.b/{i}.zip".encode())["thunder"] for i in range(100000))
        self.paste_into("batch-input", links)
        # While the batch converts, and after, keys in either box are answered.
        self.type_into("plain", "http://a.b/c")
        self.assertEqual(self.values()["qqdl"], EXAMPLE["qqdl"])
        self.assertIn("100000 行", self.element("batch-held-text").text)
        self.element("batch-input").send_keys(EXAMPLE["flashget"])
        self.wait_batch(120)
        self.assertTrue(self.element("batch-counts").text.startswith("已转换 100001 个"), self.element("batch-counts").text)
        self.assertLess(len(self.rows()), 200)
        self.element("plain").send_keys(Keys.BACKSPACE)
        self.assertEqual(self.values()["qqdl"], links_of(b"http://a.b/")["qqdl"])
        self.element("language").click()
        self.assertTrue(self.element("batch-counts").text.startswith("100001 converted"))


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
        self.wait_batch()
        self.assertEqual(self.downloaded("batch-aria2", "tarvik-aria2.txt"), "http://a.b/c\n  out=c\n")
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
            "return performance.getEntriesByType('resource').map(e => e.name).filter(n => !n.startsWith('blob:'))"), [])
        self.assertEqual([e for e in self.driver.get_log("browser") if e["level"] == "SEVERE"], [])
        self.driver.execute_cdp_cmd("Network.emulateNetworkConditions", {
            "offline": False, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})


def rgb(css):
    """The channels of a computed colour, "rgb(1, 2, 3)"."""
    return [float(c) for c in css[css.index("(") + 1:css.index(")")].split(",")[:3]]


class Keyboard(Page):
    ORDER = [
        "language", "charset",
        "plain", "copy-plain", "plain-copy-request", "plain-open", "thunder", "copy-thunder",
        "flashget", "copy-flashget", "qqdl", "copy-qqdl", "rayfile", "copy-rayfile",
        "batch-input", "batch-copy", "batch-copy-requests", "batch-list", "batch-aria2",
        "batch-incomplete", "batch-filter"]

    def focus_ring_contrast(self):
        """The focused element's outline against the section's paper and the
        page's background."""
        outline, paper, page = self.driver.execute_script(
            "const s = getComputedStyle(document.activeElement);"
            "if (s.outlineStyle === 'none' || parseFloat(s.outlineWidth) < 2) return [null, null, null];"
            "return [s.outlineColor, getComputedStyle(document.querySelector('section')).backgroundColor,"
            " getComputedStyle(document.body).backgroundColor]")
        if outline is None:
            return 0
        return min(contrast(rgb(outline), rgb(paper)), contrast(rgb(outline), rgb(page)))

    def test_tab_order_labels_and_visible_focus(self):
        self.type_into("plain", EXAMPLE["plain"])
        self.type_into("batch-input", EXAMPLE["qqdl"])
        self.wait_batch()
        # Sequential focus navigation starts after what was clicked last.
        self.driver.find_element(By.TAG_NAME, "h1").click()
        order = []
        for _ in range(len(self.ORDER)):
            self.driver.switch_to.active_element.send_keys(Keys.TAB)
            order.append(self.focused_id() or self.driver.execute_script(
                "return document.activeElement.dataset.for ? 'copy-' + document.activeElement.dataset.for : ''"))
            self.assertGreaterEqual(self.focus_ring_contrast(), 3, order[-1])
        self.assertEqual(order, self.ORDER)
        labels = self.driver.execute_script(
            "return arguments[0].map(id => document.getElementById(id).labels[0].textContent)", FIELDS)
        self.assertEqual(labels, LABELS["zh"])

    def test_the_disabled_open_link_is_named_and_says_why(self):
        self.paste_into("qqdl", links_of(b"javascript:alert(1)")["qqdl"])
        open_link = self.element("plain-open")
        self.assertEqual(open_link.get_attribute("aria-disabled"), "true")
        self.assertEqual(open_link.get_attribute("role"), "link")
        self.assertEqual(open_link.text, "打开")
        reason = self.element("plain-open-reason")
        self.assertTrue(reason.is_displayed())
        self.assertIn("不能打开", reason.text)
        self.assertEqual(open_link.get_attribute("aria-describedby"), "plain-open-reason")
        self.paste_into("qqdl", EXAMPLE["qqdl"])
        self.assertEqual(reason.text, "")


class Dark(Keyboard):
    """The same in the dark theme that the system asks for."""

    def setUp(self):
        self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {
            "features": [{"name": "prefers-color-scheme", "value": "dark"}]})
        self.open_page()

    def test_the_page_is_dark_and_readable(self):
        self.paste_into("plain", "http://a.b/invoice_2024\u202efdp.exe")
        self.fill_batch()
        shot = self.driver.execute_cdp_cmd("Page.captureScreenshot", {
            "format": "png", "clip": {"x": 0, "y": 0, "width": 160, "height": 120, "scale": 1}})
        rows, step = png_pixels(base64.b64decode(shot["data"]))
        pixels = [row[i:i + 3] for row in rows for i in range(0, len(row), step)]
        self.assertLess(max(luminance(p) for p in pixels[:200]), 0.05)
        self.assertLess(sum(luminance(p) for p in pixels) / len(pixels), 0.1)
        self.assert_no_axe_violation("dark")

    def fill_batch(self):
        self.paste_into("batch-input", "\n".join([EXAMPLE["qqdl"], "thunder://!!!!!!!!"]))
        self.wait_batch()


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


class WithoutWorkers(Page):
    def open_page(self):
        # A browser that runs no Web Worker: the page converts the batch itself.
        self.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument",
                                    {"source": "delete globalThis.Worker;"})
        super().open_page()

    def test_the_batch_converts_all_the_same(self):
        self.assertIsNone(self.driver.execute_script("return globalThis.Worker"))
        self.paste_into("batch-input", EXAMPLE["qqdl"] + "\nthunder://!!!!!!!!")
        self.wait_batch()
        self.assertEqual([(r[0], r[3]) for r in self.rows()], [("failed", ""), ("converted", "http://a.b/c")])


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
            [links_of(long_address.encode("utf-8"))["thunder"], "QUFo" + "x" * 296, "http://x.y/" + "z" * 300]))
        self.wait_batch()
        self.assertEqual(len(self.driver.find_elements(By.CSS_SELECTOR, "#batch-results tbody tr")), 3)
        widths = self.driver.execute_script(
            "return [document.documentElement.scrollWidth, document.body.scrollWidth,"
            " Math.max(...[...document.querySelectorAll('input, button, textarea, table')]"
            ".map(e => e.getBoundingClientRect().right))]")
        for width in widths:
            self.assertLessEqual(width, 360)

    def test_the_whole_address_of_a_long_link_is_in_view(self):
        address = "http://dl.example.cn/files/2024/" + "影片" * 20 + "-" + "x" * 42 + ".rmvb"
        self.assertEqual(len(address), 120)
        self.paste_into("thunder", links_of(address.encode("utf-8"))["thunder"])
        self.assertEqual(self.values()["plain"], address)
        for field in FIELDS:
            with self.subTest(field=field):
                box = self.driver.execute_script(
                    "const e = document.getElementById(arguments[0]); const r = e.getBoundingClientRect();"
                    "return [e.scrollWidth - e.clientWidth, e.scrollHeight - e.clientHeight, r.left, r.right,"
                    " parseFloat(getComputedStyle(e).fontSize)]", field)
                hidden_width, hidden_height, left, right, font = box
                self.assertLessEqual(hidden_width, 0)
                self.assertLessEqual(hidden_height, 1)
                self.assertGreaterEqual(left, 0)
                self.assertLessEqual(right, 360)
                # Phones zoom into text under 16 px when it is focused.
                self.assertGreaterEqual(font, 16)
        self.paste_into("batch-input", "\n".join([links_of(address.encode("utf-8"))["qqdl"], "thunder://!!!!!!!!"]))
        self.wait_batch()
        self.assertEqual(self.rows()[1][3], address)
        self.assert_no_axe_violation("phone")


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    PAGE = pathlib.Path(sys.argv.pop(1)).resolve().as_uri()
    unittest.main(verbosity=2)
