#!/usr/bin/env bash
# format_test.sh -- every C++ file is laid out as the root .clang-format says (`make format` fixes it)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
if ! command -v clang-format >/dev/null; then
    echo "format_test: clang-format is not installed (scripts/install-deps installs it)" >&2
    exit 1
fi
files=$(git ls-files '*.cpp' '*.h' 2>/dev/null || find src tests tools bench fuzz -name '*.cpp' -o -name '*.h')
if ! out=$(clang-format --dry-run --Werror $files 2>&1); then
    echo "$out" | head -n 20 >&2
    echo "format_test: run 'make format'" >&2
    exit 1
fi
echo "format_test: $(echo $files | wc -w) files laid out as .clang-format says"
