#!/usr/bin/env python3
"""The browser extension in a real browser: headless Chromium with the
unpacked extension loaded, against pages and files served from 127.0.0.1.

usage: extension_test.py EXTENSION_DIR FIREFOX_DIR [unittest options]

The file server answers a file only at its exact request (the address's
bytes, percent-encoded as downloaders must send them) and counts every
request, so a download under a garbled address fails and one made twice
shows. Links are built here with Python's base64 module, independently of
the extension. With $TARVIK_WEB_EXT set (web-ext's program), the Firefox
build is checked with web-ext lint, and with $TARVIK_FIREFOX (Firefox ESR)
too, loaded by web-ext into a headless Firefox; with aria2c on PATH, the
aria2 path runs against a real aria2c.
"""

import base64
import hashlib
import html
import http.server
import json
import os
import pathlib
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser  # noqa: E402

from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402
from selenium.webdriver.support.ui import WebDriverWait  # noqa: E402

EXTENSION = None  # set from the command line
FIREFOX = None


def b64(data):
    return base64.b64encode(data).decode("ascii")


def links_of(address):
    """A link of each scheme for the address (bytes)."""
    return {
        "thunder": "thunder://" + b64(b"AA" + address + b"ZZ"),
        "flashget": "flashget://" + b64(b"[FLASHGET]" + address + b"[FLASHGET]") + "&tarvik",
        "qqdl": "qqdl://" + b64(address),
        "rayfile": "fs2you://" + b64(address[7:]),
    }


def request_of(address):
    """The exact request of an address (bytes): bytes outside printable
    ASCII percent-encoded, its own escapes kept, a "%" that starts none
    written "%25"."""
    out = []
    for i, b in enumerate(address):
        escape = b == 0x25 and re.fullmatch(rb"[0-9A-Fa-f]{2}", address[i + 1:i + 3])
        out.append(chr(b) if 0x20 < b < 0x7F and (b != 0x25 or escape) else f"%{b:02X}")
    return "".join(out)


def extension_id(path):
    """Chromium's id of an unpacked extension: from its folder's path."""
    digest = hashlib.sha256(str(path).encode("utf-8")).hexdigest()[:32]
    return "".join(chr(ord("a") + int(c, 16)) for c in digest)


class Server:
    """Pages at /page/NAME, and files each only at its exact request."""

    def __init__(self):
        self.pages = {}
        self.files = {}
        self.hits = {}
        self.lock = threading.Lock()
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                with server.lock:
                    server.hits[self.path] = server.hits.get(self.path, 0) + 1
                    page = server.pages.get(self.path)
                    body = server.files.get(self.path)
                if page is not None:
                    content, headers = page
                    self.send_response(200)
                    self.send_header("Content-Type", "text/html; charset=utf-8")
                    for name, value in headers.items():
                        self.send_header(name, value)
                    data = content.encode("utf-8")
                elif body is not None:
                    self.send_response(200)
                    self.send_header("Content-Type", "application/octet-stream")
                    data = body
                else:
                    self.send_response(404)
                    data = b"not found"
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data)

            def log_message(self, *args):
                pass

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.port = self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def base(self):
        return f"http://127.0.0.1:{self.port}"

    def page(self, name, body, headers=None):
        self.pages["/page/" + name] = ("<!doctype html><meta charset='utf-8'><title>t</title>" + body,
                                       headers or {})
        return self.base() + "/page/" + name

    def file(self, path, content):
        """Serves `content` at the address base + path (bytes); its address."""
        address = self.base().encode() + path
        self.files[request_of(path)] = content
        return address

    def hits_of(self, path):
        with self.lock:
            return self.hits.get(request_of(path), 0)

    def stop(self):
        self.httpd.shutdown()
        self.httpd.server_close()


def anchor(link, text="下载", **attributes):
    attributes = {"href": link, **attributes} if link is not None else attributes
    shown = " ".join(f'{name.replace("_", "-")}="{html.escape(value)}"' for name, value in attributes.items())
    return f"<p><a {shown}>{html.escape(text)}</a></p>"


