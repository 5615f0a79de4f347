#!/usr/bin/env python3
"""Saves screenshots of the page in use, at desktop and at phone width and in
the dark theme, for README.md and docs/page.md: a GBK-named link pasted into
the Thunder field, and a short batch with a duplicate, failures, a link cut
short and an address whose direction control would make an .exe read as a
.pdf.

usage: python3 tests/web/screenshots.py build/web/tarvik.html docs/
"""

import base64
import os
import pathlib
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser  # noqa: E402

from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.support.ui import WebDriverWait  # noqa: E402


def link(prefix, payload):
    return prefix + base64.b64encode(payload).decode()


BATCH = "\n".join([
    "下载地址：",
    link("thunder://", b"AAhttp://dl.example.cn/" + "影片.rmvb".encode("gbk") + b"ZZ"),
    link("qqdl://", "http://dl.example.cn/文档.pdf".encode("utf-8")),
    "thunder://QUFodHRwOi8vZGwuZXhhbXBsZS5jbi9hLnppcFpa  " + link("flashget://", b"[FLASHGET]http://dl.example.cn/a.zip[FLASHGET]"),
    "QUFodHRwOi8vZGwuZXhhbXBsZS5jbi9kLnppcFpa",
    "qqdl://" + link("", b"http://dl.example.cn/c.zip?k=1").replace("/", "%2F"),
    "发票：" + link("qqdl://", "http://dl.example.cn/invoice_2024\u202efdp.exe".encode("utf-8")),
    "第99集 thunder://!!!!",
    "正片（帖子里被截断）：" + link("thunder://", b"AAhttp://dl.example.cn/movies/")[:-4],
])


def shoot(page, path, width, height, mobile, dark=False):
    driver = browser.start(width, height, "zh-CN")
    try:
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": 1, "mobile": mobile})
        if dark:
            driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {
                "features": [{"name": "prefers-color-scheme", "value": "dark"}]})
        driver.get(page)
        driver.find_element(By.ID, "thunder").send_keys(
            link("thunder://", b"AAhttp://dl.example.cn/files/" + "测试文件.zip".encode("gbk") + b"ZZ"))
        driver.find_element(By.ID, "batch-input").send_keys(BATCH)
        WebDriverWait(driver, 10).until(
            lambda d: d.find_element(By.ID, "batch-results").get_attribute("data-state") == "done")
        driver.find_element(By.ID, "thunder").click()
        full = driver.execute_script("return document.documentElement.scrollHeight")
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": full, "deviceScaleFactor": 1, "mobile": mobile})
        driver.execute_script("window.scrollTo(0, 0)")
        driver.save_screenshot(str(path))
    finally:
        browser.stop(driver)
    print(path)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    page = pathlib.Path(sys.argv[1]).resolve().as_uri()
    out = pathlib.Path(sys.argv[2])
    shoot(page, out / "web-desktop.png", 1100, 800, False)
    shoot(page, out / "web-phone.png", 360, 740, True)
    shoot(page, out / "web-dark.png", 1100, 800, False, dark=True)


if __name__ == "__main__":
    main()
