#!/bin/bash
# Builds the package from the same sources in two folders of different
# names and depths, and fails unless the programs, the zip and the MSI come
# out byte-identical; then checks the zip's checksums and that the MSI holds
# the zip's programs.
#   check-reproducible.sh SOURCE_DIR [BUILT]
# With BUILT, the first of the two is the build that the checkout already
# made: BUILT/i686 (scripts/build.sh) and BUILT/package
# (scripts/package.sh BUILT/package), and only the second is made here, in a
# copy of the sources one folder deeper.
set -euo pipefail
src=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

copy_sources() {  # the files git tracks, as they are in the work tree
  mkdir -p "$2"
  (cd "$1" && git ls-files -z | xargs -0 cp --parents -t "$2")
}

first="$work/first"
second="$work/second/somewhere/deeper"
copy_sources "$src" "$second"
(cd "$second" && scripts/package.sh "$second/dist" >/dev/null)
if [ $# -ge 2 ]; then
  built=$(cd "$2" && pwd)
  mkdir -p "$first/build/i686/installer" "$first/build/i686/launcher" "$first/dist"
  cp "$built/i686/installer/KindharbourAddon.exe" "$first/build/i686/installer/"
  cp "$built/i686/launcher/KindHarb.exe" "$first/build/i686/launcher/"
  cp "$built/package/KindharbourAddon-1.0.zip" "$built/package/KindharbourAddon-1.0.msi" "$first/dist/"
else
  copy_sources "$src" "$first"
  (cd "$first" && scripts/package.sh "$first/dist" >/dev/null)
fi

status=0
for f in build/i686/installer/KindharbourAddon.exe build/i686/launcher/KindHarb.exe \
         dist/KindharbourAddon-1.0.zip dist/KindharbourAddon-1.0.msi; do
  if cmp -s "$first/$f" "$second/$f"; then
    echo "identical: $f"
  else
    echo "DIFFERS: $f"
    status=1
  fi
done

unpacked="$work/unpacked"
mkdir "$unpacked"
(cd "$unpacked" && unzip -q "$first/dist/KindharbourAddon-1.0.zip" && sha256sum -c SHA256SUMS) || status=1
[ "$(cd "$unpacked" && LC_ALL=C ls | LC_ALL=C sort | tr '\n' ' ')" = "BUILDINFO KindHarb.exe Kindharbour.bmp KindharbourAddon.exe SHA256SUMS " ] \
  || { echo "unexpected package contents: $(ls "$unpacked")"; status=1; }
# The MSI's cabinet holds the zip's very programs and picture.
mkdir "$work/extracted"
if msiextract -C "$work/extracted" "$first/dist/KindharbourAddon-1.0.msi" >/dev/null; then
  for f in KindharbourAddon.exe KindHarb.exe Kindharbour.bmp; do
    found=$(find "$work/extracted" -type f -name "$f")
    if [ -n "$found" ] && cmp -s "$found" "$unpacked/$f"; then
      echo "the MSI holds the zip's $f"
    else
      echo "DIFFERS: $f in the MSI and in the zip"
      status=1
    fi
  done
else
  echo "msiextract cannot read the MSI"
  status=1
fi
exit $status
