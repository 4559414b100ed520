#!/usr/bin/env bash
# pad_window_test.sh -- a virtual gamepad (SDL's own) steers the real SDL window: pushes, repeats, unplugging, focus
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
[[ -x "${PAD_WINDOW_PROBE:-}" ]] || { echo "pad_window_test: pad_window_probe is not built (the SDL backend)" >&2; exit 1; }
exec timeout 240 /usr/bin/python3 "$here/lib/pad_e2e.py"
