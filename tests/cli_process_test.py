#!/usr/bin/python3
"""tarvik-cli as a process: exit codes, line handling, streaming, input
files, read and write errors, a broken pipe, a long line and its peak memory,
GBK against iconv itself, and a differential run against Python's base64
module (an independent implementation of the link formats).

Usage: cli_process_test.py PATH/TO/tarvik-cli [--sanitized]
"""
import base64
import fcntl
import os
import pty
import random
import re
import resource
import select
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time
import tty
import unittest

CLI = None
# Under AddressSanitizer memory is the sanitizer's: no figure means anything.
SANITIZED = False
SCHEMES = {  # prefix, front marker, back marker, leading bytes dropped
    "thunder": (b"thunder://", b"AA", b"ZZ", 0),
    "flashget": (b"flashget://", b"[FLASHGET]", b"[FLASHGET]", 0),
    "qqdl": (b"qqdl://", b"", b"", 0),
    "rayfile": (b"fs2you://", b"", b"", 7),
}


def link(form, address):
    prefix, front, back, dropped = SCHEMES[form]
    return prefix + base64.b64encode(front + address[dropped:] + back)


def run(*arguments, stdin=b"", **options):
    return subprocess.run([CLI, *arguments], input=stdin, capture_output=True, timeout=120,
                          **options)


def in_shell(redirections, *arguments, stdin=b""):
    """Runs tarvik-cli from sh with `redirections` ("<&-", ">/dev/full")."""
    return subprocess.run(["sh", "-c", 'exec "$0" "$@" ' + redirections, CLI, *arguments],
                          input=stdin, capture_output=True, timeout=60)


A_LINK = b"qqdl://aHR0cDovL2EuYi9j"  # http://a.b/c


def waits_for_input(process, terminal):
    """Whether `process` has read all that `terminal` holds and sleeps: with
    its output read, and every one of its threads asleep, it can only be
    waiting for more input."""
    unread = struct.unpack("i", fcntl.ioctl(terminal, termios.FIONREAD, b"\0\0\0\0"))[0]
    states = []
    for task in os.listdir(f"/proc/{process.pid}/task"):
        with open(f"/proc/{process.pid}/task/{task}/stat") as stat:
            states.append(stat.read().rsplit(")", 1)[1].split()[0])
    return unread == 0 and all(state == "S" for state in states)


def feed_with_output_closed(arguments, lines, **options):
    """Starts tarvik-cli with its standard output closed by the reader and
    writes it `lines` lines; returns the process, still to be waited for."""
    process = subprocess.Popen([CLI, *arguments], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, **options)
    process.stdout.close()
    try:
        process.stdin.write(b"http://a.b/c\n" * lines)
        process.stdin.close()
    except BrokenPipeError:
        pass
    return process


