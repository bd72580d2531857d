#!/bin/bash
# Shows that check-layers.sh finds each kind of include that runs the wrong
# way, in copies of installer/ and framework/ with one fault each, and then
# runs it on this checkout.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
# expect NAME EDIT EXPECTED: a fresh copy, EDIT run inside it, then the
# checker must fail with exactly the EXPECTED lines on standard output.
expect() {
  local name=$1 edit=$2 expected=$3 copy="$work/$1" got status=0
  mkdir -p "$copy"
  cp -r "$top/installer" "$top/framework" "$copy/"
  (cd "$copy" && eval "$edit")
  got=$("$here/check-layers.sh" "$copy" 2>/dev/null) || status=$?
  if [[ $status -ne 1 || $got != "$expected" ]]; then
    echo "FAILED $name: exit $status, printed:"
    echo "$got"
    echo "expected exit 1 and:"
    echo "$expected"
    failures=$((failures + 1))
  fi
}

expect upward \
  'sed -i "1i #include \"views/SilentRun.h\"" installer/host/Detection.cpp' \
  'installer/host/Detection.cpp:1: includes views/SilentRun.h: views/ does not lie below host/'
expect same-level \
  'sed -i "1i #include \"actions/Installer.h\"" installer/actions/RemoveAction.cpp' \
  'installer/actions/RemoveAction.cpp:1: includes actions/Installer.h: actions/ does not lie below actions/'
expect plain-from-another-folder \
  'sed -i "1i #include \"Messages.h\"" installer/files/CodePage.cpp' \
  'installer/files/CodePage.cpp:1: includes Messages.h, which is not in files/ nor the framework'
expect framework-from-core \
  'sed -i "1i #include \"File.h\"" installer/core/LogLine.cpp' \
  'installer/core/LogLine.cpp:1: includes File.h, which is not in core/'
expect windows-in-core \
  'sed -i "1i #include <windows.h>" installer/core/PathParts.cpp' \
  'installer/core/PathParts.cpp:1: includes <windows.h>: core/ is portable'
expect stray-source \
  'touch installer/Stray.cpp' \
  'installer/Stray.cpp: a source file outside the layer folders'
expect resources-outside-views \
  'sed -i "1i #include \"resource.h\"" installer/actions/InstallCheck.cpp' \
  'installer/actions/InstallCheck.cpp:1: includes resource.h, which is not in actions/ nor the framework'

if (( failures )); then
  echo "check-layers.sh missed $failures fault(s)"
  exit 1
fi
echo "check-layers.sh finds every planted fault"
"$here/check-layers.sh" "$top"
