#!/usr/bin/env bash
# frame_window_test.sh -- the real window's first frames match mazesim's frame of the same seed, pixel for pixel
#
# Starts `mazechase --seed N` under an Xvfb of its own and, before any key,
# takes the window's picture; `mazesim --seed N --ticks 1 --png` composes the
# first frame of the same run headless. In the maze area the two must agree
# everywhere but on the item glyphs' sparkles, which take fresh random
# numbers at every frame. With --lang en the whole frames agree, the English
# panel included.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
game=${MAZECHASE:-}
sim=${MAZESIM:-}
python=/usr/bin/python3
if [[ ! -x "$game" || ! -x "$sim" ]]; then
    echo "frame_window_test: mazechase or mazesim is not built"
    exit 1
fi

source "$here/lib/xvfb.sh"
xvfb_begin frame_window_test

for run in 7 123456 "7 en"; do
    read -r seed lang <<<"$run"
    lang_args=() whole=()
    [[ -z "$lang" ]] || lang_args=(--lang "$lang") whole=(--whole)
    "$sim" --seed "$seed" "${lang_args[@]}" --ticks 1 --png "$work/sim.png" --trace "$work/trace" >"$work/sim.out" 2>&1 ||
        fail "mazesim --seed $seed: $(cat "$work/sim.out")"

    launch_app mazechase "$game" --seed "$seed" "${lang_args[@]}"
    # Until the first composed frame reaches the screen the window is black;
    # every frame after it shows the same picture, sparkles aside.
    result=1
    for _ in $(seq 10); do
        sleep 0.3
        result=0
        "$python" "$here/lib/xframe.py" "${whole[@]}" "$wid" "$work/sim.png" "$work/trace" >"$work/cmp" 2>&1 ||
            result=$?
        [[ $result -eq 0 ]] && break
    done
    kill "$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
    app_pid=
    [[ $result -eq 0 ]] || fail "seed $seed ${lang}: the window differs from mazesim's frame in $(cat "$work/cmp")"
    if [[ -n "$lang" ]]; then
        echo "seed $seed, --lang $lang: the whole window, panel included, matches mazesim's first frame"
    else
        echo "seed $seed: the window's maze area matches mazesim's first frame"
    fi
done
echo "frame_window_test: all passed"
