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

# An option given twice is refused in one line; what a message echoes is
# shown with its control characters escaped, so no line can be forged.
for twice in "--seed 1 --seed 2 --ticks 1" "--seed 1 --ticks 1 --ticks 2" "--seed 1 --ticks 1 --png a --png b"; do
  status=0
  # shellcheck disable=SC2086
  "$MAZESIM" $twice >/dev/null 2>"$tmp/err" || status=$?
  test "$status" -eq 2 && test "$(wc -l <"$tmp/err")" -eq 1 && grep -q 'is given more than once$' "$tmp/err" ||
    { echo "'$twice': exit $status, $(cat "$tmp/err")" >&2; exit 1; }
done
status=0
"$MAZESIM" --seed 1 --ticks 1 --trace $'/nonexistent/a\nmazesim: all good\e[0m' 2>"$tmp/err" || status=$?
test "$status" -eq 2 && test "$(cat "$tmp/err")" == \
  'mazesim: cannot write trace /nonexistent/a\nmazesim: all good\x1b[0m: No such file or directory' ||
  { echo "a forged line: exit $status, $(cat -A "$tmp/err")" >&2; exit 1; }
printf '0 d\n5 x y\n' >"$tmp/bad"$'\r'"name.keys"
status=0
"$MAZESIM" --seed 1 --ticks 1 --keys "$tmp/bad"$'\r'"name.keys" 2>"$tmp/err" || status=$?
test "$status" -eq 2 && grep -qF 'bad\rname.keys:2: ' "$tmp/err" ||
  { echo "a key script's name: exit $status, $(cat -A "$tmp/err")" >&2; exit 1; }
echo "mazesim_cli_test: ok"