class CommandLine(unittest.TestCase):
    def test_help_version_and_usage_errors(self):
        result = run("--help")
        self.assertEqual(result.returncode, 0)
        self.assertTrue(result.stdout.startswith(b"Usage: tarvik-cli"))
        version = run("--version").stdout.split(b"\n")
        self.assertEqual(version[:2], [b"tarvik-cli (Tarvik) 1.0.0",
                                       b"Copyright (c) 2026 The Tarvik authors"])
        self.assertIn(b"Permission is hereby granted, free of charge, to any person obtaining a copy",
                      version)
        for bad in (["--to"], ["--to", "x"], ["--nope"], ["--strict=1"]):
            result = run(*bad)
            self.assertEqual(result.returncode, 2, bad)
            self.assertEqual(result.stdout, b"")
            self.assertEqual(result.stderr.count(b"\n"), 1, result.stderr)
            self.assertTrue(result.stderr.startswith(b"tarvik-cli: "))

    def test_arguments_are_inputs_and_double_dash_ends_options(self):
        result = run("--to", "qqdl", "--", "-x", "http://a.b/c")
        self.assertEqual(result.stdout, b"\nqqdl://aHR0cDovL2EuYi9j\n")
        self.assertEqual(result.stderr, b"tarvik-cli: line 1: -x: not a link or address\n")
        result = run("--from", "plain", "--to", "qqdl", "--", "-x")
        self.assertEqual(result.stdout, b"qqdl://LXg=\n")

    def test_one_line_out_per_line_in_lf_or_crlf(self):
        stdin = b"thunder://QUFodHRwOi8vYS5iL2NaWg==\r\n\r\nqqdl://aHR0cDovL2EuYi9j\nfs2you://YS5iL2M="
        result = run(stdin=stdin)
        self.assertEqual(result.stdout, b"http://a.b/c\n\nhttp://a.b/c\nhttp://a.b/c\n")
        self.assertEqual(result.returncode, 0)

    def test_strict_failures_keep_their_place_and_set_the_status(self):
        result = run("--strict", stdin=b"qqdl://aHR0cDovL2EuYi9j\nthunder://QUFaWg==\nqqdl://YQ==\n")
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout, b"http://a.b/c\n\na\n")
        self.assertEqual(result.stderr, b"tarvik-cli: line 2: empty address\n")

    def test_output_follows_input_line_by_line(self):
        # Links that end where their padding does: --extract holds none for
        # the next line, and writes each address once.
        for arguments in (["-j", "1"], ["-j", "4"], ["-j", "4", "--extract"]):
            process = subprocess.Popen([CLI, *arguments], stdin=subprocess.PIPE,
                                       stdout=subprocess.PIPE)
            try:
                for n in range(3):
                    process.stdin.write(link("thunder", b"http://a.b/%d" % n) + b"\n")
                    process.stdin.flush()
                    ready, _, _ = select.select([process.stdout], [], [], 10)
                    self.assertTrue(ready, f"{arguments}: no output before more input came")
                    self.assertEqual(process.stdout.readline(), b"http://a.b/%d\n" % n)
            finally:
                process.stdin.close()
                process.wait(10)
                process.stdout.close()
            self.assertEqual(process.returncode, 0)

    def test_ends_quietly_when_the_reader_goes_away(self):
        process = feed_with_output_closed(["--to", "thunder"], 200000)
        process.wait(30)
        self.assertEqual(process.stderr.read(), b"")

    def test_a_one_megabyte_line_converts_whole(self):
        address = b"http://example.com/" + b"x" * (1 << 20)
        links = run("--to", "all", stdin=address + b"\n").stdout.split(b"\n")
        self.assertEqual(links[0], b"plain: " + address)
        for line in links[1:5]:
            form, text = line.split(b": ", 1)
            self.assertEqual(run(stdin=text).stdout, address + b"\n", form)


class InputFiles(unittest.TestCase):
    def test_texts_then_each_file_in_order_with_its_name_in_messages(self):
        with tempfile.TemporaryDirectory() as work:
            one = os.path.join(work, "one.txt")
            two = os.path.join(work, "two words.txt")
            with open(one, "wb") as f:
                f.write(A_LINK + b"\nthunder://QUFaWg==\n")
            with open(two, "wb") as f:
                f.write(b"fs2you://YS5iL2M=")
            missing = os.path.join(work, "missing.txt")
            result = run("--strict", "-i", one, "--input-file=" + missing, "qqdl://YQ==",
                         "--in", two, "-i", "-", stdin=b"qqdl://Yg==\n")
            self.assertEqual(result.stdout, b"a\nhttp://a.b/c\n\nhttp://a.b/c\nb\n")
            self.assertEqual(result.stderr.decode().splitlines(), [
                f"tarvik-cli: {one}: line 2: empty address",
                f"tarvik-cli: {missing}: cannot open: No such file or directory",
            ])
            # A file that cannot be read is an input/output error; it outranks 1.
            self.assertEqual(result.returncode, 3)
            self.assertEqual(run("-i", one).returncode, 0)


class FileHint(unittest.TestCase):
    def test_the_hint_looks_a_path_up_without_opening_it(self):
        drive_path = "C:\\Users\\me\\links.txt"  # a name like any other on Linux
        with tempfile.TemporaryDirectory() as work:
            os.mkfifo(os.path.join(work, "fifo"))  # opened, it would wait for a writer
            open(os.path.join(work, drive_path), "wb").close()
            os.mkdir(os.path.join(work, "folder"))
            result = subprocess.run([CLI, "fifo", drive_path, "D:/links.txt", "folder"], cwd=work,
                                    capture_output=True, timeout=30)
        # None is an address: each is an empty line, and fails.
        self.assertEqual(result.stdout.decode(), "\n\n\n\n")
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr.decode().splitlines(), [
            "tarvik-cli: line 1: fifo: not a link or address; to read a file, use -i fifo",
            f"tarvik-cli: line 2: {drive_path}: not a link or address; "
            f"to read a file, use -i {drive_path}",
            "tarvik-cli: line 3: D:/links.txt: not a link or address",
            "tarvik-cli: line 4: folder: not a link or address",
        ])


