#!/usr/bin/python3
"""tarvik-cli against its yardsticks, measured in one run on the same data:
one million Thunder links of 16 to 200 bytes each, decoded to plain
addresses and encoded back; a Python 3 loop with the base64 module and
coreutils base64 on the same Base64 bytes as one stream; and the cost of one
conversion from a shell against /bin/true.

Usage: cli_bench.py PATH/TO/tarvik-cli [WORK_DIR]
"""
import base64
import os
import random
import subprocess
import sys
import time

LINKS = 1_000_000


def best_of(runs, command, stdin_path, stdout=subprocess.DEVNULL):
    best = None
    for _ in range(runs):
        with open(stdin_path, "rb") as stdin:
            start = time.perf_counter()
            subprocess.run(command, stdin=stdin, stdout=stdout, check=True)
            elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
    return best


def python_loop(path, decode):
    """The same conversion as a Python 3 loop with the base64 module, writing
    its lines as tarvik-cli does."""
    start = time.perf_counter()
    with open(path, "rb") as lines, open(os.devnull, "wb") as out:
        if decode:
            for line in lines:
                out.write(base64.b64decode(line[10:].rstrip(b"\n"))[2:-2] + b"\n")
        else:
            for line in lines:
                out.write(b"thunder://" + base64.b64encode(b"AA" + line.rstrip(b"\n") + b"ZZ") + b"\n")
    return time.perf_counter() - start


def main():
    cli = os.path.abspath(sys.argv[1])
    work = sys.argv[2] if len(sys.argv) > 2 else "build/bench-cli"
    os.makedirs(work, exist_ok=True)
    paths = {name: os.path.join(work, name) for name in ("links", "addresses", "stream.b64", "payloads")}
    generator = random.Random(1000000)
    alphabet = b"abcdefghijklmnopqrstuvwxyz0123456789-._/"
    with open(paths["links"], "wb") as links, open(paths["addresses"], "wb") as addresses, \
            open(paths["payloads"], "wb") as payloads:
        for _ in range(LINKS):
            # A link of 16 to 200 bytes: prefix 10, Base64 of 4 + n bytes.
            length = generator.randrange(16, 201)
            n = max(0, (length - 10) * 3 // 4 - 4 - 7)
            address = b"http://" + bytes(generator.choice(alphabet) for _ in range(n))
            payload = b"AA" + address + b"ZZ"
            links.write(b"thunder://" + base64.b64encode(payload) + b"\n")
            addresses.write(address + b"\n")
            payloads.write(payload)
    with open(paths["payloads"], "rb") as source, open(paths["stream.b64"], "wb") as stream:
        subprocess.run(["base64", "-w0"], stdin=source, stdout=stream, check=True)

    decode = best_of(3, [cli], paths["links"])
    encode = best_of(3, [cli, "--to", "thunder"], paths["addresses"])
    coreutils_decode = best_of(3, ["base64", "-d"], paths["stream.b64"])
    coreutils_encode = best_of(3, ["base64", "-w0"], paths["payloads"])
    python_decode = python_loop(paths["links"], decode=True)
    python_encode = python_loop(paths["addresses"], decode=False)

    starts = 300
    def many(command):
        start = time.perf_counter()
        for _ in range(starts):
            subprocess.run(command, stdout=subprocess.DEVNULL, check=True)
        return (time.perf_counter() - start) / starts
    one_conversion = min(many([cli, "thunder://QUFodHRwOi8vYS5iL2NaWg=="]) for _ in range(3))
    true = min(many(["/bin/true"]) for _ in range(3))

    size = os.path.getsize(paths["links"]) / 1e6
    print(f"{LINKS} Thunder links, {size:.0f} MB")
    print(f"decode: {decode:.3f} s; {python_decode / decode:.1f}x faster than the Python loop; "
          f"{decode / coreutils_decode:.2f}x the time of base64 -d")
    print(f"encode: {encode:.3f} s; {python_encode / encode:.1f}x faster than the Python loop; "
          f"{encode / coreutils_encode:.2f}x the time of base64 -w0")
    print(f"one conversion from a shell: {one_conversion * 1e3:.2f} ms, "
          f"{one_conversion / true:.2f}x /bin/true")


if __name__ == "__main__":
    main()