class Extension(unittest.TestCase):
    language = "zh-CN"

    @classmethod
    def setUpClass(cls):
        cls.server = Server()
        cls.downloads = pathlib.Path(tempfile.mkdtemp(prefix="tarvik-downloads-"))
        cls.driver = browser.start(language=cls.language, downloads=str(cls.downloads), extension=EXTENSION)
        cls.driver.execute_cdp_cmd(
            "Browser.grantPermissions",
            {"permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})
        cls.id = extension_id(EXTENSION)
        cls.main_window = cls.driver.current_window_handle

    @classmethod
    def tearDownClass(cls):
        browser.stop(cls.driver)
        cls.server.stop()
        shutil.rmtree(cls.downloads, ignore_errors=True)

    def setUp(self):
        self.set_options({})

    # Helpers.
    def wait(self, condition, timeout=20):
        return WebDriverWait(self.driver, timeout, poll_frequency=0.05).until(lambda d: condition())

    def open(self, url, marks):
        """Opens `url` in the main window and waits until `marks` links are
        read (marked)."""
        self.driver.switch_to.window(self.main_window)
        self.driver.get(url)
        self.wait(lambda: self.count_read() >= marks)

    def count_read(self):
        return self.driver.execute_script("return document.querySelectorAll('[data-tarvik-state]').length")

    def state(self, selector):
        return self.driver.execute_script(
            "const e = document.querySelector(arguments[0]);"
            "return e && [e.dataset.tarvikState || null, e.title]", selector)

    def extension_page(self, name):
        return f"chrome-extension://{self.id}/{name}"

    def in_extension(self, script, *args):
        """Runs an async `script` (its last argument is the callback) in a
        page of the extension, in a window of its own."""
        handle = self.driver.current_window_handle
        self.driver.switch_to.new_window("window")
        try:
            self.driver.get(self.extension_page("options.html"))
            return self.driver.execute_async_script(script, *args)
        finally:
            self.driver.close()
            self.driver.switch_to.window(handle)

    def set_options(self, values):
        defaults = {"charset": "auto", "click": "download", "aria2On": False,
                    "aria2Url": "http://127.0.0.1:6800/jsonrpc", "aria2Secret": ""}
        self.in_extension("chrome.storage.sync.set(arguments[0]).then(() => arguments[1]())",
                          {**defaults, **values})

    def message(self, message):
        return self.in_extension("chrome.runtime.sendMessage(arguments[0]).then(arguments[1])", message)

    def downloaded(self):
        return sorted(p.name for p in self.downloads.iterdir())

    def wait_for_file(self, name):
        path = self.downloads / name
        self.wait(lambda: path.exists() and not any(self.downloads.glob("*.crdownload")))
        return path.read_bytes()

    def clipboard(self):
        return self.driver.execute_async_script(
            "const done = arguments[0]; navigator.clipboard.readText().then(done, e => done('ERROR ' + e))")

    # The tests.
    def test_links_in_hrefs_attributes_onclick_and_text_are_read(self):
        address = self.server.file(b"/read/a.zip", b"a")
        links = links_of(address)
        body = "".join(anchor(links[scheme], id=scheme) for scheme in links)
        body += anchor("javascript:;", id="hidden", thunderhref=links["thunder"])
        body += f'<p><span id="data" data-url="{links["qqdl"]}">取</span></p>'
        body += f"""<p><a id="code" href="#" onclick="return go(this, 2, '{links['flashget']}')">下</a></p>"""
        body += f'<p id="prose">下载地址：{links["rayfile"]}，请用迅雷。</p>'
        body += f'<textarea id="field">{links["qqdl"]}</textarea>'
        body += f'<div id="editable" contenteditable="true">{links["qqdl"]}</div>'
        self.open(self.server.page("read.html", body), 8)
        for selector in ["#thunder", "#flashget", "#qqdl", "#rayfile", "#hidden", "#data", "#code", "#prose .tarvik-text"]:
            state, title = self.state(selector)
            self.assertEqual(state, "ok", selector)
            self.assertIn(address.decode(), title, selector)
            self.assertIn("点击下载为：a.zip", title, selector)
        self.assertEqual(self.driver.execute_script("return document.querySelectorAll('.tarvik-text').length"), 1)
        self.assertEqual(self.driver.find_element(By.ID, "prose").text.replace("⇩", ""),
                         f"下载地址：{links['rayfile']}，请用迅雷。")
        # The page's own scripts reach no part of the extension.
        self.assertFalse(self.driver.execute_script("return !!(window.chrome && chrome.runtime && chrome.runtime.sendMessage)"))

    def test_a_click_downloads_the_exact_request_under_its_name_once(self):
        cases = [
            ("gbk", "测试 文件.zip".encode("gbk"), "测试 文件.zip"),
            ("utf8", "影片.rmvb".encode("utf-8"), "影片.rmvb"),
            ("plain", b"report%202024.pdf", "report 2024.pdf"),
        ]
        body = ""
        for i, (label, name, _) in enumerate(cases):
            address = self.server.file(b"/click/" + label.encode() + b"/" + name, label.encode() * 100)
            scheme = ["thunder", "flashget", "qqdl"][i]
            body += anchor(links_of(address)[scheme], id=label)
        self.open(self.server.page("click.html", body), len(cases))
        url = self.driver.current_url
        for label, name, saved in cases:
            self.driver.find_element(By.ID, label).click()
            self.assertEqual(self.wait_for_file(saved), label.encode() * 100, label)
            self.wait(lambda: "已开始下载" in self.driver.find_element(By.CSS_SELECTOR, f"#{label} ~ .tarvik-notice").text)
        self.assertEqual(self.driver.current_url, url)
        for label, name, saved in cases:
            self.assertEqual(self.server.hits_of(b"/click/" + label.encode() + b"/" + name), 1, label)
        self.assertEqual(sorted(n for n in self.downloaded() if n in [c[2] for c in cases]),
                         sorted(c[2] for c in cases))
        self.assertFalse([n for n in self.downloaded() if "(1)" in n])

    def test_a_link_in_text_and_a_hidden_link_download_on_click(self):
        hidden = self.server.file(b"/hidden/h.bin", b"hidden")
        prose = self.server.file(b"/prose/p.bin", b"prose")
        body = anchor("javascript:;", id="hidden", thunderhref=links_of(hidden)["thunder"],
                      onclick="document.title = 'page handler ran'")
        body += f'<p id="prose">看这里 {links_of(prose)["qqdl"]} 吧</p>'
        self.open(self.server.page("hidden.html", body), 2)
        self.driver.find_element(By.ID, "hidden").click()
        self.assertEqual(self.wait_for_file("h.bin"), b"hidden")
        self.driver.find_element(By.CSS_SELECTOR, "#prose .tarvik-text").click()
        self.assertEqual(self.wait_for_file("p.bin"), b"prose")
        self.assertEqual(self.driver.title, "t")

    def test_a_click_from_the_pages_own_script_downloads_nothing(self):
        address = self.server.file(b"/scripted/s.bin", b"s")
        # Its href does nothing, so that the click the page makes has no
        # effect of the browser's own (an unknown scheme's launch).
        self.open(self.server.page("scripted.html", anchor("javascript:;", id="link", data_url=links_of(address)["qqdl"])), 1)
        self.driver.execute_script("document.getElementById('link').click()")
        # A click of the user's afterwards is the first request.
        other = self.server.file(b"/scripted/t.bin", b"t")
        self.driver.execute_script(
            "const p = document.createElement('p'); p.innerHTML = arguments[0]; document.body.append(p)",
            anchor(links_of(other)["qqdl"], id="other"))
        self.wait(lambda: self.state("#other")[0] == "ok")
        self.driver.find_element(By.ID, "other").click()
        self.wait_for_file("t.bin")
        self.assertEqual(self.server.hits_of(b"/scripted/s.bin"), 0)

    def test_a_page_whose_csp_forbids_webassembly(self):
        address = self.server.file(b"/csp/c.zip", b"csp")
        headers = {"Content-Security-Policy": "script-src 'self'"}
        url = self.server.page("csp.html", anchor(links_of(address)["thunder"], id="link")
                               + '<p id="prose">thunder:// ' + links_of(address)["qqdl"] + "</p>", headers)
        self.open(url, 2)
        self.driver.find_element(By.ID, "link").click()
        self.assertEqual(self.wait_for_file("c.zip"), b"csp")

    def test_links_added_after_load(self):
        self.open(self.server.page("later.html", "<p id='first'>nothing yet</p>"), 0)
        address = self.server.file(b"/later/l.zip", b"later")
        links = links_of(address)
        self.driver.execute_script(
            "const p = document.createElement('p'); p.innerHTML = arguments[0]; document.body.append(p);"
            "document.getElementById('first').setAttribute('data-link', arguments[1]);"
            "const q = document.createElement('p'); q.id = 'prose'; document.body.append(q);"
            "q.append(document.createTextNode('见 ' + arguments[2]));",
            anchor(links["flashget"], id="added"), links["thunder"], links["qqdl"])
        self.wait(lambda: self.count_read() == 3)
        self.assertEqual(self.state("#added")[0], "ok")
        self.assertEqual(self.state("#first")[0], "ok")
        self.driver.find_element(By.ID, "added").click()
        self.assertEqual(self.wait_for_file("l.zip"), b"later")

    def test_broken_and_dangerous_links_are_marked_and_never_followed(self):
        good = self.server.file(b"/bad/ok.zip", b"ok")
        cut = links_of(good)["thunder"][:-7]
        cases = {
            "cut": cut,
            "stray": links_of(good)["qqdl"][:20] + "*" + links_of(good)["qqdl"][20:],
            "script": links_of(b"javascript:alert(document.domain)")["thunder"],
            "data": links_of(b"data:text/html,<script>alert(1)</script>")["qqdl"],
            "file": links_of(b"file:///etc/passwd")["flashget"],
            "chrome": links_of(b"chrome://settings")["thunder"],
        }
        body = "".join(anchor(link, id=label) for label, link in cases.items())
        self.open(self.server.page("bad.html", body), len(cases))
        url = self.driver.current_url
        for label in cases:
            state, title = self.state("#" + label)
            self.assertEqual(state, "refused", label)
            self.driver.find_element(By.ID, label).click()
            self.wait(lambda: self.driver.find_elements(By.CSS_SELECTOR, f"#{label} ~ .tarvik-notice"))
            expected = "链接已损坏" if label in ("cut", "stray") else "不是 http、https 或 ftp 地址"
            self.assertIn(expected, title, label)
        self.assertEqual(self.driver.current_url, url)
        # The worker refuses them whoever asks.
        for label, link in cases.items():
            outcome = self.message({"type": "download", "text": link})
            self.assertFalse(outcome["ok"], label)
        self.assertEqual(self.server.hits_of(b"/bad/ok.zip"), 0)
        self.assertFalse([n for n in self.downloaded() if n.startswith(("ok", "alert", "passwd", "settings"))])

    def test_a_charset_the_host_settled_is_marked_milder_than_one_unsure(self):
        # 你好 in GBK is also Big5, EUC-JP and EUC-KR.
        name = "你好.txt".encode("gbk")
        # id, host, state, mark, the tooltip's line
        cases = [
            ("unsure", b"a.b", "warned", "⚠", "⚠ 名称按 GBK 读出，也可能是 Big5, EUC-JP, EUC-KR"),
            ("settled", b"dl.example.cn", "noted", "ⓘ",
             "ⓘ 名称按 GBK 读出（主机所在地区常用的字符集），也可能是 Big5, EUC-JP, EUC-KR"),
        ]
        body = "".join(anchor(links_of(b"http://" + host + b"/" + name)["qqdl"], id=label)
                       for label, host, *_ in cases)
        self.open(self.server.page("host.html", body), len(cases))
        for label, _, expected, sign, line in cases:
            state, title = self.state("#" + label)
            self.assertEqual(state, expected, label)
            self.assertIn(line, title.split("\n"), label)
            mark = self.driver.find_element(By.CSS_SELECTOR, f"#{label} + .tarvik-mark")
            self.assertEqual((mark.get_attribute("class"), mark.text), ("tarvik-mark tarvik-" + expected, sign))

    def test_a_ten_megabyte_attribute_is_skipped_and_marked(self):
        address = self.server.file(b"/big/after.zip", b"after")
        huge = "thunder://" + "QUFB" * (10 * 1024 * 1024 // 4)
        self.open(self.server.page("big.html", "<p id='big'>big</p>" + anchor(links_of(address)["qqdl"], id="after")), 0)
        self.driver.execute_script("document.getElementById('big').setAttribute('data-x', arguments[0])", huge)
        self.wait(lambda: self.driver.find_elements(By.CSS_SELECTOR, "#big + .tarvik-skipped"))
        self.wait(lambda: self.state("#after")[0] == "ok")
        title = self.driver.find_element(By.CSS_SELECTOR, "#big + .tarvik-skipped").get_attribute("title")
        self.assertIn("过长", title)

    def test_many_links_are_all_read(self):
        count = 20000
        self.open(self.server.page("many.html", "<div id='many'></div>"), 0)
        self.driver.execute_script(
            "const parts = [];"
            "for (let i = 0; i < arguments[0]; ++i) parts.push('<a href=\"qqdl://' + btoa('http://127.0.0.1:1/f' + i + '.zip') + '\">' + i + '</a> ');"
            "document.getElementById('many').innerHTML = parts.join('')", count)
        self.wait(lambda: self.count_read() == count, timeout=120)

    def popup(self):
        """The popup, as a tab in a window of its own, about the main
        window's tab."""
        self.driver.switch_to.new_window("window")
        self.driver.get(self.extension_page("popup.html"))
        self.wait(lambda: self.driver.execute_script("return document.documentElement.dataset.ready") == "true")

    def press(self, element_id):
        """Moves the focus to a button with Tab and presses it with Enter."""
        target = self.driver.find_element(By.ID, element_id)
        body = self.driver.find_element(By.TAG_NAME, "body")
        body.click()
        for _ in range(20):
            if self.driver.switch_to.active_element == target:
                break
            self.driver.switch_to.active_element.send_keys(Keys.TAB)
        self.assertEqual(self.driver.switch_to.active_element, target)
        target.send_keys(Keys.ENTER)

    def test_popup_lists_the_tabs_links_and_downloads_them(self):
        one = self.server.file(b"/popup/one.zip", b"one")
        two = self.server.file("/popup/二.zip".encode("gbk"), b"two")
        body = anchor(links_of(one)["thunder"]) + anchor(links_of(one)["qqdl"]) + anchor(links_of(two)["flashget"])
        body += anchor(links_of(b"javascript:alert(1)")["thunder"])
        self.open(self.server.page("popup.html", body), 4)
        self.popup()
        try:
            rows = self.driver.execute_script(
                "return [...document.querySelectorAll('#rows tbody tr')].map(r => [r.cells[0].textContent, r.className])")
            self.assertEqual(rows, [[one.decode(), ""], [two.decode("gbk"), ""], ["javascript:alert(1)", "refused"]])
            self.assertIn("找到 3 个地址，可下载 2 个", self.driver.find_element(By.ID, "summary").text)
            self.press("download-all")
            self.assertEqual(self.wait_for_file("one.zip"), b"one")
            self.assertEqual(self.wait_for_file("二.zip"), b"two")
            self.press("save-aria2")
            aria2 = self.wait_for_file("tarvik-aria2.txt").decode("utf-8")
            self.assertIn("  out=二.zip", aria2)
            self.assertIn(request_of(two), aria2)
        finally:
            self.driver.close()
            self.driver.switch_to.window(self.main_window)
        self.assertEqual(self.server.hits_of(b"/popup/one.zip"), 1)

    def test_menu_actions(self):
        address = self.server.file("/menu/名字.zip".encode("utf-8"), b"menu")
        link = links_of(address)["thunder"]
        self.open(self.server.page("menu.html", anchor(link, id="link") + "<textarea id='paste'></textarea>"), 1)
        for item, expected in [("menuCopyAddress", address.decode()), ("menuCopyRequest", request_of(address))]:
            outcome = self.message({"type": "menu", "item": item, "text": link})
            self.assertTrue(outcome["ok"], item)
            self.assertEqual(self.clipboard(), expected, item)
        self.message({"type": "menu", "item": "menuOpen", "text": link})
        # WebDriver does not list tabs that an extension opens: the tab is
        # found through the extension, and its page opened here.
        urls = self.in_extension(
            "chrome.tabs.query({}).then(tabs => arguments[0](tabs.map(t => t.url)))")
        opened = [url for url in urls if url and url.startswith(self.extension_page("tarvik.html#"))]
        self.assertEqual(len(opened), 1, urls)
        self.driver.get(opened[0])
        self.wait(lambda: self.driver.execute_script("return document.documentElement.dataset.ready") == "true")
        self.wait(lambda: self.driver.find_element(By.ID, "plain").get_attribute("value") == address.decode())
        self.assertEqual(self.driver.find_element(By.ID, "thunder").get_attribute("value"), link)
        self.assertEqual(self.driver.find_element(By.ID, "qqdl").get_attribute("value"), links_of(address)["qqdl"])

    def test_a_click_copies_or_asks_as_the_options_say(self):
        address = self.server.file("/modes/名字 1.zip".encode("gbk"), b"modes")
        link = links_of(address)["qqdl"]
        self.set_options({"click": "copy"})
        self.open(self.server.page("modes.html", anchor(link, id="link")), 1)
        self.driver.find_element(By.ID, "link").click()
        self.wait(lambda: self.clipboard() == address.decode("gbk"))
        self.set_options({"click": "ask"})
        self.driver.find_element(By.ID, "link").click()
        choices = self.wait(lambda: self.driver.find_elements(By.CSS_SELECTOR, ".tarvik-ask button"))
        self.assertEqual([c.text for c in choices], ["下载", "复制普通地址", "复制精确请求", "在 Tarvik 中打开"])
        choices[2].click()
        self.wait(lambda: self.clipboard() == request_of(address))
        self.assertEqual(self.server.hits_of("/modes/名字 1.zip".encode("gbk")), 0)

    def test_options_with_keys_and_aria2(self):
        aria2c = shutil.which("aria2c")
        if not aria2c:
            self.skipTest("no aria2c")
        folder = pathlib.Path(tempfile.mkdtemp(prefix="tarvik-aria2-"))
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            port = probe.getsockname()[1]
        process = subprocess.Popen(
            [aria2c, "--enable-rpc", f"--rpc-listen-port={port}", "--rpc-secret=s3cret", f"--dir={folder}",
             "--no-conf", "--quiet", "--stop-with-process=" + str(os.getpid())],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            self.wait(lambda: socket.socket().connect_ex(("127.0.0.1", port)) == 0)
            address = self.server.file("/aria2/文件 1.zip".encode("gbk"), b"aria2")
            self.open(self.server.page("aria2.html", anchor(links_of(address)["qqdl"], id="link")), 1)
            self.driver.switch_to.new_window("tab")
            self.driver.get(self.extension_page("options.html"))
            self.wait(lambda: self.driver.execute_script("return document.documentElement.dataset.ready") == "true")
            on = self.driver.find_element(By.ID, "aria2-on")
            on.send_keys(Keys.SPACE)
            url = self.driver.find_element(By.ID, "aria2-url")
            url.send_keys(Keys.CONTROL, "a")
            url.send_keys(f"http://127.0.0.1:{port}/jsonrpc")
            secret = self.driver.find_element(By.ID, "aria2-secret")
            secret.send_keys("wrong")
            secret.send_keys(Keys.ENTER)
            self.wait(lambda: self.driver.find_element(By.ID, "status").text == "已保存")
            self.driver.find_element(By.ID, "aria2-check").send_keys(Keys.ENTER)
            self.wait(lambda: "Unauthorized" in self.driver.find_element(By.ID, "aria2-status").text)
            # A click with the wrong secret is reported and downloads nothing.
            options_window = self.driver.current_window_handle
            self.driver.switch_to.window(self.main_window)
            self.driver.find_element(By.ID, "link").click()
            self.wait(lambda: "Unauthorized" in self.driver.find_element(By.CSS_SELECTOR, "#link ~ .tarvik-notice").text)
            self.driver.switch_to.window(options_window)
            secret.send_keys(Keys.CONTROL, "a")
            secret.send_keys("s3cret")
            secret.send_keys(Keys.ENTER)
            self.wait(lambda: self.driver.execute_script(
                "return document.getElementById('status').textContent === '已保存'"))
            self.driver.find_element(By.ID, "aria2-check").send_keys(Keys.ENTER)
            self.wait(lambda: "已连接 aria2" in self.driver.find_element(By.ID, "aria2-status").text)
            self.driver.close()
            self.driver.switch_to.window(self.main_window)
            self.driver.find_element(By.ID, "link").click()
            saved = folder / "文件 1.zip"
            self.wait(lambda: saved.exists() and saved.read_bytes() == b"aria2" and not list(folder.glob("*.aria2")))
            self.wait(lambda: "已交给 aria2" in self.driver.find_element(By.CSS_SELECTOR, "#link ~ .tarvik-notice").text)
            self.assertFalse((self.downloads / "文件 1.zip").exists())
        finally:
            process.terminate()
            process.wait(timeout=30)
            shutil.rmtree(folder, ignore_errors=True)

    def test_firefox_esr_installs_the_build(self):
        web_ext, firefox = os.environ.get("TARVIK_WEB_EXT"), os.environ.get("TARVIK_FIREFOX")
        if not web_ext or not firefox:
            self.skipTest("TARVIK_WEB_EXT or TARVIK_FIREFOX not set")
        # web-ext starts Firefox headless with the build as a temporary
        # add-on, which Firefox refuses if anything in it is wrong for it.
        process = subprocess.Popen(
            [web_ext, "run", "--source-dir", FIREFOX, "--firefox", firefox, "--no-input", "--no-reload",
             "--verbose", "--args=-headless"],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, start_new_session=True)
        installed = threading.Event()
        settled = threading.Event()
        lines = []

        def read():
            for line in process.stdout:
                lines.append(line)
                if "as a temporary add-on" in line:
                    installed.set()
                    settled.set()
            settled.set()

        reader = threading.Thread(target=read, daemon=True)
        reader.start()
        try:
            settled.wait(180)
        finally:
            os.killpg(process.pid, signal.SIGTERM)
            process.wait(timeout=60)
        self.assertTrue(installed.is_set(), "".join(lines[-30:]))
        self.assertIn("tarvik@tarvik.invalid", "".join(lines))

    def test_firefox_build_passes_web_ext_lint(self):
        web_ext = os.environ.get("TARVIK_WEB_EXT")
        if not web_ext:
            self.skipTest("TARVIK_WEB_EXT not set")
        result = subprocess.run([web_ext, "lint", "--source-dir", FIREFOX, "--output", "json"],
                                capture_output=True, text=True, timeout=300)
        report = json.loads(result.stdout)
        self.assertEqual(report["errors"], [], report["errors"])
        # Firefox 128 to 139 ignore the data collection key that AMO asks of
        # new extensions; nothing else may be warned of.
        warnings = [w for w in report["warnings"]
                    if not (w["code"].startswith("KEY_FIREFOX") and "data_collection_permissions" in w["message"] + w["description"])]
        self.assertEqual(warnings, [])


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    EXTENSION = str(pathlib.Path(sys.argv.pop(1)).resolve())
    FIREFOX = str(pathlib.Path(sys.argv.pop(1)).resolve())
    unittest.main(verbosity=2)
