#!/bin/bash
# Runs every test: the unit tests of the portable code (native, under ASan
# and UBSan), the checks of the built programs, the signing tests, and the
# end-to-end tests under Wine for both architectures: against the x86-64
# twins, and against the shipped i686 programs (the package's very bytes)
# under Wine's 32-bit loader emulated by qemu-i386 (scripts/prepare-wine32.sh
# sets that up in build/wine32 on the first run).  The i686 ones run as the
# test kit for Windows (scripts/package-tests.sh), alone in a fresh prefix,
# and the cases that need the Linux side between their stages from the
# build tree.
#
#   scripts/test.sh                   everything: what CI runs, and what must
#                                     pass before a change is submitted
#   scripts/test.sh --quick [NAME...] the daily loop: an incremental build of
#                                     the native and x86_64 trees, then the
#                                     unit tests and the x86_64 end-to-end
#                                     tests; with NAMEs, only the ctest tests
#                                     those names match whole (regular
#                                     expressions: e2e_installer_remove,
#                                     'CommandLine\..*', ...)
#
# The stages run in lanes, side by side: each lane is a chain of stages that
# share a Wine prefix, a build tree or an order, and lanes share nothing but
# the machine (each has its own prefix, wineserver, display and folders).
# Each stage's output goes whole to build/test-logs/; what is printed is a
# line per stage, in a fixed order, the whole output of a stage that failed,
# and at the end a table of each stage's seconds.  Any failed stage fails
# the command and is named at the end.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
# A CDPATH of the caller's would make "cd" print folders into captured
# output.
unset CDPATH

# ---------------------------------------------------------------------------
# Stages and lanes.  stage LANE NAME COMMAND... declares a stage; stages of
# one lane run in the order declared, lanes at the same time.  A stage may
# wait for another lane's stage with: after "NAME OF THAT STAGE" COMMAND...

stage_names=()
stage_lanes=()
stage_commands=()
stage() {
  stage_lanes+=("$1")
  stage_names+=("$2")
  stage_commands+=("$(printf '%q ' "${@:3}")")
}

# The file where stage number I keeps its exit code and its seconds.
result_of() { echo "$logs/$(printf '%02d' "$1").result"; }
log_of() { echo "$logs/$(printf '%02d' "$1").log"; }

# after NAME COMMAND...: waits until the stage NAME has ended, then runs
# COMMAND when it passed; fails when it did not.
after() {
  local i
  for i in "${!stage_names[@]}"; do
    [ "${stage_names[$i]}" = "$1" ] || continue
    until [ -e "$(result_of "$i")" ]; do sleep 1; done
    read -r status _ < "$(result_of "$i")"
    if [ "$status" != 0 ]; then
      echo "not run: the stage \"$1\" failed"
      return 1
    fi
    "${@:2}"
    return
  done
  echo "after: no stage named $1"
  return 1
}

# The stages of one lane, one after another.  A stage ends with its exit
# code and seconds in its result file, written last (rename), so that a
# reader never sees half of one.
# Each stage is a process group of its own (job control on), so that a
# stopped run ends the whole stage, whatever it started.
run_lane() {
  local lane=$1 i start status pid=
  set -m
  trap '[ -z "$pid" ] || kill -TERM -- "-$pid" 2>/dev/null; wait 2>/dev/null; exit 143' TERM
  for i in "${!stage_names[@]}"; do
    [ "${stage_lanes[$i]}" = "$lane" ] || continue
    start=$SECONDS
    status=0
    eval "${stage_commands[$i]}" < /dev/null > "$(log_of "$i")" 2>&1 &
    pid=$!
    wait "$pid" || status=$?
    echo "$status $((SECONDS - start))" > "$(result_of "$i").new"
    mv "$(result_of "$i").new" "$(result_of "$i")"
  done
}

