#!/bin/bash
# Builds everything into build/:
#   native       the unit tests of the portable code (ASan, UBSan)
#   i686         the shipped 32-bit programs, as released (win32 thread-model
#                compilers, lean link), with the checks of the built programs
#   x86_64       their 64-bit twins, built the same way
#   i686-e2e     the end-to-end tests for each architecture (-posix
#   x86_64-e2e   compilers, for GoogleTest), with copies of the release
#                tree's programs, byte for byte
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
jobs=$(nproc)

cmake -S . -B build/native -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build/native -j"$jobs"

for arch in i686 x86_64; do
  cmake -S . -B "build/$arch" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-$arch-release.cmake" >/dev/null
  cmake --build "build/$arch" -j"$jobs"
done

# The loader each end-to-end tree runs its test programs with (ctest runs
# them inside tests/wine/wine-session.sh); the package the i686 tests check
# their programs against (scripts/package.sh build/package).
declare -A loader=([i686]="$top/build/wine32/sysroot/usr/lib/wine/wine" [x86_64]=/usr/lib/wine/wine64)
declare -A package=([i686]="$top/build/package/KindharbourAddon-1.0.zip" [x86_64]="")
for arch in i686 x86_64; do
  cmake -S . -B "build/$arch-e2e" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-$arch.cmake" \
    -DKH_PROGRAMS_FROM="$top/build/$arch" -DKH_PACKAGE="${package[$arch]}" \
    -DCMAKE_CROSSCOMPILING_EMULATOR="${loader[$arch]}" >/dev/null
  cmake --build "build/$arch-e2e" -j"$jobs"
done
