#!/bin/bash
# Runs the document-folder cases of TEST_PROGRAM in their two stages: the
# program prepares the workstation and lists what the Linux side is to do,
# this script does it, the program checks the installer, and everything is
# undone again on every way out.  Runs inside wine-session.sh (WINEPREFIX
# and WINELOADER set), as root: it mounts and locks.
#   data-safety.sh TEST_PROGRAM
#
# The list, C:\e2e\linux.txt, has one step a line:
#   fill FOLDER       FOLDER becomes a small tmpfs holding what it held, with
#                     no room left: a file in it cannot grow
#   immutable FOLDER  chattr +i: no file can be created in FOLDER, while the
#                     files in it stay writable
#   append-only FOLDER  chattr +a: files can be created in FOLDER, but none
#                     deleted or renamed
set -euo pipefail
program=$1
source "$(dirname "$0")/gtest-stage.sh"
list="$WINEPREFIX/drive_c/e2e/linux.txt"

for tool in chattr mount umount; do
  if ! command -v $tool >/dev/null; then
    echo "$tool is missing: the document-folder cases cannot run"
    exit 1
  fi
done

locked=()
mounted=()
undo() {
  local f
  for f in "${locked[@]}"; do chattr -ia "$f" 2>/dev/null || true; done
  for f in "${mounted[@]}"; do umount "$f" 2>/dev/null || umount -l "$f" 2>/dev/null || true; done
  locked=()
  mounted=()
}
trap undo EXIT

# C:\a\b -> $WINEPREFIX/drive_c/a/b
unix_path() {
  local windows_path=${1%$'\r'}
  echo "$WINEPREFIX/drive_c/$(echo "${windows_path#C:\\}" | tr '\\' '/')"
}

fill() {
  local folder=$1 saved
  saved=$(mktemp -d)
  cp -a "$folder/." "$saved/"
  mount -t tmpfs -o size=64k,mode=0755 kh-full "$folder"
  mounted+=("$folder")
  cp -a "$saved/." "$folder/"
  rm -rf "$saved"
  # Every free page taken: dd ends when the file system is full.
  dd if=/dev/zero of="$folder/.filler" bs=4096 2>/dev/null || true
}

# One case at a time: each prepares the workstation afresh.
cases=$(gtest_names 'DocumentFolderTest.*' "$WINELOADER" "$program")
status=0
for name in $cases; do
  rm -f "$list"
  gtest_run --quiet "$name" env KH_SAFETY_STAGE=prepare "$WINELOADER" "$program"
  while read -r step windows_path; do
    [ -n "${step:-}" ] || continue
    folder=$(unix_path "$windows_path")
    case $step in
      fill) fill "$folder" ;;
      immutable) chattr +i "$folder"; locked+=("$folder") ;;
      append-only) chattr +a "$folder"; locked+=("$folder") ;;
      *) echo "unknown step: $step"; exit 1 ;;
    esac
  done < <(tr -d '\r' < "$list")
  gtest_run "$name" env KH_SAFETY_STAGE=check "$WINELOADER" "$program" || status=1
  undo
done
exit $status
