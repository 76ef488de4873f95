#include "cached_control.h"
#include "search/negamax.h"
#include "test_boards.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace varnel {
namespace {

using algorithm::detail::negamax;
using algorithm::detail::never_abort;
using testing::board_from;
using testing::legal_move;

constexpr auto middle_game = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4";

struct cache_test : ::testing::Test {
    std::unique_ptr<testing::cached_control> searcher = std::make_unique<testing::cached_control>();
    default_search_control* control = &searcher->control;
    chessboard board = board_from(middle_game);
};

TEST_F(cache_test, ProbeComparesDepthThenKey) {
    move const m = legal_move(board, "c4f7");
    control->store(board, 42, m, lower, 4, 0);
    EXPECT_FALSE(control->cached_eval(board, 5));
    auto const hit = control->cached_eval(board, 4);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->score, 42);
    EXPECT_EQ(hit->bound, lower);
    EXPECT_EQ(hit->best_move, m);
    EXPECT_TRUE(control->cached_eval(board, 0));
    EXPECT_EQ(control->cache_hits.load(), 2u);

    chessboard other = board_from(std::string(start_position_fen));
    EXPECT_FALSE(control->cached_eval(other, 0));
}

// The stored form keeps every field exactly, at the edges of each field's range.
TEST(cache_cell, SavesAndLoadsEveryFieldExactly) {
    cache_entry const cases[] = {
        {0x0123456789abcdefull, -mate_score, 0xffff, upper, 255},
        {~0ull, mate_score, 1, lower, 0},
        {1, -1, 0x8001, exact, 128},
        {0x8000000000000000ull, 2147483647, 0, exact, 1},
        {42, -2147483647 - 1, 0x1234, lower, 7},
    };
    for (auto const& e : cases) {
        cache_cell cell;
        cell.save(e);
        auto const back = cell.load();
        EXPECT_EQ(back.key, e.key);
        EXPECT_EQ(back.score, e.score);
        EXPECT_EQ(back.best_move, e.best_move);
        EXPECT_EQ(back.bound, e.bound);
        EXPECT_EQ(back.depth, e.depth);
    }
    EXPECT_EQ(cache_cell{}.load().key, 0u); // the empty cell matches key 0 only
}

// A reader that meets the first word of one store and the second of another (two threads
// writing the same slot) must not see either key: the probe misses instead of trusting a
// mixture.
TEST(cache_cell, ATornCellMatchesNeitherKey) {
    cache_cell a, b;
    a.save({0x1111222233334444ull, 50, 0x0102, exact, 6});
    b.save({0x5555666677778888ull, -70, 0x0304, lower, 9});
    cache_cell const torn_ab{a.check, b.data};
    cache_cell const torn_ba{b.check, a.data};
    for (auto const& torn : {torn_ab, torn_ba}) {
        EXPECT_FALSE(cache_match(torn.load(), 0x1111222233334444ull, 0));
        EXPECT_FALSE(cache_match(torn.load(), 0x5555666677778888ull, 0));
    }
}

TEST_F(cache_test, NewestStoreWinsWhateverTheSlotHeld) {
    control->store(board, 42, 0, exact, 9, 0);
    control->store(board, 7, 0, upper, 2, 0);
    auto const hit = control->cached_eval(board, 0);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->score, 7);
    EXPECT_EQ(hit->bound, upper);
    EXPECT_FALSE(control->cached_eval(board, 3));
}

TEST_F(cache_test, ClearMakesEveryProbeMiss) {
    control->store(board, 42, 0, exact, 9, 0);
    searcher->cache.clear();
    searcher->control.clear_history();
    EXPECT_FALSE(control->cached_eval(board, 0));
    EXPECT_EQ(searcher->cache.size(), std::size_t(1) << 21);
}

TEST_F(cache_test, ResizeKeepsPowersOfTwoAndSurvivors) {
    struct {
        int mb;
        std::size_t entries;
        int bits;
    } const cases[] = {{32, 2097152, 21}, {1, 65536, 16}, {3, 131072, 17}, {100, 4194304, 22}};
    for (auto const& c : cases) {
        searcher->cache.resize(c.mb);
        EXPECT_EQ(searcher->cache.size(), c.entries) << c.mb;
        EXPECT_EQ(searcher->cache.bits(), c.bits) << c.mb;
    }
    searcher->cache.resize(32);
    searcher->cache[12345].save({99, 5, 0, lower, 3});
    searcher->cache.resize(1);
    EXPECT_EQ(searcher->cache[12345].load().key, 99u);
    searcher->cache.resize(32);
    EXPECT_EQ(searcher->cache[12345].load().key, 99u);
    EXPECT_EQ(searcher->cache[70000].load().key, 0u);
}

