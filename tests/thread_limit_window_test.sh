#!/usr/bin/env bash
# thread_limit_window_test.sh -- no game thread can be made (a process limit): one line, status 1
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exec timeout 120 /usr/bin/python3 "$here/lib/hostile_e2e.py" threads
