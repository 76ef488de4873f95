#!/usr/bin/env bash
# Perft speed against Stockfish's "go perft", both timed as whole processes in the same run:
# the start position to depth 6 and Kiwipete to depth 5. Needs a release build and Debian's
# stockfish (apt-get install stockfish).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-$root/build/release/bin}
stockfish=${STOCKFISH:-/usr/games/stockfish}
start="rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"
kiwipete="r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"
seconds() { local t0 t1; t0=$(date +%s.%N); "$@" >/dev/null; t1=$(date +%s.%N); echo "$t1 - $t0" | bc -l; }
for row in "6|$start" "5|$kiwipete"; do
  depth=${row%%|*}
  fen=${row#*|}
  nodes=$("$bin/morvath-perft" "$depth" "$fen" | tail -1 | cut -d' ' -f2)
  ours=$(seconds "$bin/morvath-perft" "$depth" "$fen")
  theirs=$(seconds sh -c "printf 'position fen %s\ngo perft %s\nquit\n' '$fen' '$depth' | '$stockfish'")
  printf '%-10s depth %s: %s nodes; morvath %.2f s (%.0f Mnps), stockfish %.2f s (%.0f Mnps), ratio %.2f\n' \
    "$( [ "$fen" = "$start" ] && echo start || echo kiwipete)" "$depth" "$nodes" "$ours" \
    "$(echo "$nodes / $ours / 1000000" | bc -l)" "$theirs" "$(echo "$nodes / $theirs / 1000000" | bc -l)" \
    "$(echo "$theirs / $ours" | bc -l)"
done
