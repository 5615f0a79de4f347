#!/usr/bin/env python3
"""Times the page in headless Chromium; never part of the test run.

usage: bench/web_bench.py [build/web/tarvik.html]

- load to first conversion: from the start of navigation (file://) until
  the first change of a field has been converted and written;
- one keystroke's change: the page's handler of one `input` event in the
  Thunder field (read, decode, four encodes, four writes, the notes), timed
  in blocks of 50;
- 10,000 links in the batch: the handler of one `input` event (the module's
  batch and the table of 10,000 rows), and until the next frame is drawn.

Events are dispatched inside the page so that WebDriver's own round trips
are not measured. Each figure is a median with min-max over its runs.
"""

import base64
import os
import pathlib
import statistics
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
import browser  # noqa: E402

LOADS = 15
KEYSTROKE_BLOCKS, KEYSTROKES_PER_BLOCK = 30, 50
BATCHES = 10

# Runs before the page's own script: once the page has wired its fields,
# changes the plain field as a keystroke would and notes the time.
FIRST_CONVERSION = """
document.addEventListener('DOMContentLoaded', () => {
  const plain = document.getElementById('plain');
  plain.value = 'http://a.b/c';
  plain.dispatchEvent(new InputEvent('input', {inputType: 'insertText', data: 'c'}));
  window.tarvikFirstConversion = performance.now();
  window.tarvikFirstLink = document.getElementById('thunder').value;
});
"""

# Blocks of keystrokes, each timed whole: one change takes less than the
# timer's resolution.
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

BATCH = """
const [links, done] = arguments;
const input = document.getElementById('batch-input');
input.value = '';
input.dispatchEvent(new InputEvent('input', {inputType: 'deleteContentBackward'}));
input.value = links;
const start = performance.now();
input.dispatchEvent(new InputEvent('input', {inputType: 'insertFromPaste'}));
const handled = performance.now() - start;
const rows = document.querySelectorAll('#batch-results tbody tr').length;
requestAnimationFrame(() => setTimeout(() => done([handled, performance.now() - start, rows]), 0));
"""


def summary(times):
    return f"{statistics.median(times):8.3f} ms  ({min(times):.3f}-{max(times):.3f}, n={len(times)})"


def main():
    page = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "build/web/tarvik.html").resolve()
    url = page.as_uri()
    driver = browser.start()
    try:
        driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": FIRST_CONVERSION})
        loads = []
        for _ in range(LOADS):
            driver.get("about:blank")
            driver.get(url)
            first, link = driver.execute_script("return [window.tarvikFirstConversion, window.tarvikFirstLink]")
            assert link == "thunder://QUFodHRwOi8vYS5iL2NaWg==", link
            loads.append(first)
        keystrokes = driver.execute_script(KEYSTROKE, KEYSTROKE_BLOCKS, KEYSTROKES_PER_BLOCK)
        links = "\n".join(
            "thunder://" + base64.b64encode(f"AAhttp://a.b/files/{i}.zipZZ".encode()).decode()
            for i in range(10000))
        handled, drawn = [], []
        driver.set_script_timeout(60)
        for _ in range(BATCHES):
            handler, frame, rows = driver.execute_async_script(BATCH, links)
            assert rows == 10000, rows
            handled.append(handler)
            drawn.append(frame)
    finally:
        browser.stop(driver)
    print(f"page: {page} ({page.stat().st_size} bytes)")
    print(f"load to first conversion      {summary(loads)}")
    print(f"one keystroke's change        {summary(keystrokes)} blocks of {KEYSTROKES_PER_BLOCK}")
    print(f"10,000 links: handler         {summary(handled)}")
    print(f"10,000 links: until drawn     {summary(drawn)}")


if __name__ == "__main__":
    main()