lane_pids=()
stop_lanes() {
  local pid
  for pid in "${lane_pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}

lanes_alive() {
  local pid
  for pid in "${lane_pids[@]}"; do
    kill -0 "$pid" 2>/dev/null && return 0
  done
  return 1
}

failed=()
# Starts every lane, then prints the stages in the order declared, each as
# soon as it has ended.
run_stages() {
  local lane i status seconds
  trap 'stop_lanes; exit 130' INT
  trap 'stop_lanes; exit 143' TERM
  for lane in $(printf '%s\n' "${stage_lanes[@]}" | awk '!seen[$0]++'); do
    run_lane "$lane" &
    lane_pids+=($!)
  done
  for i in "${!stage_names[@]}"; do
    until [ -e "$(result_of "$i")" ]; do
      if ! lanes_alive; then
        # Its lane may have written it as it ended.
        [ -e "$(result_of "$i")" ] && break
        # Every lane has ended, and this stage never got its turn.
        echo "127 0" > "$(result_of "$i")"
        echo "(the lane \"${stage_lanes[$i]}\" ended before this stage)" >> "$(log_of "$i")"
        break
      fi
      sleep 1
    done
    read -r status seconds < "$(result_of "$i")"
    if [ "$status" = 0 ]; then
      printf 'passed  %4s s  %s\n' "$seconds" "${stage_names[$i]}"
    else
      printf 'FAILED  %4s s  %s (exit code %s); its output (%s):\n' "$seconds" \
        "${stage_names[$i]}" "$status" "$(log_of "$i")"
      sed 's/^/    /' "$(log_of "$i")"
      failed+=("${stage_names[$i]}")
    fi
  done
  wait
  trap - INT TERM
}

# The preparations (packages, the build, the packing) run in the
# foreground before the lanes, each with its output in its log, printed
# whole when it fails, which stops the command.
prepared_names=()
prepared_seconds=()
prepare() {  # prepare NAME COMMAND...
  local start=$SECONDS status=0 log
  log="$logs/prepare-$((${#prepared_names[@]} + 1)).log"
  "${@:2}" < /dev/null > "$log" 2>&1 || status=$?
  prepared_names+=("$1")
  prepared_seconds+=($((SECONDS - start)))
  if [ $status != 0 ]; then
    printf 'FAILED  %4s s  %s (exit code %s); its output (%s):\n' "${prepared_seconds[-1]}" "$1" "$status" "$log"
    sed 's/^/    /' "$log"
    echo "FAILED: $1"
    exit 1
  fi
  printf 'done    %4s s  %s\n' "${prepared_seconds[-1]}" "$1"
}
print_table() {
  local i status seconds
  echo
  echo "Seconds  Lane     Stage"
  for i in "${!prepared_names[@]}"; do
    printf '%7s  %-8s %s\n' "${prepared_seconds[$i]}" "-" "${prepared_names[$i]}"
  done
  for i in "${!stage_names[@]}"; do
    read -r status seconds < "$(result_of "$i")"
    printf '%7s  %-8s %s\n' "$seconds" "${stage_lanes[$i]}" "${stage_names[$i]}"
  done
  printf '%7s  %-8s %s\n' $((SECONDS - started)) "" "in all (lanes side by side)"
}

finish() {
  print_table
  local passed=$(( ${#stage_names[@]} - ${#failed[@]} ))
  if [ ${#failed[@]} -gt 0 ]; then
    echo "FAILED:"
    printf '  %s\n' "${failed[@]}"
  fi
  echo "stages: $passed passed, ${#failed[@]} failed"
  [ ${#failed[@]} = 0 ]
}

# Two release builds compared byte for byte: a package check, not a unit
# test, and minutes long.  The full command runs it as a stage of its own.
package_check=reproducible_package

x86_64_e2e() {  # x86_64_e2e PREFIX [CTEST_ARGS...]: in build/x86_64-e2e/PREFIX
  tests/wine/wine-session.sh "build/x86_64-e2e/$1" -- \
    ctest --test-dir build/x86_64-e2e --output-on-failure "${@:2}"
}

# The x86_64 end-to-end tests in two lanes side by side, each in a prefix of
# its own (the tests of one prefix run one at a time): these programs in the
# second, every other in the first, about half the time each.
x86_64_second_half='^(e2e_installer_detection|e2e_installer_actions|e2e_installer_data_safety_folders|e2e_installer_code_pages|e2e_installer_all_users|e2e_launcher|e2e_launcher_standard_user|e2e_locked_attributes)$'
x86_64_stages() {
  stage x86_64 "x86_64 end-to-end tests, first half" x86_64_e2e wineprefix -E "$x86_64_second_half"
  stage x86_64b "x86_64 end-to-end tests, second half" x86_64_e2e wineprefix-2 -R "$x86_64_second_half"
}

# Seconds each, with the faults they must find planted in copies first.
layout_stages() {
  stage "$1" "installer folders: every include runs down the layers (planted faults found)" \
    tests/layout/check-check-layers.sh
  stage "$1" "documentation: every relative link resolves (planted broken links found)" \
    tests/docs/check-check-links.sh
}

# ---------------------------------------------------------------------------
quick_run() {  # quick_run [NAME...]: the daily loop
  prepare "building (native, x86_64)" scripts/build.sh native x86_64-e2e
  if [ $# = 0 ]; then
    layout_stages unit
    stage unit "unit tests" ctest --test-dir build/native --output-on-failure -E "^$package_check\$"
    x86_64_stages
  else
    # Each name must match a test of one of the two trees: a misspelt one
    # would otherwise pass by running nothing.
    local name unit=() e2e=()
    for name in "$@"; do
      if in_tree native "$name"; then unit+=("$name")
      elif in_tree x86_64-e2e "$name"; then e2e+=("$name")
      else echo "test.sh: no test named $name (ctest -N in build/native, build/x86_64-e2e)" >&2; exit 2
      fi
    done
    [ ${#unit[@]} = 0 ] ||
      stage unit "unit tests: ${unit[*]}" ctest --test-dir build/native --output-on-failure -R "$(regex "${unit[@]}")"
    [ ${#e2e[@]} = 0 ] ||
      stage x86_64 "x86_64 end-to-end tests: ${e2e[*]}" x86_64_e2e wineprefix -R "$(regex "${e2e[@]}")"
  fi
  run_stages
  finish
}
in_tree() { ctest --test-dir "build/$1" -N -R "^($2)\$" | grep -q '^Total Tests: [1-9]'; }
regex() { local IFS='|'; echo "^($*)\$"; }

full_run() {
  # The lanes make the machine busy, and the 32-bit programs run emulated:
  # the end-to-end tests' waits for a window or an exit are bounded three
  # times as long (tests/e2e/driver/Wait.h).  No case passes or fails by it.
  export KH_E2E_PATIENCE=${KH_E2E_PATIENCE:-3}
  prepare "packages" scripts/install-deps.sh
  prepare "32-bit Wine" scripts/prepare-wine32.sh build/wine32
  prepare "building every tree" scripts/build.sh
  prepare "packing the package and the kit" bash -c \
    'scripts/package.sh build/package >/dev/null && scripts/package-tests.sh build/package >/dev/null'

  signing="signing the package (PKCS#12, software token, digest-signing service; verify-release.sh)"
  # First in its lane: the i686 lane's last stage waits for its package.
  stage native "$signing" tests/signing/check-signing.sh build/signing
  stage native "unit tests" ctest --test-dir build/native --output-on-failure -E "^$package_check\$"
  # The first of its two builds is the one just packed (build/i686,
  # build/package); the second is made in a copy of the sources.
  stage native "package: two builds in folders of other names and depths give the same bytes" \
    tests/package/check-reproducible.sh . build
  stage native "GitHub Actions workflows (actionlint; broken copies must fail)" tests/workflow/check-linter.sh
  layout_stages native
  stage native "fuzzing the toolbar text operations (30 s)" tests/fuzz/run-fuzz.sh build/fuzz 30
  stage native "i686 programs (shipped): checks" ctest --test-dir build/i686 --output-on-failure
  stage native "x86_64 programs: checks" ctest --test-dir build/x86_64 --output-on-failure
  x86_64_stages
  stage kit "test kit: packed twice, the same bytes; its programs are the package's" \
    tests/kit/check-kit.sh build/package
  stage kit "i686 end-to-end tests: the test kit alone in a fresh 32-bit Wine prefix (shipped programs)" \
    tests/kit/run-kit.sh build/package/KindharbourAddon-1.0-tests.zip build/wine32 build/kit-prefix
  stage i686 "i686 end-to-end tree: its programs and MSI are the package's" \
    ctest --test-dir build/i686-e2e --output-on-failure -R '^(shipped_programs|shipped_msi)$'
  # Only the cases the kit skips: under KH_LINUX_SIDE_ONLY the two-stage
  # scripts leave out the cases that need nothing of the Linux side, which the
  # kit runs on the same bytes.
  stage i686 "i686 end-to-end tests that need the Linux side (shipped programs, 32-bit Wine)" \
    env KH_LINUX_SIDE_ONLY=1 tests/wine/wine-session.sh --wine32 build/wine32 build/i686-e2e/wineprefix -- \
    ctest --test-dir build/i686-e2e --output-on-failure -L linux-side
  # In the i686 tree's prefix, once the stage above has let it go.
  stage i686 "signed programs under 32-bit Wine (a smoke subset of the end-to-end tests)" \
    after "$signing" tests/signing/run-signed.sh build/signing/signed/KindharbourAddon-1.0.zip \
    build/wine32 build/i686-e2e build/signing-smoke

  run_stages
  finish
}

# Everything runs from main, called on the last line: bash reads a script as
# it goes, and this one is often edited while it runs.
main() {
  logs=build/test-logs
  started=$SECONDS
  rm -rf "$logs"
  mkdir -p "$logs"
  case "${1:-}" in
    --quick) shift; quick_run "$@" ;;
    -h|--help|-\?) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//' ;;
    "") full_run ;;
    *) echo "usage: $0 [--quick [NAME...]]" >&2; exit 2 ;;
  esac
}

# On one line: bash has read it whole before it runs it.
main "$@"; exit
