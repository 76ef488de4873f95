#!/usr/bin/env python3
"""Games with every option in use, as users run the engine: a table of self-play matches through
cutechess-cli (which, unlike fastchess, ponders), each with its own options and time control, all
logged. At the end it prints, per match and in all, the games, the results, the time losses,
illegal moves, crashes and hangs, and the longest move as a share of the clock left, and it checks
the kernel log for engines that died. Exit status 1 when any game ended in a time loss, an
illegal move, a crash or a hang.

  python3 scripts/option-games.py ENGINE [--out DIR] [--only NAME,...] [--scale F]
      [--concurrency N] [--cutechess PATH] [--list]

  --out DIR        where each match's games (games.pgn), cutechess-cli's output (cutechess.log),
                   the lines to and from the engines that set and spend the clock (clock.log),
                   each engine's standard error and the match's summary go, a folder per match
                   (default ~/.cache/morvath/option-games); a match whose summary is there already
                   is read back, not played again, so a run cut short goes on where it stopped
  --only NAMES     play only these matches (comma-separated; --list shows them)
  --scale F        play F times each match's games (at least 2), e.g. 0.05 for a quick check
  --concurrency N  games at once; by default the cores divided by the threads a game keeps busy
                   (two engines, each with its Threads, each busy all the time when pondering)
  --cutechess P    cutechess-cli (else $CUTECHESS, else /work/tools/cutechess-cli, else PATH)

The tablebase matches read $SYZYGY_PATH (default ../shared/syzygy beside the project).

Standard games start from the balanced openings of scripts/make-openings.py (the same cached
file as scripts/sprt.sh's, made when missing), Chess960 games from the 960 start positions,
each opening played twice with the colours reversed. No adjudication: every game is played out.
"""
import argparse
import importlib.util
import os
import re
import shutil
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SYZYGY = os.environ.get("SYZYGY_PATH", os.path.join(ROOT, "..", "shared", "syzygy"))
NET = os.path.join(ROOT, "eval", "networks")

# The matches: name, time control (cutechess-cli's moves/seconds+increment), games, options for
# both sides, options for the second side only, pondering, Chess960. "all" turns on every option
# a GUI would: two threads, pondering, three lines, the tablebases, winning chances, a larger
# cache, a network file named by path and a move overhead.
ALL = {"Threads": "2", "MultiPV": "3", "SyzygyPath": SYZYGY, "UCI_ShowWDL": "true",
       "Hash": "64", "EvalFile": "NET", "Move Overhead": "10"}
MATCHES = [
    ("threads-ponder", "1+0.01", 400, {"Threads": "2"}, {}, True, False),
    ("ponder-fast", "0.3+0.003", 400, {}, {}, True, False),
    ("multipv", "1+0.01", 300, {"MultiPV": "3"}, {}, False, False),
    ("chess960", "1+0.01", 300, {}, {}, False, True),
    ("tablebases", "1+0.01", 300, {"SyzygyPath": SYZYGY}, {}, False, False),
    ("levels-low-mid", "1+0.01", 200, {"UCI_LimitStrength": "true", "UCI_Elo": "1000"},
     {"UCI_Elo": "1700"}, False, False),
    ("levels-mid-high", "3+0.03", 200, {"UCI_LimitStrength": "true", "UCI_Elo": "1800"},
     {"UCI_Elo": "2400"}, True, False),
    ("all-fast", "0.3+0.003", 400, ALL, {}, True, True),
    ("all-3s", "3+0.03", 200, ALL, {}, True, True),
    ("all-standard-3s", "3+0.03", 100, ALL, {}, True, False),
    ("all-sudden-death", "10", 100, ALL, {}, True, True),
    ("all-10s", "10+0.1", 100, ALL, {}, True, False),
]

spec = importlib.util.spec_from_file_location("clock_report",
                                              os.path.join(ROOT, "scripts", "clock-report.py"))
clock_report = importlib.util.module_from_spec(spec)
spec.loader.exec_module(clock_report)


def chess960_starts():
    """The 960 start positions by Scharnagl's numbering, castling rights as the rooks' files."""
    for n in range(960):
        rank = [None] * 8
        n, b1 = divmod(n, 4)
        rank[2 * b1 + 1] = "B"
        n, b2 = divmod(n, 4)
        rank[2 * b2] = "B"
        n, q = divmod(n, 6)
        rank[[i for i in range(8) if rank[i] is None][q]] = "Q"
        knights = [(0, 1), (0, 2), (0, 3), (0, 4), (1, 2), (1, 3), (1, 4), (2, 3), (2, 4), (3, 4)][n]
        free = [i for i in range(8) if rank[i] is None]
        for k in knights:
            rank[free[k]] = "N"
        free = [i for i in range(8) if rank[i] is None]
        for i, p in zip(free, "RKR"):
            rank[i] = p
        rooks = [i for i in range(8) if rank[i] == "R"]
        files = "".join("abcdefgh"[i] for i in reversed(rooks))
        back = "".join(rank)
        yield (f"{back.lower()}/pppppppp/8/8/8/8/PPPPPPPP/{back} w "
               f"{files.upper()}{files} -")


