#!/usr/bin/env bash
# deb_lint_test.sh -- the Debian package holds the game laid out as Debian's games are, and lintian finds no error
set -euo pipefail
if grep -qx 'MAZECHASE_SANITIZE:BOOL=ON' "$BUILD_DIR/CMakeCache.txt"; then
  echo "deb_lint_test: SKIP: a sanitizer build is not packaged" >&2
  exit 77
fi
src=$(cd "$(dirname "$0")/.." && pwd)
fail() { echo "deb_lint_test: FAIL: $*" >&2; exit 1; }
for tool in dpkg-deb lintian; do
  command -v "$tool" >/dev/null || { echo "deb_lint_test: SKIP: $tool is not installed" >&2; exit 77; }
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
version=$("$MAZECHASE" --version)
version=${version#mazechase }
deb="$tmp/mazechase.deb"
"$src/scripts/make-deb" "$BUILD_DIR" "$deb" >/dev/null

[[ $(dpkg-deb -f "$deb" Package) == mazechase ]] || fail "package name"
[[ $(dpkg-deb -f "$deb" Version) == "$version" ]] || fail "version $(dpkg-deb -f "$deb" Version), the game says $version"
[[ $(dpkg-deb -f "$deb" Section) == games ]] || fail "section"
depends=$(dpkg-deb -f "$deb" Depends)
names=$(tr ',' '\n' <<<"$depends" | awk '{ print $1 }')
for lib in libc6 libsdl2-2.0-0 libstdc++6; do
  grep -qxF "$lib" <<<"$names" || fail "Depends lacks $lib: $depends"
done
# The glyphs are compiled in: no font package is needed, and the fonts'
# licences travel in the copyright file.
grep -q '^fonts-' <<<"$names" && fail "Depends names a font package: $depends"
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/mazechase/copyright >"$tmp/copyright"
for licence in "ARPHIC PUBLIC LICENSE" "SIL OPEN FONT LICENSE"; do
  grep -q "$licence" "$tmp/copyright" || fail "the copyright file lacks the $licence"
done

# Every file where Debian keeps it, and nothing else.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' | sort >"$tmp/files"
sort >"$tmp/wanted" <<'LIST'
usr/games/mazechase
usr/games/mazesim
usr/share/applications/mazechase.desktop
usr/share/doc/mazechase/changelog.gz
usr/share/doc/mazechase/copyright
usr/share/icons/hicolor/128x128/apps/mazechase.png
usr/share/icons/hicolor/256x256/apps/mazechase.png
usr/share/icons/hicolor/32x32/apps/mazechase.png
usr/share/icons/hicolor/64x64/apps/mazechase.png
usr/share/man/man6/mazechase.6.gz
usr/share/man/man6/mazesim.6.gz
usr/share/metainfo/example.c_seed_0013df22.mazechase.metainfo.xml
LIST
diff -u "$tmp/wanted" "$tmp/files" >&2 || fail "the package's files differ from the list above"
dpkg-deb -c "$deb" | awk '$2 != "root/root" { exit 1 }' || fail "a file not owned by root"

# lintian: no error. Warnings are printed for the log; the ones expected are
# listed in the notes of the README's package section.
lintian --fail-on error --no-tag-display-limit "$deb" >"$tmp/lintian" 2>"$tmp/lintian.err" || {
  cat "$tmp/lintian" "$tmp/lintian.err" >&2
  fail "lintian reports errors"
}
grep -E '^[EW]:' "$tmp/lintian" >&2 || true
echo "deb_lint_test: ok"
