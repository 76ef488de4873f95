/*
 * Checks attack lookups for knights, kings, pawns and sliders against hand-written square sets,
 * counts and, for rook and bishop, a plain ray walk. The slider tests pass an origin square and a
 * bitboard::rotated occupancy; the result includes the first blocker whoever owns it, since
 * occupancy carries no colour. The last test makes the same rook lookup from four threads and
 * compares the counts after joining them.
 */
#include "movegen/attacks.h"
#include "tests/support/square_names.h"
#include "tests/support/test_boards.h"

#include <gtest/gtest.h>

#include <thread>

namespace varnel {
namespace {

using testing::sq;
using testing::squares_of;

bitboard::rotated occupancy_of(std::initializer_list<char const*> names) {
    bitboard::rotated o;
    for (auto const* n : names) o.set(sq(n));
    return o;
}

TEST(Attacks, StepTables) {
    EXPECT_EQ(attacked_by_knight(sq("a1")), squares_of({"b3", "c2"}));
    EXPECT_EQ(attacked_by_king(sq("a1")), squares_of({"a2", "b1", "b2"}));
    EXPECT_EQ(attacked_by_king(sq("e4")).count(), 8);
    EXPECT_EQ(attacked_by_knight(sq("d4")).count(), 8);
}

TEST(Attacks, SlidersStopAtTheFirstBlockerAndIncludeIt) {
    // An open board gives the rook 7 squares on the rank and 7 on the file, so 14; the queen on d4
    // below adds 13 diagonal squares for 27.
    EXPECT_EQ(attacked_by_rook(sq("a1"), {}).count(), 14);
    EXPECT_EQ(attacked_by_rook(sq("a1"), occupancy_of({"a4", "c1"})),
              squares_of({"a2", "a3", "a4", "b1", "c1"}));
    EXPECT_EQ(attacked_by_bishop(sq("c1"), occupancy_of({"c1"})),
              squares_of({"b2", "a3", "d2", "e3", "f4", "g5", "h6"}));
    EXPECT_EQ(attacked_by_queen(sq("d4"), {}).count(), 27);
}

TEST(Attacks, OwnSquareBitAndWrappedCompanionLineNeverMatter) {
    auto const blockers = occupancy_of({"b6", "e4", "f2", "d7"});
    for (int s = 0; s < 64; ++s) {
        // The two copies can differ only in the bit of s, so unequal results would mean the slider
        // counts its own square as a blocker.
        auto with_self = blockers;
        with_self.set(square(s));
        auto without_self = blockers;
        without_self.unset(square(s));
        EXPECT_EQ(attacked_by_rook(square(s), with_self),
                  attacked_by_rook(square(s), without_self));
        EXPECT_EQ(attacked_by_bishop(square(s), with_self),
                  attacked_by_bishop(square(s), without_self));
    }
    // h1's antidiagonal byte also holds a2-g8; whatever that line holds, h1 sees nothing along it.
    EXPECT_EQ(attacked_by_bishop_on_antidiagonal(sq("h1"), occupancy_of({"b3", "d5", "g8"})),
              bitboard::plain());
    EXPECT_EQ(attacked_by_bishop(sq("h1"), occupancy_of({"b3", "d5", "g8"})),
              squares_of({"g2", "f3", "e4", "d5"}));
}

TEST(Attacks, SlidersAgreeWithARayWalkOnRandomOccupancies) {
    std::uint64_t state = 12345;
    auto next = [&state] {
        return state = state * 6364136223846793005ull + 1442695040888963407ull;
    };
    for (int trial = 0; trial < 200; ++trial) {
        // Only bits set in all three draws survive, which thins the board so that rays can run
        // several squares before a blocker.
        std::uint64_t const bits = next() & next() & next();
        bitboard::rotated o;
        for (square s : bitboard::plain(bits)) o.set(s);
        for (int s = 0; s < 64; ++s) {
            auto walk = [&](std::initializer_list<std::pair<int, int>> dirs) {
                bitboard::plain reach;
                for (auto [df, dr] : dirs) {
                    int f = file_of(square(s)) + df, r = rank_of(square(s)) + dr;
                    for (; f >= 0 && f < 8 && r >= 0 && r < 8; f += df, r += dr) {
                        // The square is added before its occupancy is tested, so the blocker is in
                        // reach and the squares behind it are not.
                        reach.set(make_square(f, r));
                        if ((bits >> make_square(f, r)) & 1) break;
                    }
                }
                return reach;
            };
            ASSERT_EQ(attacked_by_rook(square(s), o), walk({{1, 0}, {-1, 0}, {0, 1}, {0, -1}}));
            ASSERT_EQ(attacked_by_bishop(square(s), o), walk({{1, 1}, {-1, -1}, {1, -1}, {-1, 1}}));
        }
    }
}

TEST(Attacks, PawnAttacks) {
    EXPECT_EQ(pawn_attacks(sq("e4"), white), squares_of({"d5", "f5"}));
    EXPECT_EQ(pawn_attacks(sq("e4"), black), squares_of({"d3", "f3"}));
    // Captures must not wrap round the board's edge: a2 gives b3 and nothing on the h file.
    EXPECT_EQ(pawn_attacks(sq("a2"), white), squares_of({"b3"}));
    EXPECT_EQ(pawn_attacks(sq("h7"), black), squares_of({"g6"}));
    EXPECT_EQ(pawn_attacks(sq("e8"), white), bitboard::plain()); // nowhere to go: nothing
}

TEST(Attacks, ConcurrentFirstUseBuildsOneCompleteTable) {
    std::vector<std::thread> threads;
    // Sized before the threads start, so each writes its own element and nothing reallocates under
    // them.
    std::vector<bitboard::plain> results(4);
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&results, i] { results[i] = attacked_by_rook(sq("d4"), {}); });
    for (auto& t : threads) t.join();
    for (auto const& r : results) EXPECT_EQ(r.count(), 14);
}

} // namespace
} // namespace varnel
