#!/usr/bin/env bash
# Builds and runs the benchmarks and reports them as ratios measured in one
# run: the codec against OpenSSL's block functions (the peer) and memcpy (the
# yardstick); tarvik-cli against a Python loop and coreutils base64 on one
# million links. Absolute figures depend on the machine; the ratios count.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset bench >/dev/null
cmake --build --preset bench >/dev/null
json="build/bench/codec_bench.json"
build/bench/bench/codec_bench --benchmark_repetitions="${TARVIK_BENCH_REPETITIONS:-5}" \
  --benchmark_report_aggregates_only=true --benchmark_out="$json" --benchmark_out_format=json \
  >/dev/null 2>&1
python3 - "$json" <<'PY'
import json, sys
runs = {b["run_name"]: b for b in json.load(open(sys.argv[1]))["benchmarks"]
        if b.get("aggregate_name") == "median"}
def ns(name): return runs[name]["real_time"]
for size, label in ((1024, "1 KiB"), (1048576, "1 MiB")):
    enc, dec = ns(f"Encode/{size}"), ns(f"Decode/{size}")
    print(f"{label}: encode {ns(f'OpenSslEncode/{size}') / enc:.2f}x OpenSSL, "
          f"{size / enc:.2f} GB/s, memcpy is {enc / ns(f'Memcpy/{size}'):.0f}x faster")
    print(f"{label}: decode {ns(f'OpenSslDecode/{size}') / dec:.2f}x OpenSSL, "
          f"{size / dec:.2f} GB/s, memcpy is {dec / ns(f'Memcpy/{size}'):.0f}x faster")
print(f"whole change of a 100-byte address (one decode, three encodes): {ns('WholeChange'):.0f} ns")
PY

/usr/bin/python3 bench/cli_bench.py build/bench/cli/tarvik-cli build/bench/cli-data
