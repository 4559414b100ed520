#!/usr/bin/env bash
# install_test.sh -- the desktop entry validates and an install into a DESTDIR lays out every file
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
src="$here/.."
desktop-file-validate "$src/data/mazechase.desktop"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
DESTDIR="$tmp" cmake --install "$BUILD_DIR" --prefix /opt/mazechase >/dev/null
root="$tmp/opt/mazechase"
test -x "$root/bin/mazechase" || { echo "install_test: no bin/mazechase" >&2; exit 1; }
entry="$root/share/applications/mazechase.desktop"
test -f "$entry" || { echo "install_test: no desktop entry" >&2; exit 1; }
desktop-file-validate "$entry"
grep -qx 'Categories=Game;ArcadeGame;' "$entry"
grep -q '^Name\[zh_CN\]=' "$entry"
icon="$root/share/icons/hicolor/128x128/apps/mazechase.png"
test -f "$icon" || { echo "install_test: no icon" >&2; exit 1; }
# The icon is a 128 x 128 PNG whose centre pixel row crosses the sprite's
# dark blue body.
PYTHONPATH="$here/lib" /usr/bin/python3 - "$icon" <<'PY'
import sys
from pngread import read_png
w, h, rows = read_png(sys.argv[1])
assert (w, h) == (128, 128), (w, h)
assert rows[20][10] == (0, 0, 0xAA), ('not the dark blue body', rows[20][10])
PY
