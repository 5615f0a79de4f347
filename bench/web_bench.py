#!/usr/bin/env python3
"""Times pages in headless Chromium; never part of the test run.

usage: python3 bench/web_bench.py [PAGE.html ...]   (default: build/web/tarvik.html)

Several pages (this build and an older one, say) are compared in one run:
each round opens each page in a fresh browser, in shuffled order. For each:

- load to first conversion: from the start of navigation (file://) until
  the first change of a field has been converted and written;
- one keystroke's change: the page's handler of one `input` event in the
  Thunder field, timed in blocks of 50 (one is below the timer's step);
- 100,000 links pasted (Ctrl+V, a real paste): from the paste event until
  the frame after the counts and the first rows are on screen;
- the renderer's memory (PSS of its processes, after a garbage collection)
  with those links in, less before;
- a key pressed at the end of the batch box: how long until it is answered
  (the Event Timing API's duration: from the key to the next frame drawn
  after its handlers), and until the table shows the new text;
- keys pressed in the plain field with the batch full: the same duration,
  and the handler's time in blocks as above;
- the language switch pressed with the batch full: the same duration.

Event Timing reports only events of 16 ms or more (shorter ones show as
"<16"), in steps of 8 ms, and a key is answered no sooner than the next
frame: 16 ms is one frame. The handlers' own time (Event Timing's
processing time, of the events reported) is given beside. Each figure is a
median with min-max over the rounds; the plain field's is the median and
the slowest of 20 keys in each round.
"""

import base64
import os
import pathlib
import random
import statistics
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
import browser  # noqa: E402

from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402
from selenium.webdriver.support.ui import WebDriverWait  # noqa: E402

ROUNDS = int(os.environ.get("TARVIK_BENCH_ROUNDS", "5"))
LINKS = 100000
KEYSTROKE_BLOCKS, KEYSTROKES_PER_BLOCK = 10, 50
PLAIN_KEYS = 20

# Runs before the page's own script: once the page has wired its fields,
# changes the plain field as a keystroke would and notes the time. Also
# notes every event of 16 ms or more, and when a paste happens.
BEFORE_PAGE = """
window.tarvikEvents = [];
window.tarvikObserver = new PerformanceObserver(list => {
  for (const e of list.getEntries()) window.tarvikEvents.push([e.name, e.duration, e.processingEnd - e.processingStart]);
});
window.tarvikObserver.observe({type: 'event', durationThreshold: 16});
document.addEventListener('paste', () => { window.tarvikPasteAt = performance.now(); }, true);
document.addEventListener('DOMContentLoaded', () => {
  const plain = document.getElementById('plain');
  plain.value = 'http://a.b/c';
  plain.dispatchEvent(new InputEvent('input', {inputType: 'insertText', data: 'c'}));
  window.tarvikFirstConversion = performance.now();
  window.tarvikFirstLink = document.getElementById('thunder').value;
});
"""

# Blocks of keystrokes, each timed whole.
KEYSTROKE = """
const [blocks, perBlock] = arguments;
const thunder = document.getElementById('thunder');
const base = 'thunder://QUFodHRwOi8vZXhhbXBsZS5jb20vZmlsZXMv5rWL6K+VLnppcFpa';
const times = [];
for (let block = 0; block < blocks; ++block) {
  const start = performance.now();
  for (let i = 0; i < perBlock; ++i) {
    thunder.value = base.slice(0, base.length - (i % 8));
    thunder.dispatchEvent(new InputEvent('input', {inputType: 'deleteContentBackward'}));
  }
  times.push((performance.now() - start) / perBlock);
}
return times;
"""

# Waits for the frame after `condition` holds (checked once a frame) and
# returns its time.
UNTIL = """
const [condition, done] = arguments;
const holds = {
  drawn: () => document.getElementById('batch-counts').textContent.replace(/,/g, '').includes('100000') &&
    document.querySelector('#batch-results tbody tr') !== null,
  updated: () => document.getElementById('batch-counts').textContent.replace(/,/g, '').includes('100001'),
}[condition];
const check = () => {
  if (holds()) {
    requestAnimationFrame(() => setTimeout(() => done(performance.now()), 0));
  } else {
    requestAnimationFrame(check);
  }
};
check();
"""

# The events noted since the last call, once two more frames are drawn.
EVENTS = """
const done = arguments[0];
requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(() => {
  for (const e of window.tarvikObserver.takeRecords()) window.tarvikEvents.push([e.name, e.duration, e.processingEnd - e.processingStart]);
  const events = window.tarvikEvents;
  window.tarvikEvents = [];
  done(events);
}, 0)));
"""


def descendants(pid):
    children = []
    for entry in pathlib.Path("/proc").iterdir():
        if entry.name.isdigit():
            try:
                fields = (entry / "stat").read_text().rsplit(")", 1)[1].split()
            except OSError:
                continue
            if int(fields[1]) == pid:
                children.append(int(entry.name))
    return children + [d for c in children for d in descendants(c)]


def renderer_memory(driver):
    """PSS of the browser's renderer processes, in MB, after a collection."""
    driver.execute_cdp_cmd("HeapProfiler.collectGarbage", {})
    total = 0
    for pid in descendants(driver.service.process.pid):
        try:
            if b"--type=renderer" not in pathlib.Path(f"/proc/{pid}/cmdline").read_bytes():
                continue
            for line in pathlib.Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines():
                if line.startswith("Pss:"):
                    total += int(line.split()[1])
        except OSError:
            continue
    return total / 1024


INTERACTION = {"keydown", "keypress", "keyup", "input", "beforeinput", "click", "pointerdown", "pointerup",
               "mousedown", "mouseup"}


