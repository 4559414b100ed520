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
for prog in mazechase mazesim; do
  test -x "$root/bin/$prog" || { echo "install_test: no bin/$prog" >&2; exit 1; }
  test -f "$root/share/man/man6/$prog.6" || { echo "install_test: no man6/$prog.6" >&2; exit 1; }
done
entry="$root/share/applications/mazechase.desktop"
test -f "$entry" || { echo "install_test: no desktop entry" >&2; exit 1; }
desktop-file-validate "$entry"
grep -qx 'Categories=Game;ArcadeGame;' "$entry"
grep -q '^Name\[zh_CN\]=' "$entry"
# The game speaks Chinese; the entry's action starts it in English.
grep -qx 'Exec=mazechase --lang en' "$entry"
# Each icon is the sprite scaled by the largest whole factor that fits its
# size, centred: every icon, shrunk back by its factor, is the same 25 x 25
# picture, whose pixel (10, 20) lies on the sprite's dark blue body.
PYTHONPATH="$here/lib" /usr/bin/python3 - "$root/share/icons/hicolor" <<'PY'
import os, sys
from pngread import read_png
first = None
for size in (32, 64, 128, 256):
    path = os.path.join(sys.argv[1], f"{size}x{size}", "apps", "mazechase.png")
    assert os.path.isfile(path), f"no {size}x{size} icon"
    w, h, rows = read_png(path)
    assert (w, h) == (size, size), (path, w, h)
    k = size // 25
    inset = (size - 25 * k) // 2
    block = lambda r, c: {rows[inset + r * k + i][inset + c * k + j] for i in range(k) for j in range(k)}
    sprite = []
    for r in range(25):
        for c in range(25):
            colours = block(r, c)
            assert len(colours) == 1, f"{size}: sprite pixel ({c}, {r}) is not one {k} x {k} block"
            sprite.append(colours.pop())
    assert sprite[20 * 25 + 10] == (0, 0, 0xAA), (size, "not the dark blue body", sprite[20 * 25 + 10])
    assert first is None or sprite == first, f"the {size}x{size} icon shows another picture"
    first = sprite
PY
