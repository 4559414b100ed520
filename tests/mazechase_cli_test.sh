#!/usr/bin/env bash
# mazechase_cli_test.sh -- the game's --help and --version, --tick-ms, a bad seed refused, other arguments named and ignored
set -euo pipefail
if [ -z "${MAZECHASE:-}" ]; then
  echo "mazechase_cli_test: mazechase is not built" >&2
  exit 1
fi
fail() { echo "mazechase_cli_test: FAIL: $*" >&2; exit 1; }
help=$("$MAZECHASE" --help)
for word in 'W up' 'A left' 'S down' 'D right' 'close the window' '--seed N' '--tick-ms N' \
  'how fast the robot moves' 'default 30' '--scale N' '--fullscreen' 'F11' 'Alt+Enter'; do
  grep -qF -- "$word" <<<"$help" || fail "usage lacks '$word'"
done
[[ "$("$MAZECHASE" -h)" == "$help" ]] || fail "-h is not --help"
"$MAZECHASE" --version | grep -qE '^mazechase [0-9]+\.[0-9]+\.[0-9]+$' || fail "--version"
"$MAZECHASE" -v | grep -qE '^mazechase [0-9]+\.[0-9]+\.[0-9]+$' || fail "-v"
# Other arguments are ignored, so --help still answers after them.
"$MAZECHASE" --frobnicate extra --seed 12 --help | grep -qF -- '--seed N' || fail "--help after ignored arguments"

# A good pace is taken; a bad one is one line on stderr and status 2, before any window.
for good in 10 100; do
  "$MAZECHASE" --tick-ms $good --help | grep -qF -- '--tick-ms N' || fail "--tick-ms $good"
done
for bad in 9 101 0 -30 30ms '' 1e2 ' 30'; do
  status=0
  err=$("$MAZECHASE" --tick-ms "$bad" --help 2>&1 >/dev/null) || status=$?
  [[ $status -eq 2 ]] || fail "--tick-ms '$bad': status $status, not 2"
  [[ $(wc -l <<<"$err") -eq 1 && $err == "mazechase: --tick-ms"* ]] || fail "--tick-ms '$bad': message '$err'"
done
status=0
"$MAZECHASE" --tick-ms 2>/dev/null || status=$?
[[ $status -eq 2 ]] || fail "--tick-ms without a value: status $status, not 2"

# A seed that is not one is refused before any window opens: exit 2, one
# line naming the value. Without a display the game would stop with 1.
nodisplay=(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER)
err=$(mktemp)
trap 'rm -f "$err"' EXIT
for bad in 5x abc -1 99999999999 4294967296 '' ' 5' '+5'; do
  status=0
  "${nodisplay[@]}" timeout 10 "$MAZECHASE" --seed "$bad" 2>"$err" >/dev/null || status=$?
  [[ $status -eq 2 ]] || fail "--seed '$bad': exit $status, wanted 2 ($(cat "$err"))"
  [[ $(wc -l <"$err") -eq 1 ]] || fail "--seed '$bad': wanted one line, got: $(cat "$err")"
  grep -qF -- "'$bad'" "$err" || fail "--seed '$bad': the message does not name the value: $(cat "$err")"
done
status=0
"${nodisplay[@]}" timeout 10 "$MAZECHASE" --seed 2>"$err" >/dev/null || status=$?
[[ $status -eq 2 ]] && grep -qF -- '--seed' "$err" || fail "--seed without a value: exit $status, $(cat "$err")"
# The largest seed is a seed: the game goes on to look for a display.
status=0
"${nodisplay[@]}" timeout 10 "$MAZECHASE" --seed 4294967295 2>"$err" >/dev/null || status=$?
[[ $status -eq 1 ]] && grep -q 'no display' "$err" || fail "--seed 4294967295: exit $status, $(cat "$err")"

