#!/usr/bin/env bash
# An ARM64 Linux engine (built by tests/checks/check_makefile.sh with aarch64-linux-gnu-g++) run under
# qemu-user on this machine: its "bench" must print the signature recorded in DATA_DIR/bench.txt,
# "go perft" must count the quick rows of the perft table exactly (the rows that take moments
# under emulation), and a UCI session must play legal moves by depth and by time and quit.
#   tests/checks/check_arm64.sh PROGRAM DATA_DIR
set -euo pipefail
program=$1
data=$2
expected=$(tr -d '[:space:]' <"$data/bench.txt")
# The ARM64 C and C++ libraries of Debian's cross compiler packages.
export QEMU_LD_PREFIX=/usr/aarch64-linux-gnu
status=0
fail() {
  echo "FAIL: $*"
  status=1
}

nodes=$(timeout 300 qemu-aarch64 "$program" bench 2>&1 | grep -E '^nodes ' | tail -1 || true)
if [ "$nodes" = "nodes $expected" ]; then
  echo "ok: ARM64 bench under qemu: $nodes"
else
  fail "ARM64 bench under qemu prints '$nodes', the recorded signature is $expected"
fi

# One session under qemu for everything else: a queued "go perft" is dropped at the end of the
# input, as any search is, so every answer is awaited before the next line goes out.
coproc engine { exec qemu-aarch64 "$program" 2>&1; }
engine_pid=$engine_PID # bash forgets engine_PID once the process ends
source "$(dirname "$0")/../support/uci_coprocess.sh" # send and await
# The legal moves of a position, from "go perft 1" (one "move: 1" line each).
legal_moves() {
  send "position fen $1"
  send "go perft 1"
  send isready
  local line
  while IFS= read -r -t 30 line <&"${engine[0]}" && [ "$line" != readyok ]; do
    [[ $line =~ ^([a-h][1-8][a-h][1-8][qrbn]?):\ 1$ ]] && echo "${BASH_REMATCH[1]}"
  done
}
play() { # FEN, go arguments: the reply must be one of the position's legal moves
  local reply move
  send "position fen $1"
  send "go $2"
  reply=$(await '^bestmove ' 60) || { fail "no bestmove after go $2"; return; }
  move=${reply#bestmove }
  move=${move%% *}
  if grep -qx -- "$move" <<<"$(legal_moves "$1")"; then
    echo "ok: ARM64 session: go $2 plays $move"
  else
    fail "'$reply' after go $2 is not a legal move in $1"
  fi
}

send uci
await '^uciok$' 60 >/dev/null || fail "no uciok"
send "setoption name Threads value 2"
send isready
await '^readyok$' 30 >/dev/null || fail "no readyok"

rows=0 wrong=0
while IFS=';' read -r fen depth count; do
  case "$fen" in '' | '#'*) continue ;; esac
  [ "$count" -le 3000000 ] || continue
  send "position fen $fen"
  send "go perft $depth"
  total=$(await '^Nodes searched: ' 120) || total="no answer"
  if [ "$total" != "Nodes searched: $count" ]; then
    fail "ARM64 go perft $depth in $fen gives '$total', not $count"
    wrong=$((wrong + 1))
  fi
  rows=$((rows + 1))
done <"$data/perft.epd"
[ $wrong -gt 0 ] || echo "ok: ARM64 go perft: all $rows quick rows of the perft table"

play "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4" "depth 6"
play "rnbqkbnr/pp1ppppp/8/2p5/4P3/8/PPPP1PPP/RNBQKBNR w KQkq c6 0 2" "movetime 500"

send quit
waited=0
while kill -0 "$engine_pid" 2>/dev/null && [ $waited -lt 100 ]; do
  sleep 0.1
  waited=$((waited + 1))
done
if kill -0 "$engine_pid" 2>/dev/null; then
  fail "ARM64 engine still running after quit"
  kill "$engine_pid"
else
  echo "ok: ARM64 session ends at quit"
fi
exit $status
