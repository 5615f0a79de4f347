#!/usr/bin/python3
"""tarvik-cli against its yardsticks, measured in one run on the same data:
one million Thunder links of 16 to 200 bytes each, decoded to plain
addresses and encoded back; a minimal Python 3 loop with the base64 module,
coreutils base64 on the same Base64 bytes as one stream, cat on each input,
and line_copy (bench/line_copy.cpp: each line found and copied, nothing
converted); and the cost of one conversion from a shell against /bin/true.
Beside the plain decode, the same links written --to uri and --to aria2 and
read --from thunder, the decode and --to aria2 again on one thread (-j 1,
where the time per line shows whole: on many threads the reads hide much of
it, the more so the more cores are idle), and Thunder links of addresses
with GBK names decoded --charset gbk and --charset raw. Every contender runs
the same number of rounds, in a new random order each round; each reports
its median with the minimum and maximum, and the ratios are of medians.

Then, on many cores: ten million links (the million, ten times over) decoded
by tarvik-cli against cat on the same file and against eight tarvik-cli
processes on eight pre-split parts at once (what converting on eight cores
can reach at best), with -j 1, 2, 4 and 8 where the program takes -j; the
default into a pipe that cat reads against cat into one; and on two cores
alone (the process pinned to two of those it may run on), one thread against
-j 2.

Usage: cli_bench.py PATH/TO/tarvik-cli PATH/TO/line_copy [WORK_DIR] [ROUNDS]
"""
import base64
import os
import random
import statistics
import subprocess
import sys
import time

LINKS = 1_000_000
# The million links, this many times over, for the many-core figures.
COPIES = 10
PARTS = 8


PYTHON_DECODE = ("import sys\nfrom base64 import b64decode\nw = sys.stdout.buffer.write\n"
                 "for l in sys.stdin.buffer: w(b64decode(l[10:].rstrip())[2:-2] + b'\\n')\n")
PYTHON_ENCODE = ("import sys\nfrom base64 import b64encode\nw = sys.stdout.buffer.write\n"
                 "for l in sys.stdin.buffer: "
                 "w(b'thunder://' + b64encode(b'AA' + l.rstrip(b'\\n') + b'ZZ') + b'\\n')\n")


def timed(command, stdin_path, cpus=None):
    pin = (lambda: os.sched_setaffinity(0, cpus)) if cpus else None
    with open(stdin_path, "rb") as stdin:
        start = time.perf_counter()
        # Warnings, which some random GBK names read raw draw, go unread.
        subprocess.run(command, stdin=stdin, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       check=True, preexec_fn=pin)
        return time.perf_counter() - start


def timed_into_pipe(command, stdin_path):
    """As timed, with standard output a pipe that cat reads to its end."""
    with open(stdin_path, "rb") as stdin:
        start = time.perf_counter()
        reader = subprocess.Popen(["cat"], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL)
        subprocess.run(command, stdin=stdin, stdout=reader.stdin, stderr=subprocess.DEVNULL,
                       check=True)
        reader.stdin.close()
        reader.wait()
        return time.perf_counter() - start


def timed_together(command, stdin_paths):
    """The time for one process per input, all started at once, to end."""
    start = time.perf_counter()
    processes = []
    for path in stdin_paths:
        with open(path, "rb") as stdin:
            processes.append(subprocess.Popen(command, stdin=stdin, stdout=subprocess.DEVNULL))
    for process in processes:
        if process.wait() != 0:
            raise subprocess.CalledProcessError(process.returncode, command)
    return time.perf_counter() - start


def starts(command, count=200):
    start = time.perf_counter()
    for _ in range(count):
        subprocess.run(command, stdout=subprocess.DEVNULL, check=True)
    return (time.perf_counter() - start) / count


def make_links(work):
    """The million links, their addresses, payloads and Base64 stream."""
    os.makedirs(work, exist_ok=True)
    paths = {name: os.path.join(work, name)
             for name in ("links", "addresses", "stream.b64", "payloads", "gbk links")}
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
    # Addresses as Chinese sites name files: an ASCII host and folders, then a
    # name of two to eight characters in GBK, and an extension.
    characters = [bytes([lead, trail]) for lead in range(0xB0, 0xD8) for trail in range(0xA1, 0xFF)]
    with open(paths["gbk links"], "wb") as links:
        for _ in range(LINKS):
            folder = bytes(generator.choice(alphabet[:36]) for _ in range(generator.randrange(4, 30)))
            name = b"".join(generator.choice(characters) for _ in range(generator.randrange(2, 9)))
            address = b"http://dl.example.com/" + folder + b"/" + name + b".rmvb"
            links.write(b"thunder://" + base64.b64encode(b"AA" + address + b"ZZ") + b"\n")
    with open(paths["payloads"], "rb") as source, open(paths["stream.b64"], "wb") as stream:
        subprocess.run(["base64", "-w0"], stdin=source, stdout=stream, check=True)
    return paths


