#!/bin/bash
# Writes the lists the checks of the built programs compare against, from
# the release build of the shipped 32-bit programs (scripts/build.sh first):
# the imported functions (*.imports) and the dialog styles (*.dialogs).
# Review the difference (git diff tests/binaries) and commit it with the
# change that caused it.
#   tests/binaries/update-lists.sh [RELEASE_TREE]      (default: build/i686)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tree=${1:-$here/../../build/i686}
for program in launcher/KindHarb installer/KindharbourAddon; do
  name=$(basename "$program")
  "$here/list-imports.sh" i686-w64-mingw32-objdump "$tree/$program.exe" > "$here/$name.imports"
  "$here/list-dialogs.sh" i686-w64-mingw32-windres "$tree/$program.exe" > "$here/$name.dialogs"
done
git -C "$here" diff --stat -- . 2>/dev/null || true
