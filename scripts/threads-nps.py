#!/usr/bin/env python3
"""Nodes per second with one thread and with several, engine against engine.

Each engine named searches six middle-game positions with "go movetime T", once per thread count,
the engines taking turns position by position so that the machine's moods fall on all of them
alike. Prints, per engine and thread count, the nodes per second of each position's last "info"
line summed over the positions, and the ratio of each thread count to one thread. Timing on a
shared machine is noisy, so this is a report, not a test.

    python3 scripts/threads-nps.py ENGINE [ENGINE ...] [--threads 1 2] [--movetime 5000]
"""
import argparse

from uci_engine import UciEngine

POSITIONS = [
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8",
    "r2q1rk1/pp1bppbp/2np1np1/8/3NP3/2N1BP2/PPPQ2PP/R3KB1R w KQ - 3 9",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "2rq1rk1/pp1bppbp/3p1np1/4n3/3NP3/1BN1BP2/PPPQ2PP/2KR3R w - - 9 13",
    "r2qr1k1/1b1nbppp/p2p1n2/1pp1p3/4P3/2PP1N1P/PPBN1PP1/R1BQR1K1 w - - 0 13",
]


def search(engine, threads, fen, movetime):
    with UciEngine(engine, stderr=None) as process:
        process.send(f"setoption name Threads value {threads}")
        process.send("ucinewgame")
        process.send(f"position fen {fen}")
        process.send(f"go movetime {movetime}")
        nps = 0
        for line in process.lines_until("bestmove"):
            words = line.split()
            if words[:2] == ["info", "depth"] and "nps" in words:
                nps = int(words[words.index("nps") + 1])
        return nps


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("engines", nargs="+")
    parser.add_argument("--threads", type=int, nargs="+", default=[1, 2])
    parser.add_argument("--movetime", type=int, default=5000)
    args = parser.parse_args()
    totals = {(e, t): 0 for e in args.engines for t in args.threads}
    for fen in POSITIONS:
        for threads in args.threads:
            for engine in args.engines:
                totals[(engine, threads)] += search(engine, threads, fen, args.movetime)
    for engine in args.engines:
        one = totals[(engine, args.threads[0])] or 1
        for threads in args.threads:
            total = totals[(engine, threads)]
            print(f"{engine}: threads {threads}: {total // len(POSITIONS)} nps "
                  f"(x{total / one:.2f} of {args.threads[0]})")


if __name__ == "__main__":
    main()
