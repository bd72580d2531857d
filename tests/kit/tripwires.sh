#!/bin/bash
# Tripwires for the kit's one rule about places: a test writes only into
# the places the runner saves (or a folder the kit makes and deletes), never
# at another path of the machine.  Every absolute path of drive C: that the
# end-to-end test sources name (a literal "C:\\...", or the Windows folder's
# WindowsFolder() + "\\...") gets something of the machine's own there
# before the kit's run: a file where the path names a file, a folder with a
# file in it where it names a folder.  After the run each must be there,
# byte for byte; a test that deleted or rewrote one, inside the saved places
# or outside them, shows as a difference.
#   tripwires.sh seed DRIVE_C SOURCES_FOLDER   prints the listing to keep
#   tripwires.sh list SOURCES_FOLDER           the paths, one a line
#   tripwires.sh check DRIVE_C LISTING         compares, fails on a difference
# DRIVE_C is the prefix's drive_c folder.  Paths with characters Windows
# does not allow in names, C++ escapes (\x..) or a '/' are left out, as are
# other drives, and WIN.INI (the kit's checks compare its section and the
# rest themselves).  A path that exists already (C:\windows\notepad.exe)
# is only compared, never written.
set -euo pipefail
export LC_ALL=C.UTF-8

# The paths, as Windows names them, without repeats (letter case ignored:
# the first spelling in byte order wins).
paths() {
  local sources=$1
  {
    grep -rhoE '"[Cc]:\\\\[^"]*"' "$sources" --include='*.cpp' --include='*.h' | sed 's/^"//; s/"$//'
    grep -rhoE 'WindowsFolder\(\) \+ "\\\\[^"]*"' "$sources" --include='*.cpp' --include='*.h' |
      sed 's/^WindowsFolder() + "/C:\\\\windows/; s/"$//'
  } | sed 's/\\\\/\\/g' | grep -v '[<>|?*/]' | grep -v '\\x' | grep -vi '^C:\\windows\\win\.ini$' | LC_ALL=C sort -u |
    awk '{ key = tolower($0); sub(/\\$/, "", key); if (!(key in seen)) { seen[key] = 1; print } }'
}

# The Linux path of a Windows path on C:, each part matched to an existing
# one in any letter case (Wine's way), as the part is named where none is.
unix_path() {
  local drive_c=$1 rest=${2#?:\\} at part found
  at=$drive_c
  IFS='\' read -r -a parts <<< "$rest"
  for part in "${parts[@]}"; do
    [ -n "$part" ] || continue
    found=$(find "$at" -mindepth 1 -maxdepth 1 -iname "$part" -print -quit 2>/dev/null || true)
    at=${found:-$at/$part}
  done
  echo "$at"
}

# A path names a folder when it ends in '\' or another path lies in it.
is_folder() {
  local path=$1 list=$2
  [[ $path == *\\ ]] && return 0
  grep -qiF -- "${path}\\" <<< "$list"
}

seed() {
  local drive_c=$1 list path target
  list=$(paths "$2")
  while IFS= read -r path; do
    target=$(unix_path "$drive_c" "${path%\\}")
    if is_folder "$path" "$list"; then
      mkdir -p "$target"
      [ -e "$target/tripwire.txt" ] || printf 'the machine'"'"'s own, in %s\r\n' "$path" > "$target/tripwire.txt"
    elif [ ! -e "$target" ]; then
      mkdir -p "$(dirname "$target")"
      printf 'the machine'"'"'s own: %s\r\n' "$path" > "$target"
    fi
  done <<< "$list"
  listing "$drive_c" "$list"
}

sum() { if [ -f "$1" ]; then sha256sum < "$1" | cut -d' ' -f1; else echo missing; fi; }

# path<TAB>what<TAB>SHA-256 for every tripwire: "file", or "folder" and
# the SHA-256 of the tripwire.txt in it.
listing() {
  local drive_c=$1 path target
  while IFS= read -r path; do
    target=$(unix_path "$drive_c" "${path%\\}")
    if is_folder "$path" "$2"; then
      printf '%s\tfolder\t%s\n' "$path" "$(sum "$target/tripwire.txt")"
    else
      printf '%s\tfile\t%s\n' "$path" "$(sum "$target")"
    fi
  done <<< "$2"
}

check() {
  local drive_c=$1 before=$2 now
  now=$(listing "$drive_c" "$(cut -f1 <<< "$before")")
  if [ "$now" != "$before" ]; then
    echo "tripwires.sh: paths the tests name that did not come back as they were (< before, > after):" >&2
    diff <(echo "$before") <(echo "$now") >&2 || true
    return 1
  fi
  echo "tripwires.sh: $(wc -l <<< "$before") paths the tests name, each as it was"
}

case "${1:-}" in
  seed) seed "$2" "$3" ;;
  list) paths "$2" ;;
  check) check "$2" "$3" ;;
  *) echo "usage: $0 seed DRIVE_C SOURCES | list SOURCES | check DRIVE_C LISTING" >&2; exit 2 ;;
esac
