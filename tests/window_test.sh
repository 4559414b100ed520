#!/usr/bin/env bash
# window_test.sh -- the real window under Xvfb: typed keys arrive, the picture shows, closing exits 0 at once
#
# Runs the kit's window probe (which echoes the keys it reads) and, once it is
# built, the game itself. Every launch runs under timeout; each run of this
# script starts its own X server, so tests may run in parallel.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
probe=${KIT_WINDOW_PROBE:-}
game=${MAZECHASE:-}
xwin="/usr/bin/python3 $here/lib/xwin.py"
[[ -x "$probe" ]] || { echo "window_test: KIT_WINDOW_PROBE is not built"; exit 1; }

source "$here/lib/xvfb.sh"
xvfb_begin window_test

# Waits for the program to end; sets status and the milliseconds it took
# since $1 (ns since the epoch; by default now).
await_exit() {
    local start=${1:-$(date +%s%N)}
    status=0
    wait "$app_pid" || status=$?
    app_pid=
    took=$((($(date +%s%N) - start) / 1000000))
}

# Sends WM_DELETE_WINDOW and expects exit status 0 within a second of it
# (xwin.py's own start, slow on a busy machine, is not counted).
close_and_check() {
    local what=$1 sent
    sent=$($xwin close "$wid")
    await_exit "$sent"
    [[ $status -eq 0 ]] || fail "$what: exit status $status after WM_DELETE_WINDOW: $(cat "$work/err")"
    ((took < 1000)) || fail "$what: took $took ms to exit after WM_DELETE_WINDOW"
    echo "$what: closed in $took ms"
}

# -- the probe: keys, picture, close -----------------------------------------
launch_app "kit window probe" "$probe"
for _ in $(seq 100); do grep -q ready "$work/out" && break; sleep 0.05; done
xdotool windowfocus --sync "$wid"
# Waits up to 5 s for the probe to have read exactly the key codes $1 (as
# "key N" lines); else fails, saying what was typed ($2) and what it read.
expect_keys() {
    local want=$1 typed=$2 got=
    for _ in $(seq 100); do
        got=$(grep '^key' "$work/out" | tr '\n' ' ' | sed 's/ $//' || true)
        [[ "$got" == "$want" ]] && return 0
        sleep 0.05
    done
    fail "typed $typed, the probe read: '$got'"
}
xdotool type --delay 40 'wasdWAS'
want="key 119 key 97 key 115 key 100 key 87 key 65 key 83"
expect_keys "$want" wasdWAS
# The keys that type a control character, which text input does not bring.
xdotool key --delay 40 Return KP_Enter Escape BackSpace Tab
expect_keys "$want key 13 key 13 key 27 key 8 key 9" "Return, KP_Enter, Escape, BackSpace and Tab"
lit=$($xwin lit "$wid")
((lit > 1000)) || fail "the probe's window is black ($lit lit pixels)"
# The 320 x 240 frame opens at the largest whole scale that fits the
# 1280 x 1024 screen, 4x; the window can be resized down to a quarter.
geometry=$(xdotool getwindowgeometry "$wid" | grep Geometry)
[[ "$geometry" == *"1280x960"* ]] || fail "the probe's window is not at 4x (1280 x 960): $geometry"
sizes=$($xwin sizes "$wid")
[[ "$sizes" == "80 60 0 0" ]] || fail "the probe's window: min and max sizes $sizes, wanted 80 60 and none"
echo "probe: keys arrived in order, $lit lit pixels, $geometry, min and max sizes $sizes"
close_and_check probe

# -- frames presented in parts: the window ends up showing the last frame ----
launch_app "kit window probe" "$probe" parts "$work/parts.png"
for _ in $(seq 200); do grep -q still "$work/out" && break; sleep 0.05; done
grep -q still "$work/out" || fail "the probe did not finish its frames in parts: $(cat "$work/err")"
sleep 0.3  # a refresh or two
# At 4x (see above), where only the changed parts are drawn and pushed too.
/usr/bin/python3 "$here/lib/xframe.py" --scale 4 "$wid" "$work/parts.png" >"$work/xframe" ||
    fail "after frames in parts the window differs from the last frame: $(cat "$work/xframe")"
echo "probe: frames in parts leave the window showing the last frame"
close_and_check "probe after frames in parts"

# -- closing while the game thread sleeps ends the process at once ---------
launch_app "kit window probe" "$probe" sleep
for _ in $(seq 100); do grep -q ready "$work/out" && break; sleep 0.05; done
close_and_check "probe during a long sleep"

# -- a close sent the moment the window exists, mapped or not yet -----------
# The game thread is in its first frame or its sleep; no close may be lost.
for n in 1 2 3 4 5 6 7 8; do
    LAUNCH_ANY_STATE=1 launch_app "kit window probe" "$probe" sleep
    close_and_check "probe closed as its window appears ($n)"
done

# -- SIGINT and SIGTERM close the window too -------------------------------
for sig in INT TERM; do
    launch_app "kit window probe" "$probe"
    kill -s "$sig" "$app_pid"
    await_exit
    [[ $status -eq 0 ]] || fail "SIG$sig: exit status $status"
    echo "SIG$sig: exit status 0"
done

# -- the game itself --------------------------------------------------------
if [[ -x "$game" ]]; then
    launch_app mazechase "$game"
    for _ in $(seq 100); do
        lit=$($xwin lit "$wid")
        ((lit > 10000)) && break
        sleep 0.05
    done
    ((lit > 10000)) || fail "the game's window is black ($lit lit pixels)"
    # The frame opens at 1x and can be resized down to a quarter.
    read -r fw fh < <(PYTHONPATH="$here/lib" /usr/bin/python3 -c 'from harness import FRAME_W, FRAME_H; print(FRAME_W, FRAME_H)')
    geometry=$(xdotool getwindowgeometry "$wid" | grep Geometry)
    [[ "$geometry" == *"${fw}x${fh}"* ]] || fail "the game's window is not $fw x $fh: $geometry"
    sizes=$($xwin sizes "$wid")
    quarter="$((fw / 4)) $((fh / 4))"
    [[ "$sizes" == "$quarter 0 0" ]] || fail "the game's window: min and max sizes $sizes, wanted $quarter and none"
    echo "game: $lit lit pixels, $geometry"
    close_and_check game
    for n in 1 2 3; do
        LAUNCH_ANY_STATE=1 launch_app mazechase "$game"
        close_and_check "game closed as its window appears ($n)"
    done
else
    echo "game not built yet: only the probe was tried"
fi

# -- no display: one line on stderr, status 1 ------------------------------
# DISPLAY unset, and DISPLAY naming a server that is not there.
for prog in "$probe" ${game:+"$game"}; do
    [[ -x "$prog" ]] || continue
    for display in unset :4242; do
        status=0
        if [[ $display == unset ]]; then
            env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 10 "$prog" >"$work/out" 2>"$work/err" ||
                status=$?
        else
            env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=$display timeout 10 "$prog" >"$work/out" \
                2>"$work/err" || status=$?
        fi
        what="$(basename "$prog") with DISPLAY $display"
        [[ $status -eq 1 ]] || fail "$what: exit status $status"
        [[ $(wc -l <"$work/err") -eq 1 ]] && grep -q "no display" "$work/err" ||
            fail "$what said: $(cat "$work/err")"
        echo "$what: $(cat "$work/err")"
    done
done
echo "window_test: all passed"
