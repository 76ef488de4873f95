#include "search/time_manager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace varnel {
namespace {

time_settings_t clock_for(std::int64_t t, std::int64_t inc, int moves_to_go, side who = white) {
    time_settings_t s{};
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
    limits_case const cases[] = {
        {10000, 0, 20, 9560, 500, 350}, {1000, 0, 20, 560, 50, 35},
        {300, 0, 20, 150, 15, 10},      {8000, 10, 20, 7760, 410, 287},
        // The clock always keeps 100 ms: more than the reserve of a large increment or of one
        // move to go, where the game settles with an increment, and when halving.
        {9000, 2000, 20, 8900, 2450, 1715}, {5000, 0, 1, 4900, 4900, 3430},
        {5000, 0, 0, 4900, 4900, 3430},     {9000, 100, 40, 8900, 325, 227},
        {180, 80, 20, 80, 80, 56},      {120, 80, 20, 20, 20, 14},
        {150, 10, 20, 50, 17, 11},      {90, 10, 20, 0, 0, 0},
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

time_settings_t fixed_time(std::int64_t move_time, std::int64_t overhead) {
    time_settings_t s{};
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
    EXPECT_EQ(l.budget_ms, 450);
    EXPECT_EQ(l.soft_limit_ms, 315);
    s.move_overhead = 20000; // more than the clock: nothing is left
    EXPECT_EQ(compute_time_limits(s, white).budget_ms, 0);
}

TEST(TimeManager, ClockAndFixedTimeTogetherTakeTheTighterOfEach) {
    auto s = clock_for(10000, 0, 20); // 9560 / 500 / 350
    s.move_time = 300;                // 290 / 290 / 203
    auto l = compute_time_limits(s, white);
    EXPECT_EQ(l.available_ms, 290);
    EXPECT_EQ(l.budget_ms, 290);
    EXPECT_EQ(l.soft_limit_ms, 203);
    s = clock_for(1000, 0, 20); // 560 / 50 / 35
    s.move_time = 5000;         // 4990 / 4990 / 3493
    l = compute_time_limits(s, white);
    EXPECT_EQ(l.available_ms, 560);
    EXPECT_EQ(l.budget_ms, 50);
    EXPECT_EQ(l.soft_limit_ms, 35);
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
    time_settings_t s{};
    s.time_left[white] = 10000;
    s.time_left[black] = 1000;
    s.moves_to_go = 20;
    EXPECT_EQ(compute_time_limits(s, white).budget_ms, 500);
    EXPECT_EQ(compute_time_limits(s, black).budget_ms, 50);
}

TEST(TimeManager, ExtensionGrantsTwiceTheElapsedTimeWhenTheHeadroomAllows) {
    time_manager timer(clock_for(100000, 0, 20), white); // available 99560, budget 5000
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    auto const before = timer.current_limits();
    ASSERT_TRUE(timer.extend());
    auto const after = timer.current_limits();
    std::int64_t const e = after.soft_limit_ms - before.soft_limit_ms;
    EXPECT_GE(e, 20);
    EXPECT_EQ(after.budget_ms - before.budget_ms, 2 * e);
    EXPECT_EQ(after.available_ms, before.available_ms);
    EXPECT_FALSE(timer.has_timed_out());
}

TEST(TimeManager, ExtensionIsRefusedWithoutHeadroom) {
    // movestogo 1: the budget is everything available, so there is nothing to grant.
    time_manager timer(clock_for(5000, 0, 1), white);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    auto const before = timer.current_limits();
    EXPECT_FALSE(timer.extend());
    auto const after = timer.current_limits();
    EXPECT_EQ(after.budget_ms, before.budget_ms);
    EXPECT_EQ(after.soft_limit_ms, before.soft_limit_ms);
}

TEST(TimeManager, ExtensionIsRefusedWhenHeadroomIsExactlyTwiceTheElapsedTime) {
    // available 560, budget 50: headroom 510 is not more than 2e once 255 ms have passed.
    time_manager timer(clock_for(1000, 0, 20), white);
    std::this_thread::sleep_for(std::chrono::milliseconds(260));
    EXPECT_FALSE(timer.extend());
    EXPECT_EQ(timer.current_limits().budget_ms, 50);
}

TEST(TimeManager, NoBudgetTimesOutAtOnce) {
    time_manager timer(clock_for(0, 0, 20), white);
    EXPECT_TRUE(times_out(timer));
    EXPECT_TRUE(timer.soft_limit_passed());
}

TEST(TimeManager, BudgetRunsOutAndRaisesTheFlag) {
    time_manager timer(clock_for(1000, 0, 20), white); // budget 50 ms
    EXPECT_TRUE(times_out(timer));
    EXPECT_GE(timer.elapsed_ms(), 50);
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
