#!/usr/bin/env bash
# Fails when shellcheck finds anything in the project's shell scripts: the
# entry points and what they source, the test scripts, the CI entry point and
# the bash completion. Settings: .shellcheckrc.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(find scripts tests -type f -name '*.sh' | sort)
files+=(.ci/run cli/tarvik-cli.bash-completion)
shellcheck "${files[@]}"
echo "shellcheck: ${#files[@]} scripts clean"
