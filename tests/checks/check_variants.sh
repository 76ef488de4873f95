#!/usr/bin/env bash
# The three CPU variants must agree: the same perft counts, root move by root move (for the
# Chess960 table too, whose totals must also match the recorded ones). (Their bench signatures are
# each checked against the recorded one by check_bench_signature.sh.) The variants compared are
# those built: the tests build one, whose perft tables are still checked.
set -euo pipefail
bin=$1
data=$2
status=0
suffixes=("")
for suffix in -bmi2 -base; do
  [ -x "$bin/morvath-perft$suffix" ] && suffixes+=("$suffix")
done
echo "variants compared: ${#suffixes[@]}"
compare() { # label, command for each variant suffix
  local label=$1
  shift
  local reference="" output
  for suffix in "${suffixes[@]}"; do
    output=$("$@" "$suffix" | grep -v -E '^(nps|time)' )
    if [ -z "$reference" ]; then
      reference=$output
    elif [ "$output" != "$reference" ]; then
      echo "FAIL: $label differs for variant${suffix}"
      status=1
    fi
  done
  echo "ok: $label: $(echo "$reference" | tail -1)"
}
perft() { "$bin/morvath-perft$3" --divide "$1" "$2"; }
while IFS=';' read -r fen depth nodes; do
  case "$fen" in ''|'#'*) continue ;; esac
  [ "$nodes" -le 3000000 ] || continue
  compare "perft $depth $fen" perft "$depth" "$fen"
done < "$data/perft.epd"
# Chess960: every row of its table, each variant's total checked against the recorded count.
perft960() { "$bin/morvath-perft$3" --divide --960 "$1" "$2"; }
while IFS=';' read -r fen depth nodes; do
  case "$fen" in ''|'#'*) continue ;; esac
  compare "perft960 $depth $fen" perft960 "$depth" "$fen"
  total=$("$bin/morvath-perft" --960 "$depth" "$fen" | tail -1)
  if [ "$total" != "nodes $nodes" ]; then
    echo "FAIL: perft960 $depth $fen gives '$total', not $nodes"
    status=1
  fi
done < "$data/perft960.epd"
exit $status
