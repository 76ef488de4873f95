#!/usr/bin/env python3
"""What a match did to the clocks, from fastchess's or cutechess-cli's PGN.

Reads the games the match wrote (each move's comment gives its thinking time, "0.397s"),
replays each side's clock from the TimeControl tag (seconds[+increment]; moves/seconds is not
handled), and prints per engine: games, time losses, other abnormal endings (illegal move,
disconnect, stall), and the longest move as a share of the clock its side had left before it,
with where it happened. A game lost on time is named.

    python3 scripts/clock-report.py GAMES.pgn [GAMES.pgn ...]
"""
import re
import sys
from collections import defaultdict

TAG = re.compile(r'^\[(\w+) "(.*)"\]\s*$')
# A move's time is the comment's first "<seconds>s" (fastchess and cutechess-cli both write
# "{score/depth 0.397s}", and the last move's comment goes on with the game's ending).
TIME = re.compile(r"(?<![\w.])(\d+(?:\.\d+)?)s\b")
TOKEN = re.compile(r"\{[^}]*\}|[^\s{]+")
RESULT = re.compile(r"^(1-0|0-1|1/2-1/2|\*)$")
MOVE_NUMBER = re.compile(r"^\d+\.+")


def games(paths):
    for path in paths:
        tags, text = {}, []
        with open(path, encoding="utf-8", errors="replace") as f:
            for line in f:
                m = TAG.match(line)
                if m:
                    if text:
                        yield tags, " ".join(text)
                        tags, text = {}, []
                    tags[m.group(1)] = m.group(2)
                elif line.strip():
                    text.append(line.strip())
        if tags:
            yield tags, " ".join(text)


def clock_of(control):
    if "/" in control or control in ("", "-", "?"):
        return None
    base, _, inc = control.partition("+")
    return float(base), float(inc or 0)


def moves_on_clock(text, clock, first):
    """Each move's side (0 the side that moved first), ply, time spent and the time its side had
    left before it, replayed from the start and the increment. The moves are read from the
    movetext, not from the comments: cutechess-cli writes no comment for a move that took no
    time and came with no score (a pondered move played on ponderhit), and counting comments
    would then give the rest of the game's moves to the wrong side."""
    left = [clock[0], clock[0]]
    ply = 0
    tokens = TOKEN.findall(text)
    for i, token in enumerate(tokens):
        if token.startswith(("{", "$")) or RESULT.match(token):
            continue
        move = MOVE_NUMBER.sub("", token)
        if not move:
            continue
        comment = tokens[i + 1] if i + 1 < len(tokens) and tokens[i + 1].startswith("{") else ""
        t = TIME.search(comment)
        spent = float(t.group(1)) if t else 0.0
        who = (first + ply) % 2
        ply += 1
        yield who, ply, spent, left[who]
        left[who] += clock[1] - spent


# A line of cutechess-cli's debug output ("-debug"): milliseconds since its start, ">" for what it
# sent to an engine or "<" for what it read, the engine's name and number, and the line.
DEBUG_LINE = re.compile(r"^(\d+) ([<>])(.*)\((\d+)\): (.*)$")


def side_to_move(position):
    """0 for White, 1 for Black, after a "position" command."""
    words = position.split()
    moves = len(words) - words.index("moves") - 1 if "moves" in words else 0
    black = "fen" in words and words[words.index("fen") + 2] == "b"
    return (int(black) + moves) % 2


def moves_from_debug(lines):
    """Each move of cutechess-cli's debug output as (engine, seconds spent, seconds its side had
    left before it), exact to the millisecond: the clock is the one "go" sent, the time runs from
    "go" or, for a pondered move, from "ponderhit", to "bestmove". A ponder search that was
    stopped (the opponent played another move) never started the clock and is no move."""
    state = {}
    for line in lines:
        m = DEBUG_LINE.match(line.rstrip("\n"))
        if not m:
            continue
        ms, direction, engine, text = int(m.group(1)), m.group(2), m.group(3), m.group(5)
        s = state.setdefault((engine, m.group(4)), {"side": 0, "left": None, "start": None})
        word = text.split(" ", 1)[0]
        if direction == "<":
            if word == "bestmove":
                if s["left"] is not None and s["start"] is not None:
                    yield engine, (ms - s["start"]) / 1000, s["left"] / 1000
                s["left"] = s["start"] = None
        elif word == "position":
            s["side"] = side_to_move(text)
        elif word == "go":
            words = text.split()
            key = ("wtime", "btime")[s["side"]]
            s["left"] = int(words[words.index(key) + 1]) if key in words else None
            s["start"] = None if "ponder" in words else ms
        elif word == "ponderhit":
            s["start"] = ms


def main(paths):
    stats = defaultdict(lambda: {"games": 0, "time": [], "other": [], "share": 0.0, "where": ""})
    for n, (tags, text) in enumerate(games(paths), 1):
        clock = clock_of(tags.get("TimeControl", ""))
        names = [tags.get("White", "white"), tags.get("Black", "black")]
        # The side to move first: a set-up position may start with Black.
        first = 1 if " b " in tags.get("FEN", " w ") else 0
        for name in names:
            stats[name]["games"] += 1
        termination = tags.get("Termination", "normal")
        result = tags.get("Result", "*")
        if termination != "normal" and termination != "adjudication":
            loser = names[0] if result == "0-1" else names[1] if result == "1-0" else None
            kind = "time" if "time" in termination else "other"
            label = f"game {n} ({termination})"
            for name in ([loser] if loser else names):
                stats[name][kind].append(label)
        if clock is None:
            continue
        for who, ply, spent, left in moves_on_clock(text, clock, first):
            if left > 0 and spent / left > stats[names[who]]["share"]:
                stats[names[who]]["share"] = spent / left
                stats[names[who]]["where"] = (f"game {n}, ply {ply}: {spent:.3f} s of "
                                              f"{left:.3f} s left")
    for name, s in sorted(stats.items()):
        print(f"{name}: {s['games']} games, {len(s['time'])} lost on time, "
              f"{len(s['other'])} other abnormal endings")
        if s["where"]:
            print(f"  longest move: {100 * s['share']:.1f}% of the clock left ({s['where']})")
        for label in s["time"] + s["other"]:
            print(f"  {label}")


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    main(sys.argv[1:])
