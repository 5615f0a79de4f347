#!/usr/bin/python3
"""tarvik-cli as the desktop's handler of the link schemes, in a temporary
home with its own XDG folders and the display in $DISPLAY (xdg-open hands a
scheme to its handler only where there is one): --register-handler, then
xdg-open of a link runs tarvik-cli --open, which hands the exact request to
a recorder registered for http; aria2c and aria2c --enable-rpc fetch from a
server on 127.0.0.1 under the readable name; a user's command gets its
arguments untouched by any shell; what must not be opened is refused with a
message and a notification; --unregister-handler gives every scheme back.

Usage: handler_test.py PATH/TO/tarvik-cli PATH/TO/tarvik-open.desktop
"""
import base64
import json
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import textwrap
import unittest

from handler_cases import (GBK_REQUEST, SCHEMES, Aria2Daemon, FileServer, fetched, links_of,
                           wait_until)

CLI = DESKTOP_FILE = None
OURS = "tarvik-open.desktop"




class Home:
    """A home folder with its own XDG folders, a recorder as the handler of
    http, https and ftp, another program's desktop entry, and a recording
    notify-send on PATH."""

    def __init__(self):
        self.root = pathlib.Path(tempfile.mkdtemp())
        self.config = self.root / "config"
        self.data = self.root / "data"
        self.system = self.root / "system"
        self.bin = self.root / "bin"
        self.urls = self.root / "urls.log"
        self.notes = self.root / "notes.log"
        self.arguments = self.root / "arguments.log"
        for folder in (self.config, self.data / "applications", self.system / "applications",
                       self.bin, self.root / "etc-xdg"):
            folder.mkdir(parents=True)
        # tarvik-open.desktop as the package installs it, system-wide.
        shutil.copy(DESKTOP_FILE, self.system / "applications" / OURS)
        self.script("url-recorder", self.urls)
        self.script("notify-send", self.notes)
        self.script("args-recorder", self.arguments)
        self.script("other-handler", self.root / "other.log")
        self.entry("recorder.desktop", "url-recorder %u",
                   "x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/ftp;")
        self.entry("other.desktop", "other-handler %u", "x-scheme-handler/fs2you;")
        (self.config / "tarvik").mkdir()
        # A default for each of the recorder's schemes, another program's
        # handler of fs2you and of magnet, and a section xdg-mime does not use.
        self.mimeapps_before = textwrap.dedent("""\
            [Added Associations]
            x-scheme-handler/fs2you=other.desktop;

            [Default Applications]
            x-scheme-handler/http=recorder.desktop
            x-scheme-handler/https=recorder.desktop
            x-scheme-handler/ftp=recorder.desktop
            x-scheme-handler/fs2you=other.desktop
            x-scheme-handler/magnet=other.desktop
            """)
        (self.config / "mimeapps.list").write_text(self.mimeapps_before)

    def script(self, name, log):
        """A program that appends its arguments to `log` as one JSON line."""
        path = self.bin / name
        path.write_text("#!/usr/bin/python3\nimport json, sys\n"
                        "with open(%r, 'a') as log:\n"
                        "    log.write(json.dumps(sys.argv[1:]) + '\\n')\n" % str(log))
        path.chmod(0o755)

    def entry(self, name, command, types):
        (self.data / "applications" / name).write_text(
            "[Desktop Entry]\nType=Application\nName=%s\nExec=%s\nMimeType=%s\nNoDisplay=true\n"
            % (name, command, types))

    def environment(self):
        return {
            "HOME": str(self.root),
            "PATH": "%s:%s:/usr/bin:/bin" % (os.path.dirname(os.path.abspath(CLI)), self.bin),
            "XDG_CONFIG_HOME": str(self.config),
            "XDG_CONFIG_DIRS": str(self.root / "etc-xdg"),
            "XDG_DATA_HOME": str(self.data),
            "XDG_DATA_DIRS": str(self.system),
            "DISPLAY": os.environ["DISPLAY"],
            "LANG": "C.UTF-8",
        }

    def run(self, *command, timeout=120):
        return subprocess.run(list(command), env=self.environment(), capture_output=True,
                              timeout=timeout, stdin=subprocess.DEVNULL, cwd=self.root)

    def configure(self, text):
        (self.config / "tarvik" / "config").write_text(textwrap.dedent(text))

    def default(self, scheme):
        return self.run("xdg-mime", "query", "default",
                        "x-scheme-handler/" + scheme).stdout.decode().strip()

    def gio_default(self, scheme):
        """The handler that GIO (desktops, browsers) opens `scheme` with."""
        output = self.run("gio", "mime", "x-scheme-handler/" + scheme).stdout.decode()
        match = re.match(r"Default application for .*: (.*)", output)
        return match.group(1).strip() if match else ""

    def gio_offered(self, scheme):
        """The applications that GIO offers for `scheme`."""
        output = self.run("gio", "mime", "x-scheme-handler/" + scheme).stdout.decode()
        listed = output.split("Registered applications:\n")[-1] if "Registered" in output else ""
        return re.findall(r"^\t(\S+)", listed.split("Recommended")[0], re.M)

    def defaults(self):
        """Each scheme's handler as xdg-mime finds it and as GIO does."""
        return [(self.default(s), self.gio_default(s)) for s in SCHEMES]

    @staticmethod
    def lines(log):
        if not log.exists():
            return []
        return [json.loads(line) for line in log.read_text().splitlines()]

    def take(self, log):
        lines = self.lines(log)
        if log.exists():
            log.unlink()
        return lines

    def remove(self):
        shutil.rmtree(self.root)


