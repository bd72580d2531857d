#!/bin/bash
# Checks the workflows with tests/workflow/lint-workflows.sh, then that the
# linter fails where it must: on copies of .github/workflows/windows-tests.yml
# each broken in one way, it must exit with 1 and name the fault.  The copies
# are written to build/tools/broken-workflows.  Ends with the line
# "N passed, M failed", and exits with 1 when anything failed.
set -uo pipefail
export LC_ALL=C
top=$(cd "$(dirname "$0")/../.." && pwd)
cd "$top"
lint=tests/workflow/lint-workflows.sh
workflow=.github/workflows/windows-tests.yml
broken=build/tools/broken-workflows

# name | sed expression that breaks the workflow | the finding it must give
cases=(
  'a typo in a key|s/^    runs-on: \${{ matrix.os }}$/    runs_on: ${{ matrix.os }}/|unexpected key "runs_on" for "job" section.'
  'an unknown matrix property|s/Tests on \${{ matrix.os }}/Tests on ${{ matrix.system }}/|property "system" is not defined in object type {os: string} [expression]'
  'an unknown function|s/if: always()/if: alwayz()/|undefined function "alwayz".'
  'an expression cut short|s/if: always()/if: always(/|unexpected end of input while parsing'
  'an unknown runner label|s/runs-on: ubuntu-latest/runs-on: ubuntu-lastest/|label "ubuntu-lastest" is unknown.'
  'an unknown label in the matrix|s/os: \[windows-2022, windows-2025\]/os: [windows-2022, windows-2021]/|label "windows-2021" is unknown.'
  'a job that needs no such job|s/needs: kit$/needs: kits/|job "windows" needs job "kits" which does not exist in this workflow [job-needs]'
  'an input the action lacks|s/if-no-files-found: error/if-no-file-found: error/|input "if-no-file-found" is not defined in action "actions/upload-artifact@v4".'
)

failed=0
check() {  # check NAME RESULT: one line for each case
  if [ "$2" = ok ]; then
    echo "ok: $1"
  else
    echo "FAILED: $1: $2"
    failed=$((failed + 1))
  fi
}

out=$("$lint" 2>&1)
status=$?
if [ $status = 0 ] && [ -z "$out" ]; then
  check "the workflows in .github/workflows" ok
else
  check "the workflows in .github/workflows" "exit code $status"$'\n'"$out"
fi

# The broken copies are linted in one run: starting actionlint takes seconds.
rm -rf "$broken"
mkdir -p "$broken"
copies=()
n=0
for row in "${cases[@]}"; do
  IFS='|' read -r name change finding <<< "$row"
  n=$((n + 1))
  copies+=("$broken/$n.yml")
  sed "$change" "$workflow" > "$broken/$n.yml"
done
out=$("$lint" "${copies[@]}" 2>&1)
status=$?
[ $status = 1 ] || check "the broken copies" "exit code $status, not 1"$'\n'"$out"
n=0
for row in "${cases[@]}"; do
  IFS='|' read -r name change finding <<< "$row"
  n=$((n + 1))
  copy=$broken/$n.yml
  if cmp -s "$workflow" "$copy"; then
    check "$name" "the change '$change' matches nothing in $workflow"
  elif ! grep -F -- "$copy:" <<< "$out" | grep -qF -- "$finding"; then
    check "$name" "no finding '$finding' for $copy; the linter said:"$'\n'"$out"
  else
    check "$name" ok
  fi
done

total=$((n + 1))
echo "$((total - failed)) passed, $failed failed"
[ $failed = 0 ]
