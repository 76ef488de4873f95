#!/usr/bin/env bash
# The evaluation network's whole pipeline, small: a few seconds of self-play in the binary format,
# a few training epochs on it (the training loss must fall), the trainer's benchmark on positions
# of its own, and the written net loaded by the engine through "EvalFile" without a diagnostic and
# searched with.
set -euo pipefail
bin=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/morvath-pipeline-XXXXXX")
trap 'rm -rf "$work"' EXIT

"$bin/morvath-datagen" --format binary --games 24 --nodes 3000 --soft-nodes 600 --random-plies 8 \
  --threads 2 --seed 5 --out "$work/data.bin" 2>"$work/datagen.log"
bytes=$(stat -c %s "$work/data.bin")
if [ "$bytes" -lt $((32 * 500)) ] || [ $((bytes % 32)) -ne 0 ]; then
  echo "FAIL: datagen wrote $bytes bytes, not a few hundred 32-byte records"
  exit 1
fi
echo "ok: datagen: $((bytes / 32)) positions"

"$bin/morvath-nnue-train" --data "$work/data.bin" --epochs 4 --batch 256 --lr 0.01 \
  --threads 2 --out-dir "$work/net" --csv "$work/loss.csv" >"$work/train.log" 2>&1
# epoch,train_loss,held_out_loss,lr,seconds
first=$(sed -n 2p "$work/loss.csv" | cut -d, -f2)
last=$(tail -1 "$work/loss.csv" | cut -d, -f2)
if ! awk -v a="$first" -v b="$last" 'BEGIN { exit !(b < a) }'; then
  echo "FAIL: the training loss did not fall: $first after the first epoch, $last after the last"
  cat "$work/loss.csv"
  exit 1
fi
echo "ok: training loss $first -> $last"

# The benchmark needs no data: it makes its positions a few random moves from the start.
bench=$("$bin/morvath-nnue-train" --bench --threads 2 --batch 256 --batches 2)
if ! grep -qE '^positions/s [1-9]' <<<"$bench" ||
   ! grep -qE '\(random openings, (2[89]|3[0-2])\.[0-9] pieces each\)' <<<"$bench"; then
  echo "FAIL: the trainer's benchmark:"
  echo "$bench"
  exit 1
fi
echo "ok: trainer benchmark: $(tail -1 <<<"$bench")"

engine=""
for variant in avx2 bmi2 base; do
  [ -x "$bin/morvath-$variant" ] && { engine="$bin/morvath-$variant"; break; }
done
[ -n "$engine" ] || { echo "FAIL: no engine program in $bin"; exit 1; }
net="$work/net/epoch-4.mvnn"
[ -f "$net" ] || { echo "FAIL: the trainer wrote no $net"; exit 1; }
# The end of input ends the engine at once, so the input stays open while it searches.
session=$({ printf 'setoption name EvalFile value %s\nposition startpos\ngo depth 4\n' "$net"
            sleep 3; } | timeout 60 "$engine" 2>"$work/engine.err" || true)
if [ -s "$work/engine.err" ]; then
  echo "FAIL: the engine refused the trained net:"
  cat "$work/engine.err"
  exit 1
fi
grep -q '^bestmove ' <<<"$session" || { echo "FAIL: no bestmove with the trained net"; exit 1; }
echo "ok: the engine searched with the trained net: $(grep '^bestmove ' <<<"$session")"
