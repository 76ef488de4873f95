#pragma once
// How the network's evaluation of a position is made up, for the "eval" command: its value from
// White's view, and for every piece but the kings what the evaluation loses without that piece
// (the pieces' worth in this position, which the network never adds up explicitly).
#include "board/chessboard.h"
#include "eval/network_file.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace varnel::eval {

struct network_breakdown {
    int white_view = 0; // centipawns
    // By square: the evaluation with the piece less the evaluation without it, White's view.
    std::array<std::optional<int>, 64> worth{};
};

network_breakdown break_down(quantised_network const& net, chessboard const& board);

// The breakdown as text: a diagram with each piece's worth in pawns beneath its letter, then the
// line "Network evaluation: +0.26 (white side)".
std::vector<std::string> describe(network_breakdown const& breakdown, chessboard const& board);

} // namespace varnel::eval
