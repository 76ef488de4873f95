// The chances of a win, a draw and a loss that the reports give with "UCI_ShowWDL": their form,
// their order in the score, the fixed answers for mates and tablebase results, and how well the
// model predicts self-play games it was not fitted to.
#include "search/scores.h"
#include "search/wdl_model.h"
#include "tests/support/test_boards.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>

namespace varnel {
namespace {

using engine::wdl_of_score;
using engine::wdl_per_mille;

TEST(WinDrawLoss, TriplesArePerMilleAndFollowTheScore) {
    for (int material : {0, 10, 20, 44, 60, 78, 90}) {
        wdl_per_mille previous = wdl_of_score(-3000, material);
        for (int score = -3000; score <= 3000; score += 10) {
            SCOPED_TRACE(::testing::Message() << "material " << material << " score " << score);
            wdl_per_mille const t = wdl_of_score(score, material);
            EXPECT_GE(t.win, 0);
            EXPECT_GE(t.draw, 0);
            EXPECT_GE(t.loss, 0);
            EXPECT_EQ(t.win + t.draw + t.loss, 1000);
            EXPECT_GE(t.win, previous.win);
            EXPECT_LE(t.loss, previous.loss);
            // The side to move's view: the other side's score swaps win and loss.
            wdl_per_mille const mirrored = wdl_of_score(-score, material);
            EXPECT_NEAR(t.win, mirrored.loss, 1);
            EXPECT_NEAR(t.loss, mirrored.win, 1);
            previous = t;
        }
        EXPECT_GT(wdl_of_score(3000, material).win, 950);
    }
    // An even score draws more often with little material left than with much.
    EXPECT_GT(wdl_of_score(0, 10).draw, wdl_of_score(0, 78).draw + 100);
    EXPECT_LT(wdl_of_score(200, 10).win, wdl_of_score(200, 78).win);
}

TEST(WinDrawLoss, MatesAndTablebaseResultsAreCertain) {
    struct row {
        int score;
        wdl_per_mille expected;
    };
    for (auto const& r :
         {row{mate_score - 1, {1000, 0, 0}}, row{mate_score - 40, {1000, 0, 0}},
          row{-mate_score + 2, {0, 0, 1000}}, row{tablebase_win - 1, {1000, 0, 0}},
          row{tablebase_win - 30, {1000, 0, 0}}, row{30 - tablebase_win, {0, 0, 1000}}}) {
        SCOPED_TRACE(r.score);
        for (int material : {4, 40, 78}) EXPECT_EQ(wdl_of_score(r.score, material), r.expected);
    }
}

TEST(WinDrawLoss, MaterialCountsPiecesByTheirUsualValues) {
    struct row {
        char const* fen;
        int material;
    };
    for (auto const& r :
         {row{start_position_fen.data(), 78}, row{"8/8/3k4/8/8/3K4/8/8 w - - 0 1", 0},
          row{"8/8/3k4/8/8/3K4/4P3/8 w - - 0 1", 1},
          row{"r3k2r/8/8/8/8/8/8/R2QK2R w KQkq - 0 1", 29},
          row{"8/2n5/3k4/8/8/3K4/2B5/8 w - - 0 1", 6}}) {
        SCOPED_TRACE(r.fen);
        EXPECT_EQ(engine::wdl_material(testing::board_from(r.fen)), r.material);
    }
}

// Self-play positions held out of the fit ("score material result", the side to move's view),
// written by morvath-wdlfit --fixture. In every band of score the model's mean expected score
// must stay near the one the games reached: within 5%, where the fit reached 1.0% in its worst
// band (the model fitted to the net before was 3% off in some bands of these, one fitted to a
// much older engine's games 8%).
TEST(WinDrawLoss, TheModelPredictsHeldOutGames) {
    std::ifstream in(MORVATH_DATA_DIR "/wdl_held_out.txt");
    ASSERT_TRUE(in) << "missing fixture";
    std::array<int, 9> const edges{-600, -300, -150, -75, -25, 25, 75, 150, 300};
    struct bin {
        double predicted = 0, actual = 0;
        int n = 0;
    };
    std::array<bin, edges.size() + 2> bins{};
    bin all;
    int score = 0, material = 0;
    double result = 0;
    while (in >> score >> material >> result) {
        std::size_t i = 0;
        if (score >= 600)
            i = bins.size() - 1;
        else
            while (i < edges.size() && score >= edges[i]) ++i;
        wdl_per_mille const t = wdl_of_score(score, material);
        double const expected = (t.win + t.draw / 2.0) / 1000.0;
        for (bin* b : {&bins[i], &all}) {
            b->predicted += expected;
            b->actual += result;
            ++b->n;
        }
    }
    ASSERT_GT(all.n, 10000);
    EXPECT_NEAR(all.predicted / all.n, all.actual / all.n, 0.01);
    for (std::size_t i = 0; i < bins.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_GT(bins[i].n, 500);
        EXPECT_NEAR(bins[i].predicted / bins[i].n, bins[i].actual / bins[i].n, 0.05);
    }
}

} // namespace
} // namespace varnel
