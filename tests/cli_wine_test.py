#!/usr/bin/python3
"""tarvik-cli.exe under Wine: arguments and standard input give the same link
in any script, a console (code page 936, as on Chinese systems) shows and
takes text as text, redirected output stays bytes, and the file says it can
use 4 GB of memory.

A console is had by running Wine on a pseudo-terminal: Wine then gives the
program a console whose input and output code page is that of the locale.

Usage: cli_wine_test.py PATH/TO/tarvik-cli.exe PATH/TO/wine-run.sh WINEPREFIX
"""
import base64
import os
import pty
import re
import select
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time
import unittest

CLI = WINE_RUN = PREFIX = None
ADDRESSES = ["http://a/测试.zip", "http://a/😀"]


def qqdl(address):
    return qqdl_of_bytes(address.encode())


def qqdl_of_bytes(address):
    return b"qqdl://" + base64.b64encode(address)


def wine(*arguments, stdin=b"", **options):
    return subprocess.run([WINE_RUN, "--prefix", PREFIX, CLI, *arguments], input=stdin,
                          capture_output=True, timeout=120, **options)


def clean(shown):
    """Console output as text: Wine draws it with escape sequences, and a
    cursor step forward stands for a blank."""
    shown = re.sub(rb"\x1b\[(\d*)C", lambda m: b" " * int(m.group(1) or 1), shown)
    shown = re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]", b"", shown).replace(b"\r", b"")
    return shown.decode("utf-8", "replace")


def on_console(*arguments, typed=b"", until=None):
    """Runs tarvik-cli.exe in a console, types `typed` into it, and returns
    its exit status and what the console showed. With `until`, the program
    is stopped once the console shows that text (status None)."""
    pid, terminal = pty.fork()
    if pid == 0:
        os.execv(WINE_RUN, [WINE_RUN, "--prefix", PREFIX, CLI, *arguments])
    shown = b""
    deadline = time.time() + 120
    # Wine takes the terminal into raw mode when the console is ready; text
    # typed before that would be changed by the terminal's line editing.
    waiting_to_type = bool(typed)
    while time.time() < deadline:
        if waiting_to_type and not termios.tcgetattr(terminal)[3] & termios.ICANON:
            os.write(terminal, typed)
            waiting_to_type = False
        ready, _, _ = select.select([terminal], [], [], 0.2)
        try:
            data = os.read(terminal, 65536) if ready else b""
        except OSError:  # the program ended, and the terminal with it
            break
        if ready and not data:
            break
        shown += data
        if until and until in clean(shown):
            os.kill(pid, signal.SIGKILL)
            break
    os.close(terminal)
    _, status = os.waitpid(pid, 0)
    return (None if until else os.waitstatus_to_exitcode(status)), clean(shown)


class Redirected(unittest.TestCase):
    def test_arguments_and_standard_input_give_the_links_of_their_utf8_bytes(self):
        expected = b"".join(qqdl(a) + b"\n" for a in ADDRESSES)
        result = wine("--to", "qqdl", *ADDRESSES)
        self.assertEqual((result.stdout, result.returncode), (expected, 0))
        result = wine("-t", "qqdl", stdin="".join(a + "\r\n" for a in ADDRESSES).encode())
        self.assertEqual((result.stdout, result.returncode), (expected, 0))

    def test_an_input_file_with_a_chinese_name(self):
        with tempfile.TemporaryDirectory() as work:
            with open(os.path.join(work, "链接.txt"), "wb") as f:
                f.write(qqdl(ADDRESSES[0]) + b"\n")
            result = wine("-i", "链接.txt", cwd=work)
        self.assertEqual(result.stdout, ADDRESSES[0].encode() + b"\n")

    def test_an_input_file_in_utf16_as_powershell_writes_it(self):
        text = "".join(a + "\r\n" for a in ADDRESSES)
        with tempfile.TemporaryDirectory() as work:
            with open(os.path.join(work, "links.txt"), "wb") as f:
                f.write(b"\xff\xfe" + text.encode("utf-16-le"))
            result = wine("--to", "qqdl", "-i", "links.txt", cwd=work)
        self.assertEqual(result.stdout, b"".join(qqdl(a) + b"\n" for a in ADDRESSES))

    def test_a_full_disk_is_a_write_error(self):
        with open("/dev/full", "wb") as full:
            result = subprocess.run([WINE_RUN, "--prefix", PREFIX, CLI, "http://a.b/c"],
                                    stdout=full, stderr=subprocess.PIPE, timeout=120)
        self.assertEqual(result.returncode, 3)
        self.assertTrue(result.stderr.startswith(b"tarvik-cli: write error: "), result.stderr)

    def test_each_charset_reads_through_the_windows_code_pages(self):
        # --charset, Python's codec for the code page, name
        cases = [("gbk", "gbk", "中文.txt"), ("big5", "cp950", "電影.mp4"),
                 ("shift_jis", "cp932", "千と千尋.mkv"), ("euc-jp", "euc_jp", "千と千尋.mkv"),
                 ("euc-kr", "cp949", "기생충.mp4")]
        for charset, codec, name in cases:
            with self.subTest(charset=charset):
                link = qqdl_of_bytes(b"http://a/" + name.encode(codec))
                result = wine("--charset", charset, link)
                self.assertEqual((result.stdout, result.returncode),
                                 (("http://a/" + name + "\n").encode(), 0), result.stderr)
                result = wine("--charset", charset, "--to", "qqdl", "http://a/" + name)
                self.assertEqual(result.stdout, link + b"\n")

    def test_gb18030_codes_that_code_page_936_reads_otherwise_are_never_misread(self):
        # Without code page 54936 (Wine 8), 936 reads these as Private Use:
        # the program says it cannot convert them, never shows another
        # character.
        for code, character in [(b"\xfe\x9f", "䶮"), (b"\xa2\xe3", "€")]:
            with self.subTest(character=character):
                result = wine("--charset", "gbk", qqdl_of_bytes(b"http://a/" + code))
                if result.returncode == 0:
                    self.assertEqual(result.stdout, ("http://a/" + character + "\n").encode())
                else:
                    self.assertEqual(result.returncode, 1)
                    self.assertIn(b"no GBK converter on this system", result.stderr)


class Console(unittest.TestCase):
    def test_output_and_messages_show_as_text(self):
        status, shown = on_console(ADDRESSES[0], "-i", "缺少.txt")
        self.assertEqual(status, 3)
        self.assertIn(ADDRESSES[0] + "\n", shown)
        self.assertIn("tarvik-cli: 缺少.txt: cannot open: ", shown)

    def test_typed_text_is_read_as_text(self):
        # Wine's terminal console does not pass Ctrl+Z on, so the input has no
        # end here: the program is stopped once it has answered.
        link = qqdl(ADDRESSES[0]).decode() + "\n"
        _, shown = on_console("--to", "qqdl", typed=ADDRESSES[0].encode() + b"\r", until=link)
        self.assertIn(link, shown)


class ProgramFile(unittest.TestCase):
    def test_is_large_address_aware(self):
        with open(CLI, "rb") as f:
            image = f.read(4096)
        header = struct.unpack_from("<I", image, 0x3C)[0]
        characteristics = struct.unpack_from("<H", image, header + 4 + 18)[0]
        self.assertTrue(characteristics & 0x0020)


if __name__ == "__main__":
    CLI, WINE_RUN, PREFIX = (os.path.abspath(a) for a in sys.argv[1:4])
    del sys.argv[1:4]
    unittest.main(verbosity=1)
