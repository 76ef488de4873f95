#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/) with clang, AddressSanitizer and UndefinedBehaviorSanitizer
# and the board's debug checks into build/fuzz, then runs each target for SECONDS seconds (default
# 20; AT_ONCE targets side by side, by default as many as there are cores) on a copy of its seed
# corpus and regression inputs. Fails if any target finds a crash, a leak, a time-out, too much
# memory or a broken expectation; what it found is kept in build/fuzz/findings/<target>/ and the
# target's log in build/fuzz/work/<target>/log. SECONDS 0 only builds the targets.
#   bash scripts/fuzz.sh [SECONDS [AT_ONCE]]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-20}
at_once=${2:-$(nproc)}
if ! [[ $seconds =~ ^[0-9]+$ && $at_once =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: $0 [SECONDS [AT_ONCE]]  (whole numbers: seconds per target, 0 only builds;" \
    "targets run side by side)" >&2
  exit 2
fi
# The build tools, and clang with its libFuzzer runtime.
bash "$root/scripts/setup.sh" clang libclang-rt-dev

build="$root/build/fuzz"
targets=(command position reader)
echo "=== fuzz build ==="
# Debug keeps the board's consistency checks after every set-up and move; -O1 keeps it fast enough,
# and line tables are all a finding's report needs.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS=-O1 -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
  -DCMAKE_CXX_COMPILER=clang++ -DMORVATH_FUZZ=ON -DMORVATH_TESTS=OFF \
  -DMORVATH_SANITIZE=address,undefined -DMORVATH_VARIANTS=avx2 >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${targets[@]/#/fuzz_}"
[ "$seconds" -gt 0 ] || exit 0

# The targets run side by side, AT_ONCE at most: each is a single process.
fuzz_one() { # target: its run, its log in $build/work/<target>/log, status 0 when it found nothing
  local target=$1 work="$build/work/$1" findings="$build/findings/$1"
  # A fresh copy each time: libFuzzer adds what it finds to its first corpus folder, and the
  # repository's seeds stay as they are.
  rm -rf "$work"
  mkdir -p "$work/corpus" "$findings"
  cp "$root/fuzz/corpus/$target/"* "$work/corpus/"
  if [ -d "$root/fuzz/regressions/$target" ]; then
    cp "$root/fuzz/regressions/$target/"* "$work/corpus/"
  fi
  "$build/bin/fuzz_$target" "$work/corpus" -dict="$root/fuzz/uci.dict" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$findings/" >"$work/log" 2>&1
}
echo "=== ${targets[*]/#/fuzz_}: $seconds s each, $at_once at a time ==="
declare -A pid_of
running=0
for target in "${targets[@]}"; do
  if [ "$running" -ge "$at_once" ]; then
    wait -n || true # a status is read below, per target
    running=$((running - 1))
  fi
  fuzz_one "$target" &
  pid_of[$target]=$!
  running=$((running + 1))
done
failed=()
for target in "${targets[@]}"; do
  status=0
  wait "${pid_of[$target]}" || status=$?
  work="$build/work/$target"
  echo "fuzz_$target:"
  grep -E '^stat::(number_of_executed_units|average_exec_per_sec|new_units_added)' "$work/log" ||
    true
  if [ "$status" -ne 0 ]; then
    tail -n 40 "$work/log"
    echo "fuzz_$target found something (exit $status): see $build/findings/$target/ and" \
      "$work/log" >&2
    failed+=("$target")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing failed: ${failed[*]}" >&2
  exit 1
fi
echo "fuzzing found nothing"
