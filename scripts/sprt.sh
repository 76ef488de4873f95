#!/usr/bin/env bash
# One engine build against another with fastchess: a sequential probability ratio test by default,
# or a match of a fixed number of games. At the end it prints a short summary to paste into a
# commit message; fastchess's full output stays in a log file whose path is printed.
#
#   bash scripts/sprt.sh NEW_ENGINE OLD_ENGINE [--tc 8+0.08 | --nodes N] [--elo0 0 --elo1 5]
#        [--alpha 0.05 --beta 0.05] [--games N] [--concurrency N] [--option NAME=VALUE]...
#        [--opponent-option NAME=VALUE]... [--fastchess PATH] [--openings FILE] [--seed S]
#        [--pgn FILE] [--out DIR]
#
#   --tc TC             time control, fastchess's form: [moves/]seconds[+increment] (8+0.08)
#   --nodes N           a node limit per move instead (with --tc as well, both apply)
#   --elo0, --elo1      the two hypotheses of the test, in normalized Elo (0 and 5)
#   --alpha, --beta     the test's error rates (0.05 and 0.05)
#   --games N           a fixed match of N games (rounded up to pairs) instead of the test
#   --concurrency N     games at once (the number of cores)
#   --option N=V        an engine option for both engines; Hash 16 and Threads 1 are set unless
#                       overridden here
#   --opponent-option N=V   an option for OLD only, so the script runs gauntlets against other
#                       engines too: --opponent-option OwnBook=false with /usr/games/glaurung
#   --fastchess PATH    the tournament manager (else $FASTCHESS, else /work/tools/fastchess)
#   --openings FILE     EPD openings (default $HOME/.cache/morvath/openings.epd, made with
#                       scripts/make-openings.py when missing), played in a random order fixed by
#                       --seed (1), each opening twice with the colours reversed
#   --pgn FILE          where the games go (default: games.pgn in the run's directory)
#   --out DIR           the run's directory for the log, games and fastchess's state file
#                       (default $HOME/.cache/morvath/matches/DATE-NEW-vs-OLD)
#
# The test uses fastchess's "normalized" model, its default: Elo bounds in normalized Elo (the
# score's distance from 50% in units of its own spread, from pentanomial pair statistics), so
# the games a bound costs do not depend on the draw rate, and bounds compare across time controls
# whose draw rates differ. Fishtest states its bounds this way too. With self-play's many draws,
# 5 normalized Elo is somewhat less than 5 ordinary Elo.
#
# A node limit makes the games repeatable: a build against an identical copy of itself then plays
# both games of every opening alike, the pairs have no spread, the LLR is "nan", and the test
# never ends. Compare different builds, or use a time control.
#
# Examples:
#   bash scripts/sprt.sh build/new/bin/morvath-avx2 build/old/bin/morvath-avx2
#   bash scripts/sprt.sh build/new/bin/morvath-avx2 build/old/bin/morvath-avx2 --elo0 -5 --elo1 0
#   bash scripts/sprt.sh build/new/bin/morvath-avx2 /usr/games/glaurung --games 200 \
#        --opponent-option OwnBook=false
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

usage() {
  sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//' >&2
  exit 2
}

die() {
  echo "sprt.sh: $*" >&2
  exit 2
}

# An engine named by path or by a command on PATH, as an absolute path.
resolve_engine() {
  local found
  found=$(command -v -- "$1" 2>/dev/null) || die "engine not found: $1"
  [[ -x $found && ! -d $found ]] || die "not an executable file: $1"
  realpath -- "$found"
}

