#!/usr/bin/env bash
# Sets everything up and runs every test: the format check, shellcheck on the
# shell scripts, the native tests built with GCC and again with Clang, the
# same under AddressSanitizer and UndefinedBehaviorSanitizer, each fuzzer
# for a bounded time, and the Windows build's tests under Wine: the core's,
# the dialog in a real window, the program run end to end, and its file;
# then the page: its module under Node, the page in headless Chromium.
# Warnings are errors here, as in CI, though not in the presets themselves.
set -euo pipefail
cd "$(dirname "$0")/.."
strict=-DTARVIK_WARNINGS_AS_ERRORS=ON

scripts/setup.sh
scripts/check-format.sh
scripts/check-shell.sh

for preset in native clang sanitize; do
  cmake --preset "$preset" "$strict"
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done

cmake --preset fuzz "$strict"
cmake --build --preset fuzz
scripts/fuzz.sh

cmake --preset windows "$strict"
cmake --build --preset windows
# The dialog tests need a display: a virtual one where there is none.
scripts/with-xvfb.sh ctest --preset windows

cmake --preset web "$strict"
cmake --build --preset web
ctest --preset web
