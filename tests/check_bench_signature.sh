#!/usr/bin/env bash
# The bench's node count is the search's signature: every built variant must print the number
# recorded in tests/data/bench.txt. A change meant to alter the search records the new number in
# the same commit ("Bench: N" in its message); any other change must leave it alone.
set -euo pipefail
bin=$1
expected=$(tr -d '[:space:]' < "$2/bench.txt")
status=0
found=0
for program in "$bin"/morvath-bench "$bin"/morvath-bench-*; do
  [ -x "$program" ] || continue
  found=1
  nodes=$("$program" | tail -1)
  if [ "$nodes" = "nodes $expected" ]; then
    echo "ok: $(basename "$program"): $nodes"
  else
    echo "FAIL: $(basename "$program") prints '$nodes', the recorded signature is $expected"
    status=1
  fi
done
[ $found -eq 1 ] || { echo "FAIL: no bench program in $bin"; exit 1; }
exit $status
