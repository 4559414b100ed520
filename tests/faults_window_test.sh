#!/usr/bin/env bash
# faults_window_test.sh -- closing the real window in each blocking state, SIGTERM, no display, no fonts
set -euo pipefail
exec timeout 280 python3 "$TEST_DATA/../lib/faults_e2e.py"
