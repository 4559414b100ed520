#!/usr/bin/env bash
# static_destructors_test.sh -- the game and kit libraries register no destructor to run at exit
#
# A close, a lost display or a signal ends the process while the game thread
# may still be drawing; a static destructor run at that moment frees what the
# game thread draws with. Objects that live as long as the program are made
# with *new and never destroyed, so no object file of these libraries calls
# __cxa_atexit (which is how a static with a destructor is registered).
set -euo pipefail
[[ -n "${BUILD_DIR:-}" ]] || { echo "static_destructors_test: BUILD_DIR is not set" >&2; exit 1; }
command -v nm >/dev/null || { echo "static_destructors_test: nm (binutils) is not installed" >&2; exit 1; }
libraries=()
for lib in libmazegame.a libkitwindow.a; do
    [[ -f "$BUILD_DIR/$lib" ]] && libraries+=("$BUILD_DIR/$lib")
done
[[ ${#libraries[@]} -gt 0 ]] || { echo "static_destructors_test: no library in $BUILD_DIR" >&2; exit 1; }
found=$(nm -A "${libraries[@]}" 2>/dev/null | grep -E ' U __cxa_atexit$' || true)
if [[ -n "$found" ]]; then
    echo "static_destructors_test: FAIL: these objects register static destructors:" >&2
    sed 's/^/  /; s/ *U __cxa_atexit$//' <<<"$found" >&2
    exit 1
fi
echo "static_destructors_test: ok (${libraries[*]##*/})"
