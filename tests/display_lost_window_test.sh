#!/usr/bin/env bash
# display_lost_window_test.sh -- the X server dies under a running game: one line, status 1, at once
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exec timeout 280 /usr/bin/python3 "$here/lib/hostile_e2e.py" display
