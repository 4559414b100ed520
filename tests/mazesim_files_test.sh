#!/usr/bin/env bash
# mazesim_files_test.sh -- mazesim never loses a file: same-file refusals, failed runs, unbounded input
#
# Every case starts from the same folder of existing files; a refused or failed
# run must leave each of them byte for byte as it was, add no file (no
# temporary file left behind), exit 2 and say why in one line.
set -euo pipefail
[[ -x "${MAZESIM:-}" ]] || { echo "mazesim_files_test: mazesim is not built" >&2; exit 1; }
work=$(mktemp -d)
small=
cleanup() {
    if [[ -n "$small" ]]; then umount "$small" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT
failed=0
fail() { echo "mazesim_files_test: FAIL: $*" >&2; failed=1; }

dir="$work/files"
fresh() {
    rm -rf "$dir"
    mkdir -p "$dir"
    printf '0 d\n0 s\n' >"$dir/walk.keys"
    printf '{"kept":"trace"}\n' >"$dir/keep.jsonl"
    printf 'not really a PNG\n' >"$dir/keep.png"
    ln -s keep.jsonl "$dir/link.jsonl"
    ln -s loop.b "$dir/loop.a"
    ln -s loop.a "$dir/loop.b"
}
snapshot() { (cd "$1" && ls -A && find . -type f -exec sha256sum {} + | sort); }

# A small full file system for the "no space" case: a tmpfs where one can be
# mounted, else a file size limit (whose writes fail with "File too large").
small="$work/small"
mkdir -p "$small"
if mount -t tmpfs -o size=16k tmpfs "$small" 2>/dev/null; then
    full_reason="No space left on device"
    full_limit=unlimited
else
    rmdir "$small"
    small=
    full_reason="File too large"
    full_limit=8
fi

# name | where the files are | file size limit | expected reason | mazesim's arguments after --seed 3
cases=(
    "keys and trace are one file|$dir|unlimited|same file|--keys walk.keys --trace walk.keys --ticks 5"
    "trace and png are one file|$dir|unlimited|same file|--trace keep.png --png keep.png --ticks 5"
    "one new file named twice|$dir|unlimited|same file|--trace new.out --png ./new.out --ticks 5"
    "a link and its file|$dir|unlimited|same file|--trace link.jsonl --png keep.jsonl --ticks 5"
    "the keys through a link|$dir|unlimited|same file|--keys keep.jsonl --png link.jsonl --ticks 5"
    "trace to the same stream as the png|$dir|unlimited|same file|--trace - --png /dev/stdout --ticks 5"
    "png in a missing folder|$dir|unlimited|No such file or directory|--trace keep.jsonl --png missing/x.png --ticks 5"
    "trace in a missing folder|$dir|unlimited|No such file or directory|--png keep.png --trace missing/t.jsonl --ticks 5"
    "trace to a full device|$dir|unlimited|No space left on device|--trace /dev/full --png keep.png --ticks 20000"
    "png to a full device|$dir|unlimited|No space left on device|--trace keep.jsonl --png /dev/full --ticks 5"
    "png onto a folder|$dir|unlimited|Is a directory|--trace keep.jsonl --png . --ticks 5"
    "keys from a folder|$dir|unlimited|Is a directory|--keys . --trace keep.jsonl --ticks 5"
    "trace onto a link loop|$dir|unlimited|Too many levels of symbolic links|--trace loop.a --png keep.png --ticks 5"
    "png onto a link loop|$dir|unlimited|Too many levels of symbolic links|--trace keep.jsonl --png loop.b --ticks 5"
    "malformed keys|$dir|unlimited|keep.png:1:|--keys keep.png --trace keep.jsonl --ticks 5"
    "trace past a file size limit|$dir|8|File too large|--trace keep.jsonl --png keep.png --ticks 2000"
    "png past a file size limit|$dir|8|File too large|--trace keep.jsonl --png keep.png --ticks 2"
)
if [[ -n "$small" ]]; then
    cases+=("trace on a full file system|$small|$full_limit|$full_reason|--trace keep.jsonl --ticks 2000"
            "png on a full file system|$small|$full_limit|$full_reason|--png keep.png --ticks 2")
fi

for entry in "${cases[@]}"; do
    IFS='|' read -r name where limit reason args <<<"$entry"
    fresh
    if [[ "$where" != "$dir" ]]; then
        rm -rf "${where:?}"/*
        cp "$dir"/keep.* "$where/"
    fi
    before=$(snapshot "$where")
    status=0
    # shellcheck disable=SC2086
    (cd "$where" && ulimit -f "$limit" && exec timeout 20 "$MAZESIM" --seed 3 $args) \
        >"$work/out" 2>"$work/err" || status=$?
    after=$(snapshot "$where")
    [[ $status -eq 2 ]] || fail "$name: exit status $status, wanted 2 ($(cat "$work/err"))"
    [[ $(wc -l <"$work/err") -eq 1 ]] || fail "$name: wanted one line on stderr, got: $(cat "$work/err")"
    grep -q '^mazesim: ' "$work/err" || fail "$name: the message does not start with 'mazesim: ': $(cat "$work/err")"
    grep -qF -- "$reason" "$work/err" || fail "$name: the message lacks '$reason': $(cat "$work/err")"
    [[ "$before" == "$after" ]] || fail "$name: the folder changed:"$'\n'"$(diff <(echo "$before") <(echo "$after") || true)"
    [[ ! -s "$work/out" ]] || fail "$name: wrote $(wc -c <"$work/out") bytes to standard output"
done

# A run that succeeds replaces the files whole, through the link onto the file
# it points to, keeps their permissions and leaves nothing else.
fresh
chmod 640 "$dir/keep.jsonl"
(cd "$dir" && "$MAZESIM" --seed 3 --ticks 2 --trace link.jsonl --png keep.png)
[[ -L "$dir/link.jsonl" ]] || fail "the link was replaced by a file"
[[ $(wc -l <"$dir/keep.jsonl") -eq 3 ]] || fail "the trace has $(wc -l <"$dir/keep.jsonl") lines, wanted 3"
[[ $(stat -c %a "$dir/keep.jsonl") == 640 ]] || fail "the trace's mode became $(stat -c %a "$dir/keep.jsonl")"
[[ $(head -c 4 "$dir/keep.png" | od -An -c | tr -d ' ') == '211PNG' ]] || fail "keep.png is not a PNG"
[[ $(ls -A "$dir" | wc -l) -eq 6 ]] || fail "files left beside the outputs: $(ls -A "$dir")"

# Every output at once (trace, PNG, record, APNG, WAV): each is written and no
# temporary file is left beside them.
fresh
(cd "$dir" && "$MAZESIM" --seed 3 --ticks 40 --trace all.jsonl --png all.png --record all.rec \
    --apng all.apng --wav all.wav) 2>"$work/err" || fail "a run writing every output: $(cat "$work/err")"
for f in all.jsonl all.png all.rec all.apng all.wav; do
    [[ -s "$dir/$f" ]] || fail "a run writing every output left $f empty or missing"
done
[[ $(ls -A "$dir" | wc -l) -eq 11 ]] || fail "files left beside every output: $(ls -A "$dir")"

# A dangling link is written through: the file it names is made, as
# "echo > link" would make it (the mode a new file gets), also at the end of a
# chain of links; the links stay links.
fresh
ln -s missing.jsonl "$dir/dangling.jsonl"
ln -s dangling.jsonl "$dir/chain.jsonl"
ln -s sub/missing.png "$dir/dangling.png"
mkdir "$dir/sub"
(cd "$dir" && umask 027 && "$MAZESIM" --seed 3 --ticks 2 --trace chain.jsonl --png dangling.png) 2>"$work/err" ||
    fail "writing through dangling links: $(cat "$work/err")"
[[ -L "$dir/chain.jsonl" && -L "$dir/dangling.jsonl" && -L "$dir/dangling.png" ]] || fail "a dangling link was replaced"
[[ -f "$dir/missing.jsonl" && $(wc -l <"$dir/missing.jsonl") -eq 3 ]] || fail "the trace did not reach the link's target"
[[ $(stat -c %a "$dir/missing.jsonl") == 640 ]] || fail "the link's new target has mode $(stat -c %a "$dir/missing.jsonl")"
[[ $(head -c 4 "$dir/sub/missing.png" | od -An -c | tr -d ' ') == '211PNG' ]] || fail "sub/missing.png is not a PNG"
[[ $(ls -A "$dir" | wc -l) -eq 11 && $(ls -A "$dir/sub") == missing.png ]] || fail "files left: $(ls -AR "$dir")"

# Every legal name works: the temporary name is shortened to fit beside a
# target of up to 255 bytes, and nothing is left once the run is done.
for length in 246 247 248 251 255; do
    fresh
    long=$(printf 'n%.0s' $(seq "$length"))
    (cd "$dir" && "$MAZESIM" --seed 3 --ticks 2 --trace "$long" --png "${long:0:$((length - 4))}.png") 2>"$work/err" ||
        fail "a $length-byte name: $(cat "$work/err")"
    [[ $(wc -l <"$dir/$long") -eq 3 ]] || fail "a $length-byte name: no trace"
    [[ $(ls -A "$dir" | wc -l) -eq 8 ]] || fail "a $length-byte name: files left: $(ls -A "$dir")"
done

# A signal the run was started with ignored (nohup) stays ignored: sent once
# the temporary trace exists, the run goes on to its end and replaces it.
fresh
(cd "$dir" && trap '' HUP && exec "$MAZESIM" --seed 3 --ticks 50000 --trace keep.jsonl) &
pid=$!
for _ in $(seq 200); do
    compgen -G "$dir/.keep.jsonl.*" >/dev/null && break
    sleep 0.02
done
kill -HUP "$pid" 2>/dev/null || true
status=0
wait "$pid" || status=$?
[[ $status -eq 0 && $(wc -l <"$dir/keep.jsonl") -eq 50001 ]] ||
    fail "an ignored SIGHUP: status $status, $(wc -l <"$dir/keep.jsonl") lines in the trace"

# A signal that ends a run removes its temporary files and leaves the
# targets as they were (trace and PNG to files, and the trace to a pipe).
/usr/bin/python3 "$(dirname "$0")/lib/signals_e2e.py" "$MAZESIM" || failed=1

# Unbounded input: /dev/zero, and an endless stream of random-looking bytes
# behind a few good lines (through a fifo), end at their first bad line,
# quickly, under a memory limit (where the build can run under one: a
# sanitized build reserves too much address space). The random bytes come
# from a fixed xorshift sequence whose first byte is not ASCII, so the bad
# line is known, and the empty and comment lines before it count.
mkfifo "$work/random.keys"
noise() {
    exec /usr/bin/python3 -c 'import signal, sys
signal.signal(signal.SIGPIPE, signal.SIG_DFL)
out = sys.stdout.buffer
out.write(b"0 d\n\n# noise follows\n250 s\n")
x, first = 0x9E3779B97F4A7C15, True
while True:
    block = bytearray(4096)
    for i in range(4096):
        x ^= (x << 13) & 0xFFFFFFFFFFFFFFFF
        x ^= x >> 7
        x ^= (x << 17) & 0xFFFFFFFFFFFFFFFF
        block[i] = x & 0xFF
    if first:
        block[0] |= 0x80
        first = False
    out.write(block)' >"$work/random.keys"
}
for source in /dev/zero:1 "$work/random.keys":5; do
    path=${source%:*}
    line=${source##*:}
    writer=
    if [[ -p "$path" ]]; then
        noise &
        writer=$!
    fi
    status=0
    limit=unlimited
    if (ulimit -v 200000 && "$MAZESIM" --help >/dev/null 2>&1); then limit=200000; fi
    # Past 250 ms, so that the run reaches the line after "250 s".
    (ulimit -v "$limit" && exec timeout 10 "$MAZESIM" --seed 3 --ticks 20 --keys "$path") \
        >/dev/null 2>"$work/err" || status=$?
    if [[ -n "$writer" ]]; then
        # The reader has gone: the writer ends on its next write.
        kill "$writer" 2>/dev/null || true
        wait "$writer" 2>/dev/null || true
    fi
    [[ $status -eq 2 ]] || fail "$path as keys: exit status $status, wanted 2 ($(cat "$work/err"))"
    grep -qF "$path:$line: " "$work/err" || fail "$path as keys: no line $line in: $(cat "$work/err")"
done

# A malformed line met mid-run in a pipe ends the run there: one line, exit
# 2, the files as they were, and the records of the ticks before it already
# on standard output.
fresh
before=$(snapshot "$dir")
status=0
printf '0 d\n90 s\n100 w w\n' | (cd "$dir" && exec "$MAZESIM" --seed 3 --ticks 50 --keys /dev/stdin \
    --trace - --png keep.png) >"$work/out" 2>"$work/err" || status=$?
[[ $status -eq 2 && $(cat "$work/err") == "mazesim: /dev/stdin:3: "* ]] ||
    fail "a malformed line mid-run: status $status, $(cat "$work/err")"
[[ "$before" == "$(snapshot "$dir")" ]] || fail "a malformed line mid-run changed the folder"
ticks=$(grep -c '"type":"tick"' "$work/out" || true)
((ticks >= 3 && ticks < 50)) || fail "a malformed line mid-run: $ticks tick records on standard output"

# Keys are read as the run reaches them: a 100-tick run's peak memory is the
# same (within 2 MiB) with a 10-line script, a 10^7-line regular file (checked
# whole first, nothing kept), 10^8 lines through a pipe and an endless
# "yes '0 d'"; the endless sources end with the ticks, and a FIFO's writer is
# left with all but the first lines unread.
peak() {
    /usr/bin/python3 -c 'import resource, subprocess, sys
subprocess.run(["bash", "-c", sys.argv[1]] + sys.argv[2:], check=True, stdout=subprocess.DEVNULL, timeout=60)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)' "$@"
}
run100='exec "$0" --seed 3 --ticks 100 --trace - --keys'
head -n 10 < <(yes '0 d') >"$work/ten.keys"
head -n 10000000 < <(yes '0 d') >"$work/long.keys"
base=$(peak "$run100 \"\$1\"" "$MAZESIM" "$work/ten.keys")
for source in "regular file of 10^7 lines@$run100 \"\$1\"@$work/long.keys" \
              "pipe of 10^8 lines@yes '0 d' | head -n 100000000 | $run100 /dev/stdin@" \
              "endless pipe@yes '0 d' | $run100 /dev/stdin@"; do
    IFS='@' read -r name command file <<<"$source"
    # shellcheck disable=SC2086
    grown=$(($(peak "$command" "$MAZESIM" $file) - base))
    echo "mazesim_files_test: a 100-tick run with keys from a $name: peak memory $((grown >= 0 ? grown : -grown)) KiB $([[ $grown -ge 0 ]] && echo above || echo below) a 10-line script's"
    ((grown < 2048)) || fail "a 100-tick run with keys from a $name grew the peak memory by $grown KiB"
done

[[ $failed -eq 0 ]] || exit 1
echo "mazesim_files_test: ok"
