#!/usr/bin/python3
"""Turns the JSON of codec_bench into ratios: each contender's median time
with its minimum and maximum over the repetitions, its speed, and the ratio of
its speed to memcpy's, to OpenSSL's and (where it was built) to aklomp/base64's
on the same path, on the same buffers.

Usage: codec_report.py BENCH.json
"""
import json
import sys

SIZES = ((0, "link-sized payloads, 20-200 bytes at random, 512 buffers in turn, one call each"),
         (1024, "1 KiB, 512 buffers in turn"), (1048576, "1 MiB"))


def main():
    report = json.load(open(sys.argv[1]))
    runs = {}
    for b in report["benchmarks"]:
        if b.get("run_type") == "aggregate" and b["aggregate_name"] in ("median", "min", "max"):
            runs.setdefault(b["run_name"], {})[b["aggregate_name"]] = b
    context = report["context"]
    print(f"{context.get('date', '')}, {context.get('num_cpus')} CPUs, "
          f"codec path: {context.get('codec_best_path')}; "
          f"repetitions: {next(iter(runs.values()))['median'].get('repetitions')}, "
          "interleaved in random order")

    def speed(name, statistic="median"):
        return runs[name][statistic]["bytes_per_second"]

    def spread(name):
        return (f"{speed(name) / 1e9:6.2f} GB/s [{speed(name, 'min') / 1e9:.2f}-"
                f"{speed(name, 'max') / 1e9:.2f}]")

    paths = sorted({name.split("/")[1] for name in runs if name.startswith("Encode/")},
                   key=lambda p: speed(f"Decode/{p}/1024"))
    for size, label in SIZES:
        memcpy = speed(f"Memcpy/{size}")
        print(f"\n{label}: memcpy {spread(f'Memcpy/{size}')}")
        for operation in ("Encode", "Decode"):
            peer = f"OpenSsl{operation}/{size}"
            for path in paths:
                contender = f"{operation}/{path}/{size}"
                line = (f"  {contender:24} {spread(contender)}  {speed(contender) / memcpy:5.2f}x memcpy"
                        f"  {speed(contender) / speed(peer):5.2f}x OpenSSL")
                aklomp = f"Aklomp{operation}/{path}/{size}"
                if aklomp in runs:
                    line += (f"  {speed(contender) / speed(aklomp):5.2f}x aklomp "
                             f"({spread(aklomp).strip()})")
                print(line)
            print(f"  {peer:24} {spread(peer)}  {speed(peer) / memcpy:5.2f}x memcpy")
    if "WholeChange" not in runs:
        return
    change = runs["WholeChange"]["median"]
    print(f"\none change of a 100-byte address (one decode, three encodes): "
          f"{change['real_time']:.0f} ns [{runs['WholeChange']['min']['real_time']:.0f}-"
          f"{runs['WholeChange']['max']['real_time']:.0f}], "
          f"{change['allocations_per_change']:.1f} allocations (the field read's copy)")


if __name__ == "__main__":
    main()