class Utf16Files(unittest.TestCase):
    """What PowerShell 5's ">" writes: UTF-16 with a byte-order mark, CRLF."""
    LINES = ["http://a.b/影片.zip", "qqdl://aHR0cDovL2EuYi9j", "“http://a.b/😀.mkv”。", ""]
    EXPECTED = "http://a.b/影片.zip\nhttp://a.b/c\nhttp://a.b/😀.mkv\n".encode()

    def test_read_by_their_byte_order_mark_from_a_file_and_a_pipe(self):
        text = "\r\n".join(self.LINES)
        with tempfile.TemporaryDirectory() as work:
            for codec in ("utf-16-le", "utf-16-be"):
                mark = "\ufeff".encode(codec)
                path = os.path.join(work, codec)
                with open(path, "wb") as f:
                    f.write(mark + text.encode(codec))
                for result in (run("-i", path), run(stdin=mark + text.encode(codec))):
                    self.assertEqual((result.stdout, result.stderr, result.returncode),
                                     (self.EXPECTED, b"", 0), codec)

    def test_a_mark_and_a_character_split_across_reads(self):
        data = "\ufeff".encode("utf-16-le") + "http://a.b/😀\n".encode("utf-16-le")
        process = subprocess.Popen([CLI], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        for at in range(len(data)):  # a byte at a time
            process.stdin.write(data[at:at + 1])
            process.stdin.flush()
        process.stdin.close()
        self.assertEqual(process.stdout.read(), "http://a.b/😀\n".encode())
        process.stdout.close()
        self.assertEqual(process.wait(10), 0)

    def test_units_that_are_no_text_read_as_u_fffd_with_a_warning(self):
        mark = b"\xff\xfe"
        cases = [  # UTF-16LE after the mark, plain output
            ("http://a.b/c".encode("utf-16-le") + b"\x00\xd8" + "d\n".encode("utf-16-le"),
             "http://a.b/c\ufffdd\n", 1),
            ("http://a.b/c".encode("utf-16-le") + b"\x00\xdc\x00\xdc", "http://a.b/c\ufffd\ufffd\n", 2),
            ("http://a.b/c".encode("utf-16-le") + b"\x3d", "http://a.b/c\ufffd\n", 1),
        ]
        for data, output, replaced in cases:
            result = run(stdin=mark + data)
            self.assertEqual(result.stdout, output.encode(), data)
            self.assertEqual(result.stderr.decode().splitlines()[-1],
                             "tarvik-cli: warning: not valid UTF-16 throughout "
                             f"(code units read as U+FFFD: {replaced})", data)

    def test_other_files_are_read_as_their_bytes(self):
        for data in (b"\xff", b"\xfe", b"\xfeqqdl://aHR0cDovL2EuYi9j", b"\xef\xbb\xbfqqdl://aHR0cDovL2EuYi9j"):
            result = run("--charset", "raw", "--from", "plain", stdin=data + b"\n")
            self.assertEqual(result.stdout, data + b"\n", data)


class InputOutputErrors(unittest.TestCase):
    def test_each_error_has_its_message_and_exit_status(self):
        cases = [  # redirections, arguments, stdout, stderr, status
            ("</tmp", [], b"", b"tarvik-cli: read error: Is a directory\n", 3),
            ("<&-", [], b"", b"tarvik-cli: read error: Bad file descriptor\n", 3),
            ("<&-", ["-i", "-", A_LINK.decode()], b"http://a.b/c\n",
             b"tarvik-cli: standard input: read error: Bad file descriptor\n", 3),
            (">/dev/full", [A_LINK.decode()], b"",
             b"tarvik-cli: write error: No space left on device\n", 3),
            (">/dev/full", ["--help"], b"", b"tarvik-cli: write error: No space left on device\n", 3),
            (">&-", [A_LINK.decode()], b"", b"tarvik-cli: write error: Bad file descriptor\n", 3),
            # Output errors do not hide usage errors.
            (">/dev/full", ["--nope"], b"",
             b"tarvik-cli: unknown or ambiguous option --nope (tarvik-cli --help for usage)\n", 2),
            ("", ["--strict", "qqdl://", A_LINK.decode()], b"\nhttp://a.b/c\n",
             b"tarvik-cli: line 1: empty address\n", 1),
        ]
        for redirections, arguments, stdout, stderr, status in cases:
            result = in_shell(redirections, *arguments)
            self.assertEqual((result.stdout, result.stderr, result.returncode),
                             (stdout, stderr, status), (redirections, arguments))

    def test_a_closed_pipe_with_sigpipe_ignored_ends_quietly_with_status_3(self):
        process = feed_with_output_closed(
            ["--to", "all"], 100000,
            preexec_fn=lambda: signal.signal(signal.SIGPIPE, signal.SIG_IGN))
        self.assertEqual(process.wait(30), 3)
        self.assertEqual(process.stderr.read(), b"")
        process.stderr.close()

    def test_a_read_that_fails_mid_stream_leaves_the_cut_line_unconverted(self):
        for arguments in (["-j", "1"], ["-j", "4"], ["-j", "4", "--extract"]):
            with self.subTest(arguments=arguments):
                self.read_fails_mid_stream(arguments)

    def read_fails_mid_stream(self, arguments):
        # A terminal whose other end goes away: the next read fails (EIO).
        controller, terminal = pty.openpty()
        tty.setraw(terminal)
        process = subprocess.Popen([CLI, *arguments], stdin=terminal, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE)
        os.write(controller, link("thunder", b"http://a.b/c") + b"\nqqdl://aHR0cDovL2N")
        self.assertEqual(process.stdout.readline(), b"http://a.b/c\n")
        # The terminal goes away while the program waits to read on.
        deadline = time.monotonic() + 10
        while not waits_for_input(process, terminal) and time.monotonic() < deadline:
            time.sleep(0.01)
        self.assertTrue(waits_for_input(process, terminal))
        os.close(terminal)
        os.close(controller)
        self.assertEqual(process.wait(30), 3)
        self.assertEqual(process.stdout.read(), b"")
        self.assertEqual(process.stderr.read(), b"tarvik-cli: read error: Input/output error\n")
        process.stdout.close()
        process.stderr.close()


def mixed_lines(generator, count, longest=(500_000, 900_000)):
    """Lines as a batch may hold them: links of every scheme, addresses,
    links that are wrong, garbage, blank lines, CRLF, now and then one far
    longer than a read (a link of an address in the range `longest`)."""
    lines = []
    for _ in range(count):
        address = b"http://a.b/" + bytes(generator.choice(b"abc/%.-_ \xE4\xB8\x80")
                                          for _ in range(generator.randrange(0, 90)))
        kind = generator.randrange(12)
        if kind == 0:
            lines.append(b"thunder://QUFaWg==")
        elif kind == 1:
            lines.append(b"qqdl://" + base64.b64encode(address)[:-3] + b"!")
        elif kind == 2:
            lines.append(b"garbage " + address)
        elif kind == 3:
            lines.append(b"")
        elif kind == 4:
            lines.append(address + b"\r")
        elif kind == 5 and generator.randrange(400) == 0:
            lines.append(link("qqdl", b"http://a.b/" + b"x" * generator.randrange(*longest)))
        else:
            lines.append(link(generator.choice(list(SCHEMES)), address))
    return lines


# The stretch of a file that each block of -j holds the lines of.
STRETCH = 512 << 10


class PageLines:
    """Lines of a page for --extract, in groups of one or more lines: markup
    and prose, links whole and given twice, links broken across two or
    three lines (indented, after a soft break, one's rest starting another),
    links that fail or are damaged, addresses; a few addresses come back now
    and then, so that duplicates lie far apart."""

    def __init__(self, generator):
        self.generator = generator
        self.seen = []

    def address(self):
        g = self.generator
        if self.seen and g.randrange(4) == 0:
            return g.choice(self.seen)
        name = bytes(g.choice(b"abcxyz/%.-_") for _ in range(g.randrange(1, 40)))
        address = b"http://a.b/" + name + g.choice([b"", b".zip", b"/", b"\xE4\xB8\x80.rar"])
        self.seen.append(address)
        return address

    def link(self):
        return link(self.generator.choice(list(SCHEMES)), self.address())

    def broken(self, text):
        """`text` cut at two places after its prefix, or at one."""
        g = self.generator
        start = text.index(b"//") + 3
        if len(text) - start < 4:
            return [text]
        cuts = sorted(g.sample(range(start, len(text)), 2 if g.randrange(3) == 0 else 1))
        pieces = [text[a:b] for a, b in zip([0] + cuts, cuts + [len(text)])]
        return [pieces[0]] + [g.choice([b"", b"  ", b"\t"]) + piece for piece in pieces[1:]]

    def whole(self):
        g = self.generator
        kind = g.randrange(9)
        if kind == 0:
            text = self.link()
            return [b'<a href="' + text + b'">' + text + b"</a>"]
        if kind == 1:
            return [b"see " + self.link() + g.choice([b"", b" thanks", b"<br>"])]
        if kind == 2:
            return [g.choice([b"thunder://QUFaWg==", b"qqdl://!!!!", b"thunder:/QUFodHRwOi8vYS5iL2NaWg=="])]
        if kind == 3:
            return [b"<" + self.address() + b">"]
        if kind == 4:
            return [b"<p>&copy; quote &amp; reply: " + self.link().replace(b"/", b"&#47;", 3) + b"</p>"]
        if kind == 5:
            return [g.choice([b"", b"  </div>", "感谢楼主分享".encode(), b"Thanks, the mirror works."]) + b"\r"]
        return [g.choice([b"<li>next</li>", b"<td>12 MB</td>", b"", "资源来自网络".encode()])]

    def across(self):
        """A group of lines that a link is broken across."""
        g = self.generator
        kind = g.randrange(4)
        lines = self.broken(self.link())
        if kind == 1 and len(lines) > 1:
            lines[0] += b"="
        elif kind == 2:
            # The rest, then a link that the next line goes on.
            rest = self.broken(self.link())
            lines[-1] += g.choice([b" ", b"<br>"]) + rest[0]
            lines += rest[1:]
        elif kind == 3:
            # A rest that reads whole with the name of the link glued to it
            # (as GB18030): that link is found only where the rest's line is
            # read on its own.
            text = base64.b64encode(b"http://a.b/" + b"x" * (3 * g.randrange(1, 9) + 1))
            split = 4 * g.randrange(1, len(text) // 4) + 1
            rest = self.broken(link("qqdl", self.address()))
            lines = [b"qqdl://" + text[:split], text[split:] + rest[0]] + rest[1:]
        return lines

    def group(self):
        return self.across() if self.generator.randrange(5) == 0 else self.whole()


def page(generator, size, cuts=()):
    """About `size` bytes of a page of PageLines; where `cuts` names places
    in it, a line of a link broken across lines starts a few bytes about
    each: from three before to two after, a place in turn."""
    groups = PageLines(generator)
    lines, at = [], 0
    for shift, cut in enumerate(cuts):
        while at < cut - 2000:
            for line in groups.group():
                lines.append(line)
                at += len(line) + 1
        broken = groups.across()
        while len(broken) < 2:
            broken = groups.across()
        line = generator.randrange(1, len(broken))
        # A filler line, so that line `line` of the broken link starts at
        # cut - 3 + shift % 6.
        before = sum(len(piece) + 1 for piece in broken[:line])
        filler = cut - 3 + shift % 6 - at - before - 1
        lines.append(b"#" * filler)
        lines += broken
        at += filler + 1 + sum(len(piece) + 1 for piece in broken)
    while at < size:
        for line in groups.group():
            lines.append(line)
            at += len(line) + 1
    return lines


class ManyThreads(unittest.TestCase):
    """Every output of -j N is that of -j 1: standard output, the messages,
    the two interleaved on one stream, and the exit status."""

    def assertSame(self, outputs, expected, context):
        """assertEqual, with the first line that differs: a diff of outputs
        this long would take minutes."""
        for name, got, wanted in zip(("stdout", "stderr", "status", "together"), outputs, expected):
            if got != wanted:
                if not isinstance(got, bytes):
                    self.fail(f"{context}: {name} {got}, not {wanted}")
                got_lines, wanted_lines = got.split(b"\n"), wanted.split(b"\n")
                at = next((i for i, (a, b) in enumerate(zip(got_lines, wanted_lines)) if a != b),
                          min(len(got_lines), len(wanted_lines)))
                self.fail(f"{context}: {name} differs at line {at + 1}: "
                          f"{got_lines[at:at + 1]!r:.200} for {wanted_lines[at:at + 1]!r:.200}")

    def outputs(self, arguments, stdin):
        apart = run(*arguments, stdin=stdin)
        together = subprocess.run([CLI, *arguments], input=stdin, stdout=subprocess.PIPE,
                                  stderr=subprocess.STDOUT, timeout=120)
        return apart.stdout, apart.stderr, apart.returncode, together.stdout

    def test_many_threads_write_what_one_writes(self):
        generator = random.Random(17)
        lines = mixed_lines(generator, 60000)
        stdin = b"\n".join(lines)  # the last line without its line break
        self.assertGreater(len(stdin), 8 << 20)
        for arguments in ([], ["--strict"], ["--to", "all"], ["--to", "aria2"],
                          ["--strict", "--charset", "gbk", "--to", "uri"]):
            expected = self.outputs(["-j", "1", *arguments], stdin)
            self.assertTrue(expected[1], arguments)
            for jobs in ("2", "7"):
                self.assertSame(self.outputs(["-j", jobs, *arguments], stdin), expected,
                                (jobs, arguments))

    def assertManyLikeOne(self, sources, argument_sets):
        """assertSame for -j 3 and -j 8 against -j 1, which has messages, for
        each of `sources` (outputs of the arguments) and `argument_sets`."""
        for arguments in argument_sets:
            for source, outputs in sources.items():
                expected = outputs(["-j", "1", *arguments])
                self.assertTrue(expected[1], arguments)
                for jobs in ("3", "8"):
                    self.assertSame(outputs(["-j", jobs, *arguments]), expected,
                                    (jobs, arguments, source))

    def from_file(self, arguments, path, skip=0):
        """As outputs, with standard input the file at `path` from byte `skip` on."""
        results = []
        for stderr in (subprocess.PIPE, subprocess.STDOUT):
            with open(path, "rb") as stdin:
                stdin.seek(skip)
                results.append(subprocess.run([CLI, *arguments], stdin=stdin, stdout=subprocess.PIPE,
                                              stderr=stderr, timeout=120))
        return results[0].stdout, results[0].stderr, results[0].returncode, results[1].stdout

    def test_a_file_read_at_many_places_at_once_writes_what_one_thread_writes(self):
        # Long lines that fit in a block, then one that does not, from which
        # one thread reads on; the last line without its line break.
        generator = random.Random(20)
        fit = mixed_lines(generator, 60000, longest=(100_000, 380_000))
        too_long = link("qqdl", b"http://a.b/" + b"x" * 800_000)
        text = b"\n".join(fit + [too_long] + mixed_lines(generator, 3000) + [A_LINK])
        self.assertGreater(text.index(too_long), 6 << 20)
        with tempfile.TemporaryDirectory() as work:
            path = os.path.join(work, "lines")
            with open(path, "wb") as f:
                f.write(text)
            # A file from its start, or from the middle of a line on, as
            # after another program; and the same lines through a pipe.
            sources = {"file": lambda arguments: self.from_file(arguments, path),
                       "file from byte 1001": lambda arguments: self.from_file(arguments, path, 1001),
                       "pipe": lambda arguments: self.outputs(arguments, text)}
            self.assertManyLikeOne(sources, ([], ["--strict"], ["--to", "all"]))

    def test_lines_that_break_at_each_place_about_where_a_file_is_cut(self):
        # Lines of 64 bytes, links and now and then one that is not; the
        # file is read in pieces of a power of two, so that a first line of
        # 63 + shift bytes puts a line break at each place from three
        # bytes before each cut to one after it. Some files end in a line
        # without its line break.
        lines = [b"qqdl://" + base64.b64encode(b"http://a.b/%031d" % i) if i % 7 else
                 b"garbage %055d" % i for i in range(40000)]
        self.assertEqual({len(line) for line in lines}, {63})
        with tempfile.TemporaryDirectory() as work:
            path = os.path.join(work, "lines")
            for shift in range(-2, 3):
                with open(path, "wb") as f:
                    f.write(b"#" * (63 + shift) + b"\n" + b"\n".join(lines) + b"\n" * (shift % 2))
                expected = self.from_file(["-j", "1"], path)
                self.assertIn(b"line 9: ", expected[1])
                self.assertSame(self.from_file(["-j", "4"], path), expected, shift)

    def test_extract_on_many_threads_writes_what_one_thread_writes(self):
        # Links broken across lines about each place where a file is cut into
        # stretches, and addresses that come back from blocks before; then a
        # line too long for a block, after which one thread reads on. Through
        # a pipe, blocks end where reads do.
        generator = random.Random(22)
        cuts = [n * STRETCH for n in range(1, 7)]
        too_long = b"see " + link("qqdl", b"http://a.b/" + b"x" * 1_100_000)
        text = b"\n".join(page(generator, 7 * STRETCH, cuts) + [too_long] +
                          page(generator, 1 << 20) + [A_LINK])
        with tempfile.TemporaryDirectory() as work:
            path = os.path.join(work, "page")
            with open(path, "wb") as f:
                f.write(text)
            sources = {"file": lambda arguments: self.from_file(arguments, path),
                       "pipe": lambda arguments: self.outputs(arguments, text)}
            self.assertManyLikeOne(sources, (["--extract"], ["--extract", "--strict"],
                                             ["--extract", "--to", "aria2"],
                                             ["--extract", "--from", "qqdl", "--to", "all"]))

    def test_files_keep_their_names_in_messages_and_their_order(self):
        generator = random.Random(18)
        with tempfile.TemporaryDirectory() as work:
            files = []
            for name in ("one", "two"):
                files.append(os.path.join(work, name))
                with open(files[-1], "wb") as f:
                    f.write(b"\n".join(mixed_lines(generator, 20000)) + b"\n")
            arguments = ["--strict", "qqdl://", "-i", files[0], "-i", os.path.join(work, "none"),
                         "-i", "-", "-i", files[1]]
            stdin = b"\n".join(mixed_lines(generator, 5000))
            expected = self.outputs(["-j", "1", *arguments], stdin)
            self.assertEqual(expected[2], 3)
            self.assertSame(self.outputs(["-j", "5", *arguments], stdin), expected, arguments)

    def test_a_failed_write_stops_the_run_as_on_one_thread(self):
        stdin = b"\n".join(mixed_lines(random.Random(19), 40000))
        for arguments in ([], ["--extract"]):
            expected = in_shell(">/dev/full", "-j", "1", *arguments, stdin=stdin)
            self.assertEqual(expected.returncode, 3)
            for jobs in ("2", "6"):
                result = in_shell(">/dev/full", "-j", jobs, *arguments, stdin=stdin)
                self.assertEqual((result.stderr, result.returncode),
                                 (expected.stderr, expected.returncode), (jobs, arguments))


# A child's peak resident size counts the memory of the process it was forked
# from, so tarvik-cli is started by a small process of its own, not by this
# one with its large inputs.
MEASURE = """
import os, subprocess, sys
process = subprocess.Popen(sys.argv[1:], stdout=subprocess.DEVNULL)
_, status, usage = os.wait4(process.pid, 0)
print(os.waitstatus_to_exitcode(status), usage.ru_maxrss * 1024)
"""


def peak_memory(arguments, stdin_path):
    """The largest resident size of tarvik-cli over its run, in bytes."""
    with open(stdin_path, "rb") as stdin:
        result = subprocess.run([sys.executable, "-c", MEASURE, CLI, *arguments], stdin=stdin,
                                capture_output=True, check=True, timeout=120)
    status, peak = map(int, result.stdout.split())
    assert status == 0, (arguments, status)
    return peak


class LongLines(unittest.TestCase):
    SIZE = 32 << 20

    def setUp(self):
        if SANITIZED:
            self.skipTest("memory is the sanitizer's")

    def test_peak_memory_stays_within_three_times_the_line_in_every_mode(self):
        address = b"http://example.com/" + b"x" * self.SIZE
        gbk_address = b"http://example.com/" + b"\xC4\xE3" * (self.SIZE // 2)
        inputs = {"address": address, "link": link("thunder", address),
                  "gbk link": link("qqdl", gbk_address), "chinese": "http://a.b/".encode() + "你".encode() * (self.SIZE // 3),
                  "post": b"<p>" + b"see " * (self.SIZE // 8) + link("qqdl", address) + b"</p>"}
        # Every output form, of an address and of a link, and the charsets.
        forms = ["plain", "thunder", "flashget", "qqdl", "rayfile", "uri", "aria2", "all"]
        modes = [(["--to", form], name) for form in forms for name in ("address", "link")] + [
            (["--extract"], "post"), (["--extract", "--to", "aria2"], "post"),
            (["--charset", "gbk"], "gbk link"), (["--charset", "gbk", "--to", "qqdl"], "chinese"),
            (["--charset", "gbk", "--to", "aria2"], "gbk link"), (["--to", "aria2"], "gbk link"),
            ([], "gbk link"),
        ]
        with tempfile.TemporaryDirectory() as work:
            paths = {}
            for name, text in list(inputs.items()) + [("short", A_LINK)]:
                paths[name] = os.path.join(work, name)
                with open(paths[name], "wb") as f:
                    f.write(text + b"\n")
            baseline = peak_memory([], paths["short"])
            for arguments, name in modes:
                used = peak_memory(arguments, paths[name]) - baseline
                ratio = used / len(inputs[name])
                if os.environ.get("TARVIK_SHOW_MEMORY"):
                    print(f"{' '.join(arguments) or '(none)'} on {name}: {ratio:.2f} x", file=sys.stderr)
                self.assertLess(ratio, 3.0, (arguments, name))

    def test_a_line_too_long_for_memory_is_reported_and_the_others_go_on(self):
        limit = 128 << 20
        with tempfile.TemporaryFile() as stdin:
            stdin.write(A_LINK + b"\nhttp://a.b/" + b"x" * (100 << 20) + b"\n" + A_LINK + b"\n")
            stdin.seek(0)
            result = subprocess.run(
                [CLI, "--to", "qqdl"], stdin=stdin, capture_output=True, timeout=120,
                preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_AS, (limit, limit)))
        self.assertEqual(result.stdout.split(b"\n"), [A_LINK, b"", A_LINK, b""])
        self.assertEqual(result.stderr, b"tarvik-cli: line 2: too long to convert in memory\n")
        self.assertEqual(result.returncode, 1)


class Charsets(unittest.TestCase):
    def test_gbk_links_read_as_iconv_reads_them_also_with_many_0x80_bytes(self):
        codes = []
        for code in range(0x80, 0x10000):
            try:
                encoded = chr(code).encode("gbk")
            except UnicodeEncodeError:
                continue
            if len(encoded) == 2:
                codes.append(encoded)
        generator = random.Random(936)
        pieces = codes + [b"\x80"] * (len(codes) // 2) + [b"a", b"/", b"."] * 1000
        texts = [b"http://a/" + b"".join(generator.choice(pieces) for _ in range(generator.randrange(1, 40)))
                 for _ in range(3000)]
        expected = subprocess.run(["iconv", "-f", "GBK", "-t", "UTF-8"], input=b"\n".join(texts),
                                  capture_output=True, check=True).stdout.split(b"\n")
        links = b"".join(link("qqdl", text) + b"\n" for text in texts)
        result = run("--strict", "--charset", "gbk", stdin=links)
        self.assertEqual(result.stderr, b"")
        self.assertEqual(result.stdout.split(b"\n")[:-1], expected)


def shown(address):
    """An address as written: a C1 control as UTF-8 (C2 80 to C2 9F) escaped,
    even among bytes that are no UTF-8, as a terminal would obey it."""
    return re.sub(rb"\xC2[\x80-\x9F]", lambda m: b"".join(b"%%%02X" % b for b in m.group()),
                  address)


class AgainstPythonBase64(unittest.TestCase):
    def addresses(self, count, alphabet):
        generator = random.Random(4648)
        for _ in range(count):
            length = generator.randrange(0, 120)
            yield b"http://" + bytes(generator.choice(alphabet) for _ in range(length))

    def test_links_built_match_and_parse_back(self):
        printable = b"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._~/?#[]@!$'()*+,;=%"
        for alphabet, charset in ((printable, "auto"), (bytes(range(0x80, 0x100)) + printable, "raw")):
            # Blanks around an address, and the punctuation that a sentence
            # puts after one, are taken off it.
            addresses = [a for a in self.addresses(1000, alphabet)
                         if a.strip() == a and a[-1:] not in b".,;:!?)]'\""]
            stdin = b"".join(a + b"\n" for a in addresses)
            for form in SCHEMES:
                built = run("--charset", charset, "--to", form, stdin=stdin).stdout.split(b"\n")[:-1]
                self.assertEqual(built, [link(form, a) for a in addresses], form)
                expected = [shown(a if form != "rayfile" else b"http://" + a[7:])
                            for a in addresses]
                back = run("--charset", charset, "--from", form, stdin=b"\n".join(built) + b"\n")
                self.assertEqual(back.stdout.split(b"\n")[:-1], expected, form)


if __name__ == "__main__":
    CLI = os.path.abspath(sys.argv.pop(1))
    # CTest passes an empty argument where the build is not sanitized.
    SANITIZED = "--sanitized" in sys.argv
    sys.argv = [a for a in sys.argv if a and a != "--sanitized"]
    unittest.main(verbosity=1)
