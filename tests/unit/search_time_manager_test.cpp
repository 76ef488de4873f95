#include "search/time_manager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace varnel {
namespace {

time_settings clock_for(std::int64_t t, std::int64_t inc, int moves_to_go, side who = white) {
    time_settings s{};
    s.time_left[who] = t;
    s.increment[who] = inc;
    s.moves_to_go = moves_to_go;
    return s;
}

// Whether the thread raises the time-out within ten seconds, far beyond any budget used here.
bool times_out(time_manager const& timer) {
    for (int i = 0; i < 10000 && !timer.has_timed_out(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return timer.has_timed_out();
}

struct limits_case {
    std::int64_t t, inc;
    int moves_to_go;
    std::int64_t available, budget, soft;
};

TEST(TimeManager, LimitsFollowTheClockTable) {
    // The soft limit is 6/10 of the move's share (the clock over the moves to go, and 3/4 of the
    // increment); one iteration may run on to 2.5 shares, within a third of the clock with the
    // increment, and never past what is available.
    limits_case const cases[] = {
        {10000, 0, 20, 9560, 1250, 300}, {1000, 0, 20, 560, 125, 30},
        {300, 0, 20, 150, 37, 9},        {8000, 10, 20, 7760, 1017, 244},
        {8000, 80, 20, 7900, 1150, 276}, {60000, 600, 20, 59900, 8625, 2070},
        // The clock always keeps 100 ms: more than the reserve of a large increment or of one
        // move to go, where the game settles with an increment, and when halving.
        {9000, 2000, 20, 8900, 4875, 1170}, {5000, 0, 1, 4900, 4900, 2940},
        // "movestogo 0" says nothing: the clock is shared as without it.
        {8000, 10, 0, 7760, 1017, 244},     {9000, 100, 40, 8900, 750, 180},
        // Sudden death (no increment, no moves to go) never plans into 840 ms, or into three
        // quarters of a shorter clock, nor below 100 ms; it shares the rest over 20 moves.
        {10000, 0, 0, 9160, 1145, 274},     {5000, 0, 0, 4160, 520, 124},
        {1000, 0, 0, 250, 30, 7},           {300, 0, 0, 75, 7, 1},
        {120, 0, 0, 20, 2, 0},              {90, 0, 0, 0, 0, 0},
        {180, 80, 20, 80, 80, 41},          {120, 80, 20, 20, 20, 12},
        {150, 10, 20, 50, 35, 8},           {90, 10, 20, 0, 0, 0},
    };
    for (auto const& c : cases) {
        for (side who : {white, black}) {
            auto const l = compute_time_limits(clock_for(c.t, c.inc, c.moves_to_go, who), who);
            EXPECT_EQ(l.available_ms, c.available) << c.t << " " << c.inc << " " << c.moves_to_go;
            EXPECT_EQ(l.budget_ms, c.budget) << c.t << " " << c.inc << " " << c.moves_to_go;
            EXPECT_EQ(l.soft_limit_ms, c.soft) << c.t << " " << c.inc << " " << c.moves_to_go;
        }
    }
}

// Moves played on a sudden-death clock, each spending what `spent` takes of its limits plus a
// lag, until the clock runs out (or a thousand moves).
template <class Spent>
int moves_until_flag(std::int64_t clock, std::int64_t lag, Spent spent) {
    int moves = 0;
    while (clock > 0 && moves < 1000) {
        clock -= spent(compute_time_limits(clock_for(clock, 0, 0), white)) + lag;
        ++moves;
    }
    return moves;
}

TEST(TimeManager, SuddenDeathClockLastsALongGame) {
    // The lag of every answer comes out of the clock and nothing refills it. Spending the soft
    // limit every move, 10 s last well beyond the longest games; spending the whole budget
    // every move, beyond most. (Sharing the clock as with an increment, down to 100 ms, gave
    // 144 and 52 moves.)
    EXPECT_GE(moves_until_flag(10000, 5, [](time_limits l) { return l.soft_limit_ms; }), 200);
    EXPECT_GE(moves_until_flag(10000, 5, [](time_limits l) { return l.budget_ms; }), 90);
}

time_settings fixed_time(std::int64_t move_time, std::int64_t overhead) {
    time_settings s{};
    s.clock = false;
    s.move_time = move_time;
    s.move_overhead = overhead;
    return s;
}

TEST(TimeManager, FixedMoveTimeLeavesRoomToAnswer) {
    // All of the time after the overhead, less up to 10 ms for unwinding and answering; nothing
    // held back for extensions.
    struct fixed_case {
        std::int64_t move_time, overhead, budget, soft;
    };
    fixed_case const cases[] = {
        {1000, 0, 990, 693}, {100, 0, 90, 63},      {50, 0, 45, 31},  {5, 0, 5, 3},
        {0, 0, 0, 0},        {1000, 200, 790, 553}, {300, 300, 0, 0}, {100, 500, -400, -280},
    };
    for (auto const& c : cases) {
        auto const l = compute_time_limits(fixed_time(c.move_time, c.overhead), white);
        EXPECT_EQ(l.budget_ms, c.budget) << c.move_time << " " << c.overhead;
        EXPECT_EQ(l.available_ms, c.budget) << c.move_time << " " << c.overhead;
        EXPECT_EQ(l.soft_limit_ms, c.soft) << c.move_time << " " << c.overhead;
    }
}

TEST(TimeManager, OverheadComesOffTheClockFirst) {
    auto s = clock_for(10000, 0, 20);
    s.move_overhead = 1000; // as if 9000 were left
    auto const l = compute_time_limits(s, white);
    EXPECT_EQ(l.available_ms, 8560);
    EXPECT_EQ(l.budget_ms, 1125);
    EXPECT_EQ(l.soft_limit_ms, 270);
    s.move_overhead = 20000; // more than the clock: nothing is left
    EXPECT_EQ(compute_time_limits(s, white).budget_ms, 0);
}

TEST(TimeManager, ClockAndFixedTimeTogetherTakeTheTighterOfEach) {
    auto s = clock_for(10000, 0, 20); // 9560 / 1250 / 300
    s.move_time = 300;                // 290 / 290 / 203
    auto l = compute_time_limits(s, white);
    EXPECT_EQ(l.available_ms, 290);
    EXPECT_EQ(l.budget_ms, 290);
    EXPECT_EQ(l.soft_limit_ms, 203);
    s = clock_for(1000, 0, 20); // 560 / 125 / 30
    s.move_time = 5000;         // 4990 / 4990 / 3493
    l = compute_time_limits(s, white);
    EXPECT_EQ(l.available_ms, 560);
    EXPECT_EQ(l.budget_ms, 125);
    EXPECT_EQ(l.soft_limit_ms, 30);
}

TEST(TimeManager, TimeCountsFromTheGivenStart) {
    // A budget of almost three hours, but "go" was read three hours ago: it is spent already,
    // and the thread must not sleep it again from now.
    time_manager timer(clock_for(10'000'000, 0, 1), white,
                       time_manager::clock::now() - std::chrono::hours(3));
    EXPECT_GE(timer.elapsed_ms(), 3 * 3600 * 1000);
    EXPECT_TRUE(timer.soft_limit_passed());
    EXPECT_TRUE(times_out(timer));
}

TEST(TimeManager, OnlyTheSideToMovesClockCounts) {
    time_settings s{};
    s.time_left[white] = 10000;
    s.time_left[black] = 1000;
    s.moves_to_go = 20;
    EXPECT_EQ(compute_time_limits(s, white).budget_ms, 1250);
    EXPECT_EQ(compute_time_limits(s, black).budget_ms, 125);
}

// The scale of the soft limit: an unsettled search (a new best move, a small share of the nodes,
// a falling score) gets more time, a settled one less, each within its bounds.
TEST(TimeManager, ScaleFollowsHowSettledTheSearchIs) {
    struct row {
        unsigned stable;
        double share;
        int drop;
        double expected;
    };
    for (auto const& r : {
             row{0, 0.8, 0, 2.0},       // a new best move
             row{3, 0.8, 0, 1.0},       // settled for three passes, an ordinary share
             row{9, 0.8, 0, 0.8},       // long settled: the floor of stability
             row{3, 1.0, 0, 0.75},      // every node on the best move
             row{3, 0.0, 0, 1.75},      // a best move that took none: the ceiling of effort
             row{3, 0.8, 30, 1.3},      // the score fell 30 cp
             row{3, 0.8, 500, 1.5},     // the ceiling of the trend
             row{3, 0.8, -500, 0.85},   // a rising score: the floor
             row{0, 0.0, 500, 5.25},    // everything unsettled at once
         }) {
        EXPECT_NEAR(time_scale(r.stable, r.share, r.drop), r.expected, 1e-9)
            << r.stable << " " << r.share << " " << r.drop;
    }
}

TEST(TimeManager, ScaledSoftLimitStaysWithinTheBudget) {
    // 10 s on the clock: soft 300, budget 1250. Scaled by 5 it would be 1500: the budget bounds it.
    auto const earlier = time_manager::clock::now() - std::chrono::milliseconds(1300);
    time_manager timer(clock_for(10000, 0, 20), white, earlier);
    EXPECT_TRUE(timer.soft_limit_passed(5.0));
    time_manager fresh(clock_for(10000, 0, 20), white,
                       time_manager::clock::now() - std::chrono::milliseconds(400));
    EXPECT_TRUE(fresh.soft_limit_passed(1.0));  // 400 >= 300
    EXPECT_FALSE(fresh.soft_limit_passed(2.0)); // 400 < 600
}

TEST(TimeManager, FixedMoveTimeIsNotScaled) {
    // movetime 1000: soft 693, whatever the scale.
    auto s = fixed_time(1000, 0);
    time_manager timer(s, white, time_manager::clock::now() - std::chrono::milliseconds(700));
    EXPECT_TRUE(timer.soft_limit_passed(3.0));
}

TEST(TimeManager, NoBudgetTimesOutAtOnce) {
    time_manager timer(clock_for(0, 0, 20), white);
    EXPECT_TRUE(times_out(timer));
    EXPECT_TRUE(timer.soft_limit_passed());
}

TEST(TimeManager, BudgetRunsOutAndRaisesTheFlag) {
    time_manager timer(clock_for(1000, 0, 20), white); // budget 125 ms
    EXPECT_TRUE(times_out(timer));
    EXPECT_GE(timer.elapsed_ms(), 125);
}

TEST(TimeManager, EndingTheSearchWakesTheThreadAtOnce) {
    // A budget of almost two minutes: if destruction waited for it, the test would hang far
    // beyond any reasonable bound.
    auto const begin = std::chrono::steady_clock::now();
    {
        time_manager timer(clock_for(10'000'000, 0, 1), white);
        EXPECT_FALSE(timer.has_timed_out());
    }
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(30));
}

} // namespace
} // namespace varnel
