#!/bin/bash
# Runs every test: the unit tests of the portable code (native, under ASan
# and UBSan), the checks of the built programs, and the end-to-end tests
# under Wine twice, one architecture after the other: against the x86-64
# twins, then against the shipped i686 programs (the package's very bytes)
# under Wine's 32-bit loader emulated by qemu-i386 (scripts/prepare-wine32.sh
# sets that up in build/wine32 on the first run).  The i686 ones run as the
# test kit for Windows (scripts/package-tests.sh), alone in a fresh prefix,
# and the cases that need the Linux side between their stages from the
# build tree.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

scripts/install-deps.sh
scripts/prepare-wine32.sh build/wine32
scripts/build.sh
scripts/package.sh build/package >/dev/null
scripts/package-tests.sh build/package >/dev/null

failed=()
run() {  # run NAME COMMAND...: a headed stage; its failure is named at the end
  echo "== $1"
  "${@:2}" || failed+=("$1")
}
run "unit tests" ctest --test-dir build/native --output-on-failure
run "GitHub Actions workflows (actionlint; broken copies must fail)" tests/workflow/check-linter.sh
run "fuzzing the toolbar text operations (30 s)" tests/fuzz/run-fuzz.sh build/fuzz 30
run "i686 programs (shipped): checks" ctest --test-dir build/i686 --output-on-failure
run "x86_64 programs: checks" ctest --test-dir build/x86_64 --output-on-failure
run "x86_64 end-to-end tests" tests/wine/wine-session.sh build/x86_64-e2e/wineprefix -- \
  ctest --test-dir build/x86_64-e2e --output-on-failure
run "test kit: packed twice, the same bytes; its programs are the package's" \
  tests/kit/check-kit.sh build/package
run "i686 end-to-end tests: the test kit alone in a fresh 32-bit Wine prefix (shipped programs)" \
  tests/kit/run-kit.sh build/package/KindharbourAddon-1.0-tests.zip build/wine32 build/kit-prefix
run "i686 end-to-end tree: its programs are the package's" \
  ctest --test-dir build/i686-e2e --output-on-failure -R '^shipped_programs$'
run "i686 end-to-end tests that need the Linux side (shipped programs, 32-bit Wine)" \
  tests/wine/wine-session.sh --wine32 build/wine32 build/i686-e2e/wineprefix -- \
  ctest --test-dir build/i686-e2e --output-on-failure -L linux-side
run "signing the package (PKCS#12, software token, digest-signing service; verify-release.sh)" \
  tests/signing/check-signing.sh build/signing
run "signed programs under 32-bit Wine (a smoke subset of the end-to-end tests)" \
  tests/signing/run-signed.sh build/signing/signed/KindharbourAddon-1.0.zip build/wine32 build/i686-e2e build/signing-smoke

if [ ${#failed[@]} -gt 0 ]; then
  echo "FAILED:"
  printf '  %s\n' "${failed[@]}"
  exit 1
fi
echo "All tests passed."
