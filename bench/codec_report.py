#!/usr/bin/python3
"""Turns the JSON of codec_bench into ratios: each contender's median time
with its minimum and maximum over the repetitions, its speed, and the ratio of
its speed to memcpy's and to OpenSSL's on the same buffers.

Usage: codec_report.py BENCH.json
"""
import json
import sys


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

    def ns(name, statistic="median"):
        return runs[name][statistic]["real_time"]

    def spread(name):
        return f"{ns(name):9.0f} ns [{ns(name, 'min'):.0f}-{ns(name, 'max'):.0f}]"

    paths = sorted({name.split("/")[1] for name in runs if name.startswith("Encode/")},
                   key=lambda p: ns(f"Decode/{p}/1024"), reverse=True)
    for size, label in ((1024, "1 KiB, 512 buffers in turn"), (1048576, "1 MiB")):
        memcpy = ns(f"Memcpy/{size}")
        print(f"\n{label}: memcpy {spread(f'Memcpy/{size}')}, {size / memcpy:.1f} GB/s")
        for operation, peer in (("Encode", "OpenSslEncode"), ("Decode", "OpenSslDecode")):
            for contender in [f"{operation}/{p}/{size}" for p in paths] + [f"{peer}/{size}"]:
                t = ns(contender)
                line = (f"  {contender:24} {spread(contender)}  {size / t:6.2f} GB/s  "
                        f"{memcpy / t:5.2f}x memcpy")
                if not contender.startswith("OpenSsl"):
                    line += f"  {ns(f'{peer}/{size}') / t:5.2f}x OpenSSL"
                print(line)
    change = runs["WholeChange"]["median"]
    print(f"\none change of a 100-byte address (one decode, three encodes): "
          f"{spread('WholeChange').strip()}, "
          f"{change['allocations_per_change']:.1f} allocations (the field read's copy)")


if __name__ == "__main__":
    main()
