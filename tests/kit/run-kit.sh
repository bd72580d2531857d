#!/bin/bash
# Runs the test kit the way a person runs it on Windows: unzipped alone
# into C:\kit of a fresh 32-bit Wine prefix (nothing else beside it: no
# build tree, no sources, and no Z: drive onto the Linux files), then
#   cmd /c C:\kit\run-tests.cmd /change-this-machine
# It fails unless the kit ends with exit code 0 and the closing line
# "N passed, 0 failed, K skipped" with N > 0.  Around that run it checks:
#   - first, the kit without /change-this-machine (with CI=true, which many
#     developers set for their tools, and without the variables of the CI
#     services it knows) refuses with exit code 2 and its reason, and changes
#     nothing: WIN.INI, the registry keys the tests write and the folders of
#     C: stay as they were;
#   - before both, tests/kit/tripwires.sh puts something of the machine's own
#     at every path on C: the test sources name; after the run each must be
#     there byte for byte (a test that deleted or rewrote a path of the
#     machine outside the saved places, or the runner that lost one inside
#     them, fails the stage);
#   - after the run, nothing is left behind: no [Tallowmere] in WIN.INI,
#     the registry keys as before the run, no saved state
#     (HKLM\Software\KindharbourTestKit), none of the tests' folders, and
#     nothing in C:\kit\results but the XML reports and the runner's
#     runner-started.txt.
# Then, in the same prefix, tests/kit/put-back.sh seeds what a host suite's
# machine holds and runs the kit on it: refused, concurrent and killed runs,
# everything put back byte for byte.
#   run-kit.sh KIT_ZIP WINE32_FOLDER PREFIX_DIR
# The prefix has a drive Q: (an empty folder), as many offices map one.
# PREFIX_DIR is replaced by a copy of a pristine prefix, PREFIX_DIR-pristine,
# which is made only when missing or made by another Wine or another
# wine-session.sh (copying one is as fresh as making one, and much faster).
# The times of the prefix's copy and of the kit's runs are printed.
set -euo pipefail
# No LC_ALL=C for the whole script: Wine takes its code pages and its
# conversion of file names from the locale, and the tests name files in
# other languages.  The listings compared below sort by bytes themselves.
here=$(cd "$(dirname "$0")" && pwd)
session="$here/../wine/wine-session.sh"

fail() {
  echo "run-kit.sh: $*" >&2
  exit 1
}

# The registry keys the tests write, as reg.exe shows them (with /s), and
# the saved state's key, which must be there only during the run.
registry_snapshot() {
  local key
  for key in 'HKLM\Software\Classes\http' 'HKLM\Software\Classes\https' \
             'HKCU\Software\Classes\http' 'HKCU\Software\Classes\https' \
             'HKLM\Software\KindharbourTestKit'; do
    echo "== $key"
    "$WINELOADER" reg.exe query "$key" /s 2>&1 | tr -d '\r' || echo "(missing)"
  done
}

# What C: holds at its top, and the files of the Windows folder the tests
# may write.
drive_snapshot() {
  (cd "$WINEPREFIX/drive_c" && LC_ALL=C ls -1A)
  LC_ALL=C ls -1A "$WINEPREFIX/drive_c/windows" | grep -i '^kindharb' || true
}

