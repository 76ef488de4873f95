#include "eval/evaluation.h"
#include "square_names.h"
#include "test_boards.h"
#include "tuning/linear_evaluation.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace varnel::tuning {
namespace {

using varnel::testing::sq;

// The fit relies on this: the linear form reproduces the evaluation, under the engine's tables
// and under random ones (where a wrong coefficient cannot hide behind a small table value).
TEST(LinearForm, ReproducesTheEvaluation) {
    auto const boards = sample_positions(3000, 99);
    ASSERT_EQ(boards.size(), 3000u);
    auto const problems = check_linear_form(boards, 5);
    EXPECT_TRUE(problems.empty()) << problems.size() << " disagreements, first: "
                                  << (problems.empty() ? "" : problems.front());
}

TEST(LinearForm, SamplesReachEndingsAndEveryPhase) {
    auto const boards = sample_positions(3000, 99);
    auto const few_pieces = std::count_if(boards.begin(), boards.end(), [](chessboard const& b) {
        return b.occupied().count() <= 10;
    });
    EXPECT_GT(few_pieces, 30);
}

TEST(LinearForm, LeavesOutDrawnMaterial) {
    auto const params = eval::make_evaluation_parameters();
    EXPECT_FALSE(linearise(testing::board_from("8/8/4k3/8/8/2n5/8/R3K3 w - - 0 1"), params));
    EXPECT_TRUE(linearise(testing::board_from("8/8/4k3/8/8/8/8/R3K3 w - - 0 1"), params));
}

TEST(LinearForm, CountsPiecesByTheirWhiteSquare) {
    auto const params = eval::make_evaluation_parameters();
    // The start position cancels out: every white piece has a black mirror.
    auto const start = linearise(testing::board_from(std::string(start_position_fen)), params);
    ASSERT_TRUE(start);
    EXPECT_TRUE(start->placement.empty());
    EXPECT_TRUE(start->keyed.empty());
    EXPECT_EQ(start->constant, 0);

    // Black's pieces count on their mirror square, against White's: White's b1 knight is gone
    // (b1: 0 - 1), Black's g8 knight stands on f6 (g1: 1 - 0, f3: 0 - 1).
    auto const lp = linearise(
        testing::board_from("rnbqkb1r/pppppppp/5n2/8/8/8/PPPPPPPP/R1BQKBNR w KQkq - 0 1"), params);
    ASSERT_TRUE(lp);
    auto const count_on = [&](char const* s) {
        for (auto const t : lp->placement)
            if (t.index == knight * 64 + sq(s)) return int(t.coefficient);
        return 0;
    };
    EXPECT_EQ(count_on("b1"), -1);
    EXPECT_EQ(count_on("g1"), 1);
    EXPECT_EQ(count_on("f3"), -1);
    EXPECT_EQ(lp->placement.size(), 3u);
}

} // namespace
} // namespace varnel::tuning
