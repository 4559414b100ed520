#!/usr/bin/env bash
# destroyed_window_test.sh -- the game's window destroyed from outside ends the game as a close does, never with Xlib's text
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exec timeout 280 /usr/bin/python3 "$here/lib/hostile_e2e.py" destroyed