# Runs inside wine-session.sh: WINEPREFIX and WINELOADER are set.
inside() {
  local log=$1 status=0 line
  local win_ini="$WINEPREFIX/drive_c/windows/win.ini"
  cd "$WINEPREFIX/drive_c"
  local before after tripwires
  tripwires=$("$here/tripwires.sh" seed "$WINEPREFIX/drive_c" "$here/../e2e")
  before=$(registry_snapshot; drive_snapshot)
  cp "$win_ini" "$log.win.ini"

  echo "-- without /change-this-machine: must refuse and change nothing"
  env -u GITHUB_ACTIONS -u RUNNER_ENVIRONMENT -u TF_BUILD -u GITLAB_CI -u APPVEYOR -u CIRCLECI -u BUILDKITE CI=true \
    "$WINELOADER" cmd.exe /c 'C:\kit\run-tests.cmd' \
    > "$log.refused" 2>&1 || status=$?
  tr -d '\r' < "$log.refused"
  [ $status = 2 ] || fail "the kit without /change-this-machine ended with $status, not 2"
  grep -q '^Refused: ' "$log.refused" || fail "the kit refused without saying why"
  cmp -s "$win_ini" "$log.win.ini" || fail "the refused run changed WIN.INI"
  after=$(registry_snapshot; drive_snapshot)
  [ "$before" = "$after" ] || fail "the refused run changed the machine:"$'\n'"$(diff <(echo "$before") <(echo "$after"))"
  [ ! -e "$WINEPREFIX/drive_c/kit/results" ] || fail "the refused run made C:\\kit\\results"

  echo "-- cmd /c C:\\kit\\run-tests.cmd /change-this-machine"
  local start=$SECONDS
  set +e
  "$WINELOADER" cmd.exe /c 'C:\kit\run-tests.cmd' /change-this-machine 2>&1 | tee "$log"
  status=${PIPESTATUS[0]}
  set -e
  echo "-- the kit's run took $((SECONDS - start)) s, exit code $status"

  line=$(tr -d '\r' < "$log" | grep -E '^[0-9]+ passed, [0-9]+ failed, [0-9]+ skipped$' | tail -n 1 || true)
  [ -n "$line" ] || fail "the kit printed no closing line"
  [ "$(tr -d '\r' < "$log" | tail -n 1)" = "$line" ] || fail "the closing line is not the kit's last line"

  # Left behind: nothing; taken: nothing.
  "$here/tripwires.sh" check "$WINEPREFIX/drive_c" "$tripwires" || fail "the run changed paths of the machine"
  ! grep -qi '^\[tallowmere\]' "$win_ini" || fail "WIN.INI still has a [Tallowmere] section"
  after=$(registry_snapshot; drive_snapshot)
  [ "$before" = "$after" ] || fail "the run left the machine changed:"$'\n'"$(diff <(echo "$before") <(echo "$after"))"
  local extra
  extra=$(cd "$WINEPREFIX/drive_c/kit/results" && find . -mindepth 1 ! -name '*.xml' ! -name runner-started.txt)
  [ -z "$extra" ] || fail "C:\\kit\\results holds more than XML reports: $extra"
  grep -qE '^kit_runner\.exe started [0-9-]+ [0-9:]+, process [0-9]+, user .+, under Wine .+'$'\r''$' \
    "$WINEPREFIX/drive_c/kit/results/runner-started.txt" || fail "no first line in C:\\kit\\results\\runner-started.txt"

  [ "$status" = 0 ] || fail "the kit ended with exit code $status ($line)"
  [[ $line =~ ^([0-9]+)\ passed,\ 0\ failed, ]] && [ "${BASH_REMATCH[1]}" -gt 0 ] ||
    fail "the kit's closing line is \"$line\""
  echo "run-kit.sh: $line"

  # The same prefix, now shown to be as it was, seeded for the put-back
  # runs: a session and a copy fewer.
  start=$SECONDS
  "$here/put-back.sh" --inside "$log.put-back"
  echo "-- the put-back runs took $((SECONDS - start)) s"
}

if [ "${1:-}" = --inside ]; then
  inside "$2"
  exit
fi

[ $# = 3 ] || { echo "usage: $0 KIT_ZIP WINE32_FOLDER PREFIX_DIR" >&2; exit 2; }
kit_zip=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
wine32=$2
prefix=$3
[ -r "$kit_zip" ] || fail "no kit $kit_zip"

# The pristine prefix is made again when the Wine or the session's way of
# preparing a prefix changes.
pristine=$prefix-pristine
key=$(cat "$session" "$wine32/sysroot/usr/lib/wine/wine" "${WINESERVER:-/usr/lib/wine/wineserver64}" | sha256sum)
if [ "$(cat "$pristine/.kit-pristine" 2>/dev/null)" != "$key" ]; then
  rm -rf "$pristine"
  start=$SECONDS
  "$session" --wine32 "$wine32" "$pristine" -- true
  echo "$key" > "$pristine/.kit-pristine"
  echo "-- a pristine 32-bit prefix took $((SECONDS - start)) s"
fi
rm -rf "$prefix"
start=$SECONDS
cp -a "$pristine" "$prefix"
echo "-- a fresh 32-bit prefix (a copy of the pristine one) took $((SECONDS - start)) s"
# The kit alone on C:, and no drive onto the Linux side's files.
rm -f "$prefix/dosdevices/z:"
mkdir "$prefix/drive_c/kit"
(cd "$prefix/drive_c/kit" && unzip -q "$kit_zip")
# A drive Q: as many offices map one: the cases of a drive that is not
# there must find a letter that is free rather than take Q: for one.
mkdir "$prefix/q-drive"
ln -s ../q-drive "$prefix/dosdevices/q:"

log=$(mktemp)
trap 'rm -f "$log" "$log".*' EXIT
"$session" --wine32 "$wine32" "$prefix" -- "$0" --inside "$log"

