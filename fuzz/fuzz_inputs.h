#pragma once
// The bodies of the fuzz targets: each takes one input as text, runs it through a part of the
// protocol front end and reports what it saw. The libFuzzer entry points (fuzz/*_fuzzer.cpp) and
// the replay test of the saved inputs (tests/unit/fuzz_replay_test.cpp) both call these, so that
// an input found by the fuzzer fails the ordinary test builds too.
//
// A broken expectation is returned as text rather than asserted here: the entry points abort on
// it, the tests report it.
#include <cstddef>
#include <string>
#include <string_view>

namespace varnel::fuzz {

// ---- Whole sessions: input lines through the command loop into the adapter and the engine.

// What one session read and answered, counted by the first word of each line.
struct command_summary {
    std::size_t go = 0;
    // A go's answers: its "bestmove"; for a pondering search that a new command abandoned, the
    // note that it goes unanswered; for "go perft", its total or the note that it stopped.
    std::size_t bestmove = 0;
    std::size_t uci = 0;
    std::size_t uciok = 0;
    std::size_t isready = 0;
    std::size_t readyok = 0;
    // Whether the session ended on "quit" rather than at the end of its input. Either way every
    // job still queued runs, the searches stopped at once, so every "go" is answered.
    bool quit = false;
    // Set when a search was still unanswered a minute after the input ended.
    bool gave_up_waiting = false;
};

// Runs the input's lines, split at '\n' as the console splits them, through the command loop
// and a fresh adapter. Each line passes through bounded_command_line first.
command_summary run_command_input(std::string_view input);

// The line the session really sends for an input line: every "go" searches at most
// search_node_cap nodes, "bench" runs to depth bench_depth_cap at most, "genfens" draws at most
// genfens_count_cap positions with searches of search_node_cap nodes and no book (which could
// name any file, a device without end among them), and "setoption name Hash" asks for at most
// hash_cap_mb MiB, so that any input finishes quickly and within the fuzzer's memory limit.
// Other lines are left as they are.
std::string bounded_command_line(std::string_view line);
inline constexpr unsigned search_node_cap = 300;
inline constexpr unsigned bench_depth_cap = 2;
inline constexpr unsigned genfens_count_cap = 2;
inline constexpr int hash_cap_mb = 16;

// Empty when the session kept the protocol's promises: one "readyok" per "isready", one "uciok"
// per "uci", and one answer per "go" (see command_summary), whether it ended on "quit" or at the
// end of its input.
std::string command_problems(command_summary const& summary);

// ---- Positions: the validating FEN reader, the "position" reader and the move matcher.

struct position_summary {
    // Whether the argument of "position" gave a board (a rejected FEN gives none).
    bool accepted = false;
    // The moves of the argument that were played before the list ended or a move was illegal.
    std::size_t moves_played = 0;
    // The legal moves of the position reached.
    std::size_t legal_moves = 0;
    // Whether the whole input, read as a bare FEN, is a position.
    bool bare_fen_accepted = false;
    // Empty when every check on the boards held, otherwise the first that failed.
    std::string problem;
};

// Reads the input as the argument of "position" and sets a board from it; reads the whole input
// as a bare FEN too. Every board obtained is checked for consistency, and each of its legal moves
// is made and taken back and matched from its text.
position_summary run_position_input(std::string_view input);

// ---- Argument readers: "go", "setoption" with the value checks of every option, and "debug".

// Reads each line of the input as the argument of each of the three commands. Empty when what
// was read is consistent with the reading rules, otherwise what was not.
std::string run_reader_input(std::string_view input);

} // namespace varnel::fuzz
