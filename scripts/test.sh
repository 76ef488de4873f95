#!/usr/bin/env bash
# Builds and runs every test: the release build (unit tests, protocol sessions, deep perft,
# instruction and bench signature checks); the profile-guided and link-time optimised build that
# scripts/play.sh runs, of this machine's AVX2 variant, into build/release, with only the programs
# its checks run (bench signature of the engine's "bench", perft tables, instruction checks); the
# engine built by the Makefile alone, with g++, with clang++ and libc++ (the baseline variant, its
# instructions checked) and with the ARM64 cross compiler (bench signature, perft rows and a UCI
# session under qemu-user: tests/checks/check_makefile.sh); the Windows engines and perft of all
# three variants, cross-compiled and run under Wine (UCI sessions, bench signature, quick perft
# rows: tests/checks/check_windows.sh); the unit tests and protocol sessions again under
# AddressSanitizer/UndefinedBehaviorSanitizer (with the debug board checks) and, for the areas that
# run threads, under ThreadSanitizer; last the fuzz targets, all at once for 10 seconds. Each stage
# line gives the seconds since the start. The other two variants' optimised builds are left to
# scripts/play.sh: each is a profile-guided compile of its own, over four minutes for the two here;
# their code is checked in the Windows and Makefile builds.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# clang: the fuzz targets need it, and the Makefile check builds with it too (with libc++), as it
# does with the ARM64 cross compiler, whose engine runs under qemu-user.
bash "$root/scripts/setup.sh" g++-mingw-w64-x86-64-posix wine64 clang libc++-dev libc++abi-dev \
  g++-aarch64-linux-gnu qemu-user
jobs=$(nproc)
stage() { echo "=== $* === ($SECONDS s)"; }

run() { # name, build target, ctest arguments, cmake arguments...
  local name=$1 target=$2 ctest_args=$3
  shift 3
  local build="$root/build/$name"
  stage "$name build"
  cmake -S "$root" -B "$build" -G Ninja "$@" >/dev/null
  cmake --build "$build" -j "$jobs" --target "$target"
  stage "$name tests"
  (cd "$build" && ctest -j "$jobs" --output-on-failure $ctest_args)
}

# Every test build compiles the tests' own code without optimisation: it runs little, and the
# engine code it calls, where the time goes, keeps the build's level.
# One variant here: the three are compared in the optimised build below, and again, as plain
# builds, in the Windows programs.
run release-tests all "" -DCMAKE_BUILD_TYPE=Release -DMORVATH_TESTS=ON -DMORVATH_VARIANTS=avx2 \
  -DMORVATH_TEST_CODE_OPT=-O0
stage "optimised build"
# Only the programs the checks run: the engine (whose "bench" gives the signature) and perft.
MORVATH_OPTIMISED_VARIANTS=avx2 bash "$root/scripts/build-optimised.sh" "$root/build/release" \
  morvath-perft
stage "optimised build checks"
bash "$root/tests/checks/check_bench_signature.sh" "$root/build/release/bin" "$root/tests/data"
bash "$root/tests/checks/check_variants.sh" "$root/build/release/bin" "$root/tests/data"
bash "$root/tests/checks/check_instructions.sh" "$root/build/release/bin"
stage "makefile build"
# The build testing frameworks run: make and a compiler alone, g++ and clang++, one variant each.
bash "$root/tests/checks/check_makefile.sh" "$root/tests/data"
stage "windows build"
bash "$root/scripts/build-windows.sh" "$root/build/windows" \
  morvath-avx2 morvath-bmi2 morvath-base morvath-perft morvath-perft-bmi2 morvath-perft-base
stage "windows checks (under wine)"
bash "$root/tests/checks/check_windows.sh" "$root/build/windows" "$root/tests/data"
# The weakened search's choice statistics (many searches with one thread, slow under either
# sanitizer) are left to the release build; the sanitizers see the weakened search in the protocol
# sessions that play at every level.
statistics_test=AWeakLevelGivesAwayMore
# Line tables are all the sanitizers' reports need, and they build only what the tests run.
run asan morvath_tests "-LE slow -E $statistics_test" -DCMAKE_BUILD_TYPE=Debug -DMORVATH_TESTS=ON \
  -DMORVATH_VARIANTS=avx2 -DMORVATH_SANITIZE=address,undefined -DCMAKE_CXX_FLAGS=-O1 \
  -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DMORVATH_TEST_CODE_OPT=-O0
# ThreadSanitizer on the areas that run threads (the search's helpers, the adapter's worker, the
# engine program, parallel self-play and cache clearing, the fuzz inputs' sessions); line tables
# are all its reports need.
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
run tsan morvath_tests "-LE slow -E $statistics_test" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DMORVATH_TESTS=ON -DMORVATH_VARIANTS=avx2 \
  -DMORVATH_SANITIZE=thread -DMORVATH_TEST_AREAS="search;uci;protocol;training;dorn;fuzz" \
  -DMORVATH_TEST_CODE_OPT=-O0
stage "fuzz"
# All targets at once: on two cores each still gets two thirds of one, and 10 s is a smoke run
# (scripts/fuzz.sh SECONDS runs them longer).
bash "$root/scripts/fuzz.sh" 10 3
stage "done"
echo "all test builds passed"
