#!/bin/bash
# Builds the shipped 32-bit programs and packs them, with the button picture,
# into dist/KindharbourAddon-1.0.zip beside a SHA256SUMS file for the three.
# The zip is the same byte for byte for the same commit, wherever it is
# built: fixed file times and order, no extra attributes.
#   package.sh [OUTPUT_FOLDER]     (default: dist)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
out=${1:-dist}

scripts/install-deps.sh
cmake -S . -B build/i686 -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-i686-release.cmake" >/dev/null
cmake --build build/i686 -j"$(nproc)"

staging=$(mktemp -d)
trap 'rm -rf "$staging"' EXIT
cp build/i686/installer/KindharbourAddon.exe build/i686/launcher/KindHarb.exe \
   deploy/Kindharbour.bmp "$staging/"
files=(KindharbourAddon.exe KindHarb.exe Kindharbour.bmp)
(cd "$staging" && sha256sum "${files[@]}" > SHA256SUMS)
# A fixed time for every entry: the zip records local times, so UTC is set.
export TZ=UTC
touch -d "2026-01-01 00:00:00" "$staging"/*
chmod 644 "$staging"/*

mkdir -p "$out"
zip_path="$(cd "$out" && pwd)/KindharbourAddon-1.0.zip"
rm -f "$zip_path"
(cd "$staging" && zip -q -X -D "$zip_path" "${files[@]}" SHA256SUMS)
echo "$zip_path"
(cd "$staging" && cat SHA256SUMS)
