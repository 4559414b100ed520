#!/usr/bin/env bash
# mazechase_cli_test.sh -- the game's --help and --version, and arguments it ignores
set -euo pipefail
if [ -z "${MAZECHASE:-}" ]; then
  echo "mazechase_cli_test: mazechase is not built" >&2
  exit 1
fi
help=$("$MAZECHASE" --help)
for word in 'W up' 'A left' 'S down' 'D right' 'close the window' '--seed N'; do
  grep -qF -- "$word" <<<"$help" || { echo "usage lacks '$word'" >&2; exit 1; }
done
"$MAZECHASE" --version | grep -qE '^mazechase [0-9]+\.[0-9]+\.[0-9]+$'
# Other arguments are ignored, so --help still answers after them.
"$MAZECHASE" --frobnicate extra --seed 12 --help | grep -qF -- '--seed N'
"$MAZECHASE" --seed notanumber --version >/dev/null
echo "mazechase_cli_test: ok"
