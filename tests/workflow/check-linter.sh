#!/bin/bash
# Checks the workflows with tests/workflow/lint-workflows.sh, then that the
# linter fails where it must: on copies of .github/workflows/windows-tests.yml
# each broken in one way, it must exit with 1 and name the fault.  Then the
# same for the workflow's contract with the tree (check-contract.py: artifact
# names, the kit's zip, current runner labels, time-outs).  The copies are
# written to build/tools/broken-workflows.  Ends with the line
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

# The workflow's contract with the tree (check-contract.py): the workflow
# keeps it, and each copy broken in one way fails with its finding.
contract=tests/workflow/check-contract.py
out=$("$contract" "$workflow" 2>&1)
status=$?
if [ $status = 0 ] && [ -z "$out" ]; then
  check "the workflow's contract with the tree" ok
else
  check "the workflow's contract with the tree" "exit code $status"$'\n'"$out"
fi
contract_cases=(
  'a download of an artifact no step uploads|/download-artifact/,/name: test-kit/s/name: test-kit$/name: test-kits/|downloads the artifact "test-kits", which no step uploads (uploaded: results-${{ matrix.os }}, test-kit)'
  'a zip the packing script does not write|s/tar.exe -xf KindharbourAddon-1.0-tests.zip/tar.exe -xf KindharbourAddon-tests.zip/|unpacks KindharbourAddon-tests.zip, but scripts/package-tests.sh writes KindharbourAddon-1.0-tests.zip'
  'an upload of another zip|s#path: dist/KindharbourAddon-1.0-tests.zip#path: dist/KindharbourAddon-1.0.zip#|uploads dist/KindharbourAddon-1.0.zip, but scripts/package-tests.sh writes KindharbourAddon-1.0-tests.zip'
  'a retired runner label|s/os: \[windows-2022, windows-2025\]/os: [windows-2019, windows-2025]/|job windows: the runner label windows-2019 was retired in June 2025'
  'a time-out below the kit'"'"'s worst case|s/timeout-minutes: 300/timeout-minutes: 60/|job windows: timeout-minutes 60 is not above the kit'"'"'s worst case'
)
m=0
for row in "${contract_cases[@]}"; do
  IFS='|' read -r name change finding <<< "$row"
  m=$((m + 1))
  copy=$broken/contract-$m.yml
  sed "$change" "$workflow" > "$copy"
  out=$("$contract" "$copy" 2>&1)
  status=$?
  if cmp -s "$workflow" "$copy"; then
    check "$name" "the change '$change' matches nothing in $workflow"
  elif [ $status != 1 ] || ! grep -qF -- "$copy: " <<< "$out" || ! grep -qF -- "$finding" <<< "$out"; then
    check "$name" "exit code $status, no finding '$finding'; the check said:"$'\n'"$out"
  else
    check "$name" ok
  fi
done

total=$((n + 1 + 1 + m))
echo "$((total - failed)) passed, $failed failed"
[ $failed = 0 ]
