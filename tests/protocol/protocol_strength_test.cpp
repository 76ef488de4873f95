// Sessions with the engine program and the options people set to play against it and to read its
// winning chances: UCI_LimitStrength, UCI_Elo and UCI_ShowWDL.
#include "search/strength_limit.h"
#include "tests/support/clock_game.h"
#include "tests/support/info_line_check.h"
#include "tests/support/protocol_harness.h"
#include "tests/support/test_boards.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace protocol_test;

namespace {

// The echo expected on standard output for a "setoption". Refused values are echoed too, so this
// line alone does not tell whether the value was accepted.
std::string trying(std::string const& name, std::string const& value) {
    return "info string trying to set option '" + name + "' to '" + value + "'";
}

// Expected on the diagnostics stream after any line that gives the cause, so the order within a
// row's list matters.
std::string failed_for(std::string const& name) {
    return "info string Option '" + name + "' found, but failed to parse its value";
}

std::string const out_of_bounds = "info string Value out of bounds ;_;";
std::string const not_an_int = "info string Expected an int...";

// Taken from the engine's own header, so the boundary rows and the levels played below move with
// the limits when these change.
int const lowest = varnel::engine::lowest_elo;
int const highest = varnel::engine::highest_elo;

} // namespace

TEST(ProtocolStrength, SettingsAreCheckedLikeEveryOption) {
    struct row {
        std::string name, value;
        lines diagnostics;
    };
    // Both ends of the Elo range are accepted and one step beyond either is refused. A number out
    // of range, a word or an empty value gets a cause line first; a bad boolean such as "yes" or
    // "1" gets only the final failure line.
    std::vector<row> const rows{
        {"UCI_LimitStrength", "true", {}},
        {"UCI_LimitStrength", "false", {}},
        {"UCI_LimitStrength", "yes", {failed_for("UCI_LimitStrength")}},
        {"UCI_Elo", std::to_string(lowest), {}},
        {"UCI_Elo", std::to_string(highest), {}},
        {"UCI_Elo", std::to_string(lowest - 1), {out_of_bounds, failed_for("UCI_Elo")}},
        {"UCI_Elo", std::to_string(highest + 1), {out_of_bounds, failed_for("UCI_Elo")}},
        {"UCI_Elo", "strong", {not_an_int, failed_for("UCI_Elo")}},
        {"UCI_Elo", "", {not_an_int, failed_for("UCI_Elo")}},
        {"UCI_ShowWDL", "true", {}},
        {"UCI_ShowWDL", "1", {failed_for("UCI_ShowWDL")}},
    };
    // One session serves all the rows, so each setting must also work after the refusals before
    // it.
    engine_session engine;
    for (auto const& r : rows) {
        std::string const line = "setoption name " + r.name + " value " + r.value;
        SCOPED_TRACE(line);
        engine.send(line);
        // The last line is either the answer to the sync or the timeout marker. Once the marker is
        // ruled out the line is dropped, which leaves just the echo to compare.
        auto output = engine.sync();
        ASSERT_NE(output.back(), timed_out);
        output.pop_back();
        EXPECT_EQ(output, lines{trying(r.name, r.value)});
        EXPECT_EQ(engine.available(stream::diagnostics), r.diagnostics);
    }
}

TEST(ProtocolStrength, WinningChancesFollowTheScoreWhenAskedFor) {
    engine_session engine;
    // The timeout check is an EXPECT because gtest's ASSERT macros return without a value, which a
    // lambda returning the info lines cannot do.
    auto const info_of = [&](std::string const& position) {
        engine.send(position);
        engine.send("go depth 4");
        auto const output = engine.output_until_prefix("bestmove");
        EXPECT_NE(output.back(), timed_out);
        return varnel::testing::info_lines(output);
    };
    for (auto const& l : info_of("position startpos"))
        EXPECT_EQ(l.find(" wdl "), std::string::npos) << l;

    engine.send("setoption name UCI_ShowWDL value true");
    struct row {
        std::string position;
        bool mate; // the side to move mates: the chances are certain
    };
    // In the second position Ra8 mates at once, as Black's own pawns shut the king in.
    for (auto const& r : {row{"position startpos", false},
                          row{"position fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", true},
                          row{"position fen r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R "
                              "w KQkq - 2 3",
                              false}}) {
        SCOPED_TRACE(r.position);
        auto const info = info_of(r.position);
        ASSERT_FALSE(info.empty());
        for (auto const& l : info) {
            // "... score cp V wdl W D L nodes ...": the triple right after the score.
            auto const w = varnel::testing::words_of(l);
            auto const at = std::find(w.begin(), w.end(), "wdl");
            ASSERT_NE(at, w.end()) << l;
            // Fixing "wdl" at word 8 puts the score's kind at 6, its value at 7 and the triple at
            // 9 to 11, the indexes used below.
            ASSERT_EQ(at - w.begin(), 8) << l;
            ASSERT_EQ(w[12], "nodes") << l;
            int const win = std::stoi(w[9]), draw = std::stoi(w[10]), loss = std::stoi(w[11]);
            EXPECT_EQ(win + draw + loss, 1000) << l;
            EXPECT_TRUE(win >= 0 && draw >= 0 && loss >= 0) << l;
            // A negative mate distance means the side to move is mated: "mate -2" needs a loss of
            // 1000, "mate 1" a loss of 0.
            if (w[6] == "mate") {
                EXPECT_EQ(w[11], w[7].starts_with('-') ? "1000" : "0") << l;
            }
        }
        // Only the last info line must show the certain win; earlier ones may not have found the
        // mate yet.
        if (r.mate) {
            EXPECT_EQ(varnel::testing::field(info.back(), "wdl"), "1000") << info.back();
        }
    }
}

// Each level plays a game against itself on a short clock: every move legal, none later than the
// clock allows, and the last line shown starts with the move played.
TEST(ProtocolStrength, EveryLevelPlaysLegalMovesOnTheClock) {
    for (int const elo : {lowest, (lowest + highest) / 2, highest}) {
        SCOPED_TRACE(elo);
        engine_session engine;
        engine.send("setoption name UCI_LimitStrength value true");
        engine.send("setoption name UCI_Elo value " + std::to_string(elo));
        engine.send("ucinewgame");
        // The callback gets the output and the move played. A failed ASSERT inside it leaves the
        // callback only, not the test. The space before "pv" keeps "multipv" from matching.
        play_on_clock(engine, 24, 2000, 20, [](lines const& output, std::string const& move) {
            auto const info = varnel::testing::info_lines(output);
            ASSERT_FALSE(info.empty());
            EXPECT_NE(info.back().find(" pv " + move), std::string::npos) << info.back();
        });
    }
}
