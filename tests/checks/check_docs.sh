#!/usr/bin/env bash
# The README and docs/ against the engine, where that is cheap to see:
#   - the README's table of UCI options lists every option the engine's "uci" gives, with the same
#     type, default and range, and no option the engine lacks;
#   - the tester commands the README shows ("go perft", "d", "eval", "genfens", "bench" and the
#     command line) give output of the shape it shows, and its perft example counts what the engine
#     counts;
#   - every relative link in README.md and docs/*.md names a file that exists, and a link to a
#     heading of a page names one the page has (GitHub's anchors: lower case, spaces as hyphens,
#     other punctuation dropped; headings are taken to be ASCII).
# Takes an engine of the normal build: the tune build lists further options, which the README
# leaves to docs/search.md. Every fault found is reported; the exit status is 1 when there was any.
#   tests/checks/check_docs.sh ENGINE ROOT
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 ENGINE ROOT" >&2
  exit 2
fi
engine=$1
root=$2
readme=$root/README.md
faults=0
fault() {
  echo "check_docs: $*" >&2
  faults=$((faults + 1))
}
[ -x "$engine" ] || { echo "check_docs: no engine at $engine" >&2; exit 2; }
[ -f "$readme" ] || { echo "check_docs: no README at $readme" >&2; exit 2; }

# ---- One session with the engine: each command's output up to the line that ends it. ----
coproc engine_io { "$engine" 2>/dev/null; }
# The coprocess's pipes and id, kept past its end (bash drops its own names for them then), and a
# write to an engine that died reported instead of ending the check.
engine_pid=$!
session_alive=1
if [ -n "${engine_io[1]:-}" ]; then
  exec {engine_in}>&"${engine_io[1]}" {engine_out}<&"${engine_io[0]}"
else
  fault "the engine ended as soon as it started"
  session_alive=0
