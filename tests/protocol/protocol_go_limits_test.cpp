// Sessions of "go" with the limits interfaces really send: parameters in any order, fixed node
// counts, infinite and pondering searches, mate and searchmoves limits, and the two options that
// tune a match (Move Overhead, Clear Hash).
#include "tests/support/info_line_check.h"
#include "tests/support/protocol_harness.h"
#include "tests/support/test_boards.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace protocol_test;
using namespace varnel::testing;

namespace {

struct order_case {
    std::string go;
    std::size_t depths;            // info lines before the answer
    std::set<std::string> answers; // the accepted bestmoves; empty: any legal one
    std::string complaint{};       // the one diagnostic expected, if any
};

std::string const no_legal_searchmoves =
    "info string None of the searchmoves is legal here: searching every move";

} // namespace

TEST(ProtocolGoLimits, ParametersAreReadWhereverTheyStand) {
    std::vector<order_case> const cases{
        {"go wtime 100000 btime 100000 depth 3 movetime 100000", 3, {}},
        {"go movetime 100000 depth 2 winc 100 wtime 100000", 2, {}},
        {"go depth 2 wtime 100000 btime 100000 winc 0 binc 0 movestogo 30", 2, {}},
        {"go frobnicate 7 depth 2", 2, {}},
        {"go depth 9 depth 2", 2, {}},
        {"go searchmoves a2a3 depth 2", 2, {"bestmove a2a3"}},
        {"go depth 3 searchmoves h2h3 h2h4", 3, {"bestmove h2h3", "bestmove h2h4"}},
        {"go searchmoves g1f3 e2e5 depth 2", 2, {"bestmove g1f3"}},
        {"go searchmoves e2e5 depth 1", 1, {}, no_legal_searchmoves},
        // An unreadable number is reported and skipped; the rest of the line still counts.
        {"go depth x depth 2", 2, {}, "info string Ignored 'depth x' in go: no number that fits"},
        {"go depth 2 nodes", 2, {}, "info string Ignored 'nodes' in go: no number that fits"},
        // Depth 0 searches one ply; a mate in 0 and no moves to go say nothing.
        {"go depth 0", 1, {}},
        {"go mate 0 depth 2", 2, {}},
        {"go movestogo 0 depth 2 wtime 100000 btime 100000", 2, {}},
        {"go mate 5 searchmoves b1a3 infinite", 0, {"bestmove b1a3"}},
    };
    engine_session engine;
    for (auto const& c : cases) {
        SCOPED_TRACE(c.go);
        engine.send("ucinewgame");
        engine.send("position startpos");
        engine.send(c.go);
        if (c.go.ends_with("infinite")) {
            // Held until stopped; everything before the stop is search output.
            engine.sync();
            engine.send("stop");
        }
        auto const output = engine.output_until_prefix("bestmove");
        auto const info = info_lines(output);
        if (c.depths > 0) {
            EXPECT_EQ(info.size(), c.depths);
        }
        for (auto const& l : info) EXPECT_TRUE(is_info_line(l)) << l;
        ASSERT_TRUE(output.back().starts_with("bestmove ")) << output.back();
        if (!c.answers.empty()) {
            EXPECT_TRUE(c.answers.contains(output.back())) << output.back();
        }
        engine.sync();
        auto const diagnostics = engine.available(stream::diagnostics);
        EXPECT_EQ(diagnostics, c.complaint.empty() ? lines{} : lines{c.complaint});
    }
}

// Odd "go" lines still end in time on their own: none runs until "stop". The bounds are far above
// what each should take (a share of the clock), and far below what the faults took (the whole
// clock, or no end at all).
TEST(ProtocolGoLimits, OddLinesStillEndOnTheClock) {
    struct row {
        std::string go;
        std::chrono::milliseconds most;
    };
    for (auto const& r : {
             row{"go wtime 2000 btime 2000 movestogo 0", 1000ms},
             row{"go depth x wtime 1000 btime 1000", 700ms},
             row{"go wtime 1000 btime 1000 mate 0", 700ms},
             row{"go depth 0", 2000ms},
             // A clock that cannot be read is an empty one: the move comes at once.
             row{"go wtime abc btime 1000", 700ms},
             row{"go btime 1000 wtime", 700ms},
             row{"go movetime soon", 700ms},
         }) {
        SCOPED_TRACE(r.go);
        engine_session engine;
        engine.send("ucinewgame");
        engine.send("position startpos");
        engine.sync();
        auto const begin = std::chrono::steady_clock::now();
        engine.send(r.go);
        auto const output = engine.output_until_prefix("bestmove", 5s);
        auto const took = std::chrono::steady_clock::now() - begin;
        ASSERT_TRUE(output.back().starts_with("bestmove ")) << output.back();
        EXPECT_LT(took, r.most);
    }
}

TEST(ProtocolGoLimits, NodeLimitIsDeterministicAndStopsAtTheLimit) {
    engine_session engine;
    for (std::string const& position :
         {std::string("position startpos"), "position fen " + std::string(kiwipete)}) {
        for (std::uint64_t const limit : {1u, 5000u, 40000u}) {
            SCOPED_TRACE(position + " nodes " + std::to_string(limit));
            std::string const go = "go nodes " + std::to_string(limit);
            engine.send("ucinewgame");
            auto const first = search(engine, position, go);
            engine.send("ucinewgame");
            auto const second = search(engine, position, go);
            EXPECT_EQ(without_clock_readings(first), without_clock_readings(second));

            auto const info = info_lines(first);
            ASSERT_FALSE(info.empty());
            for (auto const& l : info) EXPECT_TRUE(is_info_line(l)) << l;
            // Counted from "go", never reset between depths.
            for (std::size_t i = 1; i < info.size(); ++i)
                EXPECT_GE(nodes_of(info[i]), nodes_of(info[i - 1]));
            // The depth-1 search always completes; past it the search ends within a few
            // quiescence searches of the limit.
            std::uint64_t const last = nodes_of(info.back());
            if (info.size() > 1) {
                EXPECT_GE(last, limit);
                EXPECT_LE(last, limit + 2000);
            }
            EXPECT_NE(first.back(), "bestmove 0000");
        }
    }
}

