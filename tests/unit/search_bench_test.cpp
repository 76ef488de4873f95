// The bench's positions: the bench trusts them, so each must be a position a game can reach.
#include "board/fen.h"
#include "search/bench.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace varnel {
namespace {

TEST(Bench, EveryPositionIsReadAndNoneRepeats) {
    auto const positions = engine::bench_positions();
    EXPECT_EQ(positions.size(), 40u);
    std::set<std::string_view> seen;
    for (auto fen : positions) {
        auto const parsed = read_fen(fen);
        EXPECT_TRUE(std::holds_alternative<chessboard>(parsed)) << fen;
        EXPECT_TRUE(seen.insert(fen).second) << fen;
    }
}

TEST(Bench, ShallowRunCountsNodesAndRepeatsItself) {
    auto const first = engine::run_bench(3, 1);
    EXPECT_GT(first.nodes, 40u); // at least the root of each position
    EXPECT_EQ(engine::run_bench(3, 1).nodes, first.nodes);
    // Three lines search more than one.
    EXPECT_GT(engine::run_bench(3, 3).nodes, first.nodes);
}

} // namespace
} // namespace varnel
