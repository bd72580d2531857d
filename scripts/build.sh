#!/bin/bash
# Builds into build/ the trees named, or every tree:
#   native       the unit tests of the portable code (ASan, UBSan)
#   i686         the shipped 32-bit programs, as released (win32 thread-model
#                compilers, lean link), with the checks of the built programs
#   x86_64       their 64-bit twins, built the same way
#   i686-e2e     the end-to-end tests for each architecture (-posix
#   x86_64-e2e   compilers, for GoogleTest), with copies of the release
#                tree's programs, byte for byte
#   demo         only what scripts/demo.sh shows: the x86_64 programs and, in
#                the x86_64-e2e tree, the demonstration driver
#   build.sh [TREE...]
# Every build is incremental: a tree that is up to date costs a few seconds.
# A tree is built with both cores; trees are built one after another, so
# the i686 and x86_64 trees are there before the end-to-end trees that copy
# their programs.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
jobs=$(nproc)

# The loader each end-to-end tree runs its test programs with (ctest runs
# them inside tests/wine/wine-session.sh); the package the i686 tests check
# their programs against (scripts/package.sh build/package).
declare -A loader=([i686]="$top/build/wine32/sysroot/usr/lib/wine/wine" [x86_64]=/usr/lib/wine/wine64)
declare -A package=([i686]="$top/build/package/KindharbourAddon-1.0.zip" [x86_64]="")

# configure TREE: the cmake command line of each tree.  It runs again only
# where it changed (an existing tree re-runs cmake itself when a list file
# changes), which keeps an up-to-date build to seconds.
configure() {
  local tree=$1 arch=${1%-e2e} args
  case $tree in
    native)
      args=(-DCMAKE_BUILD_TYPE=Debug) ;;
    i686|x86_64)
      args=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-$tree-release.cmake") ;;
    *-e2e)
      args=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-$arch.cmake"
        -DKH_PROGRAMS_FROM="$top/build/$arch" -DKH_PACKAGE="${package[$arch]}"
        -DCMAKE_CROSSCOMPILING_EMULATOR="${loader[$arch]}") ;;
  esac
  local stamp="build/$tree/.configured-with"
  if [ -e "build/$tree/CMakeCache.txt" ] && [ "$(cat "$stamp" 2>/dev/null)" = "${args[*]}" ]; then
    return
  fi
  cmake -S . -B "build/$tree" "${args[@]}" >/dev/null
  printf '%s' "${args[*]}" > "$stamp"
}

# build TREE [TARGET...]
build() {
  local tree=$1
  shift
  configure "$tree"
  if [ $# = 0 ]; then
    cmake --build "build/$tree" -j"$jobs"
  else
    cmake --build "build/$tree" -j"$jobs" --target "$@"
  fi
}

[ $# -gt 0 ] || set -- native i686 x86_64 i686-e2e x86_64-e2e
declare -A built=()
once() {  # once TREE [TARGET...]: each tree built whole at most once a call
  [ -n "${built[$1]:-}" ] && return
  build "$@"
  [ $# -gt 1 ] || built[$1]=1
}
for tree in "$@"; do
  case $tree in
    native|i686|x86_64) once "$tree" ;;
    i686-e2e|x86_64-e2e) once "${tree%-e2e}"; once "$tree" ;;
    demo) once x86_64; once x86_64-e2e demo ;;
    *) echo "build.sh: no tree named $tree" >&2; exit 2 ;;
  esac
done
