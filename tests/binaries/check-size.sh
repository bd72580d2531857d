#!/bin/bash
# Fails when a program is larger than its budget in bytes.
#   check-size.sh PROGRAM MAX_BYTES
set -euo pipefail
size=$(stat -c %s "$1")
if [ "$size" -le "$2" ]; then
  echo "$(basename "$1"): $size bytes (at most $2)"
else
  echo "$(basename "$1"): $size bytes, over the budget of $2"
  exit 1
fi
