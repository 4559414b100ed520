#!/usr/bin/env bash
# unmapped_window_test.sh -- under a window manager that never shows its window the game gives up in one line
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exec timeout 200 /usr/bin/python3 "$here/lib/hostile_e2e.py" unmapped
