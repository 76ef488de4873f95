#!/usr/bin/env bash
# Checks an engine of the tune build (make TUNE=1, or cmake -DMORVATH_TUNE=ON): its "spsa" lines in
# OpenBench's form ("NAME, int, default, min, max, c_end, r_end"), each naming a spin option that
# "uci" lists with the same default and bounds after the normal options; and a value set through
# such an option changing the search, the default set back giving the same search again (the late-
# move reductions made afresh from their fractions). tests/checks/check_makefile.sh runs it; the bench
# signature at the defaults is checked there.
#   tests/checks/check_tune_build.sh ENGINE
set -uo pipefail
program=$1
status=0
fail() { echo "FAIL: $*"; status=1; }

spsa=$("$program" spsa)
options=$("$program" uci)
count=0
declare -A default_of # each constant's default, as its spsa line gives it
while IFS= read -r line; do
  if [[ $line =~ ^([a-z][a-z0-9_]*),\ int,\ (-?[0-9]+),\ (-?[0-9]+),\ (-?[0-9]+),\ ([0-9.]+),\ 0\.002$ ]]; then
    option="option name ${BASH_REMATCH[1]} type spin default ${BASH_REMATCH[2]} min ${BASH_REMATCH[3]} max ${BASH_REMATCH[4]}"
    grep -qxF "$option" <<<"$options" || fail "spsa line '$line' has no option '$option'"
    default_of[${BASH_REMATCH[1]}]=${BASH_REMATCH[2]}
    count=$((count + 1))
  else
    fail "spsa line '$line' is not in OpenBench's form"
  fi
done <<<"$spsa"
[ "$count" -gt 20 ] && echo "ok: $count spsa lines, each a spin option" || fail "only $count spsa lines"
[ "$(grep -m1 '^option ' <<<"$options")" = "option name Hash type spin default 32 min 0 max 4096" ] ||
  fail "the normal options do not come first"

coproc engine { exec "$program" 2>&1; }
source "$(dirname "$0")/../support/uci_coprocess.sh" # send and await
nodes() { # setoption lines...: the nodes of a fixed search after them
  local line
  for line in "$@"; do send "$line"; done
  send "ucinewgame"
  send "position startpos moves e2e4"
  send "go depth 10"
  line=$(await '^info depth 10 ' 60) || { echo none; return; }
  await '^bestmove ' 60 >/dev/null
  line=${line#* nodes }
  echo "${line%% *}"
}
send uci
await '^uciok$' 30 >/dev/null || fail "no uciok"
default=$(nodes)
changed=$(nodes "setoption name null_move_depth value 6" "setoption name reduction_base_x100 value 120")
restored=$(nodes "setoption name null_move_depth value ${default_of[null_move_depth]}" \
  "setoption name reduction_base_x100 value ${default_of[reduction_base_x100]}")
send quit
wait
if [ "$default" != none ] && [ "$changed" != "$default" ] && [ "$restored" = "$default" ]; then
  echo "ok: options change the search ($default nodes, $changed with other values, $restored again)"
else
  fail "a search of $default nodes took $changed with other values and $restored with the defaults"
fi
exit $status
