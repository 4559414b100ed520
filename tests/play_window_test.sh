#!/usr/bin/env bash
# play_window_test.sh -- a game won and a game lost in the real window under a private X server
set -euo pipefail
exec timeout 240 python3 "$TEST_DATA/../lib/play_e2e.py"
