#!/usr/bin/env bash
# Builds and runs every test: the release build (unit tests, protocol sessions, deep perft,
# instruction and bench signature checks); the profile-guided and link-time optimised build of all
# three CPU variants that scripts/play.sh runs, into build/release, with only the programs its
# checks run (bench signature of the engines' "bench", variant and instruction checks); the
# Windows engines and perft, cross-compiled and run under Wine (UCI sessions, bench signature,
# quick perft rows: tests/check_windows.sh); the unit tests and protocol sessions again under
# AddressSanitizer/UndefinedBehaviorSanitizer (with the debug board checks) and, for the areas
# that run threads, under ThreadSanitizer; last each fuzz target for 20 seconds. The Windows and
# fuzz programs are compiled in the background at the lowest priority from the start, on the cores
# the stages before them leave idle (in their tests, links and single-threaded checks). Each stage
# line gives the seconds since the start.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# Everything is installed here, before the background builds start: two package installs at once
# would fight over the package database's lock.
bash "$root/scripts/setup.sh" g++-mingw-w64-x86-64-posix wine64 clang libclang-rt-dev
jobs=$(nproc)
stage() { echo "=== $* === ($SECONDS s)"; }

# A background build runs in a process group of its own (job control is on while it starts), so
# that a failing stage can end it with all its compilers; its output is shown when it is waited
# for. It stays in this session: where the kernel groups processes by session for scheduling, a
# session of its own would get an equal share of the processor whatever its nice value.
mkdir -p "$root/build"
declare -A background_pid
in_background() { # name, command...
  local name=$1
  shift
  set -m
  nice -n 19 "$@" >"$root/build/$name-background.log" 2>&1 </dev/null &
  background_pid[$name]=$!
  set +m
}
end_background() {
  local pid
  for pid in "${background_pid[@]}"; do
    kill -- -"$pid" 2>/dev/null || true
  done
}
trap end_background EXIT
await_background() { # name: fails when its command failed
  local name=$1 status=0
  wait "${background_pid[$name]}" || status=$?
  unset "background_pid[$name]"
  tail -n 30 "$root/build/$name-background.log"
  if [ "$status" -ne 0 ]; then
    echo "the $name build failed (exit $status): see build/$name-background.log" >&2
    exit 1
  fi
}
in_background windows bash "$root/scripts/build-windows.sh" "$root/build/windows" \
  morvath-avx2 morvath-bmi2 morvath-base morvath-perft morvath-perft-bmi2 morvath-perft-base
in_background fuzz bash "$root/scripts/fuzz.sh" 0

run() { # name, ctest arguments, cmake arguments...
  local name=$1 ctest_args=$2
  shift 2
  local build="$root/build/$name"
  stage "$name build"
  cmake -S "$root" -B "$build" -G Ninja "$@" >/dev/null
  cmake --build "$build" -j "$jobs"
  stage "$name tests"
  (cd "$build" && ctest -j "$jobs" --output-on-failure $ctest_args)
}

# Every test build compiles the tests' own code without optimisation: it runs little, and the
# engine code it calls, where the time goes, keeps the build's level.
# One variant here: the three are compared in the optimised build below, and again, as plain
# builds, in the Windows programs.
run release-tests "" -DCMAKE_BUILD_TYPE=Release -DMORVATH_TESTS=ON -DMORVATH_VARIANTS=avx2 \
  -DMORVATH_TEST_CODE_OPT=-O0
stage "optimised build"
# Only the programs the checks run: the engines (whose "bench" gives the signature), perft and tune.
bash "$root/scripts/build-optimised.sh" "$root/build/release" \
  morvath-perft morvath-perft-bmi2 morvath-perft-base morvath-tune morvath-tune-bmi2 morvath-tune-base
stage "optimised build checks"
bash "$root/tests/check_bench_signature.sh" "$root/build/release/bin" "$root/tests/data"
bash "$root/tests/check_variants.sh" "$root/build/release/bin" "$root/tests/data"
bash "$root/tests/check_instructions.sh" "$root/build/release/bin"
stage "windows build (the rest of it)"
await_background windows
stage "windows checks (under wine)"
bash "$root/tests/check_windows.sh" "$root/build/windows" "$root/tests/data"
# The weakened search's choice statistics (many searches with one thread, slow under either
# sanitizer) are left to the release build; the sanitizers see the weakened search in the protocol
# sessions that play at every level.
statistics_test=AWeakLevelGivesAwayMore
# Line tables are all the sanitizers' reports need.
run asan "-LE slow -E $statistics_test" -DCMAKE_BUILD_TYPE=Debug -DMORVATH_TESTS=ON \
  -DMORVATH_VARIANTS=avx2 -DMORVATH_SANITIZE=address,undefined -DCMAKE_CXX_FLAGS=-O1 \
  -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DMORVATH_TEST_CODE_OPT=-O0
# ThreadSanitizer on the areas that run threads (the search's helpers, the adapter's worker, the
# engine program, parallel self-play and cache clearing, the fuzz inputs' sessions); line tables
# are all its reports need.
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
run tsan "-LE slow -E $statistics_test" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DMORVATH_TESTS=ON -DMORVATH_VARIANTS=avx2 \
  -DMORVATH_SANITIZE=thread -DMORVATH_TEST_AREAS="search;uci;protocol;tuning;dorn;fuzz" \
  -DMORVATH_TEST_CODE_OPT=-O0
stage "fuzz build (the rest of it)"
await_background fuzz
stage "fuzz"
bash "$root/scripts/fuzz.sh" 20
stage "done"
echo "all test builds passed"
