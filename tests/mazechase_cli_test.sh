#!/usr/bin/env bash
# mazechase_cli_test.sh -- the game's --help and --version, --tick-ms, and arguments it ignores
set -euo pipefail
if [ -z "${MAZECHASE:-}" ]; then
  echo "mazechase_cli_test: mazechase is not built" >&2
  exit 1
fi
help=$("$MAZECHASE" --help)
for word in 'W up' 'A left' 'S down' 'D right' 'close the window' '--seed N' '--tick-ms N' \
  'how fast the robot moves' 'default 30'; do
  grep -qF -- "$word" <<<"$help" || { echo "usage lacks '$word'" >&2; exit 1; }
done
"$MAZECHASE" --version | grep -qE '^mazechase [0-9]+\.[0-9]+\.[0-9]+$'
# Other arguments are ignored, so --help still answers after them.
"$MAZECHASE" --frobnicate extra --seed 12 --help | grep -qF -- '--seed N'
"$MAZECHASE" --seed notanumber --version >/dev/null
# A good pace is taken; a bad one is one line on stderr and status 2, before any window.
"$MAZECHASE" --tick-ms 10 --tick-ms 100 --help | grep -qF -- '--tick-ms N'
for bad in 9 101 0 -30 30ms '' 1e2 ' 30'; do
  status=0
  err=$("$MAZECHASE" --tick-ms "$bad" --help 2>&1 >/dev/null) || status=$?
  [[ $status -eq 2 ]] || { echo "--tick-ms '$bad': status $status, not 2" >&2; exit 1; }
  [[ $(wc -l <<<"$err") -eq 1 && $err == "mazechase: --tick-ms"* ]] ||
    { echo "--tick-ms '$bad': message '$err'" >&2; exit 1; }
done
status=0
"$MAZECHASE" --tick-ms 2>/dev/null || status=$?
[[ $status -eq 2 ]] || { echo "--tick-ms without a value: status $status, not 2" >&2; exit 1; }
echo "mazechase_cli_test: ok"
