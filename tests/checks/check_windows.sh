#!/usr/bin/env bash
# The Windows programs (scripts/build-windows.sh) run under Wine as they must on Windows: each of
# the three engines holds a UCI session (options, positions, searches by depth, by time and until
# stopped, quit) and prints the recorded bench signature when started with "bench"; each variant's
# perft counts the quick rows of the perft table exactly; and with the shared tablebases, the
# engine loads them through fathom.dll from a Windows list of folders (';' between them) and its
# search probes them. Wine gets a prefix of its own in the build directory (made on the first
# start, which takes a while) and needs no display.
#   tests/checks/check_windows.sh BUILD_DIR DATA_DIR [TABLES_DIR]   (the programs in BUILD_DIR/bin; the
#   tables by default in ../shared/syzygy beside the repository)
set -euo pipefail
build=$(cd "$1" && pwd) # Wine wants its prefix as an absolute path
bin=$build/bin
data=$2
tables=${3:-$(cd "$(dirname "$0")/../../.." && pwd)/shared/syzygy}
export WINEPREFIX=$build/wineprefix WINEDEBUG=-all WINEARCH=win64 DISPLAY=
expected=$(tr -d '[:space:]' < "$data/bench.txt")
status=0
fail() {
  echo "FAIL: $*"
  status=1
}
# Wine's messages (about a missing 32-bit Wine, or a prefix being made) go to standard error.
# The tools write their lines as Windows programs do, ending in "\r\n".
run() { timeout 300 wine "$@" </dev/null 2>/dev/null | tr -d '\r'; }

