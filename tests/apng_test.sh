#!/usr/bin/env bash
# apng_test.sh -- mazesim --apng: the frames decoded are mazesim's at their ticks, with true delays, small enough
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
[[ -n "${MAZESIM:-}" ]] || { echo "apng_test: mazesim is not built" >&2; exit 1; }
exec timeout 2350 /usr/bin/python3 "$here/lib/apng_check.py"
