#!/usr/bin/python3
"""tarvik-open.exe under Wine on a display: a link of each scheme hands the
exact request to a recorder registered as the http handler; a refused link
hands nothing and shows its reason in a message box; /register, /register
/force and /unregister leave exactly the per-user keys described, read back
with reg query; and `wine start thunder://...` reaches the recorder through
the handler's keys.

Wine 8 looks handlers up in the machine's classes (HKEY_CLASSES_ROOT) only,
so the launch paths are tested through machine-wide keys, and the per-user
keys that /register writes are read back.

Usage: open_wine_test.py tarvik-open.exe url_recorder.exe message_box_reader.exe
                         wine-run.sh WINEPREFIX
"""
import getpass
import os
import pathlib
import re
import subprocess
import sys
import tempfile
import unittest

from handler_cases import GBK_REQUEST, SCHEMES, Aria2Daemon, FileServer, fetched, links_of, wait_until

OPEN = RECORDER = READER = WINE_RUN = PREFIX = None
USER_CLASSES = "HKEY_CURRENT_USER\\Software\\Classes\\"
MACHINE_CLASSES = "HKEY_LOCAL_MACHINE\\Software\\Classes\\"
# Where registering keeps the handlers it replaced.
TARVIK_KEY = "HKEY_CURRENT_USER\\Software\\Tarvik"
FOREIGN = '"C:\\foreign\\downloader.exe" "%1"'

# 中文.zip in GBK, as an old Chinese server names it.
ADDRESS = b"http://127.0.0.1:8080/" + "中文.zip".encode("gbk")
REQUEST = "http://127.0.0.1:8080/%D6%D0%CE%C4.zip"