# Each program must run alone: it may import only DLLs that every Windows has, none of the
# compiler's runtime (libstdc++, libgcc, winpthread), which a user would not have beside it.
for program in "$bin"/*.exe "$bin"/*.dll; do
  dlls=$(x86_64-w64-mingw32-objdump -p "$program" | sed -n 's/^[[:space:]]*DLL Name: //p')
  others=$(grep -v -i -x -E 'kernel32\.dll|msvcrt\.dll|advapi32\.dll|user32\.dll' <<<"$dlls" || true)
  [ -z "$others" ] || fail "$(basename "$program") needs DLLs Windows lacks: $(echo $others)"
done
[ $status -ne 0 ] || echo "ok: every program imports only Windows' own DLLs"

# The prefix is made once, with nothing of ours attached to it; then one lasting wine server
# serves the whole check (a program started on a running server starts in a fifth of a second,
# one that has to start the server takes seconds).
# wineboot returns while the prefix's set-up (rundll32 installing wine.inf, the services) still
# runs under its server: the set-up is made to finish (wineserver -w waits for every process and
# the server to end) before anything could end it half-way, and only a prefix whose set-up
# finished is marked as made. A half-made one is started afresh, since Wine would otherwise
# redo the set-up in the background of the programs under test.
mkdir -p "$WINEPREFIX"
if [ ! -f "$WINEPREFIX/.made" ]; then
  echo "making the wine prefix $WINEPREFIX"
  wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  timeout 600 wine wineboot --init </dev/null >/dev/null 2>&1
  timeout 600 wineserver -w
  touch "$WINEPREFIX/.made"
fi
# A server left running in this prefix (by an earlier check that was cut short) is ended first,
# since a second one cannot start beside it.
wineserver -k 2>/dev/null || true
wineserver -w
wineserver -p 120
trap 'wineserver -k 2>/dev/null || true' EXIT

# The UCI session, over the engine's standard streams (send and await). Replies must end in "\n"
# alone, as on Linux: a tool on Linux that runs the engine under Wine would read a '\r' as part of
# the move.
source "$(dirname "$0")/../support/uci_coprocess.sh"
legal_moves() { run "$bin/morvath-perft.exe" --divide 1 "$1" | sed -n 's/^\([a-h1-8qrbn]*\): 1$/\1/p'; }
check_move() { # reply line, FEN: the move must be one of the position's legal moves
  local move=${1#bestmove }
  move=${move%% *}
  if [ -z "$1" ]; then
    return 1
  elif ! grep -qx -- "$move" <<<"$(legal_moves "$2")"; then
    echo "'$1' is not a legal move in $2"
    return 1
  fi
}
session_steps() {
  local reply
  local middle="r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4"
  local ending="8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1"
  send uci
  await '^id name ' 60 >/dev/null || { echo "no id name"; return 1; }
  await '^uciok$' 10 >/dev/null || { echo "no uciok"; return 1; }
  send "setoption name Hash value 16"
  send "setoption name Threads value 2"
  # An interface that ends its lines with "\r\n" is understood the same.
  send $'setoption name Move Overhead value 20\r'
  send $'isready\r'
  await '^readyok$' 10 >/dev/null || { echo "no readyok"; return 1; }
  send ucinewgame
  send "position fen $middle"
  send "go depth 8"
  reply=$(await '^bestmove ' 60) || { echo "no bestmove after go depth 8"; return 1; }
  check_move "$reply" "$middle" || return 1
  send "position startpos moves e2e4 c7c5"
  send "go movetime 500"
  reply=$(await '^bestmove ' 10) || { echo "no bestmove after go movetime 500"; return 1; }
  check_move "$reply" "rnbqkbnr/pp1ppppp/8/2p5/4P3/8/PPPP1PPP/RNBQKBNR w KQkq c6 0 2" || return 1
  send "setoption name Threads value 1"
  send "position fen $ending"
  send "go infinite"
  sleep 1
  send stop
  reply=$(await '^bestmove ' 10) || { echo "no bestmove after stop"; return 1; }
  check_move "$reply" "$ending" || return 1
  send isready
  await '^readyok$' 10 >/dev/null || { echo "no readyok after stop"; return 1; }
  send quit
  local waited=0
  while kill -0 "$engine_pid" 2>/dev/null && [ $waited -lt 100 ]; do
    sleep 0.1
    waited=$((waited + 1))
  done
  if kill -0 "$engine_pid" 2>/dev/null; then
    echo "still running after quit"
    return 1
  fi
  wait "$engine_pid" || { echo "exit status $? after quit"; return 1; }
}
session() { # engine program: prints what went wrong, if anything
  coproc engine { exec wine "$1" 2>/dev/null; }
  engine_pid=$engine_PID
  session_steps && return 0
  kill "$engine_pid" 2>/dev/null
  return 1
}

# Tablebases: the engine's diagnostics (standard error) and replies in one stream.
tablebase_steps() {
  local reply
  local queen="4k3/8/8/8/8/8/8/3QK3 w - - 0 1"
  send uci
  await '^uciok$' 60 >/dev/null || { echo "no uciok"; return 1; }
  send "setoption name SyzygyPath value C:\\nowhere;$tables"
  send isready
  await "^info string Found 35 tablebases, up to 4 pieces" 30 >/dev/null ||
    { echo "the tables in 'C:\\nowhere;$tables' were not found"; return 1; }
  send "position fen $queen"
  send "go depth 5"
  # The queen's win is a tablebase win, found by probing.
  await '^info depth 5 .*score cp 89999 .*tbhits [1-9]' 30 >/dev/null ||
    { echo "no tablebase win with tbhits at depth 5"; return 1; }
  reply=$(await '^bestmove ' 30) || { echo "no bestmove"; return 1; }
  check_move "$reply" "$queen" || return 1
  send quit
}
if [ -f "$tables/KQvK.rtbw" ]; then
  coproc engine { exec wine "$bin/morvath-avx2.exe" 2>&1; }
  engine_pid=$engine_PID
  if problem=$(tablebase_steps); then
    echo "ok: morvath-avx2.exe: tablebases through fathom.dll, KQvK probed"
  else
    fail "morvath-avx2.exe: tablebases: $problem"
  fi
  kill "$engine_pid" 2>/dev/null || true
  wait "$engine_pid" 2>/dev/null || true
else
  echo "note: no tables at $tables; the Windows tablebases are not checked"
fi

for variant in avx2 bmi2 base; do
  exe="$bin/morvath-$variant.exe"
  if problem=$(session "$exe"); then
    echo "ok: morvath-$variant.exe: UCI session"
  else
    fail "morvath-$variant.exe: UCI session: $problem"
  fi
  # The bench as testing frameworks start it: the signature, then "N nodes M nps".
  output=$(timeout 300 wine "$exe" bench </dev/null 2>/dev/null) ||
    fail "morvath-$variant.exe bench: exit status $?"
  last=$(tail -1 <<<"$output")
  if grep -qx "nodes $expected" <<<"$output" && [[ $last =~ ^$expected\ nodes\ [0-9]+\ nps$ ]]; then
    echo "ok: morvath-$variant.exe bench: $last"
  else
    fail "morvath-$variant.exe bench prints '$output', the recorded signature is $expected"
  fi
done

# Perft in each variant, the rows that take moments (as in check_variants.sh).
for suffix in "" -bmi2 -base; do
  rows=0 wrong=0
  while IFS=';' read -r fen depth nodes; do
    case "$fen" in '' | '#'*) continue ;; esac
    [ "$nodes" -le 3000000 ] || continue
    # A failed run is reported here, not left to end the script without a word. A run that
    # fails is run once more: perft is deterministic, so a fault of ours fails both times, while
    # Wine, now and then, fails to start a program at all.
    total=$(run "$bin/morvath-perft$suffix.exe" "$depth" "$fen" | tail -1) || {
      echo "note: morvath-perft$suffix.exe $depth $fen: exit status $? under Wine; run again"
      total=$(run "$bin/morvath-perft$suffix.exe" "$depth" "$fen" | tail -1) ||
        total="exit status $? and '$total'"
    }
    if [ "$total" != "nodes $nodes" ]; then
      fail "morvath-perft$suffix.exe $depth $fen gives '$total', not $nodes"
      wrong=$((wrong + 1))
    fi
    rows=$((rows + 1))
  done <"$data/perft.epd"
  [ $wrong -gt 0 ] || echo "ok: morvath-perft$suffix.exe: all $rows quick rows of the perft table"
done
exit $status