class Handler(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = FileServer()
        cls.address = cls.server.address
        cls.request = cls.server.request

    @classmethod
    def tearDownClass(cls):
        cls.server.close()

    def setUp(self):
        self.home = Home()
        self.server.requests.clear()

    def tearDown(self):
        self.home.remove()

    def open(self, link, *options):
        return self.home.run(CLI, "--open", link, *options)

    def assertRefused(self, result, reason, status=4):
        stderr = result.stderr.decode()
        self.assertEqual(result.returncode, status, stderr)
        self.assertIn("cannot open the link: " + reason, stderr)
        notes = self.home.take(self.home.notes)
        self.assertEqual(len(notes), 1, notes)
        self.assertIn("Tarvik could not open the link", notes[0])
        self.assertIn(reason.replace("&", "&amp;"), notes[0][-1])

    def test_registered_links_reach_the_http_handler_as_their_exact_request(self):
        home = self.home
        # Installed, tarvik-open.desktop handles nothing yet.
        before = home.defaults()
        self.assertEqual(before, [("", "")] * 3 + [("other.desktop", "other.desktop")])
        result = home.run(CLI, "--register-handler")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn(b"thunder: now handled by tarvik-open.desktop (it had no handler)",
                      result.stdout)
        self.assertIn(b"fs2you: now handled by tarvik-open.desktop (it was other.desktop)",
                      result.stdout)
        self.assertEqual(home.defaults(), [(OURS, OURS)] * 4)
        # Lists of applications for the schemes offer it as well.
        self.assertEqual([OURS in home.gio_offered(s) for s in SCHEMES], [True] * 4)
        self.assertEqual(home.default("magnet"), "other.desktop")

        for scheme, link in links_of(self.address).items():
            with self.subTest(scheme=scheme):
                # xdg-open 1.1.3 takes a scheme with a digit in it for a file
                # name; GIO, which desktops and browsers use, does not.
                opener = ["gio", "open"] if scheme == "fs2you" else ["xdg-open"]
                result = home.run(*opener, link)
                self.assertEqual(result.returncode, 0, result.stderr)
                # gio open does not wait for the handler.
                self.assertTrue(wait_until(lambda: home.lines(home.urls)))
                self.assertEqual(home.take(home.urls), [[self.request]])
        self.assertEqual(home.take(home.notes), [])

        # A second registration keeps the handler that the first replaced.
        self.assertEqual(home.run(CLI, "--register-handler").returncode, 0)
        # The user gives qqdl to another program meanwhile.
        self.assertEqual(home.run("xdg-mime", "default", "other.desktop",
                                  "x-scheme-handler/qqdl").returncode, 0)

        result = home.run(CLI, "--unregister-handler")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn(b"qqdl: not handled by tarvik-open.desktop, left as it is", result.stdout)
        self.assertIn(b"thunder: no handler now", result.stdout)
        self.assertEqual(home.defaults(), before[:2] + [("other.desktop", "other.desktop")] * 2)
        mimeapps = (home.config / "mimeapps.list").read_text()
        self.assertEqual(mimeapps, home.mimeapps_before + "x-scheme-handler/qqdl=other.desktop\n")
        self.assertFalse((home.config / "tarvik" / "previous-handlers").exists())

    def test_unregistering_without_a_list_before_leaves_the_handlers_as_they_were(self):
        home = self.home
        (home.config / "mimeapps.list").unlink()
        # xdg-mime finds fs2you's handler in the entry that lists it.
        before = home.defaults()
        self.assertEqual(home.run(CLI, "--register-handler").returncode, 0)
        self.assertEqual(home.defaults(), [(OURS, OURS)] * 4)
        result = home.run(CLI, "--unregister-handler")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(home.defaults(), before)
        # What registering added is gone, whatever headers stay.
        self.assertNotIn(OURS, (home.config / "mimeapps.list").read_text())

    def test_unregistering_gives_back_every_default_the_user_listed(self):
        home = self.home
        mimeapps = home.config / "mimeapps.list"
        listed = home.mimeapps_before + "x-scheme-handler/thunder=other.desktop;recorder.desktop;\n"
        mimeapps.write_text(listed)
        self.assertEqual(home.run(CLI, "--register-handler").returncode, 0)
        self.assertEqual(home.default("thunder"), OURS)
        result = home.run(CLI, "--unregister-handler")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn(b"thunder: handled by other.desktop again", result.stdout)
        self.assertEqual(mimeapps.read_text(), listed)

    def test_a_record_that_cannot_be_read_stops_both_and_changes_nothing(self):
        home = self.home
        # A folder where the record of replaced handlers belongs: opened, it
        # cannot be read, as a file without permission could not be.
        (home.config / "tarvik" / "previous-handlers").mkdir()
        before = home.defaults()
        for command in ("--register-handler", "--unregister-handler"):
            with self.subTest(command=command):
                result = home.run(CLI, command)
                self.assertNotEqual(result.returncode, 0)
                self.assertIn(b"cannot read the record of the handlers it replaced: ",
                              result.stderr)
                self.assertEqual(home.defaults(), before)
                self.assertEqual((home.config / "mimeapps.list").read_text(),
                                 home.mimeapps_before)

    def test_refused_links_open_nothing_and_say_why(self):
        home = self.home
        self.assertEqual(home.run(CLI, "--register-handler").returncode, 0)
        cases = [
            (links_of(b"javascript:alert(document.cookie)")["thunder"],
             "not an http, https or ftp address: javascript:alert(document.cookie)"),
            (links_of(b"file:///etc/passwd")["qqdl"],
             "not an http, https or ftp address: file:///etc/passwd"),
            # Cut short in the middle of the address.
            (links_of(self.address)["thunder"][:31],
             "the link cannot be read whole: Base64 text is cut short"),
            ("thunder://" + base64.b64encode(self.address).decode(),
             "the link cannot be read whole: markers AA ... ZZ missing"),
            ("flashget://W0ZMQVNIR0VUXWh0dHA6Ly9h*LmIvY1tGTEFTSEdFVF0=",
             "the link cannot be read whole: Base64 text could not be decoded whole"),
        ]
        for link, reason in cases:
            with self.subTest(link=link):
                result = home.run("xdg-open", link)
                self.assertNotEqual(result.returncode, 0)
                self.assertRefused(result, reason)
                self.assertEqual(home.take(home.urls), [])

    def test_repaired_link_is_opened_with_its_warning(self):
        home = self.home
        home.configure("downloader = command\ncommand = args-recorder {uri}\n")
        link = links_of(self.address)["thunder"].rstrip("=").replace("+", " ")
        result = self.open(link)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn(b"warning: Base64 text lacks its padding", result.stderr)
        self.assertEqual(home.take(home.arguments), [[self.request]])
        notes = home.take(home.notes)
        self.assertEqual(len(notes), 1)
        self.assertIn("Base64 text lacks its padding", notes[0][-1])

    def test_charset_the_host_settled_is_told_as_a_note(self):
        home = self.home
        home.configure("downloader = command\ncommand = args-recorder {uri}\n")
        # "你好" in GBK, which is also valid Big5 and EUC: the .cn host settles it.
        address = b"http://dl.example.cn/\xc4\xe3\xba\xc3.txt"
        result = self.open("qqdl://" + base64.b64encode(address).decode())
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn(b"tarvik-cli: note: name read as GBK, the charset of its host's country",
                      result.stderr)
        self.assertNotIn(b"warning:", result.stderr)
        self.assertEqual(home.take(home.arguments), [["http://dl.example.cn/%C4%E3%BA%C3.txt"]])
        notes = home.take(home.notes)
        self.assertEqual(len(notes), 1)
        self.assertIn("note: name read as GBK", notes[0][-1])

    def test_aria2c_fetches_the_request_under_its_readable_name(self):
        home = self.home
        downloads = home.root / "downloads"
        home.configure("""\
            downloader = aria2c
            directory = %s
            """ % downloads)
        result = self.open(links_of(self.address)["qqdl"])
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.server.requests, [GBK_REQUEST])
        self.assertEqual(os.listdir(downloads), ["中文.zip"])
        self.assertEqual((downloads / "中文.zip").read_bytes(), b"gbk zip")

        # A download that fails is the downloader's failure, and says so.
        result = self.open("qqdl://" + base64.b64encode(self.address + b".missing").decode())
        self.assertRefused(result, "aria2c: exit status", status=5)

    def test_aria2_rpc_fetches_the_request_under_its_readable_name(self):
        home = self.home
        downloads = home.root / "downloads"
        downloads.mkdir()
        daemon = Aria2Daemon(downloads, "s3cret")
        rpc = daemon.url
        try:
            home.configure("downloader = aria2-rpc\nrpc-url = %s\nrpc-secret = s3cret\n" % rpc)
            result = self.open(links_of(self.address)["fs2you"])
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertTrue(wait_until(lambda: fetched(downloads / "中文.zip")))
            self.assertEqual(self.server.requests, [GBK_REQUEST])

            home.configure("downloader = aria2-rpc\nrpc-url = %s\nrpc-secret = wrong\n" % rpc)
            self.assertRefused(self.open(links_of(self.address)["fs2you"]),
                               "aria2 at %s: Unauthorized" % rpc, status=5)
        finally:
            daemon.stop()
        # Nothing listens any more.
        self.assertRefused(self.open(links_of(self.address)["fs2you"]),
                           "aria2 at %s: cannot connect" % rpc, status=5)

    def test_command_gets_request_and_name_as_separate_untouched_arguments(self):
        home = self.home
        home.configure("""\
            downloader = command
            command = args-recorder --name={name} "a b" 'c"d' {uri}
            """)
        # A name made to break out of a shell's quoting.
        address = b"http://127.0.0.1/x';touch PWNED;`id`&$(touch PWNED).zip"
        result = self.open(links_of(address)["qqdl"])
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(home.take(home.arguments), [[
            "--name=x';touch PWNED;`id`&$(touch PWNED).zip", "a b", 'c"d',
            "http://127.0.0.1/x';touch%20PWNED;`id`&$(touch%20PWNED).zip"
        ]])
        self.assertFalse((home.root / "PWNED").exists())

        # --downloader stands for the config's choice once.
        result = self.open(links_of(self.address)["thunder"], "--downloader=system")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(home.take(home.urls), [[self.request]])
        self.assertEqual(home.take(home.arguments), [])

        home.configure("downloader = command\ncommand = false {uri}\n")
        self.assertRefused(self.open(links_of(self.address)["thunder"]),
                           "false: exit status 1", status=5)
        home.configure("downloader = command\ncommand = no-such-downloader {uri}\n")
        self.assertRefused(self.open(links_of(self.address)["thunder"]),
                           "no-such-downloader: not found", status=5)

    def test_config_errors_open_nothing_and_name_the_line(self):
        home = self.home
        path = home.config / "tarvik" / "config"
        cases = [
            ("downloader = aria2\n", "line 1: unknown downloader 'aria2'"),
            ("# mine\n\ndownloder = aria2c\n", "line 3: unknown key 'downloder'"),
            ("downloader = aria2c\ndownloader = command\n",
             "line 2: downloader is given twice (first on line 1)"),
            ("downloader = command\ncommand = wget {name}\n", "line 2: command has no {uri}"),
            ("command = 'wget {uri}\n", "line 1: command has an unclosed '"),
            ("downloader = aria2-rpc\nrpc-url = https://127.0.0.1/jsonrpc\n",
             "is no http:// address"),
            ("downloader = command\n", "the config file gives no command"),
        ]
        for text, reason in cases:
            with self.subTest(config=text):
                home.configure(text)
                result = self.open(links_of(self.address)["thunder"])
                self.assertRefused(result, "", status=6)
                self.assertIn(reason, result.stderr.decode())
                self.assertEqual(home.take(home.urls), [])

    def test_usage_errors(self):
        for arguments in (["--open", "thunder://x", "--to", "uri"], ["--open", "x", "more"],
                          ["--downloader", "system", "http://a.b/c"],
                          ["--open", "x", "--downloader", "wget"],
                          ["--register-handler", "http://a.b/c"]):
            with self.subTest(arguments=arguments):
                self.assertEqual(self.home.run(CLI, *arguments).returncode, 2)

    def test_register_without_the_desktop_entry_fails_and_changes_nothing(self):
        home = self.home
        (home.system / "applications" / OURS).unlink()
        result = home.run(CLI, "--register-handler")
        self.assertEqual(result.returncode, 5)
        self.assertIn(b"tarvik-open.desktop is not installed", result.stderr)
        self.assertEqual((home.config / "mimeapps.list").read_text(), home.mimeapps_before)


if __name__ == "__main__":
    CLI = sys.argv.pop(1)
    DESKTOP_FILE = sys.argv.pop(1)
    unittest.main()
