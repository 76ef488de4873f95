// The FEN reader accepts only material a game can reach: more pieces would let the legal moves
// outnumber the move list.
#include "board/fen.h"

#include <gtest/gtest.h>

namespace varnel {
namespace {

TEST(ReadFen, MaterialAGameCanReach) {
    struct row {
        char const* fen;
        char const* reason; // empty when the FEN is a position
    };
    char const* const too_many_pawns = "more than 8 pawns of one side";
    char const* const too_many_promoted = "more promoted pieces than missing pawns of one side";
    for (auto const& r : {
             // Every pawn promoted to a queen: nine queens, two of each other piece.
             row{"R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1", ""},
             row{"4k3/8/8/8/8/8/PPPPPPP1/QQ2K3 w - - 0 1", ""}, // seven pawns, one promotion
             row{"4k3/8/8/8/8/8/PPPPPPPP/QQ2K3 w - - 0 1", too_many_promoted},
             row{"4k3/8/8/8/8/8/PPPPPPPP/RRR1K3 w - - 0 1", too_many_promoted},
             row{"4k3/8/8/8/8/8/PPPPPPP1/NNNN1K2 w - - 0 1", too_many_promoted},
             row{"4k3/pppppppp/p7/8/8/8/8/4K3 w - - 0 1", too_many_pawns},
             // Nine queens and three rooks: one promotion more than there are pawns.
             row{"R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNR1KB1 w - - 0 1", too_many_promoted},
             // Black's ten queens, with White's material as at the start.
             row{"qqqqqqqq/k1qq4/8/8/8/8/PPPPPPPP/RNBQKBNR w KQ - 0 1", too_many_promoted},
             // Twenty-five queens have more than 220 legal moves.
             row{"QQQQ2nk/4QQbn/2Q4Q/2Q3QQ/7Q/2QQ4/QQ5Q/K1QQ1QQQ w - - 0 1", too_many_promoted},
         }) {
        auto const result = read_fen(r.fen);
        if (*r.reason == '\0') {
            ASSERT_TRUE(std::holds_alternative<chessboard>(result)) << r.fen;
            EXPECT_LE(std::get<chessboard>(result).list_moves().size(), 218u) << r.fen;
        } else {
            ASSERT_TRUE(std::holds_alternative<std::string>(result)) << r.fen;
            EXPECT_EQ(std::get<std::string>(result), r.reason) << r.fen;
        }
    }
}

} // namespace
} // namespace varnel
