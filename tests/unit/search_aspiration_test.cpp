#include "search/deepening.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace varnel::engine {
namespace {

search_parameters const defaults{};
int const margin = defaults.aspiration_margin;

// A half-width after one more failure: grown by the growth share of itself, at least by one.
int grown(int delta) {
    return delta + std::max(delta * defaults.aspiration_growth_percent / 100, 1);
}

TEST(Aspiration, FirstWindowIsNarrowExceptAroundProvenResults) {
    auto const a = first_window(37, defaults);
    EXPECT_EQ(a.window.alpha, 37 - margin);
    EXPECT_EQ(a.window.beta, 37 + margin);
    EXPECT_EQ(a.delta, margin);
    for (int s : {mate_score - 7, 7 - mate_score, tablebase_win - 3, 3 - tablebase_win}) {
        auto const wide = first_window(s, defaults);
        EXPECT_EQ(wide.window.alpha, -full_window) << s;
        EXPECT_EQ(wide.window.beta, full_window) << s;
    }
}

// Each failure widens the window by the growth share of itself, towards the value found; a
// failure low draws the upper edge in to the old middle; a mate, or a half-width past the limit,
// opens that side.
TEST(Aspiration, FailuresMoveAndWidenTheWindowGradually) {
    struct row {
        char const* what;
        aspiration_window before;
        int value;
        aspiration_window after;
    };
    int const open = full_window;
    int const limit = defaults.aspiration_limit;
    row const rows[] = {
        {"high", {{-20, 20}, 20}, 20, {{-20, 20 + grown(20)}, grown(20)}},
        {"high, far out", {{-20, 20}, 20}, 400, {{-20, 400 + grown(20)}, grown(20)}},
        {"low", {{-20, 20}, 20}, -25, {{-25 - grown(20), 0}, grown(20)}},
        {"low again", {{-55, 0}, 30}, -60, {{-60 - grown(30), -27}, grown(30)}},
        {"to a mate", {{-20, 20}, 20}, mate_score - 9, {{-20, open}, grown(20)}},
        {"to being mated", {{-20, 20}, 20}, 9 - mate_score, {{-open, 0}, grown(20)}},
        {"to a tablebase win", {{-20, 20}, 20}, tablebase_win - 9, {{-20, open}, grown(20)}},
        {"past the limit", {{-500, 500}, limit}, 600, {{-500, open}, grown(limit)}},
        {"past the limit, low", {{-500, 500}, limit}, -600, {{-open, 0}, grown(limit)}},
        {"a half-width of one", {{-500, 500}, 1}, 600, {{-500, 602}, 2}},
    };
    for (auto const& r : rows) {
        SCOPED_TRACE(r.what);
        auto const a = widen(r.before, r.value, defaults);
        EXPECT_EQ(a.window.alpha, r.after.window.alpha);
        EXPECT_EQ(a.window.beta, r.after.window.beta);
        EXPECT_EQ(a.delta, r.after.delta);
    }
}

// A search that keeps failing in one direction reaches the full window in a bounded number of
// steps, whatever the values.
TEST(Aspiration, RepeatedFailuresOpenTheWindow) {
    aspiration_window a = first_window(0, defaults);
    int steps = 0;
    while (a.window.beta != full_window && steps < 100) {
        a = widen(a, a.window.beta, defaults);
        ++steps;
    }
    EXPECT_LT(steps, 12);
    a = first_window(0, defaults);
    steps = 0;
    while (a.window.alpha != -full_window && steps < 100) {
        a = widen(a, a.window.alpha, defaults);
        ++steps;
    }
    EXPECT_LT(steps, 12);
}

} // namespace
} // namespace varnel::engine
