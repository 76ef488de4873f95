#pragma once
// Helpers shared by the board and move generation tests.
#include "board/fen.h"
#include "uci/move_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace varnel::testing {

// The well-known middle game with castling both ways, pins, en passant and promotions near.
inline constexpr char const* kiwipete =
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

inline chessboard board_from(std::string const& fen, bool chess960 = false) {
    auto result = read_fen(fen, chess960);
    if (auto const* reason = std::get_if<std::string>(&result)) {
        ADD_FAILURE() << "fixture FEN rejected: " << fen << ": " << *reason;
        chessboard board;
        board.setup(start_position_fen);
        return board;
    }
    return std::get<chessboard>(std::move(result));
}

inline std::vector<std::string> texts(move_list const& moves) {
    std::vector<std::string> out;
    for (move m : moves) out.push_back(uci::move_text(m));
    return out;
}

inline move from_text(std::string const& word) { return *uci::read_move(word); }

// The generated move whose text is `word` (castling and en passant carry their generated kind).
inline move legal_move(chessboard const& board, std::string const& word) {
    for (move m : board.list_moves())
        if (uci::move_text(m) == word) return m;
    ADD_FAILURE() << word << " is not legal here";
    return 0;
}

} // namespace varnel::testing
