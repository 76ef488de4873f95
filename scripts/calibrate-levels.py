#!/usr/bin/env python3
"""Checks the strength levels against Stockfish's: for each UCI_Elo asked, a match of the engine
with UCI_LimitStrength against Stockfish limited to the same UCI_Elo (Stockfish's scale is the one
the levels are calibrated on), through scripts/sprt.sh with fastchess. Prints the table that
"Strength levels" in docs/protocol.md shows (level asked, games, won / lost / drawn, score, Elo
difference with its 95% error bar, the rating measured), writes it as CSV, and draws the rating
measured against the one asked, with error bars, into a PNG (gnuplot). Run it again after every
change of strength.

  python3 scripts/calibrate-levels.py ENGINE [--levels 1400,1800,2200] [--games 100]
      [--tc 10+0.1] [--stockfish /usr/games/stockfish] [--concurrency N] [--out DIR]
      [--png docs/strength-levels.png]

A level counts as kept when its score lies within 10 points of the one its rating expects against
its opponent: 40-60% against Stockfish at the same UCI_Elo. Stockfish refuses a UCI_Elo outside its
own range (15.1's is 1350 to 2850) and would play at its default instead, so a level outside it
plays Stockfish at the nearest end of the range and is rated from that opponent's rating.
Matches already finished in DIR (their summary saved beside the games) are read back instead of
played again, so a ladder cut short goes on where it stopped.
"""
import argparse
import csv
import math
import os
import re
import shutil
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def parse_summary(text):
    """Won, lost, drawn and the Elo difference with its error bar, from sprt.sh's summary."""
    games = re.search(r"^games (\d+): W (\d+) / L (\d+) / D (\d+)", text, re.M)
    if games is None:
        return None
    n, w, l, d = (int(x) for x in games.groups())
    return {"games": n, "won": w, "lost": l, "drawn": d}


def elo_with_error(won, lost, drawn):
    """The Elo difference of a score and its 95% error bar, from the trinomial spread of the
    games (the usual formula; infinite at 0% or 100%)."""
    n = won + lost + drawn
    score = (won + drawn / 2) / n
    if score <= 0 or score >= 1:
        return score, math.copysign(math.inf, score - 0.5), math.inf

    def elo(p):
        return -400 * math.log10(1 / p - 1)

    variance = (won * (1 - score) ** 2 + lost * score**2 + drawn * (0.5 - score) ** 2) / n
    spread = 1.959964 * math.sqrt(variance / n)
    low, high = max(score - spread, 1e-9), min(score + spread, 1 - 1e-9)
    return score, elo(score), (elo(high) - elo(low)) / 2


def elo_range(stockfish):
    """The (min, max) of the UCI_Elo an engine takes, from its answer to `uci`."""
    done = subprocess.run([stockfish], input="uci\nquit\n", stdout=subprocess.PIPE, text=True,
                          timeout=30)
    found = re.search(r"option name UCI_Elo type spin default -?\d+ min (-?\d+) max (-?\d+)",
                      done.stdout)
    if found is None:
        sys.exit(f"{stockfish} offers no UCI_Elo option")
    return int(found.group(1)), int(found.group(2))


def rate(level, opponent, result):
    """One level's row: its match's result against Stockfish at `opponent`, the rating that
    measures and whether the level keeps its rating."""
    score, elo, error = elo_with_error(result["won"], result["lost"], result["drawn"])
    expected = 1 / (1 + 10 ** ((opponent - level) / 400))
    return {"level": level, "opponent": opponent, **result, "score": score, "elo": elo,
            "error": error, "measured": opponent + elo, "kept": abs(score - expected) <= 0.1}