def dos_path(path):
    """A Unix path as Wine's drive Z: shows it."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")



class Wine:
    def __init__(self, log):
        self.environment = dict(os.environ, TARVIK_URL_LOG=str(log))

    def command(self, *arguments):
        return [WINE_RUN, "--prefix", PREFIX, *arguments]

    def run(self, *arguments, check=False):
        return subprocess.run(self.command(*arguments), env=self.environment,
                              capture_output=True, timeout=180, check=check)

    def start(self, *arguments):
        return subprocess.Popen(self.command(*arguments), env=self.environment,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)

    def reg(self, *arguments):
        # In a Western locale, reg names the default value "(Default)".
        return subprocess.run(self.command("reg", *arguments), capture_output=True, timeout=180,
                              env=dict(self.environment, TARVIK_WINE_LOCALE="C.UTF-8"))

    def keys(self, key):
        """Every key under `key` with its values, as reg query /s lists
        them: {subkey: {name: (type, data)}}; None when there is no key."""
        result = self.reg("query", key, "/s")
        if result.returncode != 0:
            return None
        # Wine's reg leaves out the line of a key without values.
        tree = {"": {}}
        current = None
        for line in result.stdout.decode("utf-8", "replace").replace("\r", "").split("\n"):
            if line.startswith("HKEY_"):
                current = line[len(key):]
                tree[current] = {}
            elif line.startswith("    ") and current is not None:
                match = re.match(r"    (.*?)    (REG_\w+)    ?(.*)$", line)
                if match:
                    tree[current][match.group(1)] = (match.group(2), match.group(3))
        return tree

    def delete(self, key):
        self.reg("delete", key, "/f")


class TarvikOpen(unittest.TestCase):
    def setUp(self):
        self.work = pathlib.Path(tempfile.mkdtemp())
        self.log = self.work / "url.log"
        self.wine = Wine(self.log)
        self.program = dos_path(OPEN)
        self.command = '"%s" "%%1"' % self.program
        # The shell's handler of http: the recorder, machine-wide, as Wine
        # reads it; what was there comes back afterwards.
        key = MACHINE_CLASSES + "http\\shell\\open\\command"
        before = self.wine.reg("query", key, "/ve").stdout.decode("utf-8", "replace")
        match = re.search(r"REG_SZ    (.*)", before.replace("\r", ""))
        self.addCleanup(self.restore, key, match.group(1) if match else None)
        self.wine.reg("add", key, "/ve", "/d", '"%s" "%%1"' % dos_path(RECORDER), "/f")

    def restore(self, key, value):
        if value is None:
            self.wine.delete(key)
        else:
            self.wine.reg("add", key, "/ve", "/d", value, "/f")

    def recorded(self):
        self.assertTrue(wait_until(lambda: self.log.exists() and self.log.read_text().count("\n")
                                   >= 2), "the recorder was not started")
        address = self.log.read_text().split("\n")[0]
        self.log.unlink()
        return address

    def shown(self, caption, *arguments):
        """Runs tarvik-open.exe, which must show a message box under
        `caption`: returns the box's caption and text, its exit status and
        its standard error."""
        program = self.wine.start(OPEN, *arguments)
        box = self.wine.run(READER, caption)
        if box.returncode != 0:
            program.kill()
        out, err = program.communicate(timeout=180)
        self.assertEqual(box.returncode, 0, "no message box '%s': %s" % (caption, err))
        lines = box.stdout.decode("utf-8").replace("\r", "").split("\n")
        return lines[0], "\n".join(lines[1:]).strip(), program.returncode, err.decode("utf-8")

    def test_a_link_of_each_scheme_reaches_the_http_handler_as_its_exact_request(self):
        for scheme, link in links_of(ADDRESS).items():
            with self.subTest(scheme=scheme):
                result = self.wine.run(OPEN, link)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(self.recorded(), REQUEST)

    def test_refused_links_hand_nothing_and_show_why(self):
        cases = [
            (links_of(b"javascript:alert(document.cookie)")["thunder"],
             "not an http, https or ftp address: javascript:alert(document.cookie)"),
            # Cut one character past a whole group of four.
            (links_of(ADDRESS)["qqdl"][:28],
             "the link cannot be read whole: Base64 text is cut short"),
        ]
        for link, reason in cases:
            with self.subTest(link=link):
                caption, text, status, err = self.shown("Tarvik could not open", link)
                self.assertEqual(caption, "Tarvik could not open the link")
                self.assertIn(reason, text)
                self.assertIn("tarvik-open: " + reason, err)
                self.assertEqual(status, 4)
                self.assertFalse(self.log.exists())

    def test_register_and_unregister_write_and_remove_exactly_their_keys(self):
        wine = self.wine
        for key in [USER_CLASSES + scheme for scheme in SCHEMES] + [TARVIK_KEY]:
            wine.delete(key)
            self.addCleanup(wine.delete, key)
        wine.reg("add", USER_CLASSES + "flashget\\shell\\open\\command", "/ve", "/d", FOREIGN, "/f")
        caption, text, status, _ = self.shown("Tarvik: registering", "/register")
        self.assertIn("flashget: handled by %s; not replaced" % FOREIGN, text)
        self.assertIn("thunder: registered: " + self.command, text)
        self.assertEqual(status, 5)
        ours = lambda scheme: {
            "": {"(Default)": ("REG_SZ", "URL:%s link, opened by Tarvik" % scheme),
                 "URL Protocol": ("REG_SZ", "")},
            "\\DefaultIcon": {"(Default)": ("REG_SZ", '"%s",0' % self.program)},
            "\\shell": {},
            "\\shell\\open": {},
            "\\shell\\open\\command": {"(Default)": ("REG_SZ", self.command)},
        }
        foreign = {"": {}, "\\shell": {}, "\\shell\\open": {},
                   "\\shell\\open\\command": {"(Default)": ("REG_SZ", FOREIGN)}}
        for scheme in SCHEMES:
            self.assertEqual(wine.keys(USER_CLASSES + scheme),
                             foreign if scheme == "flashget" else ours(scheme), scheme)

        _, text, status, _ = self.shown("Tarvik: registering", "/register", "/force")
        self.assertEqual(status, 0, text)
        self.assertIn("flashget: replaced %s by %s" % (FOREIGN, self.command), text)
        for scheme in SCHEMES:
            self.assertEqual(wine.keys(USER_CLASSES + scheme), ours(scheme), scheme)

        # Another program takes qqdl meanwhile: unregistering leaves it.
        wine.reg("add", USER_CLASSES + "qqdl\\shell\\open\\command", "/ve", "/d", FOREIGN, "/f")
        _, text, status, _ = self.shown("Tarvik: unregistering", "/unregister")
        self.assertEqual(status, 0, text)
        self.assertIn("qqdl: handled by %s, left as it is" % FOREIGN, text)
        self.assertIn("flashget: removed; handled by %s again" % FOREIGN, text)
        for scheme in ("thunder", "fs2you"):
            self.assertIsNone(wine.keys(USER_CLASSES + scheme), scheme)
        self.assertEqual(wine.keys(USER_CLASSES + "flashget"), foreign)
        left = ours("qqdl")
        left["\\shell\\open\\command"] = {"(Default)": ("REG_SZ", FOREIGN)}
        self.assertEqual(wine.keys(USER_CLASSES + "qqdl"), left)
        self.assertIsNone(wine.keys(TARVIK_KEY))

    def test_unregister_gives_back_what_register_force_replaced(self):
        wine = self.wine
        for key in [USER_CLASSES + scheme for scheme in SCHEMES] + [TARVIK_KEY]:
            wine.delete(key)
            self.addCleanup(wine.delete, key)

        def add(scheme, tree):
            for subkey, values in tree.items():
                for name, (kind, data) in values.items():
                    wine.reg("add", USER_CLASSES + scheme + subkey,
                             *(["/ve"] if name == "(Default)" else ["/v", name]),
                             "/t", kind, "/d", data, "/f")

        # Another downloader's whole handler, with values and keys that
        # registering does not write, and an icon in an expandable string.
        full = {
            "": {"(Default)": ("REG_SZ", "URL:Thunder Protocol"), "URL Protocol": ("REG_SZ", ""),
                 "EditFlags": ("REG_DWORD", "0x2")},
            "\\DefaultIcon": {"(Default)": ("REG_EXPAND_SZ", "%ProgramFiles%\\foreign\\dl.exe,1")},
            "\\shell": {},
            "\\shell\\open": {},
            "\\shell\\open\\command": {"(Default)": ("REG_SZ", FOREIGN)},
            "\\shell\\open\\ddeexec": {"(Default)": ("REG_SZ", "%1")},
        }
        command_only = {"": {}, "\\shell": {}, "\\shell\\open": {},
                        "\\shell\\open\\command": {"(Default)": ("REG_SZ", FOREIGN)}}
        add("thunder", full)
        add("flashget", command_only)
        add("fs2you", full)
        _, text, status, _ = self.shown("Tarvik: registering", "/register", "/force")
        self.assertEqual(status, 0, text)
        self.assertIn("thunder: replaced %s by %s (kept: tarvik-open.exe /unregister gives it back)"
                      % (FOREIGN, self.command), text)
        # Registering again keeps what the first time replaced.
        _, text, status, _ = self.shown("Tarvik: registering", "/register")
        self.assertEqual(status, 0, text)
        self.assertIn("thunder: registered again", text)
        # The user changes fs2you's icon meanwhile: that change stays.
        icon = {"(Default)": ("REG_SZ", "C:\\icons\\mine.ico")}
        wine.reg("add", USER_CLASSES + "fs2you\\DefaultIcon", "/ve", "/d", icon["(Default)"][1], "/f")

        _, text, status, _ = self.shown("Tarvik: unregistering", "/unregister")
        self.assertEqual(status, 0, text)
        self.assertIn("thunder: removed; handled by %s again" % FOREIGN, text)
        self.assertIn("qqdl: removed", text)
        self.assertEqual(wine.keys(USER_CLASSES + "thunder"), full)
        self.assertEqual(wine.keys(USER_CLASSES + "flashget"), command_only)
        self.assertIsNone(wine.keys(USER_CLASSES + "qqdl"))
        self.assertEqual(wine.keys(USER_CLASSES + "fs2you"), dict(full, **{"\\DefaultIcon": icon}))
        self.assertIsNone(wine.keys(TARVIK_KEY))

        # Another program takes flashget's command only, after Tarvik had it;
        # registering again keeps that program's command, not Tarvik's
        # description and icon, and unregistering gives back just that (and
        # "URL Protocol", which is the same whoever wrote it, and which the
        # program needs).
        self.assertEqual(self.shown("Tarvik: registering", "/register", "/force")[2], 0)
        other = '"C:\\other\\get.exe" "%1"'
        wine.reg("add", USER_CLASSES + "flashget\\shell\\open\\command", "/ve", "/d", other, "/f")
        self.assertEqual(self.shown("Tarvik: registering", "/register", "/force")[2], 0)
        self.assertEqual(self.shown("Tarvik: unregistering", "/unregister")[2], 0)
        self.assertEqual(wine.keys(USER_CLASSES + "flashget"),
                         dict(command_only, **{"": {"URL Protocol": ("REG_SZ", "")},
                                               "\\shell\\open\\command": {"(Default)": ("REG_SZ", other)}}))
        self.assertEqual(wine.keys(USER_CLASSES + "thunder"), full)
        self.assertIsNone(wine.keys(TARVIK_KEY))

    def test_a_default_app_the_user_chose_is_told_and_not_taken_for_ours(self):
        wine = self.wine
        choices = "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\Shell\\Associations\\" \
                  "UrlAssociations\\"
        for key in [USER_CLASSES + scheme for scheme in SCHEMES] + [
                TARVIK_KEY, USER_CLASSES + "QQDownload.Url"] + [choices + s for s in SCHEMES]:
            wine.delete(key)
            self.addCleanup(wine.delete, key)
        # Another downloader's class, chosen for qqdl; thunder's own key,
        # chosen for thunder, is Tarvik's once registered.
        wine.reg("add", USER_CLASSES + "QQDownload.Url\\shell\\open\\command", "/ve", "/d",
                 FOREIGN, "/f")
        wine.reg("add", choices + "qqdl\\UserChoice", "/v", "ProgId", "/d", "QQDownload.Url", "/f")
        wine.reg("add", choices + "thunder\\UserChoice", "/v", "ProgId", "/d", "thunder", "/f")
        _, text, status, _ = self.shown("Tarvik: registering", "/register")
        self.assertIn("qqdl: registered: %s; but Windows opens qqdl links with QQDownload.Url (%s), "
                      "the user's choice in Settings > Apps > Default apps: choose "
                      "tarvik-open.exe there for qqdl" % (self.command, FOREIGN), text)
        self.assertIn("thunder: registered: " + self.command, text)
        self.assertNotIn("Windows opens thunder", text)
        self.assertEqual(status, 5)
        # The keys are written all the same: they count once the user
        # chooses Tarvik.
        self.assertEqual(wine.keys(USER_CLASSES + "qqdl\\shell\\open\\command"),
                         {"": {"(Default)": ("REG_SZ", self.command)}})

    def test_wine_start_reaches_the_recorder_through_the_machine_wide_keys(self):
        key = MACHINE_CLASSES + "thunder"
        self.assertIsNone(self.wine.keys(key), "the prefix already has a thunder handler")
        self.addCleanup(self.wine.delete, key)
        self.wine.reg("add", key, "/v", "URL Protocol", "/d", "", "/f")
        self.wine.reg("add", key + "\\shell\\open\\command", "/ve", "/d", self.command, "/f")
        result = self.wine.run("start", "/wait", links_of(ADDRESS)["thunder"])
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.recorded(), REQUEST)

    def config(self):
        """%APPDATA%\\Tarvik\\config in the prefix, removed after the test."""
        appdata = pathlib.Path(PREFIX, "drive_c", "users", getpass.getuser(), "AppData", "Roaming")
        config = appdata / "Tarvik" / "config"
        config.parent.mkdir(parents=True, exist_ok=True)
        self.addCleanup(config.unlink)
        return config

    def test_aria2_rpc_fetches_the_request_under_its_readable_name(self):
        server = FileServer()
        self.addCleanup(server.close)
        daemon = Aria2Daemon(self.work, "s3cret")
        self.addCleanup(daemon.stop)
        config = self.config()
        config.write_text("downloader = aria2-rpc\nrpc-url = %s\nrpc-secret = s3cret\n" % daemon.url)
        result = self.wine.run(OPEN, links_of(server.address)["thunder"])
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertTrue(wait_until(lambda: fetched(self.work / "中文.zip")))
        self.assertEqual(server.requests, [GBK_REQUEST])

        config.write_text("downloader = aria2-rpc\nrpc-url = %s\nrpc-secret = wrong\n" % daemon.url)
        _, text, status, _ = self.shown("Tarvik could not open", links_of(server.address)["qqdl"])
        self.assertIn("aria2 at %s: Unauthorized" % daemon.url, text)
        self.assertEqual(status, 5)

    def test_the_config_file_chooses_the_downloader(self):
        config = self.config()
        # Windows quoting: the path's backslashes stay as they are.
        config.write_text('downloader = command\ncommand = "%s" {uri}\n' % dos_path(RECORDER))
        result = self.wine.run(OPEN, links_of(ADDRESS)["qqdl"])
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.recorded(), REQUEST)

        config.write_text("downloader = aria2\n")
        caption, text, status, _ = self.shown("Tarvik could not open", links_of(ADDRESS)["qqdl"])
        self.assertIn("config: line 1: unknown downloader 'aria2'", text)
        self.assertEqual(status, 6)


if __name__ == "__main__":
    OPEN, RECORDER, READER, WINE_RUN, PREFIX = sys.argv[1:6]
    del sys.argv[1:6]
    unittest.main()
