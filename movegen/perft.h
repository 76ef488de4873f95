#pragma once
// Counts the leaves of the legal move tree below a position: the move generator's oracle. The
// last ply is counted from the size of the legal move list, without making its moves.
#include "board/chessboard.h"

#include <cstdint>

namespace varnel {

inline std::uint64_t perft(chessboard& board, int depth) {
    auto const moves = board.list_moves();
    if (depth <= 1) return depth == 1 ? moves.size() : 1;
    std::uint64_t nodes = 0;
    for (move m : moves) {
        auto const undo = board.do_move(m);
        nodes += perft(board, depth - 1);
        board.undo_move(undo);
    }
    return nodes;
}

} // namespace varnel
