#!/usr/bin/env bash
# bare_server_window_test.sh -- every start of the game on a working X server with no other client opens its window
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exec timeout 200 /usr/bin/python3 "$here/lib/hostile_e2e.py" starts
