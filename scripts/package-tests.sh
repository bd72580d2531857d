#!/bin/bash
# Packs the end-to-end tests into a kit that runs them on Windows itself
# (7 SP1 to 11) with one command and no build tools:
# OUTPUT_FOLDER/KindharbourAddon-1.0-tests.zip.
#   package-tests.sh [OUTPUT_FOLDER]     (default: dist)
#
# It takes the test programs from the i686 end-to-end tree build/i686-e2e
# (scripts/build.sh) and the programs under test from the release package
# OUTPUT_FOLDER/KindharbourAddon-1.0.zip (scripts/package.sh), checked
# against the package's SHA256SUMS.  Inside the zip the tree is laid out as
# in the build tree, so each test program finds the programs under test where
# it looks for them (..\..\installer, ..\..\launcher from its own folder):
#   run-tests.cmd  run-in-sandbox.cmd  README.txt
#   installer\KindharbourAddon.exe  launcher\KindHarb.exe
#   tests\e2e\     every test program and the programs they start (all *.exe
#                  but the demo), e2e_probe.dll, Kindharbour.bmp
#   tests\kit\kit_runner.exe
#   msi\KindharbourAddon-1.0.msi       the package's MSI, and a later version of
#   msi\KindharbourAddon-1.1-test.msi  it for the upgrade cases, from the tree
# Like the package, the zip is the same byte for byte for the same inputs:
# fixed file times and order, no extra attributes.  OUTPUT_FOLDER is taken
# from the top of the source tree unless it is absolute.
set -euo pipefail
# Whatever the caller's locale, names sort by bytes.
export LC_ALL=C
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

fail() {
  echo "package-tests.sh: $*" >&2
  exit 1
}

[ $# -le 1 ] || fail "one output folder only"
out=${1:-dist}
tree=build/i686-e2e
package="$out/KindharbourAddon-1.0.zip"
[ -r "$package" ] || fail "no package $package (scripts/package.sh $out)"
[ -x "$tree/tests/kit/kit_runner.exe" ] || fail "no $tree/tests/kit/kit_runner.exe (scripts/build.sh)"

staging=$(mktemp -d)
trap 'rm -rf "$staging"' EXIT
kit="$staging/kit"
mkdir -p "$kit/installer" "$kit/launcher" "$kit/tests/e2e" "$kit/tests/kit" "$kit/msi"

# The programs under test, from the package itself, checked against its sums.
sums=$(unzip -p "$package" SHA256SUMS) || fail "no SHA256SUMS in $package"
for program in installer/KindharbourAddon.exe launcher/KindHarb.exe; do
  name=${program#*/}
  unzip -p "$package" "$name" > "$kit/$program" || fail "no $name in $package"
  expected=$(awk -v n="$name" '$2 == n { print $1 }' <<< "$sums")
  actual=$(sha256sum < "$kit/$program" | cut -d' ' -f1)
  [ -n "$expected" ] && [ "$expected" = "$actual" ] ||
    fail "$name in $package is not the one its SHA256SUMS names"
done

# Every program of the tests' folder, found by listing, so that a new test
# program joins the kit by being built; the demonstration is no test.
found=0
for file in "$tree"/tests/e2e/*.exe; do
  [ "$(basename "$file")" = demo.exe ] && continue
  cp "$file" "$kit/tests/e2e/"
  found=$((found + 1))
done
[ $found -gt 0 ] || fail "no test programs in $tree/tests/e2e (scripts/build.sh)"
# What the test programs load from their own folder: the system-menu probe
# and the button picture (tests/e2e: PathFromTestProgram).
cp "$tree/tests/e2e/e2e_probe.dll" "$tree/tests/e2e/Kindharbour.bmp" "$kit/tests/e2e/"
cp "$tree/tests/kit/kit_runner.exe" "$kit/tests/kit/"
# The MSI cases (tests/e2e/MsiPackageTest.cpp) install the package's own MSI;
# the tree's is the same byte for byte, its later version exists only there.
[ -r "$out/KindharbourAddon-1.0.msi" ] || fail "no $out/KindharbourAddon-1.0.msi (scripts/package.sh $out)"
cmp -s "$out/KindharbourAddon-1.0.msi" "$tree/msi/KindharbourAddon-1.0.msi" ||
  fail "$tree/msi/KindharbourAddon-1.0.msi is not the package's MSI (scripts/build.sh after scripts/package.sh)"
cp "$out/KindharbourAddon-1.0.msi" "$tree/msi/KindharbourAddon-1.1-test.msi" "$kit/msi/"

# Texts for cmd.exe and Notepad: CR LF line ends; the README in UTF-8 with a
# byte order mark, which Notepad of Windows 7 needs to read it as UTF-8.
for text in run-tests.cmd run-in-sandbox.cmd README.txt; do
  sed 's/\r$//; s/$/\r/' "tests/kit/$text" > "$kit/$text"
done
{ printf '\357\273\277'; cat "$kit/README.txt"; } > "$kit/README.txt.bom"
mv "$kit/README.txt.bom" "$kit/README.txt"

# A fixed time for every entry: the zip records local times, so UTC is set.
export TZ=UTC
find "$kit" -exec touch -d "2026-01-01 00:00:00" {} +
find "$kit" -type d -exec chmod 755 {} +
find "$kit" -type f -exec chmod 644 {} +

mkdir -p "$out"
zip_path="$(cd "$out" && pwd)/KindharbourAddon-1.0-tests.zip"
rm -f "$zip_path"
# Files only (-D), in byte order, without extra attributes (-X).
(cd "$kit" && find . -type f | sed 's|^\./||' | sort | zip -q -X -D "$zip_path" -@)
echo "$zip_path"
