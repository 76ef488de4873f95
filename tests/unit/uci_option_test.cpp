// Option descriptions as "uci" writes them, and the checks of "setoption" values by kind.
#include "search/engine.h"
#include "uci/option.h"
#include "uci/option_description.h"
#include "uci/stdio.h"
#include "uci/wrapper.h"

#include "search/strength_limit.h"

#include <gtest/gtest.h>

namespace varnel::uci {
namespace {

using check = option_value<option_type::check>;
using spin = option_value<option_type::spin>;
using combo = option_value<option_type::combo>;
using button = option_value<option_type::button>;
using text = option_value<option_type::string>;

TEST(OptionDescription, EveryKind) {
    struct row {
        option_description option;
        std::string line;
    };
    // A combo's default is its first entry, which is then listed again among the var words; with
    // no entries both parts are left out. An empty text still prints the word default and the
    // space after it, so that expected line ends in a space.
    std::vector<row> const rows{
        {{"Hash", spin{32, 0, 4096}}, "option name Hash type spin default 32 min 0 max 4096"},
        {{"Skew", spin{-5, -10, -1}}, "option name Skew type spin default -5 min -10 max -1"},
        {{"Ponder", check{false}}, "option name Ponder type check default false"},
        {{"Own Book", check{true}}, "option name Own Book type check default true"},
        {{"Style", combo{{"A", "B"}}}, "option name Style type combo default A var A var B"},
        {{"Style", combo{}}, "option name Style type combo"},
        {{"Clear Hash", button{}}, "option name Clear Hash type button"},
        {{"Path", text{"/tmp/x y"}}, "option name Path type string default /tmp/x y"},
        {{"Path", text{""}}, "option name Path type string default "},
    };
    for (auto const& r : rows) EXPECT_EQ(describe_option(r.option), r.line);
}

TEST(OptionDescription, TheEngineDeclaresItsOptionsInTheOrderTheyCame) {
    std::vector<option_description> list;
    // Each row pairs a description with the function that carries the option out.
    for (auto const& row : wrapper<engine::morvath, stdio>::options()) {
        list.push_back(row.description);
        EXPECT_NE(row.apply, nullptr) << row.description.name; // each does something
    }
    // The tune build lists its options after these (uci/tunable_options.h).
    ASSERT_EQ(list.size(), 15u + (tune_build ? tunable_parameters.size() : 0));
    // The indexes from here on rely on the size check above, which stops the test if the list is
    // shorter. They also fix the order, so an option inserted in the middle shifts all those after
    // it and fails their checks.
    EXPECT_EQ(describe_option(list[0]), "option name Hash type spin default 32 min 0 max 4096");
    EXPECT_EQ(describe_option(list[1]),
              "option name Move Overhead type spin default 0 min 0 max 5000");
    EXPECT_EQ(describe_option(list[2]), "option name Clear Hash type button");
    EXPECT_EQ(describe_option(list[3]), "option name Threads type spin default 1 min 1 max 256");
    EXPECT_EQ(describe_option(list[4]), "option name MultiPV type spin default 1 min 1 max 256");
    EXPECT_EQ(describe_option(list[5]), "option name Ponder type check default false");
    EXPECT_EQ(describe_option(list[6]), "option name UCI_Chess960 type check default false");
    // The default is the visible word <empty>, brackets included; a truly empty default would
    // print nothing after "default ".
    EXPECT_EQ(describe_option(list[7]), "option name SyzygyPath type string default <empty>");
    EXPECT_EQ(describe_option(list[8]),
              "option name SyzygyProbeDepth type spin default 1 min 1 max 100");
    EXPECT_EQ(describe_option(list[9]), "option name Syzygy50MoveRule type check default true");
    EXPECT_EQ(describe_option(list[10]),
              "option name SyzygyProbeLimit type spin default 7 min 0 max 7");
    EXPECT_EQ(describe_option(list[11]), "option name UCI_LimitStrength type check default false");
    // The Elo numbers come from the engine's constants, so a change to those needs no edit here.
    EXPECT_EQ(describe_option(list[12]), "option name UCI_Elo type spin default " +
                                             std::to_string(varnel::engine::default_elo) + " min " +
                                             std::to_string(varnel::engine::lowest_elo) + " max " +
                                             std::to_string(varnel::engine::highest_elo));
    EXPECT_EQ(describe_option(list[13]), "option name UCI_ShowWDL type check default false");
    EXPECT_EQ(describe_option(list[14]), "option name EvalFile type string default <built-in>");
}

TEST(OptionConversion, ByKind) {
    // The rows below hold pointers to these descriptions, so they have to outlive the table.
    option_description const hash{"Hash", spin{32, 0, 4096}};
    option_description const ponder{"Ponder", check{false}};
    option_description const style{"Style", combo{{"Solid", "Wild"}}};
    option_description const clear{"Clear Hash", button{}};
    option_description const path{"Path", text{""}};
    // The complaints are compared word for word, so a change to their wording has to be made here
    // too.
    std::string const not_int = "Expected an int...";
    std::string const bounds = "Value out of bounds ;_;";
    std::string const no_entry = "Combo entry not found ;_; ;_;";
    struct row {
        option_description const* option;
        std::string text;
        // An empty optional means the text was refused. A pressed button has nothing to hand over
        // but still counts as accepted, which is why its value is std::monostate and not an empty
        // optional.
        std::optional<option_setting> value;
        std::optional<std::string> complaint;
    };
    // A spin reads the number at the start of the text and ignores what follows, so "64MB" gives
    // 64, but a leading space or plus sign is refused. The number must first fit an int and only
    // then the bounds: -2147483648 is still an int and is out of bounds, while 2147483648 is one
    // too large and is no int. A check takes only the exact words true and false and refuses
    // others without a complaint; combo entries are case-sensitive as well.
    std::vector<row> const rows{
        {&hash, "64", 64, {}},
        {&hash, "0", 0, {}},
        {&hash, "4096", 4096, {}},
        {&hash, "64MB", 64, {}},
        {&hash, "007", 7, {}},
        {&hash, "-1", {}, bounds},
        {&hash, "4097", {}, bounds},
        {&hash, "-2147483648", {}, bounds},
        {&hash, "2147483648", {}, not_int},
        {&hash, "99999999999", {}, not_int},
        {&hash, "+5", {}, not_int},
        {&hash, " 5", {}, not_int},
        {&hash, "-", {}, not_int},
        {&hash, "abc", {}, not_int},
        {&hash, "", {}, not_int},
        {&ponder, "true", true, {}},
        {&ponder, "false", false, {}},
        {&ponder, "True", {}, {}},
        {&ponder, "", {}, {}},
        {&style, "Wild", std::string("Wild"), {}},
        {&style, "wild", {}, no_entry},
        {&style, "", {}, no_entry},
        // A button is pressed whatever text comes with it.
        {&clear, "", std::monostate{}, {}},
        {&clear, "true", std::monostate{}, {}},
        {&path, "a b  c", std::string("a b  c"), {}},
        {&path, "", std::string(""), {}},
    };
    for (auto const& r : rows) {
        // The quotes make empty texts and leading spaces visible in a failure message.
        SCOPED_TRACE(std::string(r.option->name) + " '" + r.text + "'");
        auto const c = convert_option_value(*r.option, r.text);
        // Value and complaint are both compared in every row, so a refusal that still sets a
        // value, or an accepted text that also complains, fails.
        EXPECT_EQ(c.value, r.value);
        EXPECT_EQ(c.complaint, r.complaint);
    }
}

} // namespace
} // namespace varnel::uci
