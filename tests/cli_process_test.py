#!/usr/bin/python3
"""tarvik-cli as a process: exit codes, line handling, streaming, a broken
pipe, a long line, and a differential run against Python's base64 module (an
independent implementation of the link formats).

Usage: cli_process_test.py PATH/TO/tarvik-cli
"""
import base64
import os
import random
import select
import subprocess
import sys
import unittest

CLI = None
SCHEMES = {  # prefix, front marker, back marker, leading bytes dropped
    "thunder": (b"thunder://", b"AA", b"ZZ", 0),
    "flashget": (b"flashget://", b"[FLASHGET]", b"[FLASHGET]", 0),
    "qqdl": (b"qqdl://", b"", b"", 0),
    "rayfile": (b"fs2you://", b"", b"", 7),
}


def link(form, address):
    prefix, front, back, dropped = SCHEMES[form]
    return prefix + base64.b64encode(front + address[dropped:] + back)


def run(*arguments, stdin=b""):
    return subprocess.run([CLI, *arguments], input=stdin, capture_output=True, timeout=120)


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
        self.assertEqual(result.stdout, b"qqdl://LXg=\nqqdl://aHR0cDovL2EuYi9j\n")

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
        process = subprocess.Popen([CLI], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        try:
            for _ in range(3):
                process.stdin.write(b"qqdl://aHR0cDovL2EuYi9j\n")
                process.stdin.flush()
                ready, _, _ = select.select([process.stdout], [], [], 10)
                self.assertTrue(ready, "no output before more input came")
                self.assertEqual(process.stdout.readline(), b"http://a.b/c\n")
        finally:
            process.stdin.close()
            process.wait(10)
        self.assertEqual(process.returncode, 0)

    def test_ends_quietly_when_the_reader_goes_away(self):
        process = subprocess.Popen([CLI, "--to", "thunder"], stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        process.stdout.close()
        try:
            process.stdin.write(b"http://a.b/c\n" * 200000)
            process.stdin.close()
        except BrokenPipeError:
            pass
        process.wait(30)
        self.assertEqual(process.stderr.read(), b"")

    def test_a_one_megabyte_line_converts_whole(self):
        address = b"http://example.com/" + b"x" * (1 << 20)
        links = run("--to", "all", stdin=address + b"\n").stdout.split(b"\n")
        self.assertEqual(links[0], b"plain: " + address)
        for line in links[1:5]:
            form, text = line.split(b": ", 1)
            self.assertEqual(run(stdin=text).stdout, address + b"\n", form)


class AgainstPythonBase64(unittest.TestCase):
    def addresses(self, count, alphabet):
        generator = random.Random(4648)
        for _ in range(count):
            length = generator.randrange(0, 120)
            yield b"http://" + bytes(generator.choice(alphabet) for _ in range(length))

    def test_links_built_match_and_parse_back(self):
        printable = b"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._~/?#[]@!$'()*+,;=%"
        for alphabet, charset in ((printable, "auto"), (bytes(range(0x80, 0x100)) + printable, "raw")):
            addresses = [a for a in self.addresses(1000, alphabet) if a.strip() == a]
            stdin = b"".join(a + b"\n" for a in addresses)
            for form in SCHEMES:
                built = run("--charset", charset, "--to", form, stdin=stdin).stdout.split(b"\n")[:-1]
                self.assertEqual(built, [link(form, a) for a in addresses], form)
                expected = [a if form != "rayfile" else b"http://" + a[7:] for a in addresses]
                back = run("--charset", charset, "--from", form, stdin=b"\n".join(built) + b"\n")
                self.assertEqual(back.stdout.split(b"\n")[:-1], expected, form)


if __name__ == "__main__":
    CLI = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=1)
