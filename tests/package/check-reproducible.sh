#!/bin/bash
# Builds the package twice from the same sources, in two folders of
# different names and depths, and fails unless the programs and the zip come
# out byte-identical; then checks the zip's checksums.
#   check-reproducible.sh SOURCE_DIR
set -euo pipefail
src=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

copy_sources() {  # the files git tracks, as they are in the work tree
  mkdir -p "$2"
  (cd "$1" && git ls-files -z | xargs -0 cp --parents -t "$2")
}

copy_sources "$src" "$work/first"
copy_sources "$src" "$work/second/somewhere/deeper"
for tree in "$work/first" "$work/second/somewhere/deeper"; do
  (cd "$tree" && scripts/package.sh "$tree/dist" >/dev/null)
done

status=0
for f in build/i686/installer/KindharbourAddon.exe build/i686/launcher/KindHarb.exe \
         dist/KindharbourAddon-1.0.zip; do
  if cmp -s "$work/first/$f" "$work/second/somewhere/deeper/$f"; then
    echo "identical: $f"
  else
    echo "DIFFERS: $f"
    status=1
  fi
done

unpacked="$work/unpacked"
mkdir "$unpacked"
(cd "$unpacked" && unzip -q "$work/first/dist/KindharbourAddon-1.0.zip" && sha256sum -c SHA256SUMS) || status=1
[ "$(cd "$unpacked" && LC_ALL=C ls | LC_ALL=C sort | tr '\n' ' ')" = "BUILDINFO KindHarb.exe Kindharbour.bmp KindharbourAddon.exe SHA256SUMS " ] \
  || { echo "unexpected package contents: $(ls "$unpacked")"; status=1; }
exit $status