TEST(ProtocolGoLimits, NodeLimitEndsAnOtherwiseEndlessSearch) {
    engine_session engine;
    auto const output = search(engine, "position startpos", "go nodes 100000");
    auto const info = info_lines(output);
    ASSERT_GE(info.size(), 2u);
    // The last line repeats the last completed depth: the aborted one is not reported.
    EXPECT_EQ(field(info.back(), "depth"), field(info[info.size() - 2], "depth"));
    EXPECT_LT(std::stoi(field(info.back(), "depth")), 41);
}

TEST(ProtocolGoLimits, InfiniteAndPonderAnswerOnlyWhenEnded) {
    struct ending {
        std::string go;
        std::string end; // the line that ends the search
        std::string position;
        std::string answer; // empty: any move
    };
    std::vector<ending> const cases{
        {"go infinite depth 3", "stop", "position startpos", ""},
        {"go depth 2 infinite", "position startpos", "position startpos", ""},
        {"go ponder wtime 1000 btime 1000 depth 2", "ponderhit", "position startpos", ""},
        {"go ponder depth 2", "stop", "position startpos", ""},
        {"go infinite", "stop", "position fen 3R2k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1",
         "bestmove 0000"},
        {"go infinite mate 1", "ucinewgame", "position fen 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
         "bestmove d1d8"},
    };
    engine_session engine;
    for (auto const& c : cases) {
        SCOPED_TRACE(c.go + " / " + c.end);
        engine.send(c.position);
        engine.send(c.go);
        // Give the search time to reach its limit; its answer must still wait.
        auto const held = engine.output_until([](auto const&) { return false; }, 300ms);
        for (std::size_t i = 0; i + 1 < held.size(); ++i)
            EXPECT_FALSE(held[i].starts_with("bestmove")) << held[i];
        engine.send(c.end);
        auto const output = engine.output_until_prefix("bestmove");
        ASSERT_TRUE(output.back().starts_with("bestmove ")) << output.back();
        if (!c.answer.empty()) {
            EXPECT_EQ(output.back(), c.answer);
        }
        engine.sync();
        EXPECT_EQ(engine.available(stream::diagnostics), lines{});
    }
}

TEST(ProtocolGoLimits, QuitDuringAnInfiniteSearchStillAnswers) {
    engine_session engine;
    engine.send("position startpos");
    engine.send("go infinite");
    ASSERT_TRUE(engine.output_until_prefix("info depth 2").back().starts_with("info depth 2"));
    engine.send("quit");
    EXPECT_TRUE(engine.output_until_prefix("bestmove").back().starts_with("bestmove "));
    EXPECT_EQ(engine.wait_exit(), 0);
}

TEST(ProtocolGoLimits, MateLimitStopsOnceTheMateIsProven) {
    engine_session engine;
    std::string const position = "position fen 6k1/8/8/8/8/8/5PPP/R3R1K1 w - - 0 1"; // mate in 3
    auto const found = info_lines(search(engine, position, "go mate 3"));
    ASSERT_FALSE(found.empty());
    EXPECT_NE(found.back().find(" score mate 3 "), std::string::npos) << found.back();
    EXPECT_LT(std::stoi(field(found.back(), "depth")), 41);
    // The first line that proves the mate is the last one.
    EXPECT_EQ(
        std::count_if(found.begin(), found.end(),
                      [](auto const& l) { return l.find(" score mate ") != std::string::npos; }),
        1);

    // A longer mate than asked for does not end the search: the depth limit does.
    engine.send("ucinewgame");
    auto const deeper = info_lines(search(engine, position, "go mate 2 depth 8"));
    EXPECT_EQ(deeper.size(), 8u);
}

TEST(ProtocolGoLimits, MoveOverheadComesOffTheClockAndTheMoveTime) {
    engine_session engine;
    engine.send("position startpos");
    engine.send("setoption name Move Overhead value 5000");
    // Nothing is left of either: the search stops after its first report.
    for (std::string const go : {"go wtime 5000 btime 5000", "go movetime 5000"}) {
        SCOPED_TRACE(go);
        engine.send(go);
        auto const output = engine.output_until_prefix("bestmove");
        EXPECT_EQ(info_lines(output).size(), 1u);
        EXPECT_NE(output.back(), "bestmove 0000");
    }
    engine.send("setoption name Move Overhead value 0");
    engine.send("go movetime 1000 depth 3");
    EXPECT_EQ(info_lines(engine.output_until_prefix("bestmove")).size(), 3u);
    engine.sync();
    EXPECT_EQ(engine.available(stream::diagnostics), lines{});
}

TEST(ProtocolGoLimits, ClearHashForgetsWhatTheSearchLearned) {
    engine_session engine;
    std::string const position = "position fen " + std::string(kiwipete);
    engine.send("ucinewgame");
    auto const fresh = search(engine, position, "go depth 6");
    auto const warm = search(engine, position, "go depth 6");
    EXPECT_LT(nodes_of(info_lines(warm).back()), nodes_of(info_lines(fresh).back()));
    engine.send("setoption name Clear Hash");
    EXPECT_EQ(engine.sync(),
              (lines{"info string trying to set option 'Clear Hash' to ''", "readyok"}));
    auto const cleared = search(engine, position, "go depth 6");
    EXPECT_EQ(without_clock_readings(cleared), without_clock_readings(fresh));
}
