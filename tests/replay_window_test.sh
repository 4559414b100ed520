#!/usr/bin/env bash
# replay_window_test.sh -- a game recorded in the real window replays to its frames in mazesim and in a second window
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exec timeout 280 /usr/bin/python3 "$here/lib/replay_e2e.py"
