#!/usr/bin/env bash
# Builds and runs the benchmarks and reports them as ratios measured in one
# run: the codec, on each path this processor runs, against OpenSSL's block
# functions (the peer) and memcpy (the yardstick); tarvik-cli against a Python
# loop and coreutils base64 on one million links, and on ten million against
# cat and eight processes on pre-split parts; the charset rule beside
# uchardet and ICU on the names of tests/name_corpus.h (docs/charsets.md);
# where the Windows build has been made (cmake --preset windows),
# tarvik-cli.exe under Wine against the native program on the same links.
# Absolute figures depend on the machine; the ratios count.
# TARVIK_BENCH_REPETITIONS sets the codec's repetitions (default 20).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset bench >/dev/null
cmake --build --preset bench >/dev/null
json="build/bench/codec_bench.json"
# Every contender the same repetitions, in random order, so that a slow spell
# of the shared machine falls on all of them alike.
build/bench/bench/codec_bench --benchmark_enable_random_interleaving=true \
  --benchmark_repetitions="${TARVIK_BENCH_REPETITIONS:-20}" --benchmark_min_time=0.05 \
  --benchmark_report_aggregates_only=true --benchmark_out="$json" --benchmark_out_format=json \
  >/dev/null 2>&1
python3 bench/codec_report.py "$json"

python3 bench/cli_bench.py build/bench/cli/tarvik-cli build/bench/bench/line_copy build/bench/cli-data

build/bench/bench/charset_bench

exe=build/windows/cli/tarvik-cli.exe
if [ -f "$exe" ] && command -v wine >/dev/null; then
  python3 bench/cli_wine_bench.py build/bench/bench/cli_capped scripts/wine-run.sh \
    build/bench/wineprefix "$exe" --work build/bench/cli-data
fi