def openings(out, chess960):
    if chess960:
        path = os.path.join(out, "chess960-starts.epd")
        if not os.path.exists(path):
            with open(path + ".tmp", "w") as f:
                f.writelines(line + "\n" for line in chess960_starts())
            os.replace(path + ".tmp", path)
        return path
    path = os.path.expanduser("~/.cache/morvath/openings.epd")
    if not os.path.exists(path):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        subprocess.run([sys.executable, os.path.join(ROOT, "scripts", "make-openings.py"),
                        "--out", path], check=True)
    return path


def engine_args(engine, name, options, ponder, stderr):
    args = ["-engine", f"name={name}", f"cmd={engine}", "proto=uci", f"stderr={stderr}"]
    for key, value in options.items():
        if value == "NET":
            nets = sorted(f for f in os.listdir(NET) if f.endswith(".mvnn"))
            value = os.path.join(NET, nets[0])
        if key.startswith("UCI_") and key not in ("UCI_LimitStrength", "UCI_Elo"):
            # cutechess-cli sets the UCI_ options it knows itself and drops the others: these
            # go to the engine as written lines, as a GUI's own settings would.
            args.append(f"initstr=setoption name {key} value {value}")
        else:
            args.append(f"option.{key}={value}")
    if ponder:
        args.append("ponder")
    return args


def threads_per_game(options, ponder):
    per_engine = int(options.get("Threads", "1"))
    # Without pondering an engine rests while the other thinks: one engine's threads at a time.
    return 2 * per_engine if ponder else per_engine


# The debug lines that make up a move's time and clock.
CLOCK_WORDS = {"position", "go", "ponderhit", "bestmove"}


def play(args, match, folder):
    name, tc, games, options, second, ponder, chess960 = match
    summary = os.path.join(folder, "summary.txt")
    if os.path.exists(summary):
        return
    os.makedirs(folder, exist_ok=True)
    games = max(2, 2 * round(games * args.scale / 2))
    concurrency = args.concurrency or max(1, (os.cpu_count() or 1) //
                                          threads_per_game(options, ponder))
    pgn = os.path.join(folder, "games.pgn")
    if os.path.exists(pgn):
        os.remove(pgn)
    # With -debug cutechess-cli echoes every line to and from the engines, timed to the
    # millisecond on the clock it charges the engines by; the lines that set and spend the clock
    # are kept in clock.log, the rest of the chatter dropped. ("-debug all" also sends the
    # engines "debug on", which adds a few info strings per search.)
    command = [args.cutechess, "-debug", "all"]
    command += engine_args(args.engine, "first", options, ponder,
                           os.path.join(folder, "stderr-first.txt"))
    command += engine_args(args.engine, "second", {**options, **second}, ponder,
                           os.path.join(folder, "stderr-second.txt"))
    command += ["-each", f"tc={tc}", "-variant", "fischerandom" if chess960 else "standard",
                "-openings", f"file={openings(args.out, chess960)}", "format=epd",
                "order=random", "-repeat", "-games", "2", "-rounds", str(games // 2),
                "-concurrency", str(concurrency), "-srand", "1", "-pgnout", pgn,
                "-ratinginterval", "0"]
    print(f"{name}: {games} games at {tc}, {concurrency} at a time", file=sys.stderr)
    with open(os.path.join(folder, "cutechess.log"), "w") as log, \
            open(os.path.join(folder, "clock.log"), "w") as clock:
        log.write(" ".join(command) + "\n")
        log.flush()
        run = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                               text=True, errors="replace", bufsize=1 << 16)
        for line in run.stdout:
            m = clock_report.DEBUG_LINE.match(line)
            if not m:
                log.write(line)
            elif m.group(5).split(" ", 1)[0] in CLOCK_WORDS:
                clock.write(line)
        done = run.wait()
    if done != 0:
        sys.exit(f"{name}: cutechess-cli failed (status {done}): see {folder}")
    with open(summary, "w") as f:
        f.write(f"{name} {tc} {games}\n")


