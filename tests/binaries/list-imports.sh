#!/bin/bash
# Lists every function a program imports, one "dll function" a line, sorted
# (DLL names in lower case; an import by ordinal shows as "#N").
#   list-imports.sh OBJDUMP PROGRAM
set -euo pipefail
"$1" -p "$2" | awk '
  /^\tDLL Name: / { dll = tolower($3); next }
  dll != "" && /^\tvma:/ { next }
  dll != "" && /^\t[0-9a-f]+\t/ {
    if (NF >= 3) print dll, $3
    else print dll, "#" $2
    next }
  /^$/ { dll = "" }' | LC_ALL=C sort
