#!/usr/bin/env bash
# Nodes per second of morvath's bench next to what other engines print on the same positions, in
# one run: each peer searches every bench position for a fixed time and its last "info ... nodes
# ... time" figures are summed. Needs a release build and the peers (apt-get install toga2
# glaurung); peers that are missing are skipped.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-$root/build/release/bin}
movetime=${MOVETIME:-500}
echo "morvath bench:"
"$bin/morvath-bench" | tail -2
mapfile -t fens < <(grep -o -E '^    "[^"]+ [wb] [^"]*"' "$root/search/bench.cpp" | tr -d '"' | sed 's/^ *//')
# The positions are read out of the bench's source: stop rather than report on none.
if [ "${#fens[@]}" -eq 0 ]; then
  echo "found no bench positions in search/bench.cpp" >&2
  exit 1
fi
for peer in /usr/games/toga2 /usr/games/glaurung; do
  [ -x "$peer" ] || continue
  nodes=0
  ms=0
  for fen in "${fens[@]}"; do
    last=$( (printf 'uci\nisready\nucinewgame\nposition fen %s\ngo movetime %s\n' "$fen" "$movetime"
             sleep "$(echo "$movetime / 1000 + 0.5" | bc -l)"; printf 'quit\n') | "$peer" |
           grep -E '^info .*nodes [0-9]+.* time [0-9]+|^info .*time [0-9]+.*nodes [0-9]+' | tail -1)
    n=$(echo "$last" | grep -o -E 'nodes [0-9]+' | cut -d' ' -f2)
    t=$(echo "$last" | grep -o -E 'time [0-9]+' | cut -d' ' -f2)
    nodes=$((nodes + ${n:-0}))
    ms=$((ms + ${t:-0}))
  done
  printf '%s: %d positions, %d nodes in %d ms, %.0f nodes per second\n' "$(basename "$peer")" \
    "${#fens[@]}" "$nodes" "$ms" "$(echo "$nodes * 1000 / ($ms + 1)" | bc -l)"
done
