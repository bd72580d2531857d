#!/bin/bash
# Builds everything into build/: the native unit tests (build/native), the
# 64-bit programs with their end-to-end tests (build/x86_64, the copies that
# run under Wine here) and the shipped 32-bit programs (build/i686).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
jobs=$(nproc)

cmake -S . -B build/native -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build/native -j"$jobs"

cmake -S . -B build/x86_64 -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-x86_64.cmake" \
  -DCMAKE_CROSSCOMPILING_EMULATOR=/usr/lib/wine/wine64 >/dev/null
cmake --build build/x86_64 -j"$jobs"

cmake -S . -B build/i686 -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-i686.cmake" -DKH_WINE_TESTS=OFF >/dev/null
cmake --build build/i686 -j"$jobs"
