#include "search/negamax.h"
#include "tests/support/cached_control.h"
#include "tests/support/test_boards.h"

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

// The one rule by which a bound answers a node, at the window's edges and beyond them.
TEST(cache_bound, ABoundSettlesANodeOnlyOnItsOwnSideOfTheWindow) {
    struct row {
        std::uint8_t bound;
        int value;
        bool settles;
    };
    int const alpha = -20, beta = 30;
    for (auto const [bound, value, settles] :
         {row{exact, 0, true}, row{exact, -500, true}, row{exact, 500, true}, row{lower, 30, true},
          row{lower, 31, true}, row{lower, 29, false}, row{lower, -500, false},
          row{upper, -20, true}, row{upper, -21, true}, row{upper, -19, false},
          row{upper, 500, false}})
        EXPECT_EQ(bound_settles(bound, value, alpha, beta), settles) << int(bound) << ' ' << value;
}

// The stored form keeps every field exactly, at the edges of each field's range.
TEST(cache_cell, SavesAndLoadsEveryFieldExactly) {
    cache_entry const cases[] = {
        {0x0123456789abcdefull, -mate_score, 0xffff, upper, 255},
        {~0ull, mate_score, 1, lower, 0},
        {1, -1, 0x8001, exact, 128},
        {0x8000000000000000ull, 2147483647, 0, exact, 1},
        {42, -2147483647 - 1, 0x1234, lower, 7, 63},
        {43, 17, 0x4321, upper, 200, 1},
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
        EXPECT_EQ(back.generation, e.generation);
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

// Keys that share one bucket of a 1 MiB cache (2^14 buckets: the top 14 bits pick it).
constexpr std::uint64_t bucket_key(std::uint64_t low) { return 0x2b4c000000000000ull | low; }

// A store for a key the bucket already holds: which of the two results a later probe sees.
TEST(cache_bucket, AStoreForAHeldKeyReplacesItUnlessThisSearchFoundItMuchDeeper) {
    struct row {
        char const* what;
        unsigned held_depth;
        std::uint8_t new_bound;
        unsigned new_depth;
        int searches_between; // new_search calls between the two stores
        bool replaced;
    };
    row const rows[] = {
        {"shallower bound, this search, 4 plies short", 9, lower, 5, 0, false},
        {"shallower bound, this search, 3 plies short", 8, upper, 5, 0, true},
        {"shallower but exact", 9, exact, 2, 0, true},
        {"shallower, the held entry from the search before", 9, lower, 2, 1, true},
        {"deeper", 3, upper, 7, 0, true},
    };
    for (auto const& r : rows) {
        SCOPED_TRACE(r.what);
        auto cache = std::make_unique<transposition_cache>();
        cache->resize(1);
        std::uint64_t const key = bucket_key(77);
        cache->view().store({key, 100, 0x0102, lower, std::uint8_t(r.held_depth)});
        for (int i = 0; i < r.searches_between; ++i) cache->new_search();
        cache->view().store({key, -5, 0x0304, r.new_bound, std::uint8_t(r.new_depth)});
        auto const e = cache->view().find(key);
        EXPECT_EQ(e.key, key);
        EXPECT_EQ(e.score, r.replaced ? -5 : 100);
        EXPECT_EQ(e.depth, r.replaced ? r.new_depth : r.held_depth);
        EXPECT_EQ(e.generation, r.replaced ? cache->current_generation() : 0u);
    }
}

TEST(cache_bucket, AStoreWithoutAMoveKeepsTheHeldMove) {
    auto cache = std::make_unique<transposition_cache>();
    cache->resize(1);
    cache->view().store({bucket_key(1), 30, 0x0a0b, lower, 4});
    cache->view().store({bucket_key(1), 10, 0, upper, 6});
    auto const e = cache->view().find(bucket_key(1));
    EXPECT_EQ(e.score, 10);
    EXPECT_EQ(e.best_move, 0x0a0b);
    // The move of another key is never taken over.
    cache->view().store({bucket_key(2), 10, 0, upper, 6});
    EXPECT_EQ(cache->view().find(bucket_key(2)).best_move, 0);
}

// Four keys of one bucket are all kept; a fifth takes the place of the entry worth least: its
// depth less eight plies for each search since it was stored.
TEST(cache_bucket, ANewKeyReplacesTheShallowestOrOldestEntry) {
    struct row {
        char const* what;
        unsigned depths[4];
        int generations_back[4]; // how many searches before the fifth store each was stored
        int evicted;
    };
    row const rows[] = {
        {"all of this search: the shallowest goes", {9, 3, 7, 5}, {0, 0, 0, 0}, 1},
        {"one two searches old", {9, 6, 20, 7}, {0, 0, 2, 0}, 2},
        {"age against depth", {9, 12, 7, 20}, {1, 1, 0, 1}, 0},
    };
    for (auto const& r : rows) {
        SCOPED_TRACE(r.what);
        auto cache = std::make_unique<transposition_cache>();
        cache->resize(1);
        // Stored oldest first, so that each entry's age is its searches_back.
        for (int back = 2; back >= 0; --back) {
            for (std::uint64_t i = 0; i < 4; ++i)
                if (r.generations_back[i] == back)
                    cache->view().store(
                        {bucket_key(i + 1), int(i), 0, exact, std::uint8_t(r.depths[i])});
            if (back > 0) cache->new_search();
        }
        for (std::uint64_t i = 0; i < 4; ++i)
            EXPECT_EQ(cache->view().find(bucket_key(i + 1)).key, bucket_key(i + 1));
        cache->view().store({bucket_key(9), 9, 0, exact, 1});
        EXPECT_EQ(cache->view().find(bucket_key(9)).key, bucket_key(9));
        for (std::uint64_t i = 0; i < 4; ++i)
            EXPECT_EQ(cache->view().find(bucket_key(i + 1)).key == 0, int(i) == r.evicted) << i;
    }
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
