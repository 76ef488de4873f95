#pragma once
// Self-play games for fitting the evaluation: the engine plays itself through its own search, a
// fixed number of nodes per move, and the quiet positions of each game are kept with the game's
// result and the search's score.
//
// A game is a pure function of its index and the settings: its opening comes from a random
// generator seeded by (seed, index) and the engine's cache is cleared before it starts, so the
// same settings give the same games in whatever order, and on however many threads, they are
// played.
#include "board/chessboard.h"
#include "training/training_record.h"

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace varnel::engine {
class morvath;
}

namespace varnel::training {

struct self_play_settings {
    std::uint64_t nodes = 5000; // per move
    // With a soft limit, each move's search ends with the first pass that brings its nodes to
    // soft_nodes or beyond (its score a whole pass's), and `nodes` only caps a pass that runs
    // long; 0 for none.
    std::uint64_t soft_nodes = 0;
    unsigned random_plies = 8;  // random legal moves played after the opening position
    // One more random move in half the games, drawn from the game's generator, so that either
    // side is to move when the game proper begins; 0 for none.
    unsigned extra_random_plies = 0;
    // An opening the engine scores beyond this margin (either way, in centipawns) after the
    // random moves is drawn again: an unbalanced start makes a game of few lessons. 0 for none.
    int opening_margin = 0;
    std::uint64_t seed = 1;
    // Adjudication, scores from White's view in centipawns. A win once every score of the last
    // win_plies moves (both sides' searches) is beyond win_margin for the same side; a draw after
    // move draw_after_move once the last draw_plies scores stay within draw_margin.
    int win_margin = 1000;
    unsigned win_plies = 8;
    unsigned draw_after_move = 40;
    int draw_margin = 10;
    unsigned draw_plies = 12;
    // A game this long is a draw whatever the scores say.
    unsigned max_plies = 600;
};

// One kept position: quiet (side to move not in check, the searched move neither a capture nor a
// promotion) and with a score that is no mate.
struct kept_position {
    std::string fen;
    int score_white; // the search's score from White's view
    training_record record{}; // the same position, its result byte set once the game ends
};

enum class game_end {
    checkmate,
    stalemate,
    repetition,
    fifty_moves,
    insufficient_material,
    adjudicated_win,
    adjudicated_draw,
    too_long
};

struct game_record {
    std::vector<kept_position> positions;
    double result_white = 0.5; // 1 White won, 0.5 draw, 0 Black won
    game_end end = game_end::too_long;
    unsigned plies = 0; // moves played after the opening
};

// The random generator's seed of game `index`.
std::uint64_t game_seed(std::uint64_t seed, std::uint64_t index);

// An opening drawn for a game: `start` followed by settings.random_plies random legal moves (one
// more in half of them with extra_random_plies, that choice drawn first), each drawn from `rng`.
// A line that runs into a position without moves is drawn again, and with an opening_margin so
// is one that a search on `engine` (settings.nodes and soft_nodes, its cache kept from one
// search to the next) scores as a mate or beyond the margin. After 100 draws the last stands.
// morvath-datagen's games and the protocol's "genfens" both start from these, so the two cannot
// drift apart.
struct drawn_opening {
    chessboard board;
    bool accepted = false; // false when the last draw stands though it failed the test
};
drawn_opening draw_opening(engine::morvath& engine, self_play_settings const& settings,
                           chessboard const& start, std::mt19937_64& rng);

// Plays game `index` from `opening` (or the start position) with `engine`, whose cache it clears.
game_record play_game(engine::morvath& engine, self_play_settings const& settings,
                      std::uint64_t index, std::optional<chessboard> const& opening = {});

// The result byte of a training record for a game's result from White's view (1, 0.5 or 0).
std::uint8_t result_byte(double result_white);

// "FEN | result | score": the result as 1, 0.5 or 0 and the score, both from White's view.
std::string data_line(kept_position const& p, double result_white);

// Whether the position occurred twice before with the same side to move, within the reach of the
// halfmove clock: the third occurrence ends the game.
bool is_threefold(chessboard const& board);

} // namespace varnel::training
