#!/usr/bin/env python3
"""The match scripts' clock replay (scripts/clock-report.py) on small PGN games: each move's time
goes to the side that made it, also past a move with no comment, which cutechess-cli writes for a
pondered move answered at once."""
import importlib.util
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location(
    "clock_report", os.path.join(HERE, "..", "scripts", "clock-report.py"))
clock_report = importlib.util.module_from_spec(spec)
spec.loader.exec_module(clock_report)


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


class Games(unittest.TestCase):
    def test_games_are_split_at_their_tags(self):
        path = os.path.join(os.environ.get("TMPDIR", "/tmp"), f"clock-report-{os.getpid()}.pgn")
        with open(path, "w") as f:
            f.write('[White "a"]\n[TimeControl "3+0.03"]\n\n1. e4 {0.1s} 1-0\n\n'
                    '[White "b"]\n[TimeControl "40/60"]\n\n1. d4 {0.2s} 0-1\n')
        try:
            found = list(clock_report.games([path]))
        finally:
            os.remove(path)
        self.assertEqual([tags["White"] for tags, _ in found], ["a", "b"])
        self.assertEqual(clock_report.clock_of(found[0][0]["TimeControl"]), (3.0, 0.03))
        self.assertIsNone(clock_report.clock_of(found[1][0]["TimeControl"]))


if __name__ == "__main__":
    sys.exit(unittest.main())
