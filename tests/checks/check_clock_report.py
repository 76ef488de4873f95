#!/usr/bin/env python3
"""The match scripts' clocks (scripts/clock-report.py). Replayed from small PGN games, each move's
time goes to the side that made it, also past a move with no comment, which cutechess-cli writes
for a pondered move answered at once. Read from cutechess-cli's debug lines, each move has the
clock "go" sent and the time to its bestmove, from "ponderhit" when it was pondered."""
import importlib.machinery
import os
import sys
import tempfile
import types
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
# The script's file name has a hyphen, so it is loaded by its path rather than imported.
loader = importlib.machinery.SourceFileLoader(
    "clock_report", os.path.join(HERE, "..", "..", "scripts", "clock-report.py"))
clock_report = types.ModuleType(loader.name)
loader.exec_module(clock_report)


def replay(text, clock=(1.0, 0.1), first=0):
    return [(who, ply, round(spent, 3), round(left, 3))
            for who, ply, spent, left in clock_report.moves_on_clock(text, clock, first)]


class MovesOnClock(unittest.TestCase):
    def test_every_move_has_its_time(self):
        text = "1. e4 {+0.25/10 0.400s} e5 {-0.20/9 0.300s} 2. Nf3 {+0.30/11 0.200s} 1-0"
        self.assertEqual(replay(text), [(0, 1, 0.4, 1.0), (1, 2, 0.3, 1.0), (0, 3, 0.2, 0.7)])

    def test_a_move_without_comment_took_no_time_and_keeps_the_sides(self):
        # Counting comments instead of moves would give 0.5 s to White and replay 0.25 s as
        # Black's second move.
        text = "1. e4 {+0.25/10 0.400s} e5 2. Nf3 {+0.30/11 0.500s} Nc6 {0.00/8 0.250s} *"
        self.assertEqual(replay(text), [(0, 1, 0.4, 1.0), (1, 2, 0.0, 1.0), (0, 3, 0.5, 0.7),
                                        (1, 4, 0.25, 1.1)])

    def test_black_to_move_first_and_the_ending_in_the_last_comment(self):
        text = ("12... Kd7 {-0.52/22 0.054s} 13. Kd2 {0.00/1 0s} Ke6 "
                "{0.00/41 0.002s, Draw by fifty moves rule} 1/2-1/2")
        self.assertEqual(replay(text, first=1), [(1, 1, 0.054, 1.0), (0, 2, 0.0, 1.0),
                                                 (1, 3, 0.002, 1.046)])

    def test_scores_and_depths_are_not_read_as_times(self):
        text = "1. d4 {+1.5/20 1.250s} d5 {book} 2. c4 {-M5/33} $1 *"
        self.assertEqual(replay(text, clock=(10.0, 0.0)),
                         [(0, 1, 1.25, 10.0), (1, 2, 0.0, 10.0), (0, 3, 0.0, 8.75)])


# cutechess-cli's debug lines of a game with pondering: a's first move searched from "go", its
# second played on "ponderhit", b's ponder search stopped when a played another move, and the
# chatter between them that is no move.
DEBUG = """\
36 >a(0): go wtime 510 btime 510 winc 10 binc 10
60 <a(0): info depth 5 score cp 20 time 20 pv d2d4
78 <a(0): bestmove d2d4 ponder g8f6
78 >b(1): position startpos moves d2d4
78 >a(0): position startpos moves d2d4 g8f6
78 >a(0): go ponder wtime 478 btime 510 winc 10 binc 10
79 >b(1): go wtime 478 btime 510 winc 10 binc 10
124 <b(1): bestmove g8f6 ponder e2e3
124 >a(0): ponderhit
124 >b(1): position startpos moves d2d4 g8f6 e2e3
124 >b(1): go ponder wtime 478 btime 476 winc 10 binc 10
154 <a(0): bestmove c2c4 ponder e7e6
154 >b(1): stop
155 <b(1): bestmove d7d6 ponder c2c4
155 >b(1): position startpos moves d2d4 g8f6 c2c4
155 >b(1): go wtime 458 btime 476 winc 10 binc 10
Started game 2 of 2 (b vs a)
192 <b(1): bestmove g7g6 ponder g1f3
200 >a(2): position fen 4k3/8/8/8/8/8/8/4K2R b K - 0 1
201 >a(2): go wtime 900 btime 300 winc 0 binc 0
250 <a(2): bestmove e8d7
251 >a(2): position fen 4k3/8/8/8/8/8/8/4K2R b K - 0 1 moves e8d7 h1h7
252 >a(2): go movetime 100
350 <a(2): bestmove d7d6
"""


class MovesFromDebug(unittest.TestCase):
    def test_each_move_has_the_clock_go_sent_and_the_time_to_its_bestmove(self):
        moves = [(engine, round(spent, 3), left)
                 for engine, spent, left in clock_report.moves_from_debug(DEBUG.splitlines())]
        self.assertEqual(moves, [("a", 0.042, 0.51), ("b", 0.045, 0.51), ("a", 0.03, 0.478),
                                 ("b", 0.037, 0.476), ("a", 0.049, 0.3)])

    def test_side_to_move(self):
        for position, side in [("position startpos", 0), ("position startpos moves e2e4", 1),
                               ("position fen 8/8/8/8/8/8/8/K1k5 b - - 0 1", 1),
                               ("position fen 8/8/8/8/8/8/8/K1k5 b - - 0 1 moves c1d1", 0)]:
            self.assertEqual(clock_report.side_to_move(position), side, position)


class Games(unittest.TestCase):
    def test_games_are_split_at_their_tags(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "games.pgn")
            with open(path, "w") as f:
                f.write('[White "a"]\n[TimeControl "3+0.03"]\n\n1. e4 {0.1s} 1-0\n\n'
                        '[White "b"]\n[TimeControl "40/60"]\n\n1. d4 {0.2s} 0-1\n')
            found = list(clock_report.games([path]))
        self.assertEqual([tags["White"] for tags, _ in found], ["a", "b"])
        self.assertEqual(clock_report.clock_of(found[0][0]["TimeControl"]), (3.0, 0.03))
        self.assertIsNone(clock_report.clock_of(found[1][0]["TimeControl"]))


if __name__ == "__main__":
    sys.exit(unittest.main())