def play(args, level, opponent, out):
    """One level's match against Stockfish at the rating `opponent` (or its saved summary);
    returns the summary's text."""
    folder = os.path.join(out, f"level-{level}")
    summary_path = os.path.join(folder, "summary.txt")
    if os.path.exists(summary_path):
        return open(summary_path).read()
    os.makedirs(folder, exist_ok=True)
    command = [
        "bash", os.path.join(ROOT, "scripts", "sprt.sh"), args.engine, args.stockfish,
        "--games", str(args.games), "--tc", args.tc, "--concurrency", str(args.concurrency),
        "--option", "Hash=32", "--option", "Threads=1",
        "--option", "UCI_LimitStrength=true", "--option", f"UCI_Elo={level}",
        "--opponent-option", f"UCI_Elo={opponent}", "--out", folder,
    ]
    print(f"level {level}: {' '.join(command)}", file=sys.stderr)
    done = subprocess.run(command, stdout=subprocess.PIPE, text=True)
    if done.returncode != 0 or parse_summary(done.stdout) is None:
        sys.exit(f"level {level}: the match failed (status {done.returncode}): see {folder}")
    with open(summary_path, "w") as f:
        f.write(done.stdout)
    return done.stdout


def signed(elo):
    return f"{int(round(elo)):+d}" if math.isfinite(elo) else f"{elo:+}"


def draw(rows, png):
    """The rating measured against the one asked, with error bars, beside the line where they
    agree."""
    if shutil.which("gnuplot") is None:
        subprocess.run(["bash", os.path.join(ROOT, "scripts", "setup.sh"), "gnuplot-nox"], check=True)
    data = png + ".dat"
    with open(data, "w") as f:
        for r in rows:
            if math.isfinite(r["error"]):
                f.write(f"{r['level']} {r['measured']:.1f} {r['error']:.1f}\n")
    low = min(r["level"] for r in rows) - 200
    high = max(r["level"] for r in rows) + 200
    script = f"""
set terminal pngcairo size 800,480 font "sans,10" noenhanced
set output "{png}"
set title "UCI_Elo asked and measured against Stockfish's UCI_Elo levels (95% error bars)"
set xlabel "UCI_Elo asked"
set ylabel "rating measured"
set grid
set key top left
set xrange [{low}:{high}]
set yrange [{low}:{high}]
plot x with lines dashtype 2 title "measured = asked", \\
     "{data}" using 1:2:3 with yerrorbars pointtype 7 linewidth 2 title "levels"
"""
    subprocess.run(["gnuplot"], input=script, text=True, check=True)
    os.remove(data)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("engine")
    parser.add_argument("--levels", default="1400,1800,2200")
    parser.add_argument("--games", type=int, default=100)
    parser.add_argument("--tc", default="10+0.1")
    parser.add_argument("--stockfish", default="/usr/games/stockfish")
    parser.add_argument("--concurrency", type=int, default=os.cpu_count() or 1)
    parser.add_argument("--out", default=os.path.expanduser("~/.cache/morvath/levels"))
    parser.add_argument("--png", default=None)
    args = parser.parse_args()
    levels = [int(x) for x in args.levels.split(",") if x]
    os.makedirs(args.out, exist_ok=True)

    lowest, highest = elo_range(args.stockfish)
    rows = []
    for level in levels:
        opponent = min(max(level, lowest), highest)
        rows.append(rate(level, opponent, parse_summary(play(args, level, opponent, args.out))))

    with open(os.path.join(args.out, "levels.csv"), "w", newline="") as f:
        writer = csv.DictWriter(f, fieldnames=list(rows[0]))
        writer.writeheader()
        writer.writerows(rows)
    print("| UCI_Elo | opponent | games | won / lost / drawn | score | Elo difference | measured |")
    print("|---|---|---|---|---|---|---|")
    for r in rows:
        print(f"| {r['level']} | Stockfish UCI_Elo {r['opponent']} | {r['games']} | "
              f"{r['won']} / {r['lost']} / {r['drawn']} | {100 * r['score']:.1f}% | "
              f"{signed(r['elo'])} ± {r['error']:.0f} | {r['measured']:.0f}"
              f"{'' if r['kept'] else ' (outside the band)'} |")
    if args.png:
        draw(rows, args.png)
        print(args.png)
    return 0 if all(r["kept"] for r in rows) else 1


if __name__ == "__main__":
    sys.exit(main())
