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
python3 bench/codec_report.py "$json"

python3 bench/cli_bench.py build/bench/cli/tarvik-cli build/bench/cli-data
