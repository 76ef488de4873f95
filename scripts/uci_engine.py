"""A UCI engine as a child process, for the scripts beside this file: send a line, read lines
until one starts with a prefix, wait for "readyok", quit. One client, so that every script starts,
talks to and ends an engine the same way.

    from uci_engine import UciEngine
    with UciEngine("/usr/games/stockfish") as engine:
        engine.send("position startpos")
        engine.send("go depth 10")
        last = engine.wait_for("bestmove")

Standard error is discarded unless `stderr` says otherwise. A read that finds the engine gone
ends the script with a message naming it, rather than an exception far from the cause.
"""
import subprocess
import sys


class UciEngine:
    def __init__(self, path, stderr=subprocess.DEVNULL, name=None):
        self.name = name or path
        try:
            self.process = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                            stderr=stderr, text=True, bufsize=1)
        except OSError as error:
            sys.exit(f"cannot start {path}: {error}")

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def send(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()

    def read(self):
        """The next line without its end, or the script ends when the engine has gone."""
        line = self.process.stdout.readline()
        if not line:
            sys.exit(f"{self.name} ended unexpectedly")
        return line.rstrip("\n")

    def lines_until(self, prefix):
        """Every line up to and including the first that starts with `prefix`."""
        lines = []
        while True:
            line = self.read()
            lines.append(line)
            if line.startswith(prefix):
                return lines

    def wait_for(self, prefix):
        """The first line that starts with `prefix`; the lines before it are dropped."""
        return self.lines_until(prefix)[-1]

    def uci(self):
        self.send("uci")
        self.wait_for("uciok")

    def ready(self):
        self.send("isready")
        self.wait_for("readyok")

    def close(self, timeout=10):
        if self.process.poll() is not None:
            return
        try:
            self.send("quit")
            self.process.stdin.close()
        except (BrokenPipeError, ValueError):
            pass
        try:
            self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