[[ $# -ge 2 ]] || usage
case $1 in -h | --help) usage ;; esac
new_engine=$(resolve_engine "$1")
old_engine=$(resolve_engine "$2")
shift 2

tc=""
nodes=""
elo0=0
elo1=5
alpha=0.05
beta=0.05
games=""
concurrency=$(nproc)
fastchess=${FASTCHESS:-/work/tools/fastchess}
default_openings=${HOME}/.cache/morvath/openings.epd
openings=$default_openings
seed=1
pgn=""
out=""
# Options keep the order they were first named in; a later value replaces an earlier one.
option_names=(Hash Threads)
declare -A option_values=([Hash]=16 [Threads]=1)
opponent_names=()
declare -A opponent_values=()

need_value() {
  [[ $2 -ge 2 ]] || die "$1 needs a value"
}

while [[ $# -gt 0 ]]; do
  case $1 in
    --tc) need_value "$1" $#; tc=$2; shift 2 ;;
    --nodes) need_value "$1" $#; nodes=$2; shift 2 ;;
    --elo0) need_value "$1" $#; elo0=$2; shift 2 ;;
    --elo1) need_value "$1" $#; elo1=$2; shift 2 ;;
    --alpha) need_value "$1" $#; alpha=$2; shift 2 ;;
    --beta) need_value "$1" $#; beta=$2; shift 2 ;;
    --games) need_value "$1" $#; games=$2; shift 2 ;;
    --concurrency) need_value "$1" $#; concurrency=$2; shift 2 ;;
    --fastchess) need_value "$1" $#; fastchess=$2; shift 2 ;;
    --openings) need_value "$1" $#; openings=$2; shift 2 ;;
    --seed) need_value "$1" $#; seed=$2; shift 2 ;;
    --pgn) need_value "$1" $#; pgn=$2; shift 2 ;;
    --out) need_value "$1" $#; out=$2; shift 2 ;;
    --option | --opponent-option)
      need_value "$1" $#
      [[ $2 == ?*=?* ]] || die "$1 wants NAME=VALUE, got '$2'"
      name=${2%%=*}
      value=${2#*=}
      if [[ $1 == --option ]]; then
        [[ -v option_values[$name] ]] || option_names+=("$name")
        option_values[$name]=$value
      else
        [[ -v opponent_values[$name] ]] || opponent_names+=("$name")
        opponent_values[$name]=$value
      fi
      shift 2
      ;;
    -h | --help) usage ;;
    *) die "unknown argument: $1 (--help lists them)" ;;
  esac
done

[[ -z $games || $games =~ ^[1-9][0-9]*$ ]] || die "--games wants a positive number, got '$games'"
[[ -z $nodes || $nodes =~ ^[1-9][0-9]*$ ]] || die "--nodes wants a positive number, got '$nodes'"
[[ $concurrency =~ ^[1-9][0-9]*$ ]] || die "--concurrency wants a positive number"
[[ $seed =~ ^[0-9]+$ ]] || die "--seed wants a number"
if [[ -z $tc && -z $nodes ]]; then
  tc=8+0.08
fi

if [[ -d $fastchess || ! -x $fastchess ]]; then
  die "fastchess not found at '$fastchess': build it (https://github.com/Disservin/fastchess,
  make -j2) and name it with --fastchess PATH or \$FASTCHESS, or put it at /work/tools/fastchess"
fi
fastchess=$(realpath -- "$fastchess")

# The openings: made once and cached. A lock keeps two runs (or a run and a generation started by
# hand under the same lock) from making the file twice at the same time.
if [[ ! -s $openings ]]; then
  [[ $openings == "$default_openings" ]] || die "openings file not found: $openings"
  mkdir -p "$(dirname "$openings")"
  echo "sprt.sh: making $openings with scripts/make-openings.py (once; a few minutes)" >&2
  # shellcheck disable=SC2016 # the inner shell expands its own arguments
  flock "$openings.lock" bash -c '[[ -s $1 ]] || python3 "$2" --out "$1"' _ "$openings" \
    "$root/scripts/make-openings.py"
  [[ -s $openings ]] || die "could not make $openings"
fi
openings=$(realpath -- "$openings")
opening_count=$(grep -c . "$openings" || true)

new_name=$(basename -- "$new_engine")
old_name=$(basename -- "$old_engine")
if [[ $new_name == "$old_name" ]]; then
  new_name+="-new"
  old_name+="-old"
fi

if [[ -z $out ]]; then
  out=${HOME}/.cache/morvath/matches/$(date +%Y%m%d-%H%M%S)-${new_name}-vs-${old_name}
fi
mkdir -p "$out"
out=$(realpath -- "$out")
log=$out/fastchess.log
[[ -n $pgn ]] || pgn=$out/games.pgn
mkdir -p "$(dirname -- "$pgn")"
pgn=$(realpath -- "$pgn")

