#!/usr/bin/env python3
"""The strength levels' check (scripts/calibrate-levels.py): the UCI_Elo range read from the
opponent's `uci` answer, and how a level is rated, against an equal rating and against the end of
Stockfish's range for a level outside it."""
import importlib.machinery
import os
import stat
import tempfile
import types
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
# The script's file name has a hyphen, so it is loaded by its path rather than imported.
SCRIPT = os.path.join(HERE, "..", "..", "scripts", "calibrate-levels.py")
loader = importlib.machinery.SourceFileLoader("calibrate_levels", SCRIPT)
levels = types.ModuleType(loader.name)
levels.__file__ = SCRIPT
loader.exec_module(levels)


def fake_engine(folder, lines):
    path = os.path.join(folder, "engine")
    with open(path, "w") as f:
        f.write("#!/bin/sh\nread line\n")
        for line in lines:
            f.write(f"echo '{line}'\n")
        f.write("echo uciok\n")
    os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)
    return path


def result(won, lost, drawn):
    return {"games": won + lost + drawn, "won": won, "lost": lost, "drawn": drawn}


class EloRange(unittest.TestCase):
    def test_the_range_comes_from_the_option_line(self):
        with tempfile.TemporaryDirectory() as folder:
            engine = fake_engine(folder, [
                "id name Stockfish 15.1",
                "option name UCI_LimitStrength type check default false",
                "option name UCI_Elo type spin default 1350 min 1350 max 2850"])
            self.assertEqual(levels.elo_range(engine), (1350, 2850))

    def test_an_engine_without_the_option_is_refused(self):
        with tempfile.TemporaryDirectory() as folder:
            engine = fake_engine(folder, ["id name other"])
            with self.assertRaises(SystemExit):
                levels.elo_range(engine)


class Rate(unittest.TestCase):
    def test_against_an_equal_rating_the_band_is_40_to_60_percent(self):
        cases = [(result(50, 50, 0), True), (result(41, 59, 0), True),
                 (result(39, 61, 0), False), (result(62, 38, 0), False)]
        for games, kept in cases:
            with self.subTest(games=games):
                row = levels.rate(1800, 1800, games)
                self.assertEqual(row["kept"], kept)
                self.assertAlmostEqual(row["measured"], 1800 + row["elo"])

    def test_below_the_range_the_rating_is_taken_from_the_opponent(self):
        # 24% is about 200 Elo below the opponent: 1150 for a level asked at 1100 is kept; an
        # even score against 1350 is far above 1100 and is not, though it lies in 40-60%.
        low = levels.rate(1100, 1350, result(24, 76, 0))
        self.assertAlmostEqual(low["measured"], 1350 + low["elo"])
        self.assertLess(abs(low["measured"] - 1150), 10)
        self.assertTrue(low["kept"])
        even = levels.rate(1100, 1350, result(50, 50, 0))
        self.assertAlmostEqual(even["measured"], 1350)
        self.assertFalse(even["kept"])


if __name__ == "__main__":
    unittest.main()
