#pragma once
// The iterative-deepening driver. Placeholder until the search lands: plays the first legal move.
#include "search/engine.h"

namespace varnel::engine {

template <class Control, class Settings>
move morvath::search(Control, Settings) {
    auto const moves = board.list_moves();
    return moves.empty() ? move(0) : moves[0];
}

} // namespace varnel::engine
