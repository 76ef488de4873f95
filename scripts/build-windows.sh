#!/usr/bin/env bash
# Cross-compiles the engines for 64-bit Windows with MinGW-w64 (installed when missing): the three
# CPU variants morvath-avx2.exe, morvath-bmi2.exe and morvath-base.exe, and the tools (perft and
# bench in every variant, the others in the first), each statically linked so that it
# runs with no DLL beside it but fathom.dll, the tablebase library, which the engines load only
# when given tables (scripts/build-fathom-windows.sh). Build output goes to standard error.
#   scripts/build-windows.sh [BUILD_DIR [TARGET...]]   (default build/windows; the programs in
#   BUILD_DIR/bin; with TARGETs, only those programs, as the tests build the engines and perft)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build/windows}
bash "$root/scripts/setup.sh" g++-mingw-w64-x86-64-posix
cmake -S "$root" -B "$out" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DMORVATH_TESTS=OFF -DMORVATH_VARIANTS="avx2;bmi2;base" >&2
targets=("${@:2}")
cmake --build "$out" ${targets[@]:+--target "${targets[@]}"} >&2
bash "$root/scripts/build-fathom-windows.sh" "$out"
