#!/bin/bash
# Runs every test: the unit tests of the portable code (native, under ASan
# and UBSan), the checks of the built programs, and the end-to-end tests of
# the real 64-bit programs under Wine.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

scripts/install-deps.sh
scripts/build.sh

status=0
echo "== Unit tests"
ctest --test-dir build/native --output-on-failure || status=1
echo "== Shipped 32-bit programs"
ctest --test-dir build/i686 --output-on-failure || status=1
echo "== 64-bit programs and end-to-end tests under Wine"
tests/wine/wine-session.sh build/x86_64/wineprefix -- \
  ctest --test-dir build/x86_64 --output-on-failure || status=1
exit $status
