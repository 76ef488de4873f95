#!/usr/bin/env python3
"""How punctually the engine answers "go movetime T".

Starts the engine, sends "go movetime T" from several positions for several T (and once more with
a Move Overhead), and measures on this side of the pipe the time from writing the command to
reading "bestmove": what a tournament manager checks. Prints, per setting, the median and the
largest answer time and how many answers came after T. Timing on a shared machine is noisy, so
this is a report, not a test.

    python3 scripts/movetime-check.py [ENGINE] [--rounds N]
"""
import argparse
import os
import statistics
import sys
import time

from uci_engine import UciEngine

POSITIONS = [
    "startpos",
    "fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "fen 8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "fen r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "fen 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
]


def default_engine():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    for variant in ("avx2", "bmi2", "base"):
        path = os.path.join(root, "build", "release", "bin", "morvath-" + variant)
        if os.access(path, os.X_OK):
            return path
    sys.exit("no engine found; build it first or name it on the command line")


def measure(engine, move_time, rounds):
    times = []
    for _ in range(rounds):
        for position in POSITIONS:
            engine.send("position " + position)
            engine.ready()
            begin = time.monotonic()
            engine.send(f"go movetime {move_time}")
            engine.wait_for("bestmove")
            times.append((time.monotonic() - begin) * 1000.0)
    return times


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("engine", nargs="?", default=None)
    parser.add_argument("--rounds", type=int, default=4)
    args = parser.parse_args()

    engine = UciEngine(args.engine or default_engine(), name="the engine")
    engine.uci()
    print(f"{'movetime':>9} {'overhead':>9} {'answers':>8} {'median ms':>10} {'max ms':>8} "
          f"{'late':>5}")
    for overhead, move_time in [(0, 20), (0, 50), (0, 100), (0, 250), (0, 1000), (50, 250)]:
        engine.send(f"setoption name Move Overhead value {overhead}")
        times = measure(engine, move_time, args.rounds)
        late = sum(1 for t in times if t > move_time)
        print(f"{move_time:>9} {overhead:>9} {len(times):>8} {statistics.median(times):>10.1f} "
              f"{max(times):>8.1f} {late:>5}")
    engine.close()


if __name__ == "__main__":
    main()
