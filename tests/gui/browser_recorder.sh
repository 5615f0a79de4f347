#!/bin/sh
# Stands in for a web browser: records the address it is asked to open.
printf '%s\n' "$1" >"${TARVIK_BROWSER_LOG:?}"
