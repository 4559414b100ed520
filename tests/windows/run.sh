#!/usr/bin/env bash
# run.sh -- `make test-windows`: the Windows programs under Wine give the Linux programs' traces, pictures, errors and window
#
#   tests/windows/run.sh LINUX_BUILD WINDOWS_BUILD
#
# Every Wine launch has a timeout. Wine runs in a prefix of its own under a
# temporary folder, made once before the timed parts.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
root=$(cd "$here/.." && pwd)
linux=$(cd "${1:?usage: run.sh LINUX_BUILD WINDOWS_BUILD}" && pwd)
windows=$(cd "${2:?usage: run.sh LINUX_BUILD WINDOWS_BUILD}" && pwd)
sim="$linux/mazesim"
simexe="$windows/mazesim.exe"
gameexe="$windows/mazechase.exe"
wine=${WINE:-/usr/lib/wine/wine64}
python=/usr/bin/python3
for f in "$sim" "$simexe" "$gameexe" "$wine"; do
    [[ -x "$f" || -f "$f" ]] || { echo "test-windows: $f is missing" >&2; exit 1; }
done

work=$(mktemp -d)
export WINEDEBUG=-all WINEPREFIX="$work/prefix" WINEDLLOVERRIDES="mscoree,mshtml="
# Wine plays waveOut through ALSA: a machine without a sound card gets a null
# device (the game's sound runs, silently) instead of ALSA's complaints.
printf 'pcm.!default { type null }\nctl.!default { type hw card 0 }\n' >"$work/asound.conf"
export ALSA_CONFIG_PATH="$work/asound.conf"
cleanup() {
    WINEPREFIX="$work/prefix" timeout 20 "$(dirname "$wine")/wineserver" -k 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
failed=0
fail() { echo "test-windows: FAIL: $*" >&2; failed=1; }
pass() { echo "test-windows: $*"; }

# Runs the Windows mazesim with a timeout; its output and status as a run of Linux's.
winsim() { timeout 120 "$wine" "$simexe" "$@"; }

timeout 180 "$wine" wineboot -i >/dev/null 2>&1 || { echo "test-windows: wineboot failed" >&2; exit 1; }

# ---- traces: the golden runs and a few more, to a file and to stdout --------
golden="$here/data/golden"
while read -r name seed games keys pace; do
    [[ -z "$name" || "$name" == \#* ]] && continue
    args=(--seed "$seed" --keys "$golden/$keys" --games "$games" --tick-ms "$pace")
    timeout 120 "$sim" "${args[@]}" --trace "$work/linux.jsonl"
    winsim "${args[@]}" --trace "$work/win.jsonl"
    winsim "${args[@]}" --trace - >"$work/win-stdout.jsonl"
    if cmp -s "$work/linux.jsonl" "$work/win.jsonl" && cmp -s "$work/linux.jsonl" "$work/win-stdout.jsonl"; then
        pass "$name: trace file and stdout byte-identical ($(wc -l <"$work/linux.jsonl") records)"
    else
        fail "$name: the Windows trace differs: $(cmp "$work/linux.jsonl" "$work/win.jsonl" 2>&1; cmp "$work/linux.jsonl" "$work/win-stdout.jsonl" 2>&1)"
    fi
done <"$golden/cases"
for run in "3 --ticks 2000 --tick-ms 10" "123456 --ticks 400 --tick-ms 100"; do
    set -- $run
    timeout 120 "$sim" --seed "$@" --trace - >"$work/linux.jsonl"
    winsim --seed "$@" --trace - >"$work/win.jsonl"
    cmp -s "$work/linux.jsonl" "$work/win.jsonl" && pass "seed $1 without keys: traces identical" ||
        fail "seed $1 without keys: traces differ"
done

# An existing file is replaced (Windows renames onto a target only when asked to).
echo "an older trace" >"$work/existing.jsonl"
timeout 120 "$sim" --seed 5 --ticks 50 --trace "$work/linux.jsonl"
winsim --seed 5 --ticks 50 --trace "$work/existing.jsonl"
cmp -s "$work/linux.jsonl" "$work/existing.jsonl" && pass "a trace replaces an existing file" ||
    fail "the trace did not replace an existing file"

# The sound of a run: the same samples, to a file and to stdout.
timeout 120 "$sim" --seed 11 --keys "$golden/seed11-paced.keys" --games 1 --wav "$work/linux.wav"
winsim --seed 11 --keys "$golden/seed11-paced.keys" --games 1 --wav "$work/win.wav"
winsim --seed 11 --keys "$golden/seed11-paced.keys" --games 1 --wav - >"$work/win-stdout.wav"
if cmp -s "$work/linux.wav" "$work/win.wav" && cmp -s <(tail -c +45 "$work/linux.wav") <(tail -c +45 "$work/win-stdout.wav"); then
    pass "seed11: WAV file byte-identical, its samples on stdout too"
else
    fail "seed11: the Windows WAV differs: $(cmp "$work/linux.wav" "$work/win.wav" 2>&1)"
fi

# ---- pictures -----------------------------------------------------------------
same_pixels() {
    PYTHONPATH="$here/lib" "$python" - "$1" "$2" <<'PY'
import sys
from pngread import read_png
a, b = read_png(sys.argv[1]), read_png(sys.argv[2])
if a[:2] != b[:2]:
    sys.exit('size %dx%d against %dx%d' % (a[0], a[1], b[0], b[1]))
diff = sum(1 for y in range(a[1]) for x in range(a[0]) if a[2][y][x] != b[2][y][x])
sys.exit('%d pixels differ' % diff if diff else 0)
PY
}
for run in "7 $root/docs/screenshot.keys 540" "42 $golden/seed42.keys 700" "11 $golden/seed11.keys 1"; do
    set -- $run
    timeout 120 "$sim" --seed "$1" --keys "$2" --ticks "$3" --png "$work/linux.png"
    winsim --seed "$1" --keys "$2" --ticks "$3" --png "$work/win.png"
    if msg=$(same_pixels "$work/linux.png" "$work/win.png" 2>&1); then
        pass "seed $1 tick $3: PNG pixels identical"
    else
        fail "seed $1 tick $3: $msg"
    fi
done
# In English, the sword banner as the window showed it at 6 s.
english=(--seed 7 --keys "$root/docs/screenshot.keys" --ticks 540 --tick-ms 10 --lang en --png-at 6000)
timeout 120 "$sim" "${english[@]}" --png "$work/linux.png"
winsim "${english[@]}" --png "$work/win.png"
if msg=$(same_pixels "$work/linux.png" "$work/win.png" 2>&1); then
    pass "seed 7 in English, the sword banner at 6000 ms: PNG pixels identical"
else
    fail "seed 7 in English, the sword banner: $msg"
fi

# ---- key scripts with CR LF line ends -------------------------------------------
sed 's/$/\r/' "$golden/seed42.keys" >"$work/crlf.keys"
cmp -s "$work/crlf.keys" "$golden/seed42.keys" && fail "the CR LF twin is no twin"
timeout 120 "$sim" --seed 42 --keys "$golden/seed42.keys" --games 2 --trace "$work/lf.jsonl"
timeout 120 "$sim" --seed 42 --keys "$work/crlf.keys" --games 2 --trace "$work/linux-crlf.jsonl"
winsim --seed 42 --keys "$work/crlf.keys" --games 2 --trace "$work/win-crlf.jsonl"
if cmp -s "$work/lf.jsonl" "$work/linux-crlf.jsonl" && cmp -s "$work/lf.jsonl" "$work/win-crlf.jsonl"; then
    pass "a CR LF key script gives its LF twin's trace on both"
else
    fail "the CR LF key script's trace differs from its LF twin's"
fi

# ---- records: written on one, replayed on the other to the same trace ----------------
rec=(--seed 11 --keys "$golden/seed11-paced.keys" --games 1)
timeout 120 "$sim" "${rec[@]}" --record "$work/linux.rec" --trace "$work/played.jsonl"
winsim "${rec[@]}" --record "$work/win.rec"
sed 's/$/\r/' "$work/linux.rec" >"$work/crlf.rec"
winsim --replay "$work/linux.rec" --trace "$work/win-replay.jsonl"
winsim --replay "$work/crlf.rec" --trace "$work/win-crlf-replay.jsonl"
timeout 120 "$sim" --replay "$work/win.rec" --trace "$work/linux-replay.jsonl"
if cmp -s "$work/linux.rec" "$work/win.rec" && cmp -s "$work/played.jsonl" "$work/win-replay.jsonl" &&
    cmp -s "$work/played.jsonl" "$work/win-crlf-replay.jsonl" && cmp -s "$work/played.jsonl" "$work/linux-replay.jsonl"; then
    pass "a record made on either replays on the other (LF or CR LF) to the played trace"
else
    fail "records across the two differ: $(cmp "$work/linux.rec" "$work/win.rec" 2>&1; cmp "$work/played.jsonl" "$work/win-replay.jsonl" 2>&1; cmp "$work/played.jsonl" "$work/linux-replay.jsonl" 2>&1)"
fi

# ---- errors: the same message and status ------------------------------------------
printf '0 d\n# a comment\n\n40 s\n30 a\n' >"$work/decreasing.keys"
printf '0 d\r\n5 s\r\r\n' >"$work/two-crs.keys"
printf '0 d\n5 s\r' >"$work/lone-cr.keys"
printf '0 d\n12 \xc3\xa9\n' >"$work/not-ascii.keys"
while IFS='|' read -r what args; do
    [[ -z "$what" ]] && continue
    eval "set -- $args"
    ls=0
    ws=0
    timeout 60 "$sim" "$@" >"$work/l.out" 2>"$work/l.err" || ls=$?
    winsim "$@" >"$work/w.out" 2>"$work/w.err" || ws=$?
    if [[ $ls -ne 0 && $ls -eq $ws ]] && cmp -s "$work/l.err" "$work/w.err" && cmp -s "$work/l.out" "$work/w.out"; then
        pass "$what: status $ls and '$(head -c 80 "$work/l.err" | tr -d '\n')' on both"
    else
        fail "$what: Linux status $ls '$(cat "$work/l.err")', Windows status $ws '$(cat "$work/w.err")'"
    fi
done <<EOF2
decreasing times|--seed 7 --ticks 10 --keys "$work/decreasing.keys"
two CRs before the LF|--seed 7 --ticks 10 --keys "$work/two-crs.keys"
a lone CR at the end|--seed 7 --ticks 10 --keys "$work/lone-cr.keys"
a byte outside ASCII|--seed 7 --ticks 10 --keys "$work/not-ascii.keys"
a missing script|--seed 7 --ticks 10 --keys "$work/no-such.keys"
no end to the run|--seed 7
a bad seed|--seed 12x --ticks 5
a bad language|--seed 1 --ticks 5 --lang fr
an unknown option|--seed 1 --ticks 5 --fast
two outputs to one file|--seed 1 --ticks 5 --trace "$work/one" --png "$work/./one"
a trace into a missing folder|--seed 1 --ticks 5 --trace "$work/no-such/t.jsonl"
EOF2

# ---- the null device and Ctrl-C ----------------------------------------------------
# NUL is Windows' /dev/null: written in place, nothing made beside it.
mkdir -p "$work/nul"
status=0
(cd "$work/nul" && winsim --seed 1 --ticks 3 --trace NUL --png nul) >"$work/w.out" 2>"$work/w.err" || status=$?
if [[ $status -eq 0 && ! -s "$work/w.err" && -z "$(ls -A "$work/nul")" ]]; then
    pass "--trace NUL and --png nul: status 0, nothing written beside them"
else
    fail "NUL: status $status, '$(cat "$work/w.err")', left $(ls -A "$work/nul")"
fi
# Wine turns SIGINT into Ctrl-C: the run's temporary files go, the targets
# stay, and the program ends with STATUS_CONTROL_C_EXIT (58 in its low byte).
if "$python" "$here/lib/signals_e2e.py" --only SIGINT --status 58 "$wine" "$simexe"; then
    pass "Ctrl-C mid-run: no temporary file left, the targets as they were"
else
    fail "Ctrl-C mid-run left files or the wrong status"
fi

# ---- the zip ------------------------------------------------------------------------
zipfile=$(ls "$windows"/mazechase-*-win64.zip 2>/dev/null | head -n1)
if [[ -z "$zipfile" ]]; then
    fail "no mazechase-VERSION-win64.zip in $windows"
else
    name=$(basename "$zipfile" .zip)
    mkdir -p "$work/unzip"
    unzip -q "$zipfile" -d "$work/unzip"
    listed=$(cd "$work/unzip" && find . -type f | sort | tr '\n' ' ')
    want="./$name/README.txt ./$name/font-licenses/ARPHICPL.TXT ./$name/font-licenses/OFL-Liberation.txt ./$name/mazechase.exe ./$name/mazesim.exe "
    [[ "$listed" == "$want" ]] || fail "the zip holds $listed"
    readme="$work/unzip/$name/README.txt"
    if [[ -f "$readme" ]] && ! grep -q $'[^\r]$' "$readme" && ! grep -q '^$' "$readme" &&
        grep -q '玩法' "$readme" && grep -q -- '--seed N' "$readme" && grep -q -- '--lang en' "$readme"; then
        pass "README.txt: CR LF line ends, English and Chinese, the options, how to have English"
    else
        fail "README.txt is not CR LF text with both languages and the options"
    fi
    for exe in mazechase mazesim; do
        dump=$(x86_64-w64-mingw32-objdump -p "$work/unzip/$name/$exe.exe")
        subsystem=$(sed -n 's/^Subsystem[[:space:]]*[0-9a-f]*[[:space:]]*(\(.*\))/\1/p' <<<"$dump")
        dlls=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$dump" | tr '[:lower:]' '[:upper:]' | sort | tr '\n' ' ')
        want_sub="Windows CUI"
        [[ $exe == mazechase ]] && want_sub="Windows GUI"
        [[ "$subsystem" == "$want_sub" ]] || fail "$exe.exe: subsystem '$subsystem', wanted $want_sub"
        for dll in $dlls; do
            case $dll in KERNEL32.DLL | MSVCRT.DLL | USER32.DLL | GDI32.DLL | WINMM.DLL) ;;
                *) fail "$exe.exe needs $dll, which Windows does not have" ;;
            esac
        done
        pass "$exe.exe: $subsystem, imports only $dlls"
    done
fi

# ---- the window -------------------------------------------------------------------
# The prefix's processes started by the console runs above know no display:
# they end here, and the window tests start them anew on the Xvfb.
timeout 30 "$(dirname "$wine")/wineserver" -k 2>/dev/null || true
timeout 30 "$(dirname "$wine")/wineserver" -w 2>/dev/null || true
if ! MAZECHASE_EXE="$gameexe" PROBE_EXE="$windows/kit_window_probe.exe" MAZESIM="$sim" WINE="$wine" SHOTS="${SHOTS:-}" \
    timeout 600 "$python" "$here/lib/wine_e2e.py"; then
    fail "the Windows game's window"
fi

[[ $failed -eq 0 ]] || { echo "test-windows: some checks failed" >&2; exit 1; }
echo "test-windows: all passed"
