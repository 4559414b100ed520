#!/usr/bin/env bash
# glyph_data_test.sh -- the committed glyph data is what the installed fonts give for the game's texts today
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [[ -z "${GLYPHGEN:-}" ]]; then
    echo "glyph_data_test: glyphgen was not built (needs FreeType and fontconfig)" >&2
    exit 1
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$root/scripts/regen-glyphs" "$GLYPHGEN" "$tmp/glyph_data.cpp"
if ! cmp -s "$tmp/glyph_data.cpp" "$root/src/kit/generated/glyph_data.cpp"; then
    diff "$root/src/kit/generated/glyph_data.cpp" "$tmp/glyph_data.cpp" | head -n 20 >&2
    echo "glyph_data_test: src/kit/generated/glyph_data.cpp is stale; run scripts/regen-glyphs" >&2
    exit 1
fi
echo "glyph_data_test: the compiled-in glyphs match a fresh rendering"
