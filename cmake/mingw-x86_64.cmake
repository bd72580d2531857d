# 64-bit Windows, -posix compilers: the programs with their end-to-end tests
# in one tree (the quick tree to work in), and the end-to-end trees of
# scripts/build.sh.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(MINGW_TRIPLET x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