TEST_F(cache_test, EmptyCacheMissesAndSkipsStoresAndStillSearches) {
    searcher->cache.resize(0);
    control->use_cache(searcher->cache); // a resize moves the entries: the view is taken anew
    ASSERT_EQ(searcher->cache.size(), 0u);
    control->store(board, 42, 0, exact, 9, 0);
    EXPECT_FALSE(control->cached_eval(board, 0));
    EXPECT_FALSE(control->cached_eval(board, 9));
    control->reset_for_root_search();
    int const v = negamax(board, *control, alpha_beta_pruning<int>{-full_window, full_window},
                          never_abort{}, 3, 3);
    EXPECT_LT(std::abs(v), mate_range_low);
    EXPECT_FALSE(control->pv_table[0].empty());
    EXPECT_EQ(board.key, board_from(middle_game).key);
}

TEST_F(cache_test, MateScoresAreStoredRelativeToTheStoringNode) {
    // Found at ply 3: the opponent is mated at ply 5, two plies below the storing node.
    control->store(board, mate_score - 5, 0, exact, 2, 3);
    EXPECT_EQ(control->cached_eval(board, 0)->score, mate_score - 2);
    control->store(board, 5 - mate_score, 0, exact, 2, 3);
    EXPECT_EQ(control->cached_eval(board, 0)->score, 2 - mate_score);
    control->store(board, 1234, 0, exact, 2, 3);
    EXPECT_EQ(control->cached_eval(board, 0)->score, 1234);
}

TEST_F(cache_test, MateScoreSurvivesTheTripToAnotherPly) {
    control->store(board, mate_score - 5, legal_move(board, "c4f7"), exact, 6, 3);
    // Read back at ply 1 by a zero-window node: mate two plies below this node.
    int const v = negamax(board, *control, alpha_beta_pruning<int>{0, 1}, never_abort{}, 2, 3);
    EXPECT_EQ(v, mate_score - 3);
    EXPECT_EQ(control->traversed_nodes.load(), 1u);

    control->store(board, 5 - mate_score, 0, exact, 6, 3);
    EXPECT_EQ(control->quiescent_search(board, {-full_window, full_window}, 1), 3 - mate_score);
}

// Which entries settle a node without a search. Away from the principal variation (a zero
// window) an entry searched deep enough answers with its own value, even outside the window; a
// node of the principal variation (the root is one) searches anyway, so that its line is whole.
TEST_F(cache_test, CutOffsAwayFromThePrincipalVariationOnly) {
    struct row {
        char const* what;
        int stored;
        std::uint8_t bound;
        unsigned stored_depth;
        alpha_beta_pruning<int> window;
        unsigned ply;
        bool answers;
    };
    row const rows[] = {
        {"exact", 500, exact, 4, {9, 10}, 1, true},
        {"lower bound above beta", 500, lower, 4, {9, 10}, 1, true},
        {"lower bound at beta", 10, lower, 4, {9, 10}, 1, true},
        {"upper bound below alpha", -500, upper, 4, {9, 10}, 1, true},
        {"lower bound below beta", 0, lower, 4, {9, 10}, 1, false},
        {"upper bound above alpha", 500, upper, 4, {9, 10}, 1, false},
        {"too shallow", -500, exact, 3, {9, 10}, 1, false},
        {"principal variation", 500, exact, 4, {-10, 10}, 1, false},
        {"root", 500, exact, 4, {-10, 10}, 0, false},
    };
    for (auto const& r : rows) {
        SCOPED_TRACE(r.what);
        searcher->cache.clear();
        control->reset_counters();
        control->store(board, r.stored, legal_move(board, "e1g1"), r.bound, r.stored_depth, r.ply);
        control->reset_for_root_search();
        int const v = negamax(board, *control, r.window, never_abort{}, 4, 4 + r.ply);
        if (r.answers) {
            EXPECT_EQ(v, r.stored);
            EXPECT_EQ(control->traversed_nodes.load(), 1u);
        } else {
            EXPECT_GT(control->traversed_nodes.load(), 1u);
        }
    }
}

} // namespace
} // namespace varnel
