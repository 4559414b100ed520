#!/usr/bin/env bash
# wayland_window_test.sh -- the game under weston: no crash without a seat, the frame at the output's scale, keys, SIGTERM, a lost compositor
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
for prog in "${MAZECHASE:-}" "${MAZESIM:-}" "${PNG_PIXELS:-}"; do
  [[ -x "$prog" ]] || { echo "wayland_window_test: mazechase, mazesim or png_pixels is not built" >&2; exit 1; }
done
for tool in weston weston-screenshooter; do
  command -v "$tool" >/dev/null || { echo "wayland_window_test: $tool is not installed (scripts/install-deps)" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
exec timeout 280 /usr/bin/python3 "$here/lib/wayland_e2e.py" "$work"
