#!/usr/bin/env bash
# Sets everything up and runs the program. Until the Windows dialog exists this
# builds the conversion core and runs its tests, natively and under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset native && cmake --build --preset native && ctest --preset native
cmake --preset windows && cmake --build --preset windows && ctest --preset windows
