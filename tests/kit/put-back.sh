#!/bin/bash
# The kit's saving and putting back on a machine that has something to
# lose, under Wine: a copy of a pristine 32-bit prefix, set to Windows 10
# (so that the runner takes the job-object path of every Windows from 8 on),
# with the kit in C:\kit and seeded with what a host suite's machine holds:
#   C:\Tessaly\ with a file of its own, the Windows folder's KindHarb.ini,
#   WIN.INI [Tallowmere] between other sections, an HKCU https open command,
#   and the user's browser choice in UserChoice and UserChoiceLatest\ProgId
#   (made-up ProgIds, each with a class of its own).
# Each run is "run-tests.cmd /change-this-machine /even-if-host-configured
# /only=e2e_kit_machine" unless said (a test program that writes into every
# place the runner saves, and with KH_KIT_HOLD waits until a file is gone,
# then writes on; it also checks that the saved state is the
# administrators' alone).  In turn:
#   1. [Tallowmere] with a comment line (one holding '='), and a key twice:
#      refused with exit code 2 and the lines named.  On the same machine,
#      each refused with 2: GTEST_FILTER set (the run would test less than
#      it says); a self-hosted GitHub runner and the variables of services
#      that cannot tell hosted from self-hosted, without the option; the kit
#      in a folder the ANSI code page cannot spell (C:\Кит\kit).  Nothing
#      changed by any of them.
#   2. With a section of over 40,000 characters: a run on a GitHub-hosted
#      runner's consent (no option), and a second run started while the
#      first one holds; the second is refused with 2 and changes nothing (the
#      first one's saved folder is still aside), the first ends with 0, with
#      its program's own count, and the section comes back whole.
#   3. A run killed half-way (taskkill /f of the runner): its saved state
#      stays; a person writes a file into C:\Tessaly meanwhile; the next run
#      ends an earlier program, moves that C:\Tessaly aside into results\
#      (the file kept), puts everything back, then runs, ends with 0.
#   4. An empty [Tallowmere]: refused without /even-if-host-configured.  With
#      it, on Windows 7 (no job object), a run killed half-way whose test
#      program goes on; "run-tests.cmd /put-back" ends that program, puts
#      everything back (the empty section too), runs nothing, ends with 0;
#      and the program, let go, writes nothing more.
# After each: the files (SHA-256 of each), the section's bytes, the rest of
# WIN.INI, "reg export" of the keys, and no saved state
# (HKLM\Software\KindharbourTestKit), all as seeded.
# tests/kit/run-kit.sh runs this inside its own session, on its prefix
# once the fresh run has shown it as it was (put-back.sh --inside LOG).  To
# run it alone:
#   put-back.sh KIT_ZIP WINE32_FOLDER PRISTINE_PREFIX WORK_PREFIX
# WORK_PREFIX is replaced by a copy of PRISTINE_PREFIX, and deleted at the end
# when everything passed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
session="$here/../wine/wine-session.sh"

fail() {
  echo "put-back.sh: FAILED: $*" >&2
  exit 1
}

options=(/change-this-machine /even-if-host-configured /only=e2e_kit_machine)

# --- inside the Wine session: WINEPREFIX and WINELOADER are set -----------

c() { echo "$WINEPREFIX/drive_c/$1"; }

win_ini() { c windows/win.ini; }

