# xvfb.sh -- sourced by the shell window tests: a work folder and an X server of their own
#
# Defines $work, $xvfb_pid and $app_pid, fail (which names the test given as
# $1 to xvfb_begin), and a clean-up on exit that stops both processes.
xvfb_begin() {
    test_name=$1
    work=$(mktemp -d)
    xvfb_pid=
    app_pid=
    trap xvfb_cleanup EXIT
    # The first free display number, chosen by the server (xsession.py, the
    # same start as the Python tests').
    local started
    started=$(/usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/xsession.py" start 2>"$work/xvfb.log") ||
        fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    read -r DISPLAY xvfb_pid <<<"$started"
    export DISPLAY
    export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy
}

xvfb_cleanup() {
    [[ -n "$app_pid" ]] && kill "$app_pid" 2>/dev/null || true
    [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}

# Starts prog (with its arguments) under a timeout and waits for its window
# named name to be viewable (with LAUNCH_ANY_STATE set, only to exist); sets
# app_pid (the timeout's) and wid. Only this process's own window counts: one
# closed a moment ago can linger, with the same name.
launch_app() {
    local name=$1 prog=$2
    shift 2
    timeout 60 "$prog" "$@" >"$work/out" 2>"$work/err" &
    app_pid=$!
    local pid=
    for _ in $(seq 100); do
        pid=$(pgrep -P "$app_pid" | head -n1) && break
        sleep 0.05
    done
    [[ -n "$pid" ]] || fail "$name did not start: $(cat "$work/err")"
    # Not xdotool search: under load it can answer with the root window.
    wid=$(/usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/xwin.py" find "$pid" "$name" ${LAUNCH_ANY_STATE:+any}) ||
        fail "no window named $name: $(cat "$work/err")"
}

fail() { echo "$test_name: FAIL: $*" >&2; exit 1; }
