#!/bin/bash
# Reads the version resource back out of a built program and compares it
# with the expected block, line for line.
#   check-version.sh WINDRES PROGRAM EXPECTED_FILE
set -euo pipefail
windres=$1 program=$2 expected=$3
actual=$("$windres" -i "$program" -O rc | sed -n '/^1 VERSIONINFO/,/^END/p')
if [ "$actual" = "$(cat "$expected")" ]; then
  echo "version resource of $(basename "$program") as expected"
  exit 0
fi
echo "version resource of $(basename "$program") differs:"
diff <(echo "$actual") "$expected" || true
exit 1
