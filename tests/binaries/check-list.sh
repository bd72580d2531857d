#!/bin/bash
# Fails unless LISTER's output for a program equals the list kept in the
# repository, and shows the difference.  The imports list makes a new
# import a visible change in review: it may raise the lowest Windows version
# the programs run on (docs/administrators.md, "Lowest supported Windows").
# To update the lists after a deliberate change:
# tests/binaries/update-lists.sh.
#   check-list.sh LISTER TOOL PROGRAM EXPECTED_FILE
set -euo pipefail
lister=$1 tool=$2 program=$3 expected=$4
actual=$("$lister" "$tool" "$program")
[ -n "$actual" ] || { echo "nothing read from $program"; exit 1; }
if [ "$actual" = "$(cat "$expected")" ]; then
  echo "$(basename "$program") matches $(basename "$expected") ($(wc -l <<< "$actual") lines)"
  exit 0
fi
echo "$(basename "$program") differs from $(basename "$expected") (-: only in the list, +: only in the program):"
diff -u "$expected" <(echo "$actual") | tail -n +3 | grep '^[-+]' || true
echo "If the change is meant: tests/binaries/update-lists.sh, review and commit the lists."
exit 1
