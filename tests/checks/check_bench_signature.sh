#!/usr/bin/env bash
# The bench's node count is the search's signature: every built variant must print the number
# recorded in tests/data/bench.txt, both the bench programs and the engines started with the
# argument "bench". A change meant to alter the search records the new number in the same commit
# ("Bench: N" in its message); any other change must leave it alone.
set -euo pipefail
bin=$1
expected=$(tr -d '[:space:]' < "$2/bench.txt")
status=0
found=0
check() { # name, output
  local nodes
  nodes=$(grep -E '^nodes ' <<<"$2" | tail -1 || true)
  if [ "$nodes" = "nodes $expected" ]; then
    echo "ok: $1: $nodes"
  else
    echo "FAIL: $1 prints '$nodes', the recorded signature is $expected"
    status=1
  fi
}
for program in "$bin"/morvath-bench "$bin"/morvath-bench-*; do
  [ -x "$program" ] || continue
  found=1
  check "$(basename "$program")" "$("$program")"
done
for program in "$bin"/morvath-avx2 "$bin"/morvath-bmi2 "$bin"/morvath-base; do
  [ -x "$program" ] || continue
  found=1
  check "$(basename "$program") bench" "$("$program" bench)"
done
[ $found -eq 1 ] || { echo "FAIL: no bench program or engine in $bin"; exit 1; }
exit $status
