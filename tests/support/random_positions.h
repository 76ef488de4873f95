#pragma once
// Positions met along random games from the start position, every kind of material included, and
// a score a network can learn of them, for the network tests: the trainer learns from them and the
// quantised net is compared on them. The same count and seed give the same positions.
#include "board/fen.h"

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace varnel::testing {

inline std::vector<chessboard> random_game_positions(std::size_t count, std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::vector<chessboard> boards;
    while (boards.size() < count) {
        chessboard board;
        board.setup(start_position_fen);
        // Captures are taken twice as often as other moves, so that games reach the endings.
        for (int ply = 0; ply < 300 && boards.size() < count; ++ply) {
            move_list const moves = board.list_moves();
            if (moves.empty() || board.halfmove_clock >= 100) break;
            move m = moves[std::size_t(rng() % moves.size())];
            if (board.mailbox[move_to(m)] == none) m = moves[std::size_t(rng() % moves.size())];
            board.do_move(m);
            boards.push_back(board);
        }
    }
    return boards;
}

// The material balance in centipawns from White's view: pawn 100, minor 300, rook 500, queen 900.
inline int material_balance(chessboard const& board) {
    constexpr int value[] = {100, 300, 300, 500, 900, 0};
    int balance = 0;
    for (int s = 0; s < 64; ++s)
        if (board.mailbox[std::size_t(s)] != none)
            balance += (board.side_bitboards[white].test(square(s)) ? 1 : -1) *
                       value[board.mailbox[std::size_t(s)]];
    return balance;
}

} // namespace varnel::testing
