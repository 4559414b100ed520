#!/usr/bin/env bash
# golden_test.sh -- mazesim's traces, the README's screenshot and the English frames are what they were for the same seeds
#
# A difference means the game now plays or draws otherwise. If that is meant,
# rewrite the files with scripts/regen-golden and say why in the commit.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
golden="$here/data/golden"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
[[ -x "${MAZESIM:-}" ]] || { echo "golden_test: mazesim is not built" >&2; exit 1; }
regen="scripts/regen-golden $BUILD_DIR"

failed=0
while read -r name seed games keys pace; do
    [[ -z "$name" || "$name" == \#* ]] && continue
    timeout 120 "$MAZESIM" --seed "$seed" --keys "$golden/$keys" --games "$games" --tick-ms "$pace" \
        --trace "$work/$name.jsonl"
    if ! cmp -s "$work/$name.jsonl" "$golden/$name.jsonl"; then
        line=$(cmp "$work/$name.jsonl" "$golden/$name.jsonl" 2>&1 | sed -n 's/.* line \([0-9]*\).*/\1/p' || true)
        echo "golden_test: $name: the trace differs from $golden/$name.jsonl at line ${line:-?}:" >&2
        diff <(sed -n "${line:-1}p" "$golden/$name.jsonl") <(sed -n "${line:-1}p" "$work/$name.jsonl") >&2 || true
        failed=1
    else
        echo "$name (seed $seed, ticks of $pace ms): $(wc -l <"$work/$name.jsonl") trace records as before"
    fi
done <"$golden/cases"

# Whether two PNGs show the same pixels (the same bytes do); says where they
# differ when not.
same_frame() {
    cmp -s "$1" "$2" && return 0
    PYTHONPATH="$here/lib" /usr/bin/python3 - "$1" "$2" <<'PY'
import sys
from pngread import read_png
a, b = read_png(sys.argv[1]), read_png(sys.argv[2])
if a[:2] != b[:2]:
    sys.exit('size %dx%d, was %dx%d' % (a[0], a[1], b[0], b[1]))
diff = [(x, y) for y in range(a[1]) for x in range(a[0]) if a[2][y][x] != b[2][y][x]]
if diff:
    sys.exit('%d pixels differ, the first at %s' % (len(diff), diff[0]))
PY
}

timeout 120 "$MAZESIM" --seed 7 --keys "$here/../docs/screenshot.keys" --ticks 540 --tick-ms 10 --png "$work/frame.png"
if ! same_frame "$work/frame.png" "$here/../docs/screenshot.png"; then
    echo "golden_test: the frame of seed 7 differs from docs/screenshot.png" >&2
    failed=1
else
    echo "seed 7: the frame matches docs/screenshot.png pixel for pixel"
fi

# The English frames: the panel in several states, the flashes, the banner.
while read -r name seed keys ticks pace at; do
    [[ -z "$name" || "$name" == \#* ]] && continue
    args=(--seed "$seed" --ticks "$ticks" --tick-ms "$pace" --lang en --png "$work/$name.png")
    [[ "$keys" == - ]] || args+=(--keys "$here/../$keys")
    [[ "$at" == - ]] || args+=(--png-at "$at")
    timeout 120 "$MAZESIM" "${args[@]}"
    if ! same_frame "$work/$name.png" "$golden/$name.png"; then
        echo "golden_test: $name: the English frame differs from $golden/$name.png" >&2
        failed=1
    else
        echo "$name: the English frame matches pixel for pixel"
    fi
done <"$golden/frames"

if [[ $failed -ne 0 ]]; then
    echo "golden_test: if the change is meant, regenerate with: $regen" >&2
    exit 1
fi
