#!/usr/bin/env bash
# memory_limit_window_test.sh -- the game started under ever larger memory limits: every start-up failure is one line
#
# Somewhere in this range the limit is too small for the libraries, the game
# thread, the window, its renderer and texture, the back buffer, and then
# for nothing. Each start must either run (still running after two seconds)
# or end with status 1 and one line saying what was missing; never an abort,
# a crash or a second line. The dynamic loader's own refusal (status 127,
# before the game runs) is its one line.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
game=${MAZECHASE:-}
[[ -x "$game" ]] || { echo "memory_limit_window_test: mazechase is not built"; exit 1; }
# A sanitized build reserves far more address space than any of these limits.
if ! (ulimit -v 200000 && "$game" --version >/dev/null 2>&1); then
    echo "memory_limit_window_test: skipped: this build cannot run under an address space limit (sanitized?)"
    exit 77
fi
source "$here/lib/xvfb.sh"
xvfb_begin memory_limit_window_test

ran=0
failed_cleanly=0
for limit in $(seq 20000 2000 60000); do
    status=0
    (ulimit -v "$limit" && exec timeout 2 "$game" --seed 1) >"$work/out" 2>"$work/err" || status=$?
    said=$(tr '\n' '|' <"$work/err")
    case $status in
        124) ran=$((ran + 1)) ;;
        1)
            [[ $(wc -l <"$work/err") -eq 1 ]] && grep -q '^mazechase: ' "$work/err" ||
                fail "limit $limit KiB: status 1 with: $said"
            failed_cleanly=$((failed_cleanly + 1))
            echo "limit $limit KiB: $said"
            ;;
        127) grep -q 'error while loading shared libraries' "$work/err" || fail "limit $limit KiB: status 127: $said" ;;
        # In a narrow band of limits libX11 itself runs out while reading a
        # reply and aborts on its own assertion (xcb_io.c), before the game
        # can say anything; the band moves with the program's size.
        134) grep -q 'xcb_io.c' "$work/err" || fail "limit $limit KiB: status 134: $said"
            echo "limit $limit KiB: libX11's own abort: $said" ;;
        *) fail "limit $limit KiB: status $status: $said" ;;
    esac
done
((failed_cleanly > 0)) || fail "no limit in the range made the start-up fail: the range needs to move"
((ran > 0)) || fail "no limit in the range let the game run: the range needs to move"
echo "memory_limit_window_test: $failed_cleanly starts failed with one line, $ran ran"