def make_data(work):
    """Those, and ten million links whole and in eight parts."""
    paths = make_links(work)
    with open(paths["links"], "rb") as source:
        links = source.read()
    paths["many links"] = os.path.join(work, "many-links")
    with open(paths["many links"], "wb") as many:
        for _ in range(COPIES):
            many.write(links)
    # The same lines in eight parts, each cut at a line break.
    lines = links.splitlines(keepends=True)
    paths["parts"] = []
    for part in range(PARTS):
        paths["parts"].append(os.path.join(work, f"part-{part}"))
        with open(paths["parts"][-1], "wb") as f:
            for _ in range(COPIES):
                f.writelines(lines[part * len(lines) // PARTS:(part + 1) * len(lines) // PARTS])
    return paths


def takes_jobs_of(cli):
    """Whether this tarvik-cli takes -j."""
    return subprocess.run([cli, "-j", "1", "--version"], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode == 0


def run_rounds(contenders, rounds):
    """Each contender's times, every round in a new random order."""
    times = {name: [] for name in contenders}
    for _ in range(rounds):
        order = list(contenders)
        random.shuffle(order)
        for name in order:
            times[name].append(contenders[name]())
    return times


def report(times, unit_of=lambda name: ("s", 1)):
    for name, values in times.items():
        unit, scale = unit_of(name)
        print(f"  {name:20} {statistics.median(values) * scale:8.3f} {unit} "
              f"[{min(values) * scale:.3f}-{max(values) * scale:.3f}]")


def many_cores(cli, paths, rounds):
    """Ten million links on many cores and on two."""
    links = paths["many links"]
    takes_jobs = subprocess.run([cli, "-j", "1", "--version"], stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL).returncode == 0
    two_cpus = set(sorted(os.sched_getaffinity(0))[:2])
    one_thread = [cli, "-j", "1"] if takes_jobs else [cli]
    contenders = {
        "cat": lambda: timed(["cat"], links),
        "tarvik-cli": lambda: timed([cli], links),
        "cat | cat": lambda: timed_into_pipe(["cat"], links),
        "tarvik-cli | cat": lambda: timed_into_pipe([cli], links),
        f"{PARTS} processes": lambda: timed_together(one_thread, paths["parts"]),
        "2 cores: tarvik-cli": lambda: timed([cli], links, two_cpus),
    }
    jobs = (1, 2, 4, 8) if takes_jobs else ()
    for n in jobs:
        contenders[f"-j {n}"] = lambda n=n: timed([cli, "-j", str(n)], links)
    if takes_jobs:
        contenders["2 cores: -j 1"] = lambda: timed([cli, "-j", "1"], links, two_cpus)
        contenders["2 cores: -j 2"] = lambda: timed([cli, "-j", "2"], links, two_cpus)
    times = run_rounds(contenders, rounds)
    median = {name: statistics.median(values) for name, values in times.items()}
    size = os.path.getsize(links) / 1e6
    print(f"{COPIES * LINKS} Thunder links, {size:.0f} MB, decoded; {os.cpu_count()} processors, "
          f"load average {os.getloadavg()[0]:.1f} at the end; {rounds} rounds, median [min-max]")
    report(times)
    print("against cat: " + ", ".join(
        f"{name} {median[name] / median['cat']:.2f}x" for name in median
        if name not in ("cat", "cat | cat", "tarvik-cli | cat")))
    print(f"into a pipe that cat reads: tarvik-cli | cat "
          f"{median['tarvik-cli | cat'] / median['cat | cat']:.2f}x cat | cat")
    print(f"{PARTS} processes on pre-split parts: "
          f"{median[f'{PARTS} processes'] / median['tarvik-cli']:.2f}x the time of one")
    if takes_jobs:
        print("against -j 1: " + ", ".join(
            f"-j {n} {median[f'-j {n}'] / median['-j 1']:.2f}x" for n in jobs[1:]))
        print(f"on 2 cores: -j 2 {median['2 cores: -j 2'] / median['2 cores: -j 1']:.2f}x "
              f"the time of -j 1")
    else:
        print("(this tarvik-cli takes no -j)")


def main():
    cli = os.path.abspath(sys.argv[1])
    line_copy = os.path.abspath(sys.argv[2])
    paths = make_data(sys.argv[3] if len(sys.argv) > 3 else "build/bench-cli")
    rounds = int(sys.argv[4]) if len(sys.argv) > 4 else 7
    python = sys.executable
    contenders = {
        "tarvik-cli decode": lambda: timed([cli], paths["links"]),
        "Python loop decode": lambda: timed([python, "-c", PYTHON_DECODE], paths["links"]),
        "base64 -d": lambda: timed(["base64", "-d"], paths["stream.b64"]),
        "cat links": lambda: timed(["cat"], paths["links"]),
        "line_copy links": lambda: timed([line_copy], paths["links"]),
        "tarvik-cli --to uri": lambda: timed([cli, "--to", "uri"], paths["links"]),
        "tarvik-cli --to aria2": lambda: timed([cli, "--to", "aria2"], paths["links"]),
        "tarvik-cli --from": lambda: timed([cli, "--from", "thunder"], paths["links"]),
        "gbk --charset gbk": lambda: timed([cli, "--charset", "gbk"], paths["gbk links"]),
        "gbk --charset raw": lambda: timed([cli, "--charset", "raw"], paths["gbk links"]),
        "tarvik-cli encode": lambda: timed([cli, "--to", "thunder"], paths["addresses"]),
        "Python loop encode": lambda: timed([python, "-c", PYTHON_ENCODE], paths["addresses"]),
        "cat addresses": lambda: timed(["cat"], paths["addresses"]),
        "base64 -w0": lambda: timed(["base64", "-w0"], paths["payloads"]),
        "one conversion": lambda: starts([cli, "thunder://QUFodHRwOi8vYS5iL2NaWg=="]),
        "/bin/true": lambda: starts(["/bin/true"]),
    }
    if takes_jobs_of(cli):
        contenders["-j 1 decode"] = lambda: timed([cli, "-j", "1"], paths["links"])
        contenders["-j 1 --to aria2"] = lambda: timed([cli, "-j", "1", "--to", "aria2"],
                                                      paths["links"])
    times = run_rounds(contenders, rounds)
    median = {name: statistics.median(values) for name, values in times.items()}
    size = os.path.getsize(paths["links"]) / 1e6
    print(f"{LINKS} Thunder links, {size:.0f} MB; {rounds} rounds, median [min-max]")
    report(times, lambda name: ("ms", 1e3) if name in ("one conversion", "/bin/true") else ("s", 1))
    print(f"decode: {median['Python loop decode'] / median['tarvik-cli decode']:.1f}x faster than the "
          f"Python loop; {median['tarvik-cli decode'] / median['base64 -d']:.2f}x the time of base64 -d; "
          f"{median['tarvik-cli decode'] / median['cat links']:.1f}x the time of cat; "
          f"{median['tarvik-cli decode'] / median['line_copy links']:.1f}x line_copy "
          f"({median['line_copy links'] / median['cat links']:.1f}x cat, "
          f"{median['Python loop decode'] / median['line_copy links']:.0f}x faster than the Python loop)")
    decode = median["tarvik-cli decode"]
    print(f"downloader forms: --to uri {median['tarvik-cli --to uri'] / decode:.2f}x and "
          f"--to aria2 {median['tarvik-cli --to aria2'] / decode:.2f}x the time of the plain "
          f"decode; --from thunder {median['tarvik-cli --from'] / decode:.2f}x the default")
    if "-j 1 decode" in median:
        print(f"on one thread: --to aria2 {median['-j 1 --to aria2'] / median['-j 1 decode']:.2f}x "
              f"the time of the plain decode")
    print(f"GBK names: --charset gbk {median['gbk --charset gbk'] / median['gbk --charset raw']:.2f}x "
          f"the time of --charset raw")
    print(f"encode: {median['Python loop encode'] / median['tarvik-cli encode']:.1f}x faster than the "
          f"Python loop; {median['tarvik-cli encode'] / median['base64 -w0']:.2f}x the time of base64 -w0; "
          f"{median['tarvik-cli encode'] / median['cat addresses']:.1f}x the time of cat")
    print(f"one conversion from a shell: {median['one conversion'] / median['/bin/true']:.2f}x /bin/true")
    many_cores(cli, paths, rounds)


if __name__ == "__main__":
    main()
