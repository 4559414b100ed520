#!/usr/bin/env bash
# faults_window_test.sh -- closing the real window in each blocking state, SIGTERM, no display, no fonts
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exec timeout 280 /usr/bin/python3 "$here/lib/faults_e2e.py"
