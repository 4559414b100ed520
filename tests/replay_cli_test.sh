#!/usr/bin/env bash
# replay_cli_test.sh -- mazechase --record and --replay refuse what they cannot do with one line and status 2, before any window
set -euo pipefail
for prog in "${MAZECHASE:-}" "${MAZESIM:-}"; do
  [[ -n "$prog" ]] || { echo "replay_cli_test: a program is not built" >&2; exit 1; }
done
fail() { echo "replay_cli_test: FAIL: $*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
help=$("$MAZECHASE" --help)
for word in '--record FILE' '--replay FILE'; do
  grep -qF -- "$word" <<<"$help" || fail "usage lacks '$word'"
done

# A good record from mazesim, and damaged copies of it.
"$MAZESIM" --seed 9 --ticks 50 --record "$work/good.rec"
version=$("$MAZECHASE" --version)
head -1 "$work/good.rec" | grep -qF "program=${version#mazechase } seed=9 tick-ms=30 lang=zh" || fail "header: $(head -1 "$work/good.rec")"
sed '1s/program=[^ ]*/program=0.0.1/' "$work/good.rec" >"$work/other.rec"
sed '3s/^/x /' "$work/good.rec" >"$work/bad.rec"
printf 'mazechase-record 1 program' >"$work/cut.rec"

# Without a display a window could not open (status 1): each case is refused before.
nodisplay=(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 10 "$MAZECHASE")
while IFS='|' read -r args mention; do
  [[ -n "$args" ]] || continue
  status=0
  # shellcheck disable=SC2086
  err=$("${nodisplay[@]}" $args 2>&1 >/dev/null) || status=$?
  [[ $status -eq 2 ]] || fail "$args: status $status, not 2 ($err)"
  [[ $(wc -l <<<"$err") -eq 1 && $err == "mazechase: "* && $err == *"$mention"* ]] ||
    fail "$args: message '$err', wanted one line with '$mention'"
done <<EOF2
--replay $work/none.rec|cannot read record $work/none.rec
--replay $work/other.rec|$work/other.rec:1: recorded by version 0.0.1
--replay $work/bad.rec|$work/bad.rec:3: a read is none of
--replay $work/cut.rec|$work/cut.rec:1: the header is cut short
--replay $work/good.rec --seed 3|--seed cannot go with it
--seed 3 --replay $work/good.rec|--seed cannot go with it
--replay $work/good.rec --tick-ms 30|--tick-ms cannot go with it
--replay $work/good.rec --lang en|--lang cannot go with it
--replay $work/good.rec --record $work/x.rec|--record cannot go with it
--record $work/no/such/dir.rec|cannot write record $work/no/such/dir.rec
--replay|--replay needs a file
--record|--record needs a file
EOF2
[[ ! -e "$work/x.rec" ]] || fail "a refused run wrote its record"

# The sound of a replay is the sound of the recorded run: the render reads the
# clock as an observer, so a --wav neither adds reads to a record nor uses up
# a replay's (the seed-42 script has steps, boosts, a sword and a catch).
keys="$TEST_DATA/golden/seed42.keys"
"$MAZESIM" --seed 42 --keys "$keys" --games 1 --record "$work/sound.rec" --wav "$work/played.wav" \
  --trace "$work/played.jsonl"
"$MAZESIM" --seed 42 --keys "$keys" --games 1 --record "$work/quiet.rec"
cmp -s "$work/sound.rec" "$work/quiet.rec" || fail "--wav changed what the record holds"
"$MAZESIM" --replay "$work/sound.rec" --wav "$work/replayed.wav" --trace "$work/replayed.jsonl" ||
  fail "a record replayed with --wav was refused"
cmp -s "$work/played.jsonl" "$work/replayed.jsonl" || fail "the replay with --wav played another trace"
cmp -s "$work/played.wav" "$work/replayed.wav" || fail "the replay's sound differs from the recorded run's"
echo "replay_cli_test: ok"
