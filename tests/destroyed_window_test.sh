#!/usr/bin/env bash
# destroyed_window_test.sh -- the window destroyed from outside ends the game as a close does; too few file descriptors are named
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
timeout 140 /usr/bin/python3 "$here/lib/hostile_e2e.py" destroyed
exec timeout 140 /usr/bin/python3 "$here/lib/hostile_e2e.py" descriptors
