#!/usr/bin/env bash
# play_window_test.sh -- a game won and a game lost in the real window under a private X server
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exec timeout 240 /usr/bin/python3 "$here/lib/play_e2e.py"
