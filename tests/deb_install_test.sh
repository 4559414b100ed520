#!/usr/bin/env bash
# deb_install_test.sh -- the Debian package installs with dpkg, its programs and manual pages work, and removing it leaves no file
#
# It changes the machine's own package database, so it runs only as root
# where dpkg is, never beside another run of itself (a lock file), and never
# over a mazechase package that it did not install itself.
set -euo pipefail
if grep -qx 'MAZECHASE_SANITIZE:BOOL=ON' "$BUILD_DIR/CMakeCache.txt"; then
  echo "deb_install_test: SKIP: a sanitizer build is not packaged" >&2
  exit 77
fi
src=$(cd "$(dirname "$0")/.." && pwd)
fail() { echo "deb_install_test: FAIL: $*" >&2; exit 1; }
skip() { echo "deb_install_test: SKIP: $*" >&2; exit 77; }
[[ $(id -u) -eq 0 ]] || skip "installing a package needs root"
for tool in dpkg dpkg-deb man flock; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done
marker_dir=/var/lib/mazechase-deb-test
marker="$marker_dir/installed"
exec 9>/run/lock/mazechase-deb-test.lock
flock -w 600 9 || fail "another run held the lock for 10 minutes"

# dpkg refuses at once while apt or another dpkg holds its lock: wait for it.
dpkg_locked() {
  local out status
  for _ in $(seq 300); do
    status=0
    out=$(dpkg "$@" 2>&1) || status=$?
    grep -qi 'lock' <<<"$out" && [[ $status -ne 0 ]] || { printf '%s\n' "$out"; return $status; }
    sleep 2
  done
  printf '%s\n' "$out"
  return 1
}

status=$(dpkg-query -W -f='${Status}' mazechase 2>/dev/null || true)
if [[ -n "$status" && "$status" != *not-installed* ]]; then
  # Left behind by a run of this test that was killed: take it away.
  [[ -f "$marker" ]] || skip "a mazechase package that this test did not install is on the machine ($status)"
  dpkg_locked --purge mazechase >/dev/null
fi

tmp=$(mktemp -d)
installed=0
cleanup() {
  if [[ $installed -eq 1 ]]; then dpkg_locked --purge mazechase >/dev/null || true; fi
  rm -f "$marker"
  rm -rf "$tmp"
}
trap cleanup EXIT
deb="$tmp/mazechase.deb"
"$src/scripts/make-deb" "$BUILD_DIR" "$deb" >/dev/null
version=$(dpkg-deb -f "$deb" Version)
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $6 }' >"$tmp/files"

mkdir -p "$marker_dir"
: >"$marker"
installed=1
dpkg_locked -i "$deb" >"$tmp/dpkg.log" || { cat "$tmp/dpkg.log" >&2; fail "dpkg -i failed"; }
[[ $(dpkg-query -W -f='${Status}' mazechase) == "install ok installed" ]] || fail "not installed after dpkg -i"
while read -r f; do [[ -f "$f" ]] || fail "$f is missing after dpkg -i"; done <"$tmp/files"

[[ $(/usr/games/mazechase --version) == "mazechase $version" ]] || fail "/usr/games/mazechase --version: $(/usr/games/mazechase --version)"
# The installed, stripped runner draws the frame the built one draws.
/usr/games/mazesim --seed 7 --ticks 1 --png "$tmp/installed.png"
"$MAZESIM" --seed 7 --ticks 1 --png "$tmp/built.png"
cmp -s "$tmp/installed.png" "$tmp/built.png" || fail "the installed mazesim draws another frame"
for page in mazechase mazesim; do
  where=$(man -w "$page") || fail "man -w $page finds nothing"
  [[ "$where" == /usr/share/man/man6/$page.6.gz ]] || fail "man -w $page: $where"
  MANWIDTH=80 man "$page" 2>&1 | grep -q "^NAME" || fail "man $page shows no NAME section"
done

dpkg_locked -r mazechase >"$tmp/dpkg.log" || { cat "$tmp/dpkg.log" >&2; fail "dpkg -r failed"; }
left=()
while read -r f; do [[ -e "$f" ]] && left+=("$f"); done <"$tmp/files"
[[ ${#left[@]} -eq 0 ]] || fail "dpkg -r left ${left[*]}"
[[ ! -e /usr/share/doc/mazechase ]] || fail "dpkg -r left /usr/share/doc/mazechase"
man -w mazechase >/dev/null 2>&1 && fail "man -w mazechase still finds a page after dpkg -r"
dpkg_locked --purge mazechase >/dev/null
installed=0
status=$(dpkg-query -W -f='${Status}' mazechase 2>/dev/null || true)
[[ -z "$status" || "$status" == *not-installed* ]] || fail "still known to dpkg after --purge: $status"
echo "deb_install_test: ok"
