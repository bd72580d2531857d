#!/bin/bash
# Packs the test kit a second time from the same package and end-to-end
# tree, and fails unless both zips are the same bytes and the kit's two
# programs under test and its MSI are the package's, byte for byte.
#   check-kit.sh OUTPUT_FOLDER    (where scripts/package-tests.sh packed it)
set -euo pipefail
export LC_ALL=C
top=$(cd "$(dirname "$0")/../.." && pwd)
out=$(cd "$1" && pwd)
kit="$out/KindharbourAddon-1.0-tests.zip"
package="$out/KindharbourAddon-1.0.zip"
msi="$out/KindharbourAddon-1.0.msi"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

status=0
cp "$package" "$msi" "$work/"
"$top/scripts/package-tests.sh" "$work" >/dev/null
if cmp -s "$kit" "$work/KindharbourAddon-1.0-tests.zip"; then
  echo "packed twice, the same bytes: $(basename "$kit")"
else
  echo "DIFFERS when packed again: $(basename "$kit")"
  status=1
fi
for program in installer/KindharbourAddon.exe launcher/KindHarb.exe; do
  if cmp -s <(unzip -p "$kit" "$program") <(unzip -p "$package" "${program#*/}"); then
    echo "as in the package: $program"
  else
    echo "DIFFERS from the package: $program"
    status=1
  fi
done
if cmp -s <(unzip -p "$kit" msi/KindharbourAddon-1.0.msi) "$msi"; then
  echo "as in the package: msi/KindharbourAddon-1.0.msi"
else
  echo "DIFFERS from the package: msi/KindharbourAddon-1.0.msi"
  status=1
fi
exit $status
