#!/usr/bin/env bash
# steer_window_test.sh -- arrows, keypad arrows and the W/A/S/D places steer the real window, on US and AZERTY layouts
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
for prog in "${MAZECHASE:-}" "${MAZESIM:-}" "${KIT_WINDOW_PROBE:-}"; do
  [[ -x "$prog" ]] || { echo "steer_window_test: mazechase, mazesim or the window probe is not built" >&2; exit 1; }
done
for tool in openbox setxkbmap; do
  command -v "$tool" >/dev/null || { echo "steer_window_test: $tool is not installed (scripts/install-deps)" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
exec timeout 280 /usr/bin/python3 "$here/lib/steer_e2e.py" "$work"
