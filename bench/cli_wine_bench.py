#!/usr/bin/python3
"""tarvik-cli.exe under Wine against the native program, on the links of
cli_bench.py: one million Thunder links decoded, one million addresses
encoded. The native program is bench/cli_capped, its codec capped at the
path that TARVIK_CODEC_MAX names (default avx512vbmi: the widest, which is
what the exe takes on the same processor). Wine's start is the exe's time on
an empty input, subtracted from its times before they are set against the
native ones. Several builds of the exe may be given (a build before a change
and after it): every contender runs the same rounds, in a new random order
each round, under one wineserver kept running throughout; medians with
[min-max], ratios of medians.

Usage: cli_wine_bench.py CLI_CAPPED WINE_RUN_SH PREFIX EXE [EXE ...]
           [--work DIR] [--rounds N] [--path NAME]
"""
import argparse
import os
import random
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cli_bench  # noqa: E402


def timed(command, stdin_path, env=None):
    with open(stdin_path, "rb") as stdin:
        start = time.perf_counter()
        subprocess.run(command, stdin=stdin, stdout=subprocess.DEVNULL, check=True, env=env)
        return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("cli_capped")
    parser.add_argument("wine_run")
    parser.add_argument("prefix")
    parser.add_argument("exes", nargs="+")
    parser.add_argument("--work", default="build/bench-cli")
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--path", default="avx512vbmi")
    args = parser.parse_args()
    paths = cli_bench.make_links(args.work)
    empty = os.path.join(args.work, "empty")
    open(empty, "wb").close()

    wine_run = [os.path.abspath(args.wine_run), "--prefix", args.prefix]
    # The prefix is made (or brought up to date) before anything is timed.
    subprocess.run(wine_run + [os.path.abspath(args.exes[0]), "--version"],
                   stdout=subprocess.DEVNULL, check=True)
    env = dict(os.environ, WINEPREFIX=os.path.abspath(args.prefix), WINEARCH="win32",
               WINEDEBUG="-all")
    # One wineserver for the whole run, so that no start pays for its own.
    server = subprocess.Popen(["wineserver", "--foreground", "--persistent"], env=env)
    try:
        capped = dict(os.environ, TARVIK_CODEC_MAX=args.path)
        native = os.path.abspath(args.cli_capped)
        contenders = {
            "native decode": lambda: timed([native], paths["links"], capped),
            "native encode": lambda: timed([native, "--to", "thunder"], paths["addresses"], capped),
        }
        names = []
        for index, exe in enumerate(args.exes):
            exe = os.path.abspath(exe)
            name = f"exe {index + 1}" if len(args.exes) > 1 else "exe"
            names.append(name)
            command = wine_run + [exe]
            contenders[f"{name} decode"] = lambda c=command: timed(c, paths["links"])
            contenders[f"{name} encode"] = lambda c=command: timed(c + ["--to", "thunder"],
                                                                   paths["addresses"])
            contenders[f"{name} start"] = lambda c=command: timed(c, empty)
        times = {name: [] for name in contenders}
        for _ in range(args.rounds):
            order = list(contenders)
            random.shuffle(order)
            for name in order:
                times[name].append(contenders[name]())
    finally:
        server.terminate()
        server.wait()

    median = {name: statistics.median(values) for name, values in times.items()}
    print(f"{cli_bench.LINKS} links; {args.rounds} rounds, median [min-max]; "
          f"native capped at {args.path} (the widest path up to it that this processor runs)")
    for index, exe in enumerate(args.exes):
        if len(args.exes) > 1:
            print(f"  exe {index + 1}: {exe}")
    for name, values in times.items():
        print(f"  {name:16} {median[name]:7.3f} s [{min(values):.3f}-{max(values):.3f}]")
    for name in names:
        for mode in ("decode", "encode"):
            own = median[f"{name} {mode}"] - median[f"{name} start"]
            print(f"{name} {mode}, Wine's start apart: {own:.3f} s, "
                  f"{own / median[f'native {mode}']:.2f} x the native program")


if __name__ == "__main__":
    main()
