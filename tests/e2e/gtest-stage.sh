# Shell functions for the stages that run a GoogleTest program with a
# filter (sourced, not run).  A filter that matches nothing, or a program
# that stops before its last case, still ends with 0 and "[  PASSED  ] 0
# tests.": a stage that trusted the exit code alone would pass while
# testing nothing.  These functions fail then, with the reason.
#
# COMMAND is the program's command line without the filter (a loader, the
# program, its environment through env); the functions add --gtest_filter.

# The stage's name in the reasons it prints.
gtest_stage_name=$(basename "$0")

# gtest_names FILTER COMMAND...: prints the full names of the tests
# FILTER selects (Suite.Test, one a line), and fails with the reason when
# a pattern of FILTER selects none.
gtest_names() {
  local filter=$1 listing names patterns pattern name found
  shift
  listing=$("$@" --gtest_list_tests --gtest_filter="$filter") || {
    echo "$gtest_stage_name: the tests of $filter cannot be listed" >&2
    return 1
  }
  names=$(tr -d '\r' <<< "$listing" | LC_ALL=C awk '/^[^ ]/ { suite = $1 } /^  / { print suite $1 }')
  if [ -z "$names" ]; then
    echo "$gtest_stage_name: no test matches $filter" >&2
    return 1
  fi
  # Each pattern before the negative part must name a test: a misspelt or
  # renamed pattern would otherwise only make the stage smaller.
  IFS=: read -r -a patterns <<< "${filter%%-*}"
  for pattern in "${patterns[@]}"; do
    found=0
    while IFS= read -r name; do
      # GoogleTest's patterns know * and ? only, as the shell's do.
      # shellcheck disable=SC2053
      if [ -n "$name" ] && [[ $name == $pattern ]]; then found=1; break; fi
    done <<< "$names"
    if [ $found = 0 ]; then
      echo "$gtest_stage_name: no test matches $pattern" >&2
      return 1
    fi
  done
  printf '%s\n' "$names"
}

# gtest_run [--quiet] FILTER COMMAND...: runs the tests FILTER selects,
# their output shown (not with --quiet), and fails when COMMAND fails, when
# a pattern of FILTER selects no test, or when fewer tests ran than it
# selects.
gtest_run() {
  local quiet=0 filter names expected ran log status=0
  if [ "$1" = --quiet ]; then quiet=1; shift; fi
  filter=$1
  shift
  # One test by its full name (as the two-stage scripts run each case)
  # needs no listing: it must be the one test that ran.
  if [[ $filter =~ ^[^*?:-]+$ ]]; then
    expected=1
  else
    names=$(gtest_names "$filter" "$@") || return 1
    expected=$(grep -c . <<< "$names" || true)
  fi
  log=$(mktemp)
  if [ $quiet = 1 ]; then
    "$@" --gtest_filter="$filter" > "$log" 2>&1 || status=$?
  else
    "$@" --gtest_filter="$filter" 2>&1 | tee "$log" || status=$?
  fi
  # "[==========] 3 tests from 1 test suite ran. (120 ms total)"
  ran=$(tr -d '\r' < "$log" | LC_ALL=C sed -n 's/^\[==========\] \([0-9][0-9]*\) tests\{0,1\} from .* ran\..*$/\1/p' | tail -n 1)
  if [ $status != 0 ] && [ $quiet = 1 ]; then cat "$log"; fi
  rm -f "$log"
  if [ $status != 0 ]; then
    echo "$gtest_stage_name: the tests of $filter failed (exit code $status)" >&2
    return 1
  fi
  if [ "${ran:-0}" -lt "$expected" ]; then
    echo "$gtest_stage_name: fewer tests ran than $filter names: ${ran:-none} of $expected" >&2
    return 1
  fi
}
