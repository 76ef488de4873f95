#!/usr/bin/env bash
# Builds the engines users run, all three CPU variants, with profile-guided and link-time
# optimisation, as strong engines ship theirs: an instrumented build first runs each engine on its
# bench positions, and on a short search with two threads (so that the helper threads' paths are
# trained too), to record where the time goes (and runs perft briefly, when it is built); then the
# final build reads that profile. Both builds are kept, so a second run rebuilds only what changed
# (and the final build from scratch when the profile had to be taken again).
# Build output goes to standard error.
#   scripts/build-optimised.sh [BUILD_DIR [TARGET...]]
# BUILD_DIR defaults to build/release (the programs in BUILD_DIR/bin). Without targets every
# program is built; with them only those, and always the engines, which the training runs.
# MORVATH_OPTIMISED_VARIANTS (default "avx2 bmi2 base") names the CPU variants to build; the
# tests build one, the others being checked in the Windows and Makefile builds.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build/release}
shift $(( $# > 0 ? 1 : 0 ))
read -r -a variants <<<"${MORVATH_OPTIMISED_VARIANTS:-avx2 bmi2 base}"
targets=()
if [ $# -gt 0 ]; then
  targets=(--target "${variants[@]/#/morvath-}" "$@")
fi
training="$out-training"
profile="$out-profile"
variant_list=$(IFS=';'; echo "${variants[*]}")
common=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DMORVATH_TESTS=OFF -DMORVATH_VARIANTS="$variant_list"
  -DMORVATH_PGO_DIR="$profile")
# One search of a middle-game position with two threads, to its end ("quit" at once would stop it).
search_with_two_threads() {
  local line
  coproc engine_io { "$1"; }
  printf '%s\n' "setoption name Threads value 2" \
    "position fen r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8" \
    "go nodes 1500000" >&"${engine_io[1]}"
  while read -r line <&"${engine_io[0]}"; do
    [[ $line == bestmove* ]] && break
  done
  echo quit >&"${engine_io[1]}"
  wait "$engine_io_PID"
}
newest() { stat -c %y "$training"/bin/* 2>/dev/null | sort | tail -1 || true; }

cmake -S "$root" -B "$training" "${common[@]}" -DMORVATH_PGO=generate -DMORVATH_LTO=OFF >&2
before=$(newest)
cmake --build "$training" "${targets[@]}" >&2
rebuild=()
if [ ! -d "$profile" ] || [ "$before" != "$(newest)" ]; then
  rm -rf "$profile"
  for variant in "${variants[@]}"; do
    engine="$training/bin/morvath-$variant"
    echo "training: $(basename "$engine") $("$engine" bench 9 | tail -1)" >&2
    search_with_two_threads "$engine"
  done
  # Perft gets a short run of its own, so that its loop is not built as cold code.
  for perft in "$training"/bin/morvath-perft "$training"/bin/morvath-perft-*; do
    [ -x "$perft" ] || continue
    "$perft" 4 "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1" >/dev/null
  done
  rebuild=(--clean-first)
fi
cmake -S "$root" -B "$out" "${common[@]}" -DMORVATH_PGO=use -DMORVATH_LTO=ON >&2
cmake --build "$out" "${rebuild[@]}" "${targets[@]}" >&2
