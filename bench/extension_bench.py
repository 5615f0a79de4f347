#!/usr/bin/env python3
"""Times the browser extension in headless Chromium; never part of the test
run.

usage: python3 bench/extension_bench.py [EXTENSION_DIR]   (default: build/web/extension)

Each round starts a fresh browser with the extension and, in shuffled order:

- the scan of a page served from 127.0.0.1 with 1,000 and with 10,000
  anchors of the four schemes: the main thread's script time (Chromium's
  ScriptDuration, which counts the content script's tasks; the page itself
  runs none) from the start of navigation until every link is marked, its
  longest task (the Long Tasks API: tasks over 50 ms; "none" when there is
  none), and the wall time until every link is marked;
- a click to download started: from a real mouse press on a link (Chrome
  DevTools Protocol input) until the worker answers that the download began
  (its notice is in the page);
- the worker's start to its first conversion: the engine (the module and
  web/api.js) loaded and compiled in a page of the extension and its first
  link read, as the worker does when it wakes.

Then the extension's size, unpacked and zipped. Each figure is a median with
min-max over the rounds (TARVIK_BENCH_ROUNDS, default 5).
"""

import base64
import hashlib
import http.server
import os
import pathlib
import random
import statistics
import sys
import tempfile
import threading

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
import browser  # noqa: E402

from selenium.webdriver.support.ui import WebDriverWait  # noqa: E402

ROUNDS = int(os.environ.get("TARVIK_BENCH_ROUNDS", "5"))
SIZES = (1000, 10000)


def links_page(count):
    rows = []
    for i in range(count):
        address = f"http://127.0.0.1:1/files/{i}/文件{i}.zip".encode("utf-8")
        payload = [b"AA" + address + b"ZZ", b"[FLASHGET]" + address + b"[FLASHGET]", address, address[7:]][i % 4]
        prefix = ["thunder://", "flashget://", "qqdl://", "fs2you://"][i % 4]
        rows.append(f'<li><a href="{prefix}{base64.b64encode(payload).decode()}">链接 {i}</a></li>')
    # The observer is the page's only script: it records the long tasks.
    return ("<!doctype html><meta charset='utf-8'><title>bench</title><script>"
            "window.longTasks = []; new PerformanceObserver(list => { for (const e of list.getEntries())"
            " window.longTasks.push(e.duration); }).observe({ type: 'longtask', buffered: true });"
            "</script><ul>" + "".join(rows) + "</ul>")


class Pages(http.server.BaseHTTPRequestHandler):
    pages = {}

    def do_GET(self):
        body = self.pages.get(self.path, b"")
        self.send_response(200 if body else 404)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def script_time(driver):
    metrics = driver.execute_cdp_cmd("Performance.getMetrics", {})["metrics"]
    return {m["name"]: m["value"] for m in metrics}["ScriptDuration"] * 1000


def scan(driver, base, count):
    driver.get("about:blank")
    driver.execute_cdp_cmd("Performance.enable", {})
    before = script_time(driver)
    start = driver.execute_script("return performance.timeOrigin + performance.now()")
    driver.get(f"{base}/links{count}.html")
    WebDriverWait(driver, 120, poll_frequency=0.01).until(
        lambda d: d.execute_script("return document.querySelectorAll('[data-tarvik-state]').length") == count)
    done = driver.execute_script("return performance.timeOrigin + performance.now()")
    spent = script_time(driver) - before
    longest = driver.execute_script("return window.longTasks.length ? Math.max(...window.longTasks) : 0")
    driver.execute_cdp_cmd("Performance.disable", {})
    return {"script": spent, "longest": longest, "wall": done - start}


def click(driver, base):
    driver.get(f"{base}/click.html")
    WebDriverWait(driver, 30, poll_frequency=0.01).until(
        lambda d: d.execute_script("return document.querySelectorAll('[data-tarvik-state]').length") == 1)
    driver.execute_script(
        "window.pressed = 0; window.started = 0;"
        "addEventListener('mousedown', () => { window.pressed = performance.now(); }, true);"
        "new MutationObserver(() => { if (!window.started && document.querySelector('.tarvik-notice'))"
        " window.started = performance.now(); }).observe(document.body, { childList: true, subtree: true });")
    x, y = driver.execute_script(
        "const r = document.querySelector('a').getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]")
    for kind in ("mousePressed", "mouseReleased"):
        driver.execute_cdp_cmd("Input.dispatchMouseEvent",
                               {"type": kind, "x": x, "y": y, "button": "left", "clickCount": 1})
    WebDriverWait(driver, 30, poll_frequency=0.005).until(lambda d: d.execute_script("return window.started > 0"))
    return driver.execute_script("return window.started - window.pressed")


def worker_start(driver, ident):
    driver.get(f"chrome-extension://{ident}/options.html")
    return driver.execute_async_script(
        "const done = arguments[0]; const start = performance.now();"
        "const script = document.createElement('script'); script.src = 'engine.js';"
        "script.onload = () => { const api = TarvikApi(createTarvikModule());"
        " api.change('thunder', 'thunder://QUFodHRwOi8vYS5iL2NaWg==', 'auto');"
        " done(performance.now() - start); };"
        "document.head.append(script);")


def summary(values):
    return f"{statistics.median(values):.1f} ({min(values):.1f}-{max(values):.1f})"


def main():
    extension = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "build/web/extension").resolve()
    ident = "".join(chr(ord("a") + int(c, 16)) for c in hashlib.sha256(str(extension).encode()).hexdigest()[:32])
    for count in SIZES:
        Pages.pages[f"/links{count}.html"] = links_page(count).encode("utf-8")
    Pages.pages["/click.html"] = links_page(1).encode("utf-8")
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Pages)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = f"http://127.0.0.1:{server.server_address[1]}"
    results = {}
    downloads = tempfile.mkdtemp(prefix="tarvik-bench-downloads-")
    for _ in range(ROUNDS):
        driver = browser.start(downloads=downloads, extension=str(extension))
        try:
            jobs = [("worker", None)] + [("scan", count) for count in SIZES] + [("click", None)]
            random.shuffle(jobs)
            for job, count in jobs:
                if job == "scan":
                    for name, value in scan(driver, base, count).items():
                        results.setdefault(f"scan {count:,} links: {name} (ms)", []).append(value)
                elif job == "click":
                    results.setdefault("click to download started (ms)", []).append(click(driver, base))
                else:
                    results.setdefault("worker start to first conversion (ms)", []).append(worker_start(driver, ident))
        finally:
            browser.stop(driver)
    server.shutdown()
    cpu = next((line.split(":", 1)[1].strip() for line in open("/proc/cpuinfo") if line.startswith("model name")), "?")
    print(f"{cpu}; {ROUNDS} rounds; median (min-max)")
    for name in sorted(results):
        print(f"{name}: {summary(results[name])}")
    size = sum(p.stat().st_size for p in extension.rglob("*") if p.is_file())
    print(f"extension unpacked: {size:,} bytes")
    for zip_path in sorted((extension.parent / "packages").glob("*.zip")):
        print(f"{zip_path.name}: {zip_path.stat().st_size:,} bytes")


if __name__ == "__main__":
    main()
