#!/bin/bash
# Runs the locked-attributes cases of TEST_PROGRAM in their two stages: the
# program prepares the workstation and lists the files to lock, this script
# makes them immutable on the Linux side, the program checks the installer,
# and the files are unlocked again on every way out.  A case whose prepare
# stage also writes C:\e2e\then-unlocked.txt has a third stage, run once its
# files are unlocked (KH_LOCK_STAGE=unlocked).  Runs inside wine-session.sh
# (WINEPREFIX and WINELOADER set).
#   locked-attributes.sh TEST_PROGRAM
# With KH_LINUX_SIDE_ONLY=1, a case that lists no file to lock is left out
# after its first stage: it needs nothing of the Linux side, and the test
# kit runs it on the same programs (scripts/test.sh's i686 lanes).
set -euo pipefail
program=$1
source "$(dirname "$0")/gtest-stage.sh"
list="$WINEPREFIX/drive_c/e2e/lock.txt"
then_unlocked="$WINEPREFIX/drive_c/e2e/then-unlocked.txt"

if ! command -v chattr >/dev/null; then
  echo "chattr is missing: the locked-attributes cases cannot run"
  exit 1
fi

locked=()
unlock() {
  for f in "${locked[@]}"; do chattr -i "$f" 2>/dev/null || true; done
}
trap unlock EXIT

# One case at a time: each prepares the workstation afresh.
cases=$(gtest_names '*' "$WINELOADER" "$program")
for name in $cases; do
  rm -f "$list" "$then_unlocked"
  gtest_run --quiet "$name" env KH_LOCK_STAGE=prepare "$WINELOADER" "$program"
  if [ "${KH_LINUX_SIDE_ONLY:-}" = 1 ] && [ -e "$list" ] && ! grep -q '[^[:space:]]' "$list"; then
    echo "$name: locks nothing; run by the test kit"
    continue
  fi
  while IFS= read -r windows_path; do
    windows_path=${windows_path%$'\r'}
    [ -n "$windows_path" ] || continue
    # C:\a\b -> $WINEPREFIX/drive_c/a/b
    unix_path="$WINEPREFIX/drive_c/$(echo "${windows_path#C:\\}" | tr '\\' '/')"
    chattr +i "$unix_path"
    locked+=("$unix_path")
  done < "$list"
  gtest_run "$name" env KH_LOCK_STAGE=check "$WINELOADER" "$program"
  unlock
  locked=()
  if [ -e "$then_unlocked" ]; then
    gtest_run "$name" env KH_LOCK_STAGE=unlocked "$WINELOADER" "$program"
  fi
done