limits=()
[[ -n $tc ]] && limits+=("tc=$tc")
[[ -n $nodes ]] && limits+=("nodes=$nodes")

engine_options() {  # $1: "new" or "old"
  local name
  for name in "${option_names[@]}"; do
    if [[ $1 == old && -v opponent_values[$name] ]]; then
      printf '%s\n' "option.$name=${opponent_values[$name]}"
    else
      printf '%s\n' "option.$name=${option_values[$name]}"
    fi
  done
  if [[ $1 == old ]]; then
    for name in "${opponent_names[@]}"; do
      [[ -v option_values[$name] ]] || printf '%s\n' "option.$name=${opponent_values[$name]}"
    done
  fi
}
mapfile -t new_options < <(engine_options new)
mapfile -t old_options < <(engine_options old)

if [[ -z $games && -n $nodes ]] && cmp -s -- "$new_engine" "$old_engine"; then
  echo "sprt.sh: warning: the same build on both sides with a node limit: the test cannot end" >&2
fi

if [[ -n $games ]]; then
  rounds=$(((games + 1) / 2))
  mode=(-rounds "$rounds")
else
  # The test ends on its verdict; the round count is only a ceiling it should not reach.
  rounds=100000
  mode=(-rounds "$rounds" -sprt "elo0=$elo0" "elo1=$elo1" "alpha=$alpha" "beta=$beta"
        model=normalized)
fi

args=(
  -engine "cmd=$new_engine" "name=$new_name" "${new_options[@]}"
  -engine "cmd=$old_engine" "name=$old_name" "${old_options[@]}"
  -each proto=uci "${limits[@]}"
  -openings "file=$openings" format=epd order=random
  -srand "$seed"
  "${mode[@]}"
  -repeat
  -concurrency "$concurrency"
  -recover
  -pgnout "file=$pgn"
  -log "file=$out/fastchess-warnings.log" level=warn
  -config "outname=$out/config.json"
)

{
  echo "new: $new_engine"
  echo "old: $old_engine"
  printf 'command:'
  printf ' %q' "$fastchess" "${args[@]}"
  echo
} > "$out/command.txt"
echo "sprt.sh: log $log" >&2

# fastchess runs from the run's directory: whatever it writes beside itself lands there. Its
# output goes to the log and is followed on the terminal without the "Started game" lines.
# Ctrl-C reaches fastchess, which stops the games and prints its results; the summary follows.
(cd "$out" && exec "$fastchess" "${args[@]}") > "$log" 2>&1 &
fastchess_pid=$!
trap 'kill -INT "$fastchess_pid" 2>/dev/null || true' INT TERM
tail -n +1 -F --pid="$fastchess_pid" "$log" 2>/dev/null | grep --line-buffered -v '^Started game' &
follow_pid=$!
status=0
wait "$fastchess_pid" || status=$?
while kill -0 "$fastchess_pid" 2>/dev/null; do
  status=0
  wait "$fastchess_pid" || status=$?
done
wait "$follow_pid" 2>/dev/null || true
trap - INT TERM

limit_text=${tc:+tc $tc}
[[ -n $tc && -n $nodes ]] && limit_text+=", "
limit_text+=${nodes:+$nodes nodes per move}

# The summary is read out of the log; values reach Python through the environment, so paths and
# option values need no quoting.
SUMMARY_LOG=$log SUMMARY_STATUS=$status SUMMARY_SPRT=${games:+no} \
SUMMARY_NEW=$new_engine SUMMARY_OLD=$old_engine SUMMARY_NEW_NAME=$new_name \
SUMMARY_OLD_NAME=$old_name SUMMARY_LIMIT=$limit_text \
SUMMARY_NEW_OPTIONS="${new_options[*]#option.}" SUMMARY_OLD_OPTIONS="${old_options[*]#option.}" \
SUMMARY_BOOK="$(basename -- "$openings") ($opening_count positions, random order, seed $seed, colours reversed)" \
SUMMARY_CONCURRENCY=$concurrency SUMMARY_GAMES=$games \
SUMMARY_TEST="elo0=$elo0 elo1=$elo1 alpha=$alpha beta=$beta" \
python3 - <<'EOF'
import os
import re
import sys

