#!/usr/bin/env bash
# Builds the engines users run, all three CPU variants, with profile-guided and link-time
# optimisation, as strong engines ship theirs: an instrumented build first searches the bench
# positions with each variant to record where the time goes (and runs the speed tools briefly),
# then the final build reads that profile. Both builds are kept, so a second run rebuilds only
# what changed (and the final build from scratch when the profile had to be taken again). Build
# output goes to standard error.
#   scripts/build-optimised.sh [BUILD_DIR]   (default build/release; the programs in BUILD_DIR/bin)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build/release}
training="$out-training"
profile="$out-profile"
common=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DMORVATH_TESTS=OFF -DMORVATH_VARIANTS="avx2;bmi2;base"
  -DMORVATH_PGO_DIR="$profile")

cmake -S "$root" -B "$training" "${common[@]}" -DMORVATH_PGO=generate -DMORVATH_LTO=OFF >&2
before=$(stat -c %y "$training/bin/morvath-bench" 2>/dev/null || echo none)
cmake --build "$training" >&2
rebuild=()
if [ ! -d "$profile" ] || [ "$before" != "$(stat -c %y "$training/bin/morvath-bench")" ]; then
  rm -rf "$profile"
  for bench in "$training"/bin/morvath-bench "$training"/bin/morvath-bench-*; do
    echo "training: $(basename "$bench") $("$bench" 9 | tail -1)" >&2
  done
  # The speed tools get a short run of their own, so that their loops are not built as cold code.
  "$training/bin/morvath-evalbench" 10 20 >/dev/null
  for perft in "$training"/bin/morvath-perft "$training"/bin/morvath-perft-*; do
    "$perft" 4 "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1" >/dev/null
  done
  rebuild=(--clean-first)
fi
cmake -S "$root" -B "$out" "${common[@]}" -DMORVATH_PGO=use -DMORVATH_LTO=ON >&2
cmake --build "$out" "${rebuild[@]}" >&2