# The section's lines, bytes as they are (CR included), and the rest.
section_bytes() { awk 'tolower($0) ~ /^\[tallowmere\]\r?$/ { inside = 1; print; next }
                       /^\[/ { inside = 0 } inside' "$(win_ini)"; }
other_bytes() { awk 'tolower($0) ~ /^\[tallowmere\]\r?$/ { inside = 1; next }
                     /^\[/ { inside = 0 } !inside' "$(win_ini)"; }

# The keys the runner saves and puts back, and its saved state, out of one
# export of the whole registry (one process: each one costs a second or
# more under the emulator).
registry_text() {
  "$WINELOADER" regedit.exe /e 'C:\registry.reg' || fail "regedit /e failed"
  iconv -f UTF-16LE -t UTF-8 "$(c registry.reg)" | tr -d '\r' | awk '
    /^\[/ { keep = tolower($0) ~ /^\[hkey_current_user\\software\\classes\\(https?|khmadeup[^\\]*)(\\|\])/ ||
                    tolower($0) ~ /^\[hkey_current_user\\software\\microsoft\\windows\\shell\\associations(\\|\])/ ||
                    tolower($0) ~ /^\[hkey_local_machine\\software\\classes\\https?(\\|\])/ ||
                    tolower($0) ~ /^\[hkey_local_machine\\software\\kindharbourtestkit(\\|\])/ ||
                    tolower($0) ~ /^\[hkey_current_user\\software\\kindharboure2e(\\|\])/ }
    keep'
  rm -f "$(c registry.reg)"
}

# Everything the runner must put back, as text to compare: the files and
# WIN.INI, read on the Linux side, then the registry.
snapshot_files() {
  echo "== files"
  (cd "$(c '')" && LC_ALL=C find Tessaly KindharbourSetup e2e Tessaly.kindharbour-kit-saved windows/KindHarb.ini \
     -print0 2>/dev/null | LC_ALL=C sort -z | xargs -0 -r sha256sum 2>&1 | sed 's/: Is a directory$//') || true
  echo "== [Tallowmere]"
  section_bytes | od -An -c
  echo "== the rest of WIN.INI"
  other_bytes | sha256sum
}
snapshot() {
  snapshot_files
  echo "== the registry"
  registry_text
}

saved_state() { "$WINELOADER" reg.exe query 'HKLM\Software\KindharbourTestKit' > /dev/null 2>&1; }

same_as() {  # same_as WHAT BEFORE: the machine as BEFORE
  local now
  now=$(snapshot)
  [ "$now" = "$2" ] || fail "$1: the machine is not as it was:"$'\n'"$(diff <(echo "$2") <(echo "$now") || true)"
}

seed() {  # seed SECTION_LINES...
  mkdir -p "$(c Tessaly/SW)"
  printf 'the machine'"'"'s own file\r\n' > "$(c Tessaly/REAL.txt)"
  printf '[Settings]\r\nUrl=https://example.org/own\r\n' > "$(c windows/KindHarb.ini)"
  local ini
  ini=$(win_ini)
  other_bytes > "$ini.rest"
  # The section between two others, as a machine's WIN.INI has it.
  { head -n 3 "$ini.rest"
    printf '[Tallowmere]\r\n'
    [ $# = 0 ] || printf '%s\r\n' "$@"
    tail -n +4 "$ini.rest"; } > "$ini"
  rm "$ini.rest"
}

set_windows() {  # set_windows win7|win10: the Windows version Wine reports
  printf '%s\r\n' 'Windows Registry Editor Version 5.00' '' '[HKEY_CURRENT_USER\Software\Wine]' "\"Version\"=\"$1\"" '' \
    > "$(c version.reg)"
  "$WINELOADER" regedit.exe /s 'C:\version.reg'
  rm "$(c version.reg)"
}

seed_registry() {
  local reg
  reg=$(c seed.reg)
  printf '%s\r\n' 'Windows Registry Editor Version 5.00' '' \
    '[HKEY_CURRENT_USER\Software\Classes\https\shell\open\command]' '@="\"C:\\Own\\browser.exe\" \"%1\""' '' \
    '[HKEY_CURRENT_USER\Software\Classes\KhMadeUp.Latest\shell\open\command]' '@="\"C:\\Own\\latest.exe\" \"%1\""' '' \
    '[HKEY_CURRENT_USER\Software\Classes\KhMadeUp.Stale\shell\open\command]' '@="\"C:\\Own\\stale.exe\" \"%1\""' '' \
    '[HKEY_CURRENT_USER\Software\Microsoft\Windows\Shell\Associations\UrlAssociations\https\UserChoice]' \
    '"ProgId"="KhMadeUp.Stale"' '' \
    '[HKEY_CURRENT_USER\Software\Microsoft\Windows\Shell\Associations\UrlAssociations\https\UserChoiceLatest\ProgId]' \
    '"ProgId"="KhMadeUp.Latest"' '' \
    '[HKEY_CURRENT_USER\Software\Wine]' '"Version"="win10"' '' > "$reg"
  "$WINELOADER" regedit.exe /s 'C:\seed.reg'
  rm "$reg"
}

run_kit() {  # run_kit LOG [ENV...]: the exit code in $status; the options in $args, or the usual
  local log=$1 use=("${options[@]}")
  shift
  [ -z "${args+set}" ] || use=("${args[@]}")
  set +e
  env "$@" "$WINELOADER" cmd.exe /c "${kit_cmd:-C:\kit\run-tests.cmd}" "${use[@]}" > "$log" 2>&1
  status=$?
  set -e
  tr -d '\r' < "$log" > "$log.text"
}

says() {  # says LOG LINE_PATTERN WHAT
  grep -qE -- "$2" "$1.text" || fail "$3: no line matching '$2' in its output:"$'\n'"$(cat "$1.text")"
}

wait_for() {  # wait_for SECONDS FILE
  local i
  for ((i = 0; i < $1 * 5; ++i)); do
    [ -e "$2" ] && return 0
    sleep 0.2
  done
  return 1
}

refused() {  # refused LOG WHAT: exit code 2, nothing changed
  [ "$status" = 2 ] || fail "$2: exit code $status, not 2:"$'\n'"$(cat "$1.text")"
  says "$1" 'Nothing was changed\.' "$2"
}

passed() {  # passed LOG WHAT: exit code 0 and no failure, each case of the program run
  [ "$status" = 0 ] || fail "$2: exit code $status, not 0:"$'\n'"$(cat "$1.text")"
  says "$1" '^[1-9][0-9]* passed, 0 failed, [0-9]+ skipped$' "$2"
  says "$1" '^  e2e_kit_machine: 3 passed, 0 failed, 3 skipped$' "$2"
  says "$1" '^Put back: ' "$2"
  ! grep -q 'before 8\|without a job object' "$1.text" || fail "$2: the runner did not take the job-object path"
}

inside() {
  local log=$1 before hold
  cd "$(c '')"
  hold=$(c kit-hold)
  seed_registry
  # The sign that a held run has changed everything must be the run's: not
  # a file of the machine's (run-kit.sh's tripwires put one there).
  rm -f "$(c e2e/KIT-CHANGED.txt)"

  local t=$SECONDS
  echo "-- [Tallowmere] with a comment line and a key twice: refused, nothing changed"
  seed '; the host suite'"'"'s settings' 'SWDIR=C:\Tessaly\SW\' ';SWDIR=D:\Old\SW\' 'DATADIR=C:\Tessaly\Data\' 'SWDIR=D:\Other\'
  before=$(snapshot)
  run_kit "$log.1"
  [ "$status" = 2 ] || fail "a section with a comment and a key twice: exit code $status, not 2:"$'\n'"$(cat "$log.1.text")"
  says "$log.1" "^Refused: WIN.INI \[Tallowmere\] could not be put back exactly, line [0-9]+ \"; the host suite's settings\": a comment or a line without '='\.$" "the comment"
  says "$log.1" "^Refused: WIN.INI \[Tallowmere\] could not be put back exactly, line [0-9]+ \";SWDIR=D:\\\\Old\\\\SW\\\\\": a comment or a line without '='\.$" "the comment holding '='"
  says "$log.1" '^Refused: WIN.INI \[Tallowmere\] could not be put back exactly, line [0-9]+ "SWDIR=D:\\Other\\": the key SWDIR a second time \(Windows reads the first\)\.$' "the key twice"
  says "$log.1" '^Nothing was changed\.$' "the refusal"
  ! grep -q 'SWDIR=D:\\Old\\SW\\": the key SWDIR a second time' "$log.1.text" || fail "the comment was taken for a key"

  echo "-- on the same machine: GTEST_FILTER, a self-hosted runner, a folder the code page cannot spell"
  run_kit "$log.1f" GTEST_FILTER='KitMachine.ChoiceOfBrowser*' GTEST_REPEAT=1
  refused "$log.1f" "GTEST_FILTER set"
  says "$log.1f" '^Refused: GTEST_FILTER=KitMachine\.ChoiceOfBrowser\* is set\.$' "GTEST_FILTER set"
  args=(/only=e2e_kit_machine)
  run_kit "$log.1s" GITHUB_ACTIONS=true RUNNER_ENVIRONMENT=self-hosted TF_BUILD=True
  refused "$log.1s" "a self-hosted runner"
  says "$log.1s" '^Not taken as consent: GITHUB_ACTIONS=true with RUNNER_ENVIRONMENT=self-hosted: not a GitHub-hosted runner\.' "a self-hosted runner"
  says "$log.1s" '^Not taken as consent: TF_BUILD=True \(Azure Pipelines\): that service sets it on self-hosted runners too' "Azure Pipelines"
  unset args
  mkdir -p "$(c 'Кит')"
  cp -a "$(c kit)" "$(c 'Кит/kit')"
  rm -rf "$(c 'Кит/kit/results')"
  kit_cmd='C:\Кит\kit\run-tests.cmd' run_kit "$log.1a"
  refused "$log.1a" "a folder the code page cannot spell"
  says "$log.1a" '^Refused: the kit.s folder C:\\Кит\\kit has characters the ANSI code page of this Windows$' "a folder the code page cannot spell"
  [ ! -e "$(c 'Кит/kit/results')" ] || fail "the run from C:\\Кит\\kit made its results folder"
  rm -rf "$(c 'Кит')"
  same_as "the refused runs" "$before"

  echo "   $((SECONDS - t)) s"; t=$SECONDS
  echo "-- a run, and a second run started while it holds: refused, nothing lost"
  # The registry as the refused run left it, which is as seeded.
  # Over 40,000 characters: more than the 32,768 of one read.
  local long=() i
  for ((i = 0; i < 40; ++i)); do
    long+=("note$i=$(printf "%0999d" "$i")")
  done
  seed 'SWDIR=C:\Tessaly\SW\' 'DATADIR=C:\Tessaly\Data\' "${long[@]:0:20}" 'username=agent7' "${long[@]:20}"
  [ "$(section_bytes | wc -c)" -gt 40000 ] || fail "the long section is not long"
  before=$(snapshot_files; echo "== the registry"; sed -n '/^== the registry$/,$p' <<< "$before" | tail -n +2)
  : > "$hold"
  rm -f "$(c e2e/KIT-CHANGED.txt)"
  local first
  ( args=(/even-if-host-configured /only=e2e_kit_machine)
    run_kit "$log.2" KH_KIT_HOLD='C:\kit-hold' GITHUB_ACTIONS=true RUNNER_ENVIRONMENT=github-hosted
    echo "$status" > "$log.2.status" ) &
  first=$!
  wait_for 180 "$(c e2e/KIT-CHANGED.txt)" || { rm -f "$hold"; wait $first || true; fail "the first run never held:"$'\n'"$(tr -d '\r' < "$log.2")"; }
  [ -e "$(c Tessaly.kindharbour-kit-saved/REAL.txt)" ] || { rm -f "$hold"; fail "the first run did not move C:\\Tessaly aside"; }
  run_kit "$log.3"
  local second=$status
  [ -e "$(c Tessaly.kindharbour-kit-saved/REAL.txt)" ] && [ -e "$(c e2e/KIT-CHANGED.txt)" ] ||
    { rm -f "$hold"; fail "the second run changed what the first one holds"; }
  rm -f "$hold"
  wait $first || true
  status=$(cat "$log.2.status")
  [ "$second" = 2 ] || fail "the second run ended with $second, not 2:"$'\n'"$(cat "$log.3.text")"
  says "$log.3" '^Refused: another run of the kit is running on this machine \(it holds Global\\KindharbourTestKit\)\.$' "the second run"
  passed "$log.2" "the first run"
  says "$log.2" '^Allowed to change this machine: on a GitHub-hosted runner \(GITHUB_ACTIONS=true, RUNNER_ENVIRONMENT=github-hosted\)$' "the first run"
  same_as "the first run" "$before"

  echo "   $((SECONDS - t)) s"; t=$SECONDS
  echo "-- a run killed half-way, then the next run"
  : > "$hold"
  rm -f "$(c e2e/KIT-CHANGED.txt)"
  ( run_kit "$log.4" KH_KIT_HOLD='C:\kit-hold' ) &
  first=$!
  wait_for 180 "$(c e2e/KIT-CHANGED.txt)" || { rm -f "$hold"; wait $first || true; fail "the run to kill never held"; }
  local pid
  pid=$(sed -n 's/.*, process \([0-9]*\),.*/\1/p' "$(c kit/results/runner-started.txt)")
  [ -n "$pid" ] || fail "no process id in C:\\kit\\results\\runner-started.txt"
  "$WINELOADER" taskkill.exe /f /pid "$pid" > /dev/null 2>&1 || fail "taskkill /f /pid $pid failed"
  wait $first || true
  rm -f "$hold"
  saved_state || fail "the killed run left no saved state"
  [ -e "$(c Tessaly.kindharbour-kit-saved/REAL.txt)" ] || fail "the killed run's saved folder is gone"
  # Someone finds C:\Tessaly changed and puts a file of theirs back.
  printf 'put back by hand\r\n' > "$(c Tessaly/BY-HAND.txt)"
  rm -rf "$(c kit/results)"/left-by-an-interrupted-run-*
  run_kit "$log.5"
  says "$log.5" '^An earlier run was interrupted \(its saved state was made .*\): putting back what it saved first\.$' "the run after the killed one"
  says "$log.5" '^Moved aside, not deleted: C:\\Tessaly \(written after the saved state was made\) is now C:\\kit\\results\\left-by-an-interrupted-run-[0-9-]+\\C_Tessaly$' "the run after the killed one"
  local kept
  kept=$(ls -d "$(c kit/results)"/left-by-an-interrupted-run-*/C_Tessaly 2>/dev/null | head -n 1)
  [ -n "$kept" ] && [ "$(cat "$kept/BY-HAND.txt")" = $'put back by hand\r' ] ||
    fail "the file written by hand is not in C:\\kit\\results\\left-by-an-interrupted-run-*\\C_Tessaly"
  passed "$log.5" "the run after the killed one"
  same_as "the run after the killed one" "$before"
  echo "   $((SECONDS - t)) s"; t=$SECONDS
  echo "-- an empty [Tallowmere]; on Windows 7 a run killed half-way, then run-tests.cmd /put-back"
  seed
  before=$(snapshot)
  args=(/change-this-machine /only=e2e_kit_machine)
  run_kit "$log.6"
  refused "$log.6" "an empty section without /even-if-host-configured"
  says "$log.6" '^Refused: WIN.INI has a \[Tallowmere\] section, so the host suite is set up on this machine,$' "an empty section"
  unset args
  set_windows win7
  : > "$hold"
  rm -f "$(c e2e/KIT-CHANGED.txt)"
  ( run_kit "$log.7" KH_KIT_HOLD='C:\kit-hold' ) &
  first=$!
  wait_for 180 "$(c e2e/KIT-CHANGED.txt)" || { rm -f "$hold"; wait $first || true; fail "the run to kill never held:"$'\n'"$(tr -d '\r' < "$log.7")"; }
  pid=$(sed -n 's/.*, process \([0-9]*\),.*/\1/p' "$(c kit/results/runner-started.txt)")
  "$WINELOADER" taskkill.exe /f /pid "$pid" > /dev/null 2>&1 || fail "taskkill /f /pid $pid failed"
  wait $first || true
  says "$log.7" 'before 8' "the run on Windows 7"
  args=(/put-back)
  run_kit "$log.8"
  unset args
  [ "$status" = 0 ] || fail "run-tests.cmd /put-back: exit code $status, not 0:"$'\n'"$(cat "$log.8.text")"
  says "$log.8" '^A test program of the interrupted run is still running \(process [0-9]+\): ending it before putting anything back\.$' "/put-back"
  says "$log.8" '^Put back: ' "/put-back"
  ! grep -q '^== ' "$log.8.text" || fail "/put-back ran tests:"$'\n'"$(cat "$log.8.text")"
  # Let the program go: had it lived on, it would now write the places again.
  rm -f "$hold"
  sleep 5
  set_windows win10
  saved_state && fail "/put-back left the saved state"
  same_as "/put-back after a killed run on Windows 7" "$before"
  echo "   $((SECONDS - t)) s"
  echo "put-back.sh: refused, concurrent and killed runs, /put-back: everything put back"
}

if [ "${1:-}" = --inside ]; then
  inside "$2"
  exit
fi

[ $# = 4 ] || { echo "usage: $0 KIT_ZIP WINE32_FOLDER PRISTINE_PREFIX WORK_PREFIX" >&2; exit 2; }
kit_zip=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
wine32=$2
pristine=$3
prefix=$4
[ -d "$pristine" ] || fail "no pristine prefix $pristine"
rm -rf "$prefix"
cp -a "$pristine" "$prefix"
rm -f "$prefix/dosdevices/z:"
mkdir "$prefix/drive_c/kit"
(cd "$prefix/drive_c/kit" && unzip -q "$kit_zip")
log=$(mktemp)
trap 'rm -f "$log" "$log".*' EXIT
start=$SECONDS
"$session" --wine32 "$wine32" "$prefix" -- "$0" --inside "$log"
echo "-- the put-back runs took $((SECONDS - start)) s"
rm -rf "$prefix"
