#!/usr/bin/env python3
"""tarvik-cli on the name corpus that charset_bench writes (--corpus FILE):
each link read under --charset auto, plain output, as a user runs it. Per
group and charset, and for each program given (say, a build before a change
and one after): names read right, right with a warning, wrong with a warning,
wrong in silence (exit 0, no message).

usage: charset_cli.py CORPUS NAME=TARVIK_CLI..."""

import collections
import re
import subprocess
import sys


def tally(cli, rows):
    links = "".join(row[2] + "\n" for row in rows).encode()
    result = subprocess.run([cli], input=links, capture_output=True, timeout=600)
    lines = result.stdout.split(b"\n")
    warned = set()
    for message in result.stderr.decode("utf-8", "replace").splitlines():
        match = re.search(r"\bline (\d+): ", message)
        if match:
            warned.add(int(match.group(1)))
    counts = collections.OrderedDict()
    for number, (group, charset, _, expected) in enumerate(rows, start=1):
        right = lines[number - 1] == bytes.fromhex(expected)
        verdict = (0 if right else 2) + (1 if number in warned else 0)
        verdict = [0, 1, 3, 2][verdict]  # right, right warned, wrong silent, wrong warned
        counts.setdefault((group, charset), [0, 0, 0, 0])[verdict] += 1
    return counts


def main():
    rows = [line.rstrip("\n").split("\t") for line in open(sys.argv[1], encoding="utf-8")]
    programs = [argument.split("=", 1) for argument in sys.argv[2:]]
    tallies = [tally(cli, rows) for _, cli in programs]
    print("Each cell: right / right, with a warning / wrong, with a warning / wrong in silence.\n")
    print("| group | written in | " + " | ".join(name for name, _ in programs) + " |")
    print("|---|---|" + "---|" * len(programs))
    for key in tallies[0]:
        cells = " | ".join(" / ".join(str(n) for n in counts[key]) for counts in tallies)
        print(f"| {key[0]} | {key[1]} | {cells} |")


if __name__ == "__main__":
    main()