def answered(events):
    """The longest event of one interaction, or None when all were under 16 ms."""
    durations = [duration for name, duration, _ in events if name in INTERACTION]
    return max(durations) if durations else None


def handled(events):
    """The time of the interaction's handlers, of the events reported."""
    return sum(processing for name, _, processing in events if name in INTERACTION)


def press(driver, key):
    """A real key press in the focused element (CDP input events)."""
    for kind in ("keyDown", "keyUp"):
        event = {"type": kind, "key": key, "code": "Key" + key.upper(), "windowsVirtualKeyCode": ord(key.upper())}
        if kind == "keyDown":
            event["text"] = key
        driver.execute_cdp_cmd("Input.dispatchKeyEvent", event)


def run(url, links):
    driver = browser.start()
    figures = {}
    try:
        driver.set_script_timeout(300)
        driver.execute_cdp_cmd("Browser.grantPermissions", {"permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})
        driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": BEFORE_PAGE})
        driver.get(url)
        WebDriverWait(driver, 30).until(lambda d: d.execute_script("return window.tarvikFirstLink !== undefined"))
        first, link = driver.execute_script("return [window.tarvikFirstConversion, window.tarvikFirstLink]")
        assert link == "thunder://QUFodHRwOi8vYS5iL2NaWg==", link
        figures["load"] = first
        figures["keystroke"] = statistics.median(driver.execute_script(KEYSTROKE, KEYSTROKE_BLOCKS, KEYSTROKES_PER_BLOCK))
        before = renderer_memory(driver)

        box = driver.find_element(By.ID, "batch-input")
        driver.execute_async_script(
            "navigator.clipboard.writeText(arguments[0]).then(() => arguments[1]())", links)
        box.click()
        driver.execute_script("window.tarvikEvents = [];")
        box.send_keys(Keys.CONTROL, "v")
        drawn = driver.execute_async_script(UNTIL, "drawn")
        figures["paste"] = drawn - driver.execute_script("return window.tarvikPasteAt")
        # The table settles (the older page is done at once).
        WebDriverWait(driver, 300).until(
            lambda d: d.execute_script("const t = document.getElementById('batch-results');"
                                       "return !t.dataset.state || t.dataset.state === 'done'"))
        figures["memory"] = renderer_memory(driver) - before

        driver.execute_script("const b = document.getElementById('batch-input'); b.focus();"
                              "b.setSelectionRange(b.value.length, b.value.length);")
        # One more link, its last character typed.
        driver.execute_script("const b = document.getElementById('batch-input');"
                              "b.setRangeText('\\nqqdl://aHR0cDovL2EuYi9', b.value.length, b.value.length, 'end');")
        driver.execute_async_script(EVENTS)
        start = driver.execute_script("return performance.now()")
        press(driver, "j")
        events = driver.execute_async_script(EVENTS)
        figures["batch key"] = answered(events)
        figures["batch key, handlers"] = handled(events)
        figures["batch table"] = driver.execute_async_script(UNTIL, "updated") - start

        driver.find_element(By.ID, "plain").click()
        driver.execute_async_script(EVENTS)
        keys = []
        for i in range(PLAIN_KEYS):
            press(driver, "abcdefghij"[i % 10])
            keys.append(driver.execute_async_script(EVENTS))
        durations = sorted(answered(events) or 0 for events in keys)
        figures["plain key"] = durations[len(durations) // 2] or None
        figures["plain key, slowest"] = durations[-1] or None
        figures["plain key, handlers"] = statistics.median(handled(events) for events in keys)
        figures["keystroke, full batch"] = statistics.median(
            driver.execute_script(KEYSTROKE, KEYSTROKE_BLOCKS, KEYSTROKES_PER_BLOCK))

        driver.find_element(By.ID, "language").click()
        events = driver.execute_async_script(EVENTS)
        figures["language"] = answered(events)
        figures["language, handlers"] = handled(events)
    finally:
        browser.stop(driver)
    return figures


def summary(values, unit):
    known = [v for v in values if v is not None]
    if not known:
        return "<16 ms (every run)"
    low = "<16" if len(known) < len(values) else f"{min(known):.1f}"
    return f"{statistics.median([v if v is not None else 0 for v in values]):9.1f} {unit} ({low}-{max(known):.1f}, n={len(values)})"


def processor():
    for line in pathlib.Path("/proc/cpuinfo").read_text().splitlines():
        if line.startswith("model name"):
            return line.split(":", 1)[1].strip()
    return "unknown"


def main():
    pages = [pathlib.Path(p).resolve() for p in (sys.argv[1:] or ["build/web/tarvik.html"])]
    links = "\n".join(
        "thunder://" + base64.b64encode(f"AAhttp://a.b/files/{i}.zipZZ".encode()).decode() for i in range(LINKS))
    results = {page: [] for page in pages}
    for round_ in range(ROUNDS):
        order = pages[:]
        random.shuffle(order)
        for page in order:
            results[page].append(run(page.as_uri(), links))
            print(f"round {round_ + 1}: {page}", file=sys.stderr)
    version = subprocess.run(["chromium", "--version"], capture_output=True, text=True).stdout.strip()
    print(f"processor: {processor()}, {os.cpu_count()} threads; {version}")
    units = {"memory": "MB"}
    for page in pages:
        print(f"\npage: {page} ({page.stat().st_size} bytes)")
        for key in results[page][0]:
            values = [r[key] for r in results[page]]
            print(f"  {key:24} {summary(values, units.get(key, 'ms'))}")


if __name__ == "__main__":
    main()