env = os.environ
log_path = env["SUMMARY_LOG"]
text = open(log_path, errors="replace").read()
new_name, old_name = env["SUMMARY_NEW_NAME"], env["SUMMARY_OLD_NAME"]


def last(pattern):
    found = re.findall(pattern, text, re.M)
    return found[-1] if found else None


lines = [f"{new_name} vs {old_name}, {env['SUMMARY_LIMIT']}, options {env['SUMMARY_NEW_OPTIONS']}"]
if env["SUMMARY_OLD_OPTIONS"] != env["SUMMARY_NEW_OPTIONS"]:
    lines.append(f"{old_name} options {env['SUMMARY_OLD_OPTIONS']}")
lines.append(f"new {env['SUMMARY_NEW']}")
lines.append(f"old {env['SUMMARY_OLD']}")
lines.append(f"openings {env['SUMMARY_BOOK']}, concurrency {env['SUMMARY_CONCURRENCY']}")

results = last(r"^Games: (\d+), Wins: (\d+), Losses: (\d+), Draws: (\d+), Points: ([\d.]+) \(([\d.]+) %\)")
if results is None:
    lines.append("no results: fastchess stopped before a game ended")
else:
    n, w, l, d, points, percent = results
    lines.append(f"games {n}: W {w} / L {l} / D {d}, score {percent} % ({points} points)")
    elo = last(r"^Elo: ([^,]+), nElo: (.+)$")
    if elo:
        lines.append(f"Elo {elo[0]} (normalized {elo[1]})")
    penta = last(r"^Ptnml\(0-2\): (\[[^\]]*\])")
    if penta:
        lines.append(f"pairs LL, LD, WL+DD, WD, WW: {penta}")

if env["SUMMARY_SPRT"] != "no":
    head = f"SPRT {env['SUMMARY_TEST']} (normalized)"
    llr = last(r"^LLR: (\S+) \(\S+%\) \((\S+), (\S+)\) \[")
    if llr is None:
        lines.append(f"{head}: no LLR reported")
    else:
        value, lower, upper = (float(x) for x in llr)
        # fastchess's own closing line says "H1 was accepted" also when the rounds run out with no
        # verdict, so the verdict is read from the LLR and its bounds instead.
        if value >= upper:
            verdict = "H1 accepted: passed"
        elif value <= lower:
            verdict = "H0 accepted: failed"
        else:
            verdict = "no verdict: stopped before either bound"
        lines.append(f"{head}: LLR {llr[0]} ({llr[1]}, {llr[2]}), {verdict}")
else:
    lines.append(f"fixed match of {env['SUMMARY_GAMES']} games, no SPRT")

# Every game ends on a line "Finished game N (WHITE vs BLACK): RESULT {REASON}"; the reason names
# the colour, not the engine, so the colour is mapped back to the engine's name.
kinds = (("time losses", r"(White|Black) loses on time"),
         ("disconnects", r"(White|Black) disconnects"),
         ("stalls", r"(White|Black)'s connection stalls"),
         ("illegal moves", r"(White|Black) makes an illegal move"))
problems = {}
finished = re.findall(r"^Finished game \d+ \((.+) vs (.+)\): \S+ \{(.*)\}$", text, re.M)
for white, black, reason in finished:
    for kind, pattern in kinds:
        match = re.match(pattern, reason)
        if match:
            who = white if match.group(1) == "White" else black
            counts = problems.setdefault(kind, {})
            counts[who] = counts.get(who, 0) + 1
if problems:
    for kind, counts in problems.items():
        lines.append(f"{kind}: " + ", ".join(f"{who} {count}" for who, count in sorted(counts.items())))
else:
    lines.append("time losses, disconnects, illegal moves: none")
# fastchess warns on standard output, for instance of an option the engine does not have.
warnings = list(dict.fromkeys(re.findall(r"^Warning.*$", text, re.M)))
lines.extend(warnings[:5])
if len(warnings) > 5:
    lines.append(f"and {len(warnings) - 5} more warnings")
status = int(env["SUMMARY_STATUS"])
if status != 0:
    lines.append(f"fastchess exited with status {status}: see the log")

print()
print("-" * 72)
print("\n".join(lines))
print("-" * 72)
print(f"log {log_path}")
sys.exit(0 if results is not None else 1)
EOF