def tally(folder):
    """What the match's games say: results of the first side, abnormal endings, longest move."""
    counts = {"games": 0, "won": 0, "lost": 0, "drawn": 0, "time": 0, "illegal": 0,
              "crash": 0, "share": 0.0}
    pgn = os.path.join(folder, "games.pgn")
    # The clock from the debug lines when the match kept them; else replayed from the PGN's move
    # times, which cutechess-cli rounds (to 0.01 s from 0.1 s, to 0.1 s from 1 s), so that over a
    # long game the replayed clock drifts by tenths of a second: "~" marks that figure.
    clock_log = os.path.join(folder, "clock.log")
    exact = os.path.exists(clock_log) and os.path.getsize(clock_log) > 0
    counts["exact"] = exact
    for tags, text in clock_report.games([pgn]):
        counts["games"] += 1
        first_white = tags.get("White") == "first"
        result = tags.get("Result", "*")
        if result == "1/2-1/2":
            counts["drawn"] += 1
        elif (result == "1-0") == first_white and result != "*":
            counts["won"] += 1
        elif result != "*":
            counts["lost"] += 1
        termination = tags.get("Termination", "normal")
        if "time" in termination:
            counts["time"] += 1
        elif "illegal" in termination:
            counts["illegal"] += 1
        elif termination in ("abandoned", "stalled connection", "unterminated") or result == "*":
            counts["crash"] += 1
        clock = clock_report.clock_of(tags.get("TimeControl", ""))
        if clock is None or exact:
            continue
        first = 1 if " b " in tags.get("FEN", " w ") else 0
        for _, _, spent, left in clock_report.moves_on_clock(text, clock, first):
            if left > 0:
                counts["share"] = max(counts["share"], spent / left)
    if exact:
        with open(clock_log) as f:
            for _, spent, left in clock_report.moves_from_debug(f):
                if left > 0:
                    counts["share"] = max(counts["share"], spent / left)
    return counts


def share_text(counts):
    return ("" if counts["exact"] else "~") + f"{100 * counts['share']:.1f}%"


def kernel_deaths(engine):
    """Lines of the kernel log that name the engine's program: segmentation faults and the like."""
    try:
        text = subprocess.run(["dmesg"], capture_output=True, text=True).stdout
    except OSError:
        return None
    program = os.path.basename(engine)[:15]
    return [line for line in text.splitlines() if program in line]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("engine", nargs="?")
    parser.add_argument("--out", default=os.path.expanduser("~/.cache/morvath/option-games"))
    parser.add_argument("--only", default="")
    parser.add_argument("--scale", type=float, default=1.0)
    parser.add_argument("--concurrency", type=int, default=0)
    parser.add_argument("--cutechess", default=os.environ.get("CUTECHESS", ""))
    parser.add_argument("--list", action="store_true")
    args = parser.parse_args()
    if args.list:
        for name, tc, games, options, second, ponder, chess960 in MATCHES:
            extra = (["ponder"] if ponder else []) + (["Chess960"] if chess960 else [])
            print(f"{name}: {games} games at {tc}; {options} {second or ''} {' '.join(extra)}")
        return 0
    if not args.engine:
        parser.error("the engine is missing")
    args.engine = os.path.realpath(shutil.which(args.engine) or args.engine)
    if not os.access(args.engine, os.X_OK):
        sys.exit(f"not an engine: {args.engine}")
    if not args.cutechess:
        args.cutechess = ("/work/tools/cutechess-cli" if os.access("/work/tools/cutechess-cli",
                                                                  os.X_OK)
                          else shutil.which("cutechess-cli") or "")
    if not args.cutechess:
        sys.exit("cutechess-cli not found: build it (https://github.com/cutechess/cutechess) and "
                 "name it with --cutechess PATH or $CUTECHESS")
    wanted = [x for x in args.only.split(",") if x]
    unknown = set(wanted) - {m[0] for m in MATCHES}
    if unknown:
        sys.exit(f"unknown match: {', '.join(sorted(unknown))} (--list shows them)")
    os.makedirs(args.out, exist_ok=True)
    deaths_before = kernel_deaths(args.engine)

    total = {}
    print("| match | time control | games | won / lost / drawn (first) | time losses | "
          "illegal moves | crashes or hangs | longest move |")
    print("|---|---|---|---|---|---|---|---|")
    for match in MATCHES:
        if wanted and match[0] not in wanted:
            continue
        folder = os.path.join(args.out, match[0])
        play(args, match, folder)
        c = tally(folder)
        for key, value in c.items():
            if key == "share":
                total[key] = max(total.get(key, 0), value)
            elif key == "exact":
                total[key] = total.get(key, True) and value
            else:
                total[key] = total.get(key, 0) + value
        print(f"| {match[0]} | {match[1]} | {c['games']} | {c['won']} / {c['lost']} / "
              f"{c['drawn']} | {c['time']} | {c['illegal']} | {c['crash']} | "
              f"{share_text(c)} |", flush=True)
    if total:
        print(f"| all | | {total['games']} | {total['won']} / {total['lost']} / {total['drawn']} "
              f"| {total['time']} | {total['illegal']} | {total['crash']} | "
              f"{share_text(total)} |")
        if not total["exact"]:
            print("~: replayed from the PGN's rounded move times, not exact")
    deaths_after = kernel_deaths(args.engine)
    if deaths_before is not None and deaths_after is not None:
        new = deaths_after[len(deaths_before):]
        print(f"kernel log: {len(new)} new lines naming the engine")
        for line in new:
            print(f"  {line}")
        total["crash"] = total.get("crash", 0) + len(new)
    bad = total.get("time", 0) + total.get("illegal", 0) + total.get("crash", 0)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
