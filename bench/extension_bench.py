#!/usr/bin/env python3
"""Times the browser extension in headless Chromium; never part of the test
run.

usage: bench/extension_bench.py [EXTENSION_DIR...]   (default: build/web/extension)

Each round starts, for each extension given (in shuffled order, so that
builds are compared in one run), a fresh browser with it and, in shuffled
order:

- the scan of a page served from 127.0.0.1 with 1,000 and with 10,000
  anchors of the four schemes, from the start of navigation until every link
  is marked: the content script's main-thread time (the samples of V8's CPU
  profile, every 200 us, with one of the extension's scripts on the stack,
  the DOM calls they make included), Chromium's ScriptDuration for the tab
  (which leaves out promise callbacks, where the marks of the worker's
  answers are made), the longest task (the Long Tasks API: tasks over 50 ms,
  whoever ran them; 0 when there is none), the longest of those that end
  after the first link is marked (before it, the page's own loading), and
  the wall time. The
  page's own script sees the last link marked (a MutationObserver on
  data-tarvik-state), so that the wait adds no script of its own: polling
  the page for the marks every 10 ms cost as much as the scan. Last, the CPU
  time of the tab's main thread (/proc; parsing, script, style, layout,
  paint, all of it, in 10 ms ticks), which a busy machine does not inflate
  as it does the wall-clock figures;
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
    # The page's only script records the long tasks and when the last link
    # was marked.
    return ("<!doctype html><meta charset='utf-8'><title>bench</title><script>"
            "window.longTasks = []; new PerformanceObserver(list => { for (const e of list.getEntries())"
            " window.longTasks.push([e.startTime, e.duration]); }).observe({ type: 'longtask', buffered: true });"
            "let marked = 0; new MutationObserver(records => { if (!window.firstMarkAt) window.firstMarkAt = performance.now();"
            " for (const r of records) if (r.oldValue === null) ++marked;"
            f" if (marked === {count} && !window.markedAt) window.markedAt = performance.now(); }})"
            ".observe(document, { subtree: true, attributes: true, attributeOldValue: true,"
            " attributeFilter: ['data-tarvik-state'] });"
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


def descendants(pid):
    """The processes under `pid`, from /proc."""
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as stat:
                    parent = int(stat.read().rsplit(")", 1)[1].split()[1])
            except OSError:
                continue
            children.setdefault(parent, []).append(int(entry))
    found, todo = [], [pid]
    while todo:
        for child in children.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


def renderers_main_thread_cpu(driver):
    """The CPU time (ms) of the main thread of each of the browser's
    renderers but the extension's, by process: unlike the wall-clock
    figures, it does not grow while a busy machine keeps the thread
    waiting."""
    times = {}
    for pid in descendants(driver.service.process.pid):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
                arguments = cmdline.read()
            with open(f"/proc/{pid}/task/{pid}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        # A renderer writes its arguments over its argv[0], as one string.
        if b"--type=renderer" in arguments and b"--extension-process" not in arguments:
            times[pid] = (int(fields[11]) + int(fields[12])) * 1000 / os.sysconf("SC_CLK_TCK")
    return times


def extension_time(profile):
    """The time of the samples with a script of an extension on the stack."""
    nodes = {node["id"]: node for node in profile["nodes"]}
    parent = {child: node["id"] for node in profile["nodes"] for child in node.get("children", [])}
    ours = {}

    def is_ours(ident):
        if ident not in ours:
            url = nodes[ident]["callFrame"]["url"]
            ours[ident] = url.startswith("chrome-extension://") or (ident in parent and is_ours(parent[ident]))
        return ours[ident]

    return sum(delta for ident, delta in zip(profile["samples"], profile["timeDeltas"]) if is_ours(ident)) / 1000


def scan(driver, base, count):
    driver.get("about:blank")
    driver.execute_cdp_cmd("Performance.enable", {})
    driver.execute_cdp_cmd("Profiler.enable", {})
    driver.execute_cdp_cmd("Profiler.setSamplingInterval", {"interval": 200})
    before = script_time(driver)
    cpu_before = renderers_main_thread_cpu(driver)
    driver.execute_cdp_cmd("Profiler.start", {})
    start = driver.execute_script("return performance.timeOrigin + performance.now()")
    driver.get(f"{base}/links{count}.html")
    WebDriverWait(driver, 120, poll_frequency=0.05).until(lambda d: d.execute_script("return window.markedAt"))
    cpu = sum(ms - cpu_before.get(pid, 0) for pid, ms in renderers_main_thread_cpu(driver).items())
    profile = driver.execute_cdp_cmd("Profiler.stop", {})["profile"]
    done = driver.execute_script("return performance.timeOrigin + window.markedAt")
    spent = script_time(driver) - before
    # The page's own load (parsing, its first layout) makes tasks of 100 ms
    # on a busy machine with no extension at all: the tasks that end after
    # the first mark are the extension's doing.
    longest, longest_marking = driver.execute_script(
        "const all = window.longTasks.map(t => t[1]);"
        "const marking = window.longTasks.filter(t => t[0] + t[1] >= window.firstMarkAt).map(t => t[1]);"
        "return [Math.max(0, ...all), Math.max(0, ...marking)]")
    driver.execute_cdp_cmd("Profiler.disable", {})
    driver.execute_cdp_cmd("Performance.disable", {})
    return {"content script": extension_time(profile), "ScriptDuration": spent, "longest task": longest,
            "longest task while marking": longest_marking, "wall": done - start, "tab's main thread CPU": cpu}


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


def identity(extension):
    """The id Chromium gives an unpacked extension: from its path."""
    return "".join(chr(ord("a") + int(c, 16)) for c in hashlib.sha256(str(extension).encode()).hexdigest()[:32])


def main():
    extensions = [pathlib.Path(p).resolve() for p in (sys.argv[1:] or ["build/web/extension"])]
    for count in SIZES:
        Pages.pages[f"/links{count}.html"] = links_page(count).encode("utf-8")
    Pages.pages["/click.html"] = links_page(1).encode("utf-8")
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Pages)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = f"http://127.0.0.1:{server.server_address[1]}"
    results = {extension: {} for extension in extensions}
    downloads = tempfile.mkdtemp(prefix="tarvik-bench-downloads-")
    loads = [os.getloadavg()[0]]
    for _ in range(ROUNDS):
        for extension in random.sample(extensions, len(extensions)):
            into = results[extension]
            driver = browser.start(downloads=downloads, extension=str(extension))
            try:
                jobs = [("worker", None)] + [("scan", count) for count in SIZES] + [("click", None)]
                random.shuffle(jobs)
                for job, count in jobs:
                    if job == "scan":
                        for name, value in scan(driver, base, count).items():
                            into.setdefault(f"scan {count:,} links: {name} (ms)", []).append(value)
                    elif job == "click":
                        into.setdefault("click to download started (ms)", []).append(click(driver, base))
                    else:
                        into.setdefault("worker start to first conversion (ms)", []).append(
                            worker_start(driver, identity(extension)))
            finally:
                browser.stop(driver)
        loads.append(os.getloadavg()[0])
    server.shutdown()
    cpu = next((line.split(":", 1)[1].strip() for line in open("/proc/cpuinfo") if line.startswith("model name")), "?")
    print(f"{cpu}, {os.cpu_count()} threads; {ROUNDS} rounds; median (min-max);"
          f" load average (1 min) {min(loads):.1f}-{max(loads):.1f}")
    for extension in extensions:
        print(f"== {extension}")
        for name in sorted(results[extension]):
            print(f"{name}: {summary(results[extension][name])}")
        size = sum(p.stat().st_size for p in extension.rglob("*") if p.is_file())
        print(f"extension unpacked: {size:,} bytes")
        for zip_path in sorted((extension.parent / "packages").glob("*.zip")):
            print(f"{zip_path.name}: {zip_path.stat().st_size:,} bytes")


if __name__ == "__main__":
    main()
