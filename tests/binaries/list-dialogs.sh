#!/bin/bash
# Lists the styles of every dialog template and of each of its controls, as
# read back from a built program: one line per dialog, then one per control
# in template order with its kind, id, style and the start of its text.
# Window style bits are named; the low word (the control's own styles,
# SS_*, BS_*, DS_*) stays in hexadecimal.
#   list-dialogs.sh WINDRES PROGRAM
set -euo pipefail
"$1" -i "$2" -O rc | awk '
  /^[0-9]+ DIALOG/ { printf "dialog %s", $1; inside = 1; next }
  inside && /^STYLE / { printf " style %s", $2; next }
  inside && /^EXSTYLE / { printf " exstyle %s", $2; next }
  inside && /^BEGIN/ { print ""; next }
  inside && /^END/ { inside = 0; next }
  inside && /^  / {
    line = $0; text = ""
    # The text, when the control has one (a bitmap or icon has a number).
    if (match(line, /^ +[A-Z]+ +"([^"\\]|\\.)*"/)) {
      text = substr(line, RSTART, RLENGTH); sub(/^ +[A-Z]+ +/, "", text) }
    gsub(/"([^"\\]|\\.)*"/, "\"\"", line)
    n = split(line, f, /, */); split(f[1], head, " ")
    style = ""
    for (i = 1; i <= n; i++) if (f[i] ~ /^0x[0-9a-f]+$/) { style = f[i]; break }
    if (length(text) > 32) text = substr(text, 1, 31) "...\""
    print head[1], f[2], style, text }' |
while read -r kind id style text; do
  if [ "$kind" = dialog ]; then
    echo "$kind $id $style $text"
    continue
  fi
  value=$((style)) names=""
  for bit in WS_POPUP:0x80000000 WS_CHILD:0x40000000 WS_MINIMIZE:0x20000000 \
             WS_VISIBLE:0x10000000 WS_DISABLED:0x08000000 WS_CLIPSIBLINGS:0x04000000 \
             WS_CLIPCHILDREN:0x02000000 WS_MAXIMIZE:0x01000000 WS_BORDER:0x00800000 \
             WS_DLGFRAME:0x00400000 WS_VSCROLL:0x00200000 WS_HSCROLL:0x00100000 \
             WS_SYSMENU:0x00080000 WS_THICKFRAME:0x00040000 WS_GROUP:0x00020000 \
             WS_TABSTOP:0x00010000; do
    if (( value & ${bit#*:} )); then names+="${bit%%:*}|"; fi
  done
  printf '  %-13s %-5s %s0x%04x %s\n' "$kind" "$id" "$names" $((value & 0xffff)) "$text"
done | sed 's/ *$//'
