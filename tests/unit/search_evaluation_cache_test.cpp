#include "eval/active_network.h"
#include "eval/network_file.h"
#include "search/evaluation_cache.h"
#include "search/scores.h"
#include "search/search_control.h"
#include "tests/support/test_boards.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>

namespace varnel {
namespace {

TEST(evaluation_cache, RemembersTheNewestScoreOfAKeyOnly) {
    auto cache = std::make_unique<evaluation_cache>();
    std::uint64_t const key = 0x123456789abcdef0ull;
    std::uint64_t const same_slot = key ^ (std::uint64_t(1) << 40); // same low bits, other key
    EXPECT_FALSE(cache->find(key));
    cache->store(key, -250);
    EXPECT_EQ(cache->find(key), -250);
    EXPECT_FALSE(cache->find(same_slot)); // a slot answers only for the key it holds
    cache->store(same_slot, 17);
    EXPECT_EQ(cache->find(same_slot), 17);
    EXPECT_FALSE(cache->find(key)); // replaced
}

TEST(evaluation_cache, AnEmptySlotAnswersNoKeyNotEvenZero) {
    auto cache = std::make_unique<evaluation_cache>();
    EXPECT_FALSE(cache->find(0));
    EXPECT_FALSE(cache->find(evaluation_cache::slot_count)); // slot 0, still empty
}

// Along random games the engine's static_eval answers exactly what the network computes from
// scratch (kept inside the proven-result bands), on the first call and again from the cache, and
// counts a node for each call.
TEST(evaluation_cache, TheSearchsStaticScoreIsTheFreshEvaluation) {
    auto control = std::make_unique<default_search_control>();
    int const bound = tablebase_band_low / 2;
    std::mt19937 rng(7);
    unsigned calls = 0;
    for (int game = 0; game < 20; ++game) {
        auto board = testing::board_from(std::string(start_position_fen));
        for (int ply = 0; ply < 120; ++ply) {
            auto const moves = board.list_moves();
            if (moves.empty()) break;
            board.do_move(moves[rng() % moves.size()]);
            int const fresh = std::clamp(
                eval::quantised_evaluation(eval::active_network(), board), -bound, bound);
            ASSERT_EQ(control->static_eval(board), fresh);
            ASSERT_EQ(control->static_eval(board), fresh);
            calls += 2;
        }
    }
    EXPECT_EQ(control->nodes.load(), calls);
}

} // namespace
} // namespace varnel
