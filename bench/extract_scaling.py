#!/usr/bin/python3
"""tarvik-cli --extract on pathological input, at 5 and 50 MB: a prefix
repeated, "&#" repeated, and an endless Base64 run, in one line and in
lines. Linear time shows as a ratio near 10 between the two sizes.

Usage: extract_scaling.py PATH/TO/tarvik-cli [ROUNDS]
"""
import random
import statistics
import subprocess
import sys
import time

PATTERNS = {
    "prefix repeated": b"thunder://",
    "percent prefix repeated": b"thunder%3A%2F%2F",
    "&# repeated": b"&#",
    "&#x999 repeated": b"&#x999",
    "one Base64 run": b"QUFo",
}


def make(pattern, size, lines):
    body = pattern * (size // len(pattern))
    if lines:
        step = 80 // len(pattern) * len(pattern) or len(pattern)
        body = b"\n".join(body[i:i + step] for i in range(0, len(body), step))
    return b"thunder://" + body


def main():
    cli = sys.argv[1]
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    cases = [(name, lines, size) for name in PATTERNS for lines in (False, True)
             for size in (5 << 20, 50 << 20)]
    inputs = {case: make(PATTERNS[case[0]], case[2], case[1]) for case in cases}
    times = {case: [] for case in cases}
    for _ in range(rounds):
        order = list(cases)
        random.shuffle(order)
        for case in order:
            start = time.perf_counter()
            subprocess.run([cli, "--extract"], input=inputs[case], stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, check=False)
            times[case].append(time.perf_counter() - start)
    print("%-26s %-6s %10s %10s %6s" % ("input", "lines", "5 MB s", "50 MB s", "ratio"))
    for name in PATTERNS:
        for lines in (False, True):
            small = statistics.median(times[(name, lines, 5 << 20)])
            large = statistics.median(times[(name, lines, 50 << 20)])
            print("%-26s %-6s %10.3f %10.3f %6.1f" % (name, "yes" if lines else "no", small, large,
                                                    large / small))


if __name__ == "__main__":
    main()
