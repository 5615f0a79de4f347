"""Headless Chromium driven by WebDriver (Debian's chromium, chromium-driver
and python3-selenium), for the page's tests and its benchmark.

Chromium is found on PATH, or at $TARVIK_CHROMIUM; its driver on PATH, or at
$TARVIK_CHROMEDRIVER. Nothing the browser would fetch by itself (updates,
sync, safe browsing lists) is left on, so that any request seen is the
page's own.
"""

import os
import shutil
import tempfile

from selenium import webdriver
from selenium.webdriver.chrome.service import Service


def _find(variable, names):
    path = os.environ.get(variable)
    if path:
        return path
    for name in names:
        found = shutil.which(name)
        if found:
            return found
    raise RuntimeError(f"none of {', '.join(names)} on PATH; set {variable}")


def start(width=1280, height=900, language="zh-CN", downloads=None, extension=None):
    """A new headless Chromium window of the given size whose preferred
    language is `language`; files it downloads go to `downloads`. With
    `extension`, the unpacked extension in that folder is loaded and no
    other."""
    options = webdriver.ChromeOptions()
    options.binary_location = _find("TARVIK_CHROMIUM", ["chromium", "chromium-browser"])
    for argument in [
        "--headless=new",
        "--disable-gpu",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
        "--disable-default-apps",
        "--no-first-run",
        "--no-default-browser-check",
        "--disable-features=Translate,OptimizationHints,MediaRouter",
        f"--lang={language}",
        f"--window-size={width},{height}",
    ]:
        options.add_argument(argument)
    if extension:
        options.add_argument(f"--disable-extensions-except={extension}")
        options.add_argument(f"--load-extension={extension}")
    else:
        options.add_argument("--disable-extensions")
    if os.geteuid() == 0:
        # Chromium's sandbox refuses to run as root.
        options.add_argument("--no-sandbox")
    profile = tempfile.mkdtemp(prefix="tarvik-chromium-")
    options.add_argument(f"--user-data-dir={profile}")
    prefs = {"intl.accept_languages": language}
    if downloads:
        prefs.update({
            "download.default_directory": downloads,
            "download.prompt_for_download": False,
            "download.directory_upgrade": True,
        })
    options.add_experimental_option("prefs", prefs)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL", "performance": "ALL"})
    service = Service(executable_path=_find("TARVIK_CHROMEDRIVER", ["chromedriver"]))
    driver = webdriver.Chrome(service=service, options=options)
    driver._tarvik_profile = profile
    return driver


def stop(driver):
    profile = getattr(driver, "_tarvik_profile", None)
    driver.quit()
    if profile:
        shutil.rmtree(profile, ignore_errors=True)
