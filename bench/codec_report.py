#!/usr/bin/python3
"""Reports the codec benchmarks of one run as ratios: the codec against
OpenSSL's block functions (the peer) and memcpy (the yardstick), from the
medians that Google Benchmark wrote as JSON.

Usage: codec_report.py codec_bench.json
"""
import json
import sys


def main(path):
    with open(path) as file:
        runs = {b["run_name"]: b for b in json.load(file)["benchmarks"]
                if b.get("aggregate_name") == "median"}

    def ns(name):
        return runs[name]["real_time"]

    for size, label in ((1024, "1 KiB"), (1048576, "1 MiB")):
        enc, dec = ns(f"Encode/{size}"), ns(f"Decode/{size}")
        print(f"{label}: encode {ns(f'OpenSslEncode/{size}') / enc:.2f}x OpenSSL, "
              f"{size / enc:.2f} GB/s, memcpy is {enc / ns(f'Memcpy/{size}'):.0f}x faster")
        print(f"{label}: decode {ns(f'OpenSslDecode/{size}') / dec:.2f}x OpenSSL, "
              f"{size / dec:.2f} GB/s, memcpy is {dec / ns(f'Memcpy/{size}'):.0f}x faster")
    print("whole change of a 100-byte address (one decode, three encodes): "
          f"{ns('WholeChange'):.0f} ns")


if __name__ == "__main__":
    main(sys.argv[1])
