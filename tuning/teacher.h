#pragma once
// Scores from a stronger engine (a "teacher") for the fit's training positions. The teacher is any
// UCI program, started as a child process; each position is searched from an empty cache
// ("ucinewgame") to a fixed node count, so that with one thread the scores depend on the position
// and the settings only. Its centipawns are its own: the fit gives them a scale of their own.
//
// The protocol reading is plain functions, tested on their own; `uci_process` owns the child and
// its pipes (POSIX only: on Windows starting it throws).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace varnel::tuning {

// A mate the teacher announces, counted as this many centipawns for the side that mates: far
// beyond any score that still leaves a game in doubt.
inline constexpr int teacher_mate_score = 3000;

// The score of a UCI "info" line, from the side to move's view: "score cp X" gives X, "score mate
// N" gives ±teacher_mate_score. None when the line has no exact score (no score, a bound, or a
// line other than the first of several).
std::optional<int> score_of_info(std::string_view line);

// A training line ("FEN | result | score") with its score replaced by `white_score`; none when the
// line is not in that form.
std::optional<std::string> with_score(std::string_view data_line, int white_score);

// The FEN of a training line (before the first '|', trimmed).
std::string_view fen_of(std::string_view data_line);

// The side to move of a FEN: +1 for White, -1 for Black, none when the field is missing or wrong.
std::optional<int> side_sign_of(std::string_view fen);

// A UCI engine running as a child process, started with its arguments and told "uci" (its
// "uciok" awaited) and the options given. The destructor says "quit" and waits for it.
class uci_process {
  public:
    // Throws std::runtime_error when the program cannot be started or does not answer "uci".
    uci_process(std::string const& path,
                std::vector<std::pair<std::string, std::string>> const& options);
    ~uci_process();
    uci_process(uci_process const&) = delete;
    uci_process& operator=(uci_process const&) = delete;

    void send(std::string const& line);
    // The next line of its output (without the line end); none once it has closed its output.
    std::optional<std::string> read_line();

    // Searches `fen` from an empty cache to `nodes` nodes and returns the last exact score it
    // reported, from the side to move's view; none when it reported none. Throws
    // std::runtime_error when the engine ends before answering.
    std::optional<int> score_position(std::string const& fen, std::uint64_t nodes);

  private:
    void wait_for(std::string_view first_word);
    int child = -1;
    int to_child = -1;
    int from_child = -1;
    std::string buffer;
};

} // namespace varnel::tuning
