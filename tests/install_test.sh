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
# The AppStream metadata software centres read: valid, launching the entry
# above, naming this version as its newest release.
meta="$root/share/metainfo/example.c_seed_0013df22.mazechase.metainfo.xml"
test -f "$meta" || { echo "install_test: no AppStream metadata" >&2; exit 1; }
appstreamcli validate --no-net "$meta" >"$tmp/validate" 2>&1 || {
  cat "$tmp/validate" >&2
  echo "install_test: appstreamcli finds the metadata invalid" >&2
  exit 1
}
/usr/bin/python3 - "$meta" "$src/CMakeLists.txt" <<'PY'
import re, sys
import xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
version = re.search(r'project\(mazechase VERSION (\S+)', open(sys.argv[2]).read()).group(1)
releases = [r.get('version') for r in root.iter('release')]
assert releases and releases[0] == version, f"the newest release is {releases[:1]}, the project is {version}"
assert root.findtext('launchable') == 'mazechase.desktop', root.findtext('launchable')
lang = '{http://www.w3.org/XML/1998/namespace}lang'
for tag in ('name', 'summary'):
    langs = {e.get(lang) for e in root.findall(tag)}
    assert {None, 'zh_CN'} <= langs, f"{tag} in {langs}, not English and Chinese"
paras = {p.get(lang) for p in root.find('description').findall('p')}
assert {None, 'zh_CN'} <= paras, f"the description in {paras}, not English and Chinese"
controls = {c.text for c in root.iter('control')}
assert {'keyboard', 'gamepad'} <= controls, controls
assert root.find('content_rating').get('type', '').startswith('oars-'), 'no content rating'
PY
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
