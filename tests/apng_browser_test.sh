#!/usr/bin/env bash
# apng_browser_test.sh -- mazesim's animated PNG plays in headless Chromium, whose frames are the reader's
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
[[ -n "${MAZESIM:-}" ]] || { echo "apng_browser_test: mazesim is not built" >&2; exit 1; }
# Chromium comes with the web build's packages (scripts/install-deps web).
[[ -x "${CHROMIUM:-/usr/bin/chromium}" ]] || { echo "apng_browser_test: no Chromium, skipped" >&2; exit 77; }
exec timeout 240 /usr/bin/python3 "$here/lib/apng_browser.py"
