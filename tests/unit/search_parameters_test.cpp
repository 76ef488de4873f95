// The search's table of constants (search/search_parameters.h), which a normal build compiles in
// and the tune build offers as options: every row fit for a tune, and OpenBench's SPSA lines
// made from it.
#include "search/search_control.h"
#include "search/search_parameters.h"
#include "uci/tunable_options.h"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <set>
#include <string>

namespace varnel {
namespace {

TEST(SearchParameters, EveryRowIsFitForATune) {
    ASSERT_EQ(tunable_parameters.size(), 43u); // every constant of the search
    std::set<std::string_view> names;
    for (auto const& p : tunable_parameters) {
        SCOPED_TRACE(std::string(p.name));
        EXPECT_TRUE(names.insert(p.name).second) << "named twice";
        // An option name of one word, as OpenBench's and fastchess's option syntax need.
        EXPECT_TRUE(std::regex_match(std::string(p.name), std::regex("[a-z][a-z0-9_]*")));
        EXPECT_LE(p.min, p.value);
        EXPECT_LE(p.value, p.max);
        EXPECT_LT(p.min, p.max);
        EXPECT_GT(p.step, 0.0);
        EXPECT_LT(p.step, p.max - p.min);
        // A tune must never try a division by zero.
        if (p.name.find("divisor") != std::string_view::npos) {
            EXPECT_GT(p.min, 0);
        }
    }
}

// The search reads the constants its build compiled in: the table's values, and the late-move
// reductions' fractions exactly as they were written before they were kept in hundredths.
TEST(SearchParameters, TheSearchUsesTheTablesValues) {
    search_parameters const p;
    auto const value = [](std::string_view name) {
        for (auto const& row : tunable_parameters)
            if (row.name == name) return row.value;
        ADD_FAILURE() << name;
        return -1;
    };
    EXPECT_EQ(p.futility_margin, value("futility_margin"));
    EXPECT_EQ(p.quiescence_futility_margin, value("quiescence_futility_margin"));
    double const base = value("reduction_base_x100") / 100.0;
    double const divisor = value("reduction_divisor_x100") / 100.0;
    EXPECT_EQ(p.reduction_base(), base);
    EXPECT_EQ(p.reduction_divisor(), divisor);
    default_search_control const control;
    EXPECT_EQ(control.late_move_reductions[1][1], std::uint8_t(base));
    EXPECT_EQ(control.late_move_reductions[20][30],
              std::uint8_t(base + std::log(20) * std::log(30) / divisor));
}

TEST(SearchParameters, SpsaLinesInOpenBenchsForm) {
    auto const lines = uci::spsa_lines();
    ASSERT_EQ(lines.size(), tunable_parameters.size());
    std::regex const form("([a-z0-9_]+), int, (-?[0-9]+), (-?[0-9]+), (-?[0-9]+), "
                          "([0-9]+(\\.[0-9]+)?), 0\\.002");
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines[i], m, form)) << lines[i];
        auto const& p = tunable_parameters[i];
        EXPECT_EQ(m[1].str(), p.name);
        EXPECT_EQ(std::stoi(m[2].str()), p.value) << lines[i];
        EXPECT_EQ(std::stoi(m[3].str()), p.min) << lines[i];
        EXPECT_EQ(std::stoi(m[4].str()), p.max) << lines[i];
        EXPECT_EQ(std::stod(m[5].str()), p.step) << lines[i];
    }
    EXPECT_EQ(lines[0], "reverse_futility_depth, int, " +
                            std::to_string(tunable_parameters[0].value) + ", 4, 12, 0.5, 0.002");
}

} // namespace
} // namespace varnel
