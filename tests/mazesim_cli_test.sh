#!/usr/bin/env bash
# mazesim_cli_test.sh -- the built mazesim: the same run twice is the same trace; bad input exits 2
set -euo pipefail
if [ -z "${MAZESIM:-}" ]; then
  echo "mazesim_cli_test: mazesim is not built" >&2
  exit 1
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

"$MAZESIM" --seed 7 --ticks 300 --trace - >"$tmp/a.jsonl"
"$MAZESIM" --seed 7 --ticks 300 --trace - >"$tmp/b.jsonl"
cmp "$tmp/a.jsonl" "$tmp/b.jsonl"
test "$(wc -l <"$tmp/a.jsonl")" -eq 301
head -n 1 "$tmp/a.jsonl" | grep -q '"walls":"[0-9a-f]\{1050\}"'

printf '0 d\n# a comment\n\n40 s\n30 a\n' >"$tmp/bad.keys"
status=0
"$MAZESIM" --seed 7 --ticks 10 --keys "$tmp/bad.keys" 2>"$tmp/err" >/dev/null || status=$?
test "$status" -eq 2 || { echo "malformed script: exit $status, wanted 2" >&2; exit 1; }
test "$(wc -l <"$tmp/err")" -eq 1
grep -q ':5:' "$tmp/err" || { echo "no line number in: $(cat "$tmp/err")" >&2; exit 1; }

status=0
"$MAZESIM" --ticks 10 2>/dev/null || status=$?
test "$status" -eq 2
"$MAZESIM" --help | grep -q -- '--seed N'
echo "mazesim_cli_test: ok"
