#!/usr/bin/env bash
# makefile_test.sh -- every make target is listed by `make help` and plans its work without a warning; `make` builds the game alone
set -uo pipefail
cd "$(dirname "$0")/.."
fail() { echo "makefile_test: $*" >&2; exit 1; }

help=$(make --no-print-directory help 2>&1) || fail "make help failed: $help"
phony=$(sed -n 's/^\.PHONY://p' Makefile)
[ -n "$phony" ] || fail "the Makefile declares no .PHONY targets"
for target in $phony; do
    [ "$target" = configure-game ] && continue  # a step of game and install, not a target of its own
    grep -qE "^  $target +[^ ]" <<<"$help" || fail "make help does not list '$target'"
    # -n: only the plan; stderr holds make's own complaints (overriding recipes, unknown targets).
    err=$(make -n "$target" 2>&1 >/dev/null)
    [ -z "$err" ] || fail "make -n $target: $err"
done
# Every listed target is a real one.
for target in $(awk '{print $1}' <<<"$help"); do
    grep -qw "$target" <<<"$phony" || fail "make help lists '$target', which is not a .PHONY target"
done

# Plain make builds only the game, from the packages playing needs.
plan=$(make -n 2>&1)
grep -q 'install-deps play' <<<"$plan" || fail "plain make does not install just the playing packages: $plan"
grep -q -- '--target mazechase' <<<"$plan" || fail "plain make does not build the game alone: $plan"
grep -q 'MAZECHASE_TESTS=OFF' <<<"$plan" || fail "plain make configures the tests: $plan"
grep -q 'Entering directory' <<<"$plan" && fail "make announces the folders it enters"
# make clean removes every build folder the Makefile names.
clean=$(make -n clean)
dirs=$(sed -n 's/^[A-Z_]*BUILD ?= *//p' Makefile)
[ -n "$dirs" ] || fail "the Makefile names no build folder"
for dir in $dirs; do
    grep -qw "$dir" <<<"$clean" || fail "make clean leaves $dir"
done
echo "makefile_test: $(wc -w <<<"$phony") targets plan cleanly; plain make builds the game alone"