fi
trap '' PIPE
send() {
  [ $session_alive = 1 ] || return 0
  printf '%s\n' "$@" 1>&"$engine_in" 2>/dev/null || { fault "the engine took no more input"; session_alive=0; }
}
# Reads lines into the array `got` until one matches the pattern (that line included); 30 s at most
# for each line. A missing answer is a fault, and the session is then over.
got=()
read_until() {
  got=()
  local line
  [ $session_alive = 1 ] || return 1
  while IFS= read -r -t 30 line <&"$engine_out"; do
    got+=("$line")
    [[ $line =~ $1 ]] && return 0
  done
  local last=nothing
  [ ${#got[@]} -eq 0 ] || last=${got[-1]}
  fault "the engine gave no line matching '$1' (last read: '$last')"
  session_alive=0
  return 1
}

# ---- The options ----
# Each as "NAME|TYPE|DEFAULT|RANGE": DEFAULT "-" for a button, RANGE "MIN to MAX" for a spin and
# "-" for the others, as the README's table writes them.
send uci
engine_options=()
if read_until '^uciok$'; then
  for line in "${got[@]}"; do
    [[ $line == "option name "* ]] || continue
    if [[ $line =~ ^option\ name\ (.+)\ type\ (spin)\ default\ (-?[0-9]+)\ min\ (-?[0-9]+)\ max\ (-?[0-9]+)$ ]]; then
      engine_options+=("${BASH_REMATCH[1]}|spin|${BASH_REMATCH[3]}|${BASH_REMATCH[4]} to ${BASH_REMATCH[5]}")
    elif [[ $line =~ ^option\ name\ (.+)\ type\ (check|string)\ default\ (.*)$ ]]; then
      engine_options+=("${BASH_REMATCH[1]}|${BASH_REMATCH[2]}|${BASH_REMATCH[3]}|-")
    elif [[ $line =~ ^option\ name\ (.+)\ type\ button$ ]]; then
      engine_options+=("${BASH_REMATCH[1]}|button|-|-")
    else
      fault "an option line this check cannot read (teach it the type): '$line'"
    fi
  done
  [ ${#engine_options[@]} -gt 0 ] || fault "the engine's uci listed no options"
fi

# The README's rows: those of the table under "## UCI options" whose first cell is `NAME`.
# A cell's text without the spaces around it and the backticks of a code span.
trim() {
  local v=$1
  v=${v#"${v%%[![:space:]]*}"}
  v=${v%"${v##*[![:space:]]}"}
  v=${v#\`}
  printf '%s' "${v%\`}"
}
readme_options=()
while IFS='|' read -r _ name type default range _; do
  readme_options+=("$(trim "$name")|$(trim "$type")|$(trim "$default")|$(trim "$range")")
done < <(awk '/^## /{inside = ($0 == "## UCI options")} inside && /^\| `/' "$readme")
[ ${#readme_options[@]} -gt 0 ] || fault "README.md has no option rows under '## UCI options'"

declare -A readme_by_name=()
for row in "${readme_options[@]}"; do
  name=${row%%|*}
  [ -z "${readme_by_name[$name]+set}" ] || fault "README.md lists the option '$name' twice"
  readme_by_name[$name]=$row
done
declare -A engine_by_name=()
for row in "${engine_options[@]}"; do
  name=${row%%|*}
  engine_by_name[$name]=$row
  if [ -z "${readme_by_name[$name]+set}" ]; then
    fault "README.md's option table lacks '$name' (the engine gives: ${row//|/, })"
  elif [ "${readme_by_name[$name]}" != "$row" ]; then
    fault "README.md's row for '$name' says ${readme_by_name[$name]//|/, }; the engine gives ${row//|/, }"
  fi
done
if [ ${#engine_options[@]} -gt 0 ]; then
  for name in "${!readme_by_name[@]}"; do
    [ -n "${engine_by_name[$name]+set}" ] || fault "README.md lists the option '$name', which the engine lacks"
  done
fi

# ---- The tester commands ----
# The README's perft example: the fenced block that begins "position startpos", "go perft N".
perft_example=$(awk '
  /^```/ { if (fenced && is_perft) exit; fenced = !fenced; n = 0; next }
  fenced { n++; if (n == 1) first = $0
           if (n == 2 && first == "position startpos" && $0 ~ /^go perft [0-9]+$/) is_perft = 1
           if (is_perft) print }' "$readme")
perft_depth=$(sed -n 's/^go perft \([0-9]*\)$/\1/p' <<<"$perft_example")
perft_total=$(sed -n 's/^Nodes searched: \([0-9]*\)$/\1/p' <<<"$perft_example")
if [ -z "$perft_depth" ] || [ -z "$perft_total" ]; then
  fault "README.md has no perft example (a block of 'position startpos', 'go perft N', ..., 'Nodes searched: N')"
else
  send "position startpos" "go perft $perft_depth"
  if read_until '^Nodes searched: '; then
    moves=0 sum=0
    for line in "${got[@]}"; do
      if [[ $line =~ ^[a-h][1-8][a-h][1-8][qrbn]?:\ ([0-9]+)$ ]]; then
        moves=$((moves + 1))
        sum=$((sum + BASH_REMATCH[1]))
      elif [ -n "$line" ] && [[ $line != "Nodes searched: "* ]]; then
        fault "go perft wrote a line of no documented shape: '$line'"
      fi
    done
    total=${got[-1]#Nodes searched: }
    [ "$moves" -eq 20 ] || fault "go perft $perft_depth from the start listed $moves moves, not 20"
    [ "$sum" = "$total" ] || fault "go perft's moves sum to $sum but its total says $total"
    [ "$total" = "$perft_total" ] || fault "README.md's perft example totals $perft_total; the engine counts $total"
    while IFS= read -r line; do
      [[ $line =~ ^[a-h][1-8][a-h][1-8][qrbn]?:\ [0-9]+$ ]] || continue
      printf '%s\n' "${got[@]}" | grep -qxF "$line" || fault "README.md's perft example has '$line'; the engine does not write it"
    done <<<"$perft_example"
  fi
fi

send "position startpos" d
if read_until '^Checkers:'; then
  rows=$(printf '%s\n' "${got[@]}" | grep -cE '^ (\| [PNBRQKpnbrqk ] ){8}\| [1-8]$' || true)
  [ "$rows" -eq 8 ] || fault "d drew $rows rows of the board, not 8"
  printf '%s\n' "${got[@]}" | grep -qxF 'Fen: rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1' ||
    fault "d wrote no 'Fen: ' line of the start position"
  printf '%s\n' "${got[@]}" | grep -qE '^Key: [0-9A-F]{16}$' || fault "d wrote no 'Key: ' line of 16 hexadecimal digits"
fi

send "position startpos" eval
if read_until '^Network evaluation: '; then
  [[ ${got[-1]} =~ ^Network\ evaluation:\ [+-][0-9]+\.[0-9]{2}\ \(white\ side\)$ ]] ||
    fault "eval ended with '${got[-1]}', not 'Network evaluation: +0.54 (white side)' in shape"
  grep -qE '^\| `eval` \|.*`Network evaluation: [+-][0-9]+\.[0-9]{2} \(white side\)`' "$readme" ||
    fault "README.md's row for eval does not show its last line"
fi

send "genfens 3 seed 1 book None" isready
if read_until '^readyok$'; then
  fens=$(printf '%s\n' "${got[@]}" | grep -cE '^info string genfens [1-8pnbrqkPNBRQK/]+ [wb] [KQkqA-Ha-h-]+ ([a-h][36]|-) [0-9]+ [0-9]+$' || true)
  [ "$fens" -eq 3 ] || fault "genfens 3 wrote $fens positions of the form 'info string genfens FEN', not 3"
fi

send quit
[ -z "${engine_in:-}" ] || exec {engine_in}>&-
wait "$engine_pid" || fault "the session's engine exited with status $?"

# The program's arguments: bench, protocol lines, an unknown command.
bench_err=$(mktemp)
trap 'rm -f "$bench_err"' EXIT
if bench_out=$("$engine" bench 2>"$bench_err"); then
  [ ! -s "$bench_err" ] || fault "bench wrote to standard error: $(head -1 "$bench_err")"
  mapfile -t lines <<<"$bench_out"
  if [ ${#lines[@]} -ne 3 ]; then
    fault "bench wrote ${#lines[@]} lines, not 3"
  else
    [[ ${lines[0]} =~ ^positions\ 40\ depth\ 10\ time\ [0-9]+\ ms\ nps\ [0-9]+$ ]] || fault "bench's first line is '${lines[0]}'"
    [[ ${lines[1]} =~ ^nodes\ ([0-9]+)$ ]] || fault "bench's second line is '${lines[1]}'"
    [[ ${lines[2]} =~ ^${BASH_REMATCH[1]:-x}\ nodes\ [0-9]+\ nps$ ]] || fault "bench's last line is '${lines[2]}', not 'N nodes S nps' with N its node count"
  fi
else
  fault "bench exited with status $?"
fi
# The README's bench example, the three lines after "$ ... bench", must have that shape too.
example=$(awk '/^\$ .*morvath-avx2 bench$/ { n = 3; next } n > 0 { print; n-- }' "$readme")
if [ -z "$example" ]; then
  fault "README.md shows no bench run ('\$ build/release/bin/morvath-avx2 bench' and its lines)"
else
  mapfile -t lines <<<"$example"
  [[ ${lines[0]} =~ ^positions\ 40\ depth\ 10\ time\ [0-9]+\ ms\ nps\ [0-9]+$ &&
     ${lines[1]} =~ ^nodes\ ([0-9]+)$ && ${lines[2]} =~ ^${BASH_REMATCH[1]:-x}\ nodes\ [0-9]+\ nps$ ]] ||
    fault "README.md's bench example is not of bench's shape: ${lines[*]}"
fi

out=$("$engine" "position startpos moves e2e4" d 2>/dev/null) || fault "the command line 'position startpos moves e2e4' d exited with status $?"
grep -qxF 'Fen: rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1' <<<"$out" ||
  fault "the command line 'position startpos moves e2e4' d wrote no such Fen line"
status=0
"$engine" "no-such-command" >/dev/null 2>&1 || status=$?
[ $status -eq 2 ] || fault "an unknown command on the command line gave exit status $status, not 2"

# ---- Links ----
# GitHub's anchor of a heading's text.
slug() { LC_ALL=C tr '[:upper:]' '[:lower:]' <<<"$1" | LC_ALL=C sed -e 's/[^a-z0-9 _-]//g' -e 's/ /-/g'; }
# A page's text outside fenced blocks, inline code taken out.
prose() { awk '/^```/ { block = !block; next } !block' "$1" | sed -e 's/`[^`]*`//g'; }
pages=("$readme" "$root"/docs/*.md)
links=0
for page in "${pages[@]}"; do
  dir=$(dirname "$page")
  while IFS= read -r target; do
    links=$((links + 1))
    case $target in http://* | https://* | mailto:*) continue ;; esac
    path=${target%%#*}
    anchor=""
    [[ $target == *"#"* ]] && anchor=${target#*#}
    file=$page
    [ -z "$path" ] || file=$dir/$path
    if [ ! -e "$file" ]; then
      fault "${page#"$root"/} links to '$target': no such file"
      continue
    fi
    if [ -n "$anchor" ] && [[ $file == *.md ]]; then
      found=0
      while IFS= read -r heading; do
        [ "$(slug "$heading")" = "$anchor" ] && { found=1; break; }
      done < <(awk '/^```/ { block = !block; next } !block && /^#+ /' "$file" | sed -E 's/^#+ //')
      [ $found = 1 ] || fault "${page#"$root"/} links to '$target': $(basename "$file") has no such heading"
    fi
  done < <(prose "$page" | grep -oE '\]\([^) ]+\)' | sed -E 's/^\]\((.*)\)$/\1/')
done
[ $links -gt 0 ] || fault "no links found in README.md and docs/*.md"

if [ $faults -gt 0 ]; then
  echo "check_docs: $faults fault(s)" >&2
  exit 1
fi
echo "check_docs: ${#engine_options[@]} options, the tester commands and $links links agree with the docs"
