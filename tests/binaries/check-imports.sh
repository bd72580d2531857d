#!/bin/bash
# Fails when a program imports a DLL outside the allowed list (names
# compared without letter case).
#   check-imports.sh OBJDUMP PROGRAM DLL...
set -euo pipefail
objdump=$1 program=$2
shift 2
allowed=" $(echo "$*" | tr '[:upper:]' '[:lower:]') "
imports=$("$objdump" -p "$program" | sed -n 's/^\s*DLL Name: //p' | tr '[:upper:]' '[:lower:]')
[ -n "$imports" ] || { echo "no import table read from $program"; exit 1; }
bad=0
for dll in $imports; do
  case "$allowed" in
    *" $dll "*) echo "ok: $dll" ;;
    *) echo "NOT ALLOWED: $(basename "$program") imports $dll"; bad=1 ;;
  esac
done
exit $bad
