#!/usr/bin/env bash
# manpages_test.sh -- each manual page renders cleanly and lists exactly the options of its program's --help
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
for prog in "$MAZECHASE" "$MAZESIM"; do
  [[ -n "$prog" ]] || { echo "manpages_test: a program is not built" >&2; exit 1; }
done
version=$("$MAZECHASE" --version)
for pair in "mazechase:$MAZECHASE" "mazesim:$MAZESIM"; do
  name=${pair%%:*}
  prog=${pair#*:}
  page="$BUILD_DIR/man/$name.6"
  [[ -f "$page" ]] || { echo "manpages_test: no $page" >&2; exit 1; }
  # groff's own warnings, and the NAME line that whatis and apropos read.
  warnings=$(groff -man -ww -z "$page" 2>&1)
  [[ -z "$warnings" ]] || { echo "manpages_test: $name.6: $warnings" >&2; exit 1; }
  lexgrog "$page" | grep -qF "\"$name - " || { echo "manpages_test: $name.6: no whatis line" >&2; exit 1; }
  groff -man -Tutf8 -P-cbou -rLL=200n "$page" >"$BUILD_DIR/man/$name.txt"
  "$prog" --help >"$BUILD_DIR/man/$name.help"
  /usr/bin/python3 - "$name" "$BUILD_DIR/man/$name.txt" "$BUILD_DIR/man/$name.help" "$version" <<'PY'
import re, sys
name, page_path, help_path, version = sys.argv[1:]
page = open(page_path, encoding="utf-8").read().replace("\u2010", "-").replace("\u2212", "-")
help_text = open(help_path, encoding="utf-8").read()

# An option in --help: an indented "--name" with its argument's name, then
# two blanks or more before the description.
OPTION = r"(--[a-z][a-z-]*(?: [A-Z][A-Z|-]*)?)"
in_help = [m.group(1) for m in re.finditer(r"^ +" + OPTION + r" {2,}", help_text, re.M)]

def section(title):
    m = re.search(r"^" + title + r"\n(.*?)(?=^\S)", page, re.M | re.S)
    assert m, f"{name}.6 has no {title} section"
    return m.group(1)

# An option in the page: a tag of the OPTIONS section, at the tag indent.
in_page = [m.group(1) for m in re.finditer(r"^ {7}" + OPTION + r"(?: |$)", section("OPTIONS"), re.M)]
problems = []
if not in_help:
    problems.append("--help lists no option")
for opt in in_help:
    if opt not in in_page:
        problems.append(f"--help has '{opt}', the page's OPTIONS do not")
for opt in in_page:
    if opt not in in_help:
        problems.append(f"the page's OPTIONS have '{opt}', --help does not")
if len(set(in_page)) != len(in_page):
    problems.append("the page lists an option twice")

# Every option of the usage line is in the page's synopsis.
usage = re.search(r"^usage: .*$", help_text, re.M | re.I)
synopsis = " ".join(section("SYNOPSIS").split())
for opt in re.findall(r"--[a-z][a-z-]*", usage.group(0) if usage else ""):
    if not re.search(re.escape(opt) + r"(?![a-z-])", synopsis):
        problems.append(f"the usage line has '{opt}', the page's SYNOPSIS does not")

# The footer carries the program's version.
if version not in page.splitlines()[-1]:
    problems.append(f"the footer does not say '{version}': {page.splitlines()[-1].strip()}")
for p in problems:
    print(f"manpages_test: {name}.6: {p}", file=sys.stderr)
sys.exit(1 if problems else 0)
PY
done
echo "manpages_test: ok"
