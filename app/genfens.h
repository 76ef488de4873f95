#pragma once
// "genfens": opening positions for a data-generation run, as OpenBench asks an engine for them,
// on its command line or in a session:
//
//   genfens N seed S book PATH|None [NAME VALUE ...]
//
// writes N lines "info string genfens FEN" on standard output. Position i comes from the random
// generator seeded by (S, i), drawn by training::draw_opening, the code that draws the openings of
// morvath-datagen's games: from the start position ("None") or from a book line (FEN or EPD, one
// position a line) that the generator picks, then 8 random legal plies and a ninth in half of the
// positions, drawn again until a search of 5000 nodes finds moves, no mate and a score within 300
// centipawns either way. Without a book, position i is the opening of game i of
// `morvath-datagen --seed S --extra-random-plies 1 --opening-margin 300`.
//
// OpenBench passes a test's own words after the book; these mean something:
//   plies N     the random plies (default 8, at most 100);
//   extra 0|1   whether half the positions get one more (default 1);
//   margin CP   the largest score kept (default 300; 0 keeps, unsearched, every line that
//               leaves a move to play);
//   nodes N     the search's node limit (default 5000).
// Every other word is ignored with a note, as is a value that cannot be read (the default stays).
// N must be a number; the seed defaults to 0 and the book to none when they are not given. No
// diagnostic starts with "genfens ": OpenBench reads the engine's two streams as one and takes
// every line that starts with "info string genfens " for a position.
#include "training/self_play.h"

#include <cstdint>
#include <functional>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace varnel::app {

struct genfens_request {
    std::uint64_t count = 0;
    std::uint64_t seed = 0;
    std::string book; // empty: the start position
    training::self_play_settings openings;
    std::vector<std::string> notes; // what was ignored, for diagnostics
};

// The settings genfens draws with when the request names none.
training::self_play_settings genfens_defaults();

// The request in the words after "genfens", or why they are none.
std::variant<genfens_request, std::string> read_genfens(std::string_view words);

// Draws the request's positions and hands each one's FEN to `write`, in order, until all are
// written or `stopped` says so. Gives why it ended early: a book that cannot be read or holds no
// position, or no position that could be kept after many draws.
std::optional<std::string> generate_fens(genfens_request const& request,
                                         std::function<void(std::string const&)> const& write,
                                         std::function<bool()> const& stopped);

// The rest of a "genfens" line, as the command loop hands it to the command.
struct genfens_words {
    std::string text;
};
std::istream& operator>>(std::istream& in, genfens_words& words);

} // namespace varnel::app
