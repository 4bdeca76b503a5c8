#!/usr/bin/env bash
# Checks that a manual page lists exactly the options that the program's --help lists (made from its
# option table), each once, with the same value: man_options_test.sh PROGRAM PAGE [PROGRAM PAGE]...
set -euo pipefail
# A tag as "-q,--quiet" or "--stamp-offset=HOURS": blanks dropped, the value upper-cased.
normal() { sed 's/ //g; s/=\(.*\)/=\U\1/' | sort; }
# The tags of --help: its lines that begin with "  -x" or "      --".
help_tags() { "$1" --help | grep -E '^  -[^- ]|^      --' | sed 's/^ *//; s/  .*//' | normal; }
# The tags of the page's OPTIONS section: each line after .TP or .TQ, the roff taken out.
page_tags() {
  awk '/^\.SH/ { in_options = ($2 == "OPTIONS") } in_options && tag { print } { tag = in_options && /^\.T[PQ]/ }' "$1" |
    sed -E 's/^\.[A-Z]+ ?//; s/\\f[BIRP]//g; s/\\&//g; s/\\c//g; s/\\-/-/g; s/"//g' | normal
}
status=0
while [ $# -ge 2 ]; do
  if ! out=$(diff <(help_tags "$1") <(page_tags "$2")); then
    echo "$2 and $(basename "$1") --help list different options (< --help, > page):"
    echo "$out"
    status=1
  else
    echo "$2: $(help_tags "$1" | tr '\n' ' ')"
  fi
  shift 2
done
exit $status
