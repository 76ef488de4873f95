/*
 * Tests lone_king_score through score_of, which turns a FEN into an optional score. The first test
 * looks only at whether there is a score, the second at its sign, the third at how two scores
 * compare. The later tests assert that the optionals hold a value before reading them.
 */
#include "eval/lone_king.h"

#include <gtest/gtest.h>

namespace varnel::eval {
namespace {

std::optional<int> score_of(char const* fen) {
    chessboard b;
    b.setup(fen);
    return lone_king_score(b);
}

TEST(LoneKing, OnlyABareKingAgainstAQueenOrARook) {
    struct row {
        char const* fen;
        bool scored;
        char const* what;
    };
    // In the scored rows one side has a bare king, the other at least a queen or rook, and no pawn
    // is on the board; further pieces, as in the queen, rook and bishop row, do no harm.
    for (auto const& r : {
             row{"8/8/8/4k3/8/8/8/3QK3 w - - 0 1", true, "queen"},
             row{"8/8/8/4k3/8/8/8/R3K3 b - - 0 1", true, "rook, the bare king to move"},
             row{"4k3/8/8/8/8/8/8/r3K3 w - - 0 1", true, "black rook"},
             row{"4k3/8/8/8/8/8/8/R2QKB2 w - - 0 1", true, "queen, rook and bishop"},
             row{"4k3/8/8/8/8/8/PP6/R3K3 w - - 0 1", false, "rook and pawns"},
             row{"4k3/8/8/8/8/8/8/3BKN2 w - - 0 1", false, "bishop and knight"},
             row{"4k3/8/8/8/8/8/P7/4K3 w - - 0 1", false, "a pawn"},
             row{"4k3/7p/8/8/8/8/8/R3K3 w - - 0 1", false, "rook against a pawn"},
             row{"4kq2/8/8/8/8/8/8/3QK3 w - - 0 1", false, "queen against queen"},
             row{"4k3/8/8/8/8/8/8/4K3 w - - 0 1", false, "bare kings"},
         }) {
        EXPECT_EQ(score_of(r.fen).has_value(), r.scored) << r.what << ": " << r.fen;
    }
}

TEST(LoneKing, ScoredFromTheSideToMove) {
    auto const white_to_move = score_of("8/8/8/4k3/8/8/8/3QK3 w - - 0 1");
    auto const black_to_move = score_of("8/8/8/4k3/8/8/8/3QK3 b - - 0 1");
    ASSERT_TRUE(white_to_move && black_to_move);
    EXPECT_GT(*white_to_move, lone_king_win);
    EXPECT_EQ(*black_to_move, -*white_to_move);
    // Black holds the rook and is to move, so a positive score here shows that the sign follows
    // the mover and not White.
    auto const black_rook = score_of("4k3/8/8/8/8/8/8/r3K3 b - - 0 1");
    ASSERT_TRUE(black_rook);
    EXPECT_GT(*black_rook, lone_king_win);
}

TEST(LoneKing, MoreMaterialTheBareKingNearerTheEdgeAndTheKingsCloserScoreMore) {
    struct row {
        char const* better;
        char const* worse;
        char const* what;
    };
    // Each pair changes one thing. In the corner row the bare king stands on a1 or d4, both three
    // squares from the king on d1, so only its distance from the edge differs.
    for (auto const& r : {
             row{"8/8/8/4k3/8/8/8/3QK3 w - - 0 1", "8/8/8/4k3/8/8/8/R3K3 w - - 0 1",
                 "a queen over a rook"},
             row{"8/8/8/7Q/8/8/8/k2K4 w - - 0 1", "8/8/8/7Q/3k4/8/8/3K4 w - - 0 1",
                 "the bare king in the corner over the centre"},
             row{"8/8/8/4k3/8/4K3/8/3Q4 w - - 0 1", "8/8/8/4k3/8/8/8/3Q3K w - - 0 1",
                 "the kings two squares apart over four"},
         }) {
        auto const better = score_of(r.better);
        auto const worse = score_of(r.worse);
        ASSERT_TRUE(better && worse) << r.what;
        EXPECT_GT(*better, *worse) << r.what;
    }
}

} // namespace
} // namespace varnel::eval
