#!/usr/bin/env python3
"""Whether the engine's moves keep the tablebases' verdict, on random positions.

Draws random legal positions of three and four pieces (no castling, no en passant, halfmove clock
0) from a seed, lets the engine choose a move in each with "go movetime T" and the tables loaded,
and asks Fathom's command-line prober (Debian's fathom) for the verdict of the position and of the
one after the engine's move: the move keeps the verdict when the second is the first turned round.
Prints the count by verdict and every position where the move lost ground.

    python3 scripts/tablebase-check.py ENGINE --tables DIR [--positions 5000] [--movetime 100]
                                          [--threads N]

With --threads the engine searches on that many threads (every thread probes the tables).
"""
import argparse
import random
import subprocess

from uci_engine import UciEngine

FATHOM = "/usr/games/fathom"
TURNED = {"Win": "Loss", "Loss": "Win", "CursedWin": "BlessedLoss", "BlessedLoss": "CursedWin",
          "Draw": "Draw"}
KNIGHT = [(1, 2), (2, 1), (-1, 2), (-2, 1), (1, -2), (2, -1), (-1, -2), (-2, -1)]
KING = [(1, 0), (-1, 0), (0, 1), (0, -1), (1, 1), (1, -1), (-1, 1), (-1, -1)]


def attacked(board, square, by_white):
    """Whether a piece of the given colour attacks square (file, rank) on board {square: letter}."""
    f, r = square
    for (df, dr) in KNIGHT:
        p = board.get((f + df, r + dr))
        if p and p == ("N" if by_white else "n"):
            return True
    for (df, dr) in KING:
        p = board.get((f + df, r + dr))
        if p and p == ("K" if by_white else "k"):
            return True
    pawn_rank = r - 1 if by_white else r + 1
    for df in (-1, 1):
        if board.get((f + df, pawn_rank)) == ("P" if by_white else "p"):
            return True
    for directions, sliders in (([(1, 0), (-1, 0), (0, 1), (0, -1)], "RQ"),
                                ([(1, 1), (1, -1), (-1, 1), (-1, -1)], "BQ")):
        for (df, dr) in directions:
            x, y = f + df, r + dr
            while 0 <= x < 8 and 0 <= y < 8:
                p = board.get((x, y))
                if p:
                    if p.isupper() == by_white and p.upper() in sliders:
                        return True
                    break
                x, y = x + df, y + dr
    return False


def fen_of(board, white_to_move):
    rows = []
    for r in range(7, -1, -1):
        row, empty = "", 0
        for f in range(8):
            p = board.get((f, r))
            if p:
                row += (str(empty) if empty else "") + p
                empty = 0
            else:
                empty += 1
        rows.append(row + (str(empty) if empty else ""))
    return "/".join(rows) + (" w" if white_to_move else " b") + " - - 0 1"


def random_position(rng):
    while True:
        count = rng.choice([3, 4])
        pieces = ["K", "k"] + [rng.choice("QRBNPqrbnp") for _ in range(count - 2)]
        squares = rng.sample([(f, r) for f in range(8) for r in range(8)], count)
        board = dict(zip(squares, pieces))
        if any(p in "Pp" and s[1] in (0, 7) for s, p in board.items()):
            continue
        white_to_move = rng.random() < 0.5
        king = {p: s for s, p in board.items() if p in "Kk"}
        # The side that is not to move must not stand in check.
        waiting = king["k"] if white_to_move else king["K"]
        if attacked(board, waiting, white_to_move):
            continue
        return board, white_to_move


def play(board, white_to_move, move):
    after = dict(board)
    src = (ord(move[0]) - 97, int(move[1]) - 1)
    dst = (ord(move[2]) - 97, int(move[3]) - 1)
    piece = after.pop(src)
    if len(move) == 5:
        piece = move[4].upper() if white_to_move else move[4]
    after[dst] = piece
    return after


def verdict(fen, tables):
    """Fathom's verdict for the side to move; a mated side loses (Fathom reports a checkmate as
    "Win" with no moves at all) and a stalemated one draws."""
    out = subprocess.run([FATHOM, f"--path={tables}", fen], capture_output=True, text=True).stdout
    fields = {}
    for line in out.splitlines():
        if line.startswith("[") and ' "' in line:
            name, value = line[1:].split(" ", 1)
            fields[name] = value.strip('"]')
    if "WDL" not in fields:
        return None
    no_moves = all(fields.get(k) == "" for k in ("WinningMoves", "DrawingMoves", "LosingMoves"))
    if no_moves and fields["WDL"] == "Win":
        return "Loss"
    return fields["WDL"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("engine")
    parser.add_argument("--tables", required=True)
    parser.add_argument("--positions", type=int, default=5000)
    parser.add_argument("--movetime", type=int, default=100)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--threads", type=int, default=1)
    args = parser.parse_args()
    rng = random.Random(args.seed)
    engine = UciEngine(args.engine, name="the engine")
    engine.send(f"setoption name Threads value {args.threads}")
    engine.send(f"setoption name SyzygyPath value {args.tables}")
    engine.ready()
    counts, kept, lost, no_move = {}, 0, [], 0
    done = 0
    while done < args.positions:
        board, white_to_move = random_position(rng)
        fen = fen_of(board, white_to_move)
        before = verdict(fen, args.tables)
        if before is None:
            continue
        engine.send("ucinewgame")
        engine.send(f"position fen {fen}")
        engine.send(f"go movetime {args.movetime}")
        best = engine.wait_for("bestmove").split()[1]
        done += 1
        counts[before] = counts.get(before, 0) + 1
        if best == "0000":
            no_move += 1
            continue
        after = verdict(fen_of(play(board, white_to_move, best), not white_to_move), args.tables)
        if after == TURNED[before]:
            kept += 1
        else:
            lost.append((fen, best, before, after))
    engine.close()
    print(f"positions {done}: " + ", ".join(f"{k} {v}" for k, v in sorted(counts.items())))
    print(f"verdict kept {kept}, lost {len(lost)}, no legal move {no_move}")
    for fen, best, before, after in lost:
        print(f"  {fen}: {best} turns {before} into {after} for the opponent")


if __name__ == "__main__":
    main()
