#!/usr/bin/env python3
"""A file of balanced opening positions for engine matches, the same file for the same seed.

Each candidate is a run of random legal plies from the start position; Stockfish then searches it
to a fixed depth and the position is kept only when the score is small (within +-MARGIN
centipawns, no mate), so that a match measures the engines rather than the luck of the draw.
Stockfish lists the legal moves ("go perft 1") as well, so no chess library is needed.

The file is reproducible: the moves are drawn with random.Random(seed) from the sorted move list,
Stockfish runs with one thread, and its hash is cleared ("ucinewgame") before every search, so
the same seed, depth and Stockfish build give the same positions in the same order. Identical
positions are written once. One line per position: the first four fields of its FEN (plain EPD).

    python3 scripts/make-openings.py [--count N] [--seed S] [--depth D] [--plies P]
                                     [--margin CP] [--stockfish PATH] --out FILE

The file is written under a temporary name and renamed at the end, so a reader never sees half
of it. Progress goes to standard error.
"""
import argparse
import os
import random
import sys
import time

from uci_engine import UciEngine


class Stockfish(UciEngine):
    def __init__(self, path):
        super().__init__(path, name="stockfish")
        self.uci()
        self.send("setoption name Threads value 1")
        self.send("setoption name Hash value 16")
        self.ready()

    def legal_moves(self, moves):
        """The legal moves after `moves` from the start position, sorted, so that the draw does
        not depend on the order Stockfish happens to list them in."""
        self.send(position(moves))
        self.send("go perft 1")
        found = []
        while True:
            line = self.read()
            if line.startswith("Nodes searched"):
                return sorted(found)
            head, sep, _ = line.partition(":")
            if sep and 4 <= len(head) <= 5 and head[0] in "abcdefgh" and head[1] in "12345678":
                found.append(head)

    def score(self, moves, depth):
        """(kind, value) of the last "info ... score" line of a fixed-depth search: kind is
        "cp" or "mate", from the side to move's point of view."""
        self.send("ucinewgame")
        self.ready()
        self.send(position(moves))
        self.send(f"go depth {depth}")
        last = None
        while True:
            line = self.read()
            if line.startswith("bestmove"):
                return last
            if line.startswith("info") and " score " in line:
                words = line.split()
                at = words.index("score")
                if words[at + 1] in ("cp", "mate"):
                    last = (words[at + 1], int(words[at + 2]))

    def fen(self, moves):
        self.send(position(moves))
        self.send("d")
        line = self.wait_for("Fen:")
        # "d" prints a few more lines (key, checkers) after the FEN: read up to a known end.
        self.ready()
        return line[len("Fen:"):].strip()


def position(moves):
    return "position startpos" + (" moves " + " ".join(moves) if moves else "")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--count", type=int, default=3000, help="positions to write (3000)")
    parser.add_argument("--seed", type=int, default=1, help="random seed (1)")
    parser.add_argument("--depth", type=int, default=10, help="Stockfish search depth (10)")
    parser.add_argument("--plies", type=int, default=8, help="random plies from the start (8)")
    parser.add_argument("--margin", type=int, default=50,
                        help="largest absolute score kept, centipawns (50)")
    parser.add_argument("--stockfish", default=os.environ.get("STOCKFISH", "/usr/games/stockfish"),
                        help="Stockfish binary ($STOCKFISH or /usr/games/stockfish)")
    parser.add_argument("--out", required=True, help="output file")
    args = parser.parse_args()
    if args.count < 1 or args.depth < 1 or args.plies < 1:
        sys.exit("--count, --depth and --plies must be positive")

    rng = random.Random(args.seed)
    engine = Stockfish(args.stockfish)
    kept = []
    seen = set()
    tries = 0
    # Balanced positions are a fair share of the random ones; a limit keeps an impossible request
    # (a tiny margin, a huge count of distinct positions) from running for ever.
    max_tries = 100 * args.count + 1000
    started = time.monotonic()
    while len(kept) < args.count and tries < max_tries:
        tries += 1
        moves = []
        for _ in range(args.plies):
            legal = engine.legal_moves(moves)
            if not legal:
                break
            moves.append(rng.choice(legal))
        if len(moves) < args.plies or not engine.legal_moves(moves):
            continue  # the game ended (mate or stalemate) within the random plies
        result = engine.score(moves, args.depth)
        if result is None or result[0] != "cp" or abs(result[1]) > args.margin:
            continue
        epd = " ".join(engine.fen(moves).split()[:4])
        if epd in seen:
            continue
        seen.add(epd)
        kept.append(epd)
        if len(kept) % 100 == 0 or len(kept) == args.count:
            elapsed = time.monotonic() - started
            print(f"{len(kept)}/{args.count} kept, {tries} tried, {elapsed:.0f} s", file=sys.stderr,
                  flush=True)
    engine.close()

    if len(kept) < args.count:
        print(f"warning: only {len(kept)} positions after {tries} tries", file=sys.stderr)
    out_dir = os.path.dirname(os.path.abspath(args.out))
    os.makedirs(out_dir, exist_ok=True)
    temporary = f"{args.out}.tmp{os.getpid()}"
    with open(temporary, "w") as out:
        for epd in kept:
            out.write(epd + "\n")
    os.replace(temporary, args.out)
    print(f"wrote {len(kept)} positions to {args.out} (seed {args.seed}, depth {args.depth}, "
          f"{tries} tried)", file=sys.stderr)


if __name__ == "__main__":
    main()
