#!/usr/bin/env python3
"""Saves screenshots of the browser extension for docs/extension.md: a
forum-like page served from 127.0.0.1 with its links marked (one of them
clicked), and the popup about that page.

usage: python3 tests/web/extension_screenshots.py build/web/extension docs/
"""

import base64
import functools
import hashlib
import http.server
import os
import pathlib
import sys
import tempfile
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser  # noqa: E402

from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.support.ui import WebDriverWait  # noqa: E402


def link(prefix, payload):
    return prefix + base64.b64encode(payload).decode()


def page(base):
    gbk = link("thunder://", b"AA" + base.encode() + "/files/".encode() + "影片 第01集.rmvb".encode("gbk") + b"ZZ")
    utf8 = link("qqdl://", (base + "/files/文档.pdf").encode("utf-8"))
    hidden = link("flashget://", b"[FLASHGET]" + base.encode() + b"/files/setup.exe[FLASHGET]") + "&tarvik"
    prose = link("thunder://", b"AA" + base.encode() + b"/files/music.zip" + b"ZZ")
    bad = link("thunder://", b"AAjavascript:alert(document.cookie)ZZ")
    cut = link("thunder://", b"AA" + (base + "/files/long-name.iso").encode() + b"ZZ")[:-6]
    return f"""<!doctype html><html lang="zh-CN"><meta charset="utf-8"><title>资源分享</title>
<style>body {{ font: 15px/1.6 "WenQuanYi Micro Hei", sans-serif; margin: 24px; max-width: 760px; }}
.post {{ border: 1px solid #ccd; border-radius: 6px; padding: 12px 16px; margin-bottom: 14px; }}
.who {{ color: #666; font-size: 13px; }}</style>
<h1>资源分享区</h1>
<div class="post"><p class="who">楼主</p>
<p>迅雷下载：<a id="gbk" href="{gbk}">影片 第01集.rmvb</a></p>
<p>旋风下载：<a href="{utf8}">文档.pdf</a></p>
<p>快车（隐藏链接）：<a href="javascript:;" thunderhref="{hidden}">点击下载</a></p></div>
<div class="post"><p class="who">二楼</p>
<p>备用地址直接贴出来：{prose}</p></div>
<div class="post"><p class="who">三楼</p>
<p>这个别点：<a href="{bad}">免费会员</a></p>
<p>不完整的：<a href="{cut}">long-name.iso</a></p></div>
</html>"""


def main():
    extension = str(pathlib.Path(sys.argv[1]).resolve())
    out = pathlib.Path(sys.argv[2])
    ident = "".join(chr(ord("a") + int(c, 16)) for c in hashlib.sha256(extension.encode()).hexdigest()[:32])
    served = tempfile.mkdtemp(prefix="tarvik-shots-")
    files = pathlib.Path(served) / "files"
    files.mkdir()
    (files / "文档.pdf").write_bytes(b"%PDF")
    handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=served)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = f"http://127.0.0.1:{server.server_port}"
    (pathlib.Path(served) / "forum.html").write_text(page(base), encoding="utf-8")
    downloads = tempfile.mkdtemp(prefix="tarvik-shots-downloads-")
    driver = browser.start(820, 760, "zh-CN", downloads=downloads, extension=extension)
    wait = WebDriverWait(driver, 20)
    try:
        driver.get(base + "/forum.html")
        wait.until(lambda d: len(d.find_elements(By.CSS_SELECTOR, ".tarvik-mark")) == 6)
        driver.find_element(By.CSS_SELECTOR, "a[href^='qqdl']").click()
        wait.until(lambda d: d.find_elements(By.CSS_SELECTOR, ".tarvik-notice"))
        driver.find_element(By.CSS_SELECTOR, "a[href^='thunder://QUFqYXZh']").click()
        wait.until(lambda d: len(d.find_elements(By.CSS_SELECTOR, ".tarvik-notice")) == 2)
        driver.save_screenshot(str(out / "extension-page.png"))
        print(out / "extension-page.png")
        main_window = driver.current_window_handle
        driver.switch_to.new_window("window")
        driver.set_window_size(600, 520)
        driver.get(f"chrome-extension://{ident}/popup.html")
        wait.until(lambda d: d.execute_script("return document.documentElement.dataset.ready") == "true")
        driver.save_screenshot(str(out / "extension-popup.png"))
        print(out / "extension-popup.png")
        driver.close()
        driver.switch_to.window(main_window)
    finally:
        browser.stop(driver)
        server.shutdown()


if __name__ == "__main__":
    main()
