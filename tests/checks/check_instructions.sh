#!/usr/bin/env bash
# Disassembles the built programs: the baseline ones must not contain a single POPCNT, TZCNT,
# LZCNT, BMI or AVX instruction; the fast ones must really use population count and trailing-zero
# count (and the AVX2 build its 256-bit registers); and every engine must prefetch both of a child
# position's cache slots (unless the second argument is "unchecked": a sanitizer build, whose
# instrumentation stands between the two).
#   tests/checks/check_instructions.sh BIN_DIR [checked|unchecked]
set -euo pipefail
bin=$1
prefetch_pairs=${2:-checked}
status=0
mnemonics() { objdump -d --no-show-raw-insn "$1" | awk -F'\t' 'NF >= 2 {split($2, w, " "); print w[1], $2}'; }

forbidden='^(popcnt|tzcnt|lzcnt|andn|bextr|blsi|blsmsk|blsr|bzhi|mulx|pdep|pext|rorx|sarx|shlx|shrx|v[a-z0-9]+) '
for program in "$bin"/morvath-base "$bin"/morvath-*-base; do
  [ -e "$program" ] || continue
  hits=$(mnemonics "$program" | grep -E "$forbidden" | grep -v -E '^(verr|verw) ' || true)
  if [ -n "$hits" ]; then
    echo "FAIL: $(basename "$program") contains forbidden instructions:"
    echo "$hits" | sort | uniq -c | sort -rn | head -20
    status=1
  else
    echo "ok: $(basename "$program") has no POPCNT, TZCNT, LZCNT, BMI or AVX instruction"
  fi
done

require() { # program, what, regex
  if mnemonics "$1" | grep -E "$3" >/dev/null; then
    echo "ok: $(basename "$1") uses $2"
  else
    echo "FAIL: $(basename "$1") does not use $2"
    status=1
  fi
}
# The perft tool of the first variant has no suffix; the others carry theirs.
for program in "$bin"/morvath-perft "$bin"/morvath-perft-bmi2; do
  [ -e "$program" ] || continue
  [[ $(basename "$program") == morvath-perft && ! -e "$bin/morvath-avx2" ]] && continue
  require "$program" popcnt '^popcnt '
  require "$program" tzcnt '^tzcnt '
done
[ -e "$bin/morvath-avx2" ] && require "$bin/morvath-perft" "256-bit OR" '^vpor .*%ymm'

# The search prefetches a child's two cache slots together, the transposition slot and the
# evaluation slot; a prefetch without a partner a few instructions away is one the compiler
# dropped (GCC once deleted the transposition slot's, silently, and then every prefetch left
# stood alone). A profile-guided build may lay out a stray copy on its own, so most, not all, must
# have a partner. Prints the prefetch count and how many of them stand alone.
prefetches() {
  mnemonics "$1" | awk '{ n++ } $1 ~ /^prefetch/ { at[++k] = n }
    END { alone = 0
          for (i = 1; i <= k; i++)
            if (!((i > 1 && at[i] - at[i - 1] <= 16) || (i < k && at[i + 1] - at[i] <= 16))) alone++
          print k + 0, alone }'
}
# The tree search prefetches too, not only the quiescence search: some prefetch stands outside
# quiescent_search (where depends on what the compiler inlines: the node, or the move picker).
# A build whose prefetches all sit in the quiescence search lost the tree search's.
prefetches_outside_quiescence() {
  objdump -d --no-show-raw-insn -C "$1" | awk '/^[0-9a-f]+ <.*>:$/ { q = index($0, "quiescent_search") > 0 }
    $0 ~ /\tprefetch/ && !q { n++ } END { print n + 0 }'
}
for program in "$bin"/morvath-avx2 "$bin"/morvath-bmi2 "$bin"/morvath-base; do
  [ -e "$program" ] || continue
  read -r count alone < <(prefetches "$program")
  outside=$(prefetches_outside_quiescence "$program")
  if [ "$prefetch_pairs" = unchecked ] && [ "$count" -gt 0 ]; then
    echo "ok: $(basename "$program") prefetches ($count; pairs not checked in this build)"
  elif [ "$count" -gt 0 ] && [ $((2 * alone)) -lt "$count" ] && [ "$outside" -gt 0 ]; then
    echo "ok: $(basename "$program") prefetches the cache slots in pairs ($count prefetches, $outside outside the quiescence search)"
  else
    echo "FAIL: $(basename "$program") has $count prefetches, $alone of them without a partner, $outside outside the quiescence search"
    status=1
  fi
done
exit $status
