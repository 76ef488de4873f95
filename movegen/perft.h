#pragma once
// Counts the leaves of the legal move tree below a position: the move generator's oracle. The
// last ply is counted from the size of the legal move list, without making its moves.
#include "board/chessboard.h"

#include <cstdint>
#include <optional>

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

// The same count, given up once `stopped()` says so: nothing is then returned. It is asked at
// every node three or more plies above the leaves, where a node's own work dwarfs the question.
template <class Stopped>
std::optional<std::uint64_t> perft_unless(chessboard& board, int depth, Stopped const& stopped) {
    if (depth < 3) return perft(board, depth);
    if (stopped()) return std::nullopt;
    std::uint64_t nodes = 0;
    for (move m : board.list_moves()) {
        auto const undo = board.do_move(m);
        auto const below = perft_unless(board, depth - 1, stopped);
        board.undo_move(undo);
        if (!below) return std::nullopt;
        nodes += *below;
    }
    return nodes;
}

} // namespace varnel
