#!/usr/bin/env bash
# language_cli_test.sh -- --lang of mazechase and mazesim: zh or en only, the same trace in both; mazesim --png-at
set -euo pipefail
for prog in "${MAZECHASE:-}" "${MAZESIM:-}"; do
  [[ -x "$prog" ]] || { echo "language_cli_test: mazechase or mazesim is not built" >&2; exit 1; }
done
here=$(cd "$(dirname "$0")" && pwd)
golden="$here/data/golden"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "language_cli_test: FAIL: $*" >&2; exit 1; }
# Whether two PNGs show the same pixels.
same_pixels() {
  PYTHONPATH="$here/lib" /usr/bin/python3 -c \
    'import sys, pngread; sys.exit(pngread.read_png(sys.argv[1]) != pngread.read_png(sys.argv[2]))' "$1" "$2"
}

# Both programs say how to have English and refuse any other name with one
# line and status 2, before any window or run.
"$MAZECHASE" --help | grep -qF -- '--lang L' || fail "mazechase --help has no --lang L"
"$MAZECHASE" --help | grep -qi 'chinese' || fail "mazechase --help does not say the game speaks Chinese"
"$MAZESIM" --help | grep -qF -- '--lang L' || fail "mazesim --help has no --lang L"
nodisplay=(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER)
for bad in '' EN Zh english 'en ' fr zh-CN; do
  for prog in "$MAZECHASE" "$MAZESIM"; do
    status=0
    "${nodisplay[@]}" timeout 10 "$prog" --seed 1 --ticks 1 --lang "$bad" 2>"$tmp/err" >/dev/null || status=$?
    [[ $status -eq 2 ]] || fail "$(basename "$prog") --lang '$bad': exit $status, wanted 2"
    [[ $(wc -l <"$tmp/err") -eq 1 ]] && grep -qF -- "--lang wants zh or en, not '$bad'" "$tmp/err" ||
      fail "$(basename "$prog") --lang '$bad': $(cat "$tmp/err")"
  done
done
for prog in "$MAZECHASE" "$MAZESIM"; do
  status=0
  "${nodisplay[@]}" timeout 10 "$prog" --seed 1 --lang 2>"$tmp/err" >/dev/null || status=$?
  [[ $status -eq 2 && $(wc -l <"$tmp/err") -eq 1 ]] || fail "$(basename "$prog") --lang alone: exit $status, $(cat "$tmp/err")"
done
# A good name goes on: the game to look for a display, and no word of it ignored.
for lang in zh en; do
  status=0
  "${nodisplay[@]}" timeout 10 "$MAZECHASE" --lang "$lang" 2>"$tmp/err" >/dev/null || status=$?
  [[ $status -eq 1 ]] && grep -q 'no display' "$tmp/err" && ! grep -q ignoring "$tmp/err" ||
    fail "mazechase --lang $lang: exit $status, $(cat "$tmp/err")"
done

# The language changes what is drawn, never what is played: every golden run
# gives its golden trace in English, and its last frame differs from the
# Chinese one.
grep -v '^#' "$golden/cases" | while read -r name seed games keys pace; do
  [[ -n "$name" ]] || continue
  "$MAZESIM" --seed "$seed" --keys "$golden/$keys" --games "$games" --tick-ms "$pace" --lang en \
    --trace "$tmp/$name.jsonl"
  cmp -s "$tmp/$name.jsonl" "$golden/$name.jsonl" || fail "$name: the English run's trace differs from the golden one"
done
"$MAZESIM" --seed 7 --ticks 1 --lang en --png "$tmp/en.png"
"$MAZESIM" --seed 7 --ticks 1 --lang zh --png "$tmp/zh.png"
! same_pixels "$tmp/en.png" "$tmp/zh.png" || fail "the first frame is the same in both languages"
echo "the golden runs trace the same in English"

# --png-at: the window as it stood at a virtual time. At 0 that is the first
# frame, as --ticks 1 leaves it; a time the run never reached, or --png-at
# without --png, is refused with one line, and the PNG is left as it was.
"$MAZESIM" --seed 7 --ticks 1 --png "$tmp/first.png"
"$MAZESIM" --seed 7 --ticks 40 --png-at 0 --png "$tmp/at0.png"
same_pixels "$tmp/first.png" "$tmp/at0.png" || fail "--png-at 0 is not the first frame"
same_pixels "$tmp/first.png" "$tmp/zh.png" || fail "--lang zh is not the default"
"$MAZESIM" --seed 7 --ticks 40 --png "$tmp/last.png"
! same_pixels "$tmp/last.png" "$tmp/at0.png" || fail "--png-at 0 is the last frame"
# Tick 2 presents its frame at 30 ms: 29 still shows the first frame, 30 the second.
"$MAZESIM" --seed 7 --ticks 40 --png-at 29 --png "$tmp/at29.png"
same_pixels "$tmp/at29.png" "$tmp/first.png" || fail "--png-at 29 is not the first frame"
"$MAZESIM" --seed 7 --ticks 2 --png "$tmp/second.png"
"$MAZESIM" --seed 7 --ticks 40 --png-at 30 --png "$tmp/at30.png"
same_pixels "$tmp/at30.png" "$tmp/second.png" || fail "--png-at 30 is not the second frame"
! same_pixels "$tmp/at30.png" "$tmp/first.png" || fail "the second frame is the first"
echo keep >"$tmp/kept.png"
for args in "--ticks 1 --png-at 31 --png $tmp/kept.png" "--ticks 1 --png-at 5" "--ticks 1 --png-at -1 --png $tmp/kept.png" \
  "--ticks 1 --png-at 2147483648 --png $tmp/kept.png" "--ticks 1 --png-at 1x --png $tmp/kept.png"; do
  status=0
  # shellcheck disable=SC2086
  "$MAZESIM" --seed 7 $args 2>"$tmp/err" >/dev/null || status=$?
  [[ $status -eq 2 && $(wc -l <"$tmp/err") -eq 1 ]] || fail "mazesim $args: exit $status, $(cat "$tmp/err")"
  [[ "$(cat "$tmp/kept.png")" == keep ]] || fail "mazesim $args: the PNG was touched"
done
grep -qF 'the run stopped at 0 ms, before --png-at 31' <("$MAZESIM" --seed 7 --ticks 1 --png-at 31 --png "$tmp/kept.png" 2>&1) ||
  fail "a run shorter than --png-at: the message does not say so"
echo "language_cli_test: ok"
