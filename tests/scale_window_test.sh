#!/usr/bin/env bash
# scale_window_test.sh -- at sizes that are not a whole scale the window, drawn part by part, shows the frame scaled by the sharp filter
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
for prog in "${KIT_WINDOW_PROBE:-}" "${MAZECHASE:-}" "${MAZESIM:-}"; do
  [[ -x "$prog" ]] || { echo "scale_window_test: the window probe, mazechase or mazesim is not built" >&2; exit 1; }
done
command -v openbox >/dev/null || { echo "scale_window_test: openbox is not installed (scripts/install-deps)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
exec timeout 200 /usr/bin/python3 "$here/lib/scale_e2e.py" "$work"
