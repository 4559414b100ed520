#!/usr/bin/env bash
# golden_test.sh -- mazesim's traces and the README's screenshot are what they were for the same seeds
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

timeout 120 "$MAZESIM" --seed 7 --keys "$here/../docs/screenshot.keys" --ticks 540 --tick-ms 10 --png "$work/frame.png"
if ! PYTHONPATH="$here/lib" /usr/bin/python3 - "$work/frame.png" "$here/../docs/screenshot.png" <<'PY'
import sys
from pngread import read_png
a, b = read_png(sys.argv[1]), read_png(sys.argv[2])
if a[:2] != b[:2]:
    sys.exit('size %dx%d, was %dx%d' % (a[0], a[1], b[0], b[1]))
diff = [(x, y) for y in range(a[1]) for x in range(a[0]) if a[2][y][x] != b[2][y][x]]
if diff:
    sys.exit('%d pixels differ, the first at %s' % (len(diff), diff[0]))
PY
then
    echo "golden_test: the frame of seed 7 differs from docs/screenshot.png" >&2
    failed=1
else
    echo "seed 7: the frame matches docs/screenshot.png pixel for pixel"
fi

if [[ $failed -ne 0 ]]; then
    echo "golden_test: if the change is meant, regenerate with: $regen" >&2
    exit 1
fi
