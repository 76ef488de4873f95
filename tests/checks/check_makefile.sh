#!/usr/bin/env bash
# Builds the engine as testing frameworks build it, with the Makefile alone ("make -j EXE=PATH" at
# the top of a fresh copy of the sources: the tracked files as they are now, and the network file),
# once with g++ for this machine's CPU variant, once with clang++ for the baseline variant (with
# libc++ where it is installed; skipped, with a note, where clang++ is not) and once with the ARM64
# cross compiler, that engine run under qemu-user (tests/checks/check_arm64.sh; skipped, with a note, where
# either is missing). Each engine's "bench" must print the signature recorded in DATA_DIR/bench.txt,
# and the baseline engine must hold none of the newer processors' instructions
# (tests/checks/check_instructions.sh). With g++ it also checks that a second make compiles nothing, that
# another network path (EVALFILE) rebuilds only the network's object, and that a missing network
# stops the build with a message naming it, and builds the tune build (TUNE=1), whose signature
# at the defaults is the same and whose options and "spsa" lines tests/checks/check_tune_build.sh checks.
# The builds pass CXXFLAGS=-O1 (OPT=... overrides it): the
# Makefile, the compilers and the sources are what is checked here, and an optimised compile of each
# would double the time; the signature does not depend on it.
# JOBS=N limits make to N jobs (default: one per core).
#   tests/checks/check_makefile.sh [DATA_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
data=${1:-$root/tests/data}
expected=$(tr -d '[:space:]' < "$data/bench.txt")
jobs=${JOBS:-$(nproc)}
opt=${OPT:--O1}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

# The working tree's tracked files, so that an uncommitted change is what gets checked; build
# folders and other untracked files stay behind, but for the network, which need not be in git.
src="$work/src"
mkdir -p "$src"
(cd "$root" && git ls-files -z | tar --null -T - --ignore-failed-read -cf -) | tar -xf - -C "$src"
mkdir -p "$src/eval/networks"
for network in "$root"/eval/networks/*.mvnn; do
  [ -e "$src/eval/networks/${network##*/}" ] || cp "$network" "$src/eval/networks/"
done

build() { # log name, make arguments...
  local log="$work/$1.log" start=$SECONDS
  shift
  if make -C "$src" -j "$jobs" CXXFLAGS="$opt" "$@" >"$log" 2>&1; then
    echo "built: make $* ($((SECONDS - start)) s)"
  else
    fail "make $* failed:"
    tail -20 "$log"
    return 1
  fi
}
compiles() { grep -cE ' -c [^ ]+\.cpp ' "$work/$1.log" || true; }
check_bench() { # program
  local nodes
  nodes=$("$1" bench | grep -E '^nodes ' | tail -1 || true)
  if [ "$nodes" = "nodes $expected" ]; then
    echo "ok: $(basename "$1") bench: $nodes"
  else
    fail "$(basename "$1") bench prints '$nodes', the recorded signature is $expected"
  fi
}

if build gcc EXE="$work/morvath-gcc" CXX=g++; then
  check_bench "$work/morvath-gcc"
  # Nothing changed: nothing to compile.
  build gcc-again EXE="$work/morvath-gcc" CXX=g++ &&
    { [ "$(compiles gcc-again)" -eq 0 ] && echo "ok: a second make compiles nothing" ||
        fail "a second make compiled again: $(grep -E ' -c ' "$work/gcc-again.log" | head -3)"; }
  # The same network under another path: only its object is compiled again.
  cp "$src"/eval/networks/*.mvnn "$work/other.mvnn"
  build gcc-evalfile EXE="$work/morvath-evalfile" CXX=g++ EVALFILE="$work/other.mvnn" && {
    if [ "$(compiles gcc-evalfile)" -eq 1 ] && grep -q 'builtin_network' "$work/gcc-evalfile.log"; then
      echo "ok: EVALFILE recompiles the network's object alone"
    else
      fail "EVALFILE compiled $(compiles gcc-evalfile) objects, not the network's alone"
    fi
    check_bench "$work/morvath-evalfile"
  }
  build gcc-tune EXE="$work/morvath-tune" CXX=g++ TUNE=1 && {
    check_bench "$work/morvath-tune"
    bash "$root/tests/checks/check_tune_build.sh" "$work/morvath-tune" || status=1
  }
  if make -C "$src" EXE="$work/none" CXX=g++ CXXFLAGS="$opt" EVALFILE="$work/missing.mvnn" >"$work/missing.log" 2>&1; then
    fail "make with a missing EVALFILE succeeded"
  elif grep -q 'missing.mvnn: no such file' "$work/missing.log"; then
    echo "ok: a missing EVALFILE stops make: $(grep -o 'EVALFILE=.*' "$work/missing.log" | head -1)"
  else
    fail "a missing EVALFILE stops make without naming it: $(tail -2 "$work/missing.log")"
  fi
fi

if command -v clang++ >/dev/null; then
  arch=()
  [ "$(uname -m)" = x86_64 ] && arch=(ARCH=base)
  # With LLVM's own C++ library where it is installed, so that the signature is shown not to
  # depend on the library (its sorts, its containers) either: g++ builds with libstdc++.
  library=()
  if echo '#include <vector>' | clang++ -stdlib=libc++ -x c++ -fsyntax-only - 2>/dev/null; then
    library=(CXXFLAGS="$opt -stdlib=libc++" LDFLAGS=-stdlib=libc++)
    echo "note: clang++ builds with libc++"
  fi
  if [ ${#arch[@]} -gt 0 ]; then
    build clang EXE="$work/bin/morvath-base" CXX=clang++ "${arch[@]}" "${library[@]}" && {
      check_bench "$work/bin/morvath-base"
      bash "$root/tests/checks/check_instructions.sh" "$work/bin" || status=1
    }
  else
    build clang EXE="$work/morvath-clang" CXX=clang++ "${library[@]}" &&
      check_bench "$work/morvath-clang"
  fi
else
  echo "note: clang++ is not installed; the Makefile is checked with g++ only"
fi

# ARM64 Linux, through Debian's cross compiler: the Makefile reads the target from the compiler and
# builds the portable engine (the network's NEON loops); it runs under qemu-user
# (tests/checks/check_arm64.sh).
if command -v aarch64-linux-gnu-g++ >/dev/null && command -v qemu-aarch64 >/dev/null; then
  build arm64 EXE="$work/morvath-arm64" CXX=aarch64-linux-gnu-g++ &&
    { bash "$root/tests/checks/check_arm64.sh" "$work/morvath-arm64" "$data" || status=1; }
else
  echo "note: aarch64-linux-gnu-g++ or qemu-aarch64 is not installed; no ARM64 build is checked"
fi
exit $status