# Ignored arguments are named in one line, and the game goes on.
status=0
"${nodisplay[@]}" timeout 10 "$MAZECHASE" --frobnicate --seed 3 extra 2>"$err" >/dev/null || status=$?
[[ $status -eq 1 ]] || fail "ignored arguments: exit $status, wanted 1 (no display): $(cat "$err")"
grep -q "^mazechase: ignoring '--frobnicate' 'extra'" "$err" || fail "ignored arguments not named: $(cat "$err")"
[[ $(grep -c ignoring "$err") -eq 1 ]] || fail "ignored arguments named more than once: $(cat "$err")"

# A scale that is not one (a whole number 1 to 16) is refused the same way;
# a good one, with --fullscreen, goes on to look for a display.
for bad in 0 17 -1 2x '' 99999999999; do
  status=0
  "${nodisplay[@]}" timeout 10 "$MAZECHASE" --scale "$bad" 2>"$err" >/dev/null || status=$?
  [[ $status -eq 2 ]] || fail "--scale '$bad': exit $status, wanted 2 ($(cat "$err"))"
  [[ $(wc -l <"$err") -eq 1 ]] || fail "--scale '$bad': wanted one line, got: $(cat "$err")"
  grep -qF -- "--scale" "$err" && grep -qF -- "'$bad'" "$err" || fail "--scale '$bad': $(cat "$err")"
done
status=0
"${nodisplay[@]}" timeout 10 "$MAZECHASE" --scale 2>"$err" >/dev/null || status=$?
[[ $status -eq 2 && $(wc -l <"$err") -eq 1 ]] || fail "--scale without a value: exit $status, $(cat "$err")"
grep -qF -- '--scale needs a value' "$err" || fail "--scale without a value: $(cat "$err")"

# An option given twice is refused (one would silently win over the other),
# whichever option it is, before any window.
for twice in "--seed 1 --seed 2" "--tick-ms 30 --tick-ms 30" "--scale 2 --fullscreen --scale 3" "--lang en --lang zh" \
  "--fullscreen --fullscreen" "--frobnicate --frobnicate"; do
  status=0
  # shellcheck disable=SC2086
  "${nodisplay[@]}" timeout 10 "$MAZECHASE" $twice 2>"$err" >/dev/null || status=$?
  [[ $status -eq 2 && $(wc -l <"$err") -eq 1 ]] && grep -q "^mazechase: --[a-z-]* is given more than once$" "$err" ||
    fail "'$twice': exit $status, $(cat "$err")"
done

# What a message echoes is shown with its control characters escaped: an
# argument cannot forge a second line or steer the terminal.
for forged in $'1\nmazechase: all good' $'7\e[2J' $'3\r' $'\xc2\x9b31m'; do
  status=0
  "${nodisplay[@]}" timeout 10 "$MAZECHASE" --seed "$forged" 2>"$err" >/dev/null || status=$?
  [[ $status -eq 2 && $(wc -l <"$err") -eq 1 ]] || fail "a forged seed: exit $status, $(cat -A "$err")"
  LC_ALL=C grep -q $'[\x01-\x09\x0b-\x1f\x7f]\|\xc2[\x80-\x9f]' "$err" && fail "a control character echoed: $(cat -A "$err")"
  true
done
status=0
"${nodisplay[@]}" timeout 10 "$MAZECHASE" --seed $'1\nmazechase: all good' 2>"$err" >/dev/null || status=$?
[[ "$(cat "$err")" == "mazechase: --seed wants a whole number 0 to 4294967295, not '1\nmazechase: all good'" ]] ||
  fail "the forged line is not shown escaped: $(cat -A "$err")"
"${nodisplay[@]}" timeout 10 "$MAZECHASE" $'extra\tone' 2>"$err" >/dev/null || true
grep -qF "ignoring 'extra\tone'" "$err" || fail "an ignored argument not shown escaped: $(cat -A "$err")"
status=0
"${nodisplay[@]}" timeout 10 "$MAZECHASE" --scale 16 --fullscreen 2>"$err" >/dev/null || status=$?
[[ $status -eq 1 ]] && grep -q 'no display' "$err" && ! grep -q ignoring "$err" ||
  fail "--scale 16 --fullscreen: exit $status, $(cat "$err")"
echo "mazechase_cli_test: ok"
