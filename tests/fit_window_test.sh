#!/usr/bin/env bash
# fit_window_test.sh -- the window fits screens of 1366 x 768, 1920 x 1080 and 3840 x 2160, scales, resizes and goes fullscreen
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
for prog in "${MAZECHASE:-}" "${MAZESIM:-}"; do
  [[ -x "$prog" ]] || { echo "fit_window_test: mazechase or mazesim is not built" >&2; exit 1; }
done
command -v openbox >/dev/null || { echo "fit_window_test: openbox is not installed (scripts/install-deps)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
exec timeout 280 /usr/bin/python3 "$here/lib/fit_e2e.py" "$work" "$@"
