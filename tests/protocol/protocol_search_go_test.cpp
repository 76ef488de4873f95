// Sessions of "go" through the engine program: the search's lines as a GUI reads them, games
// played move by move, and searches ended at random moments by every command that can end them.
#include "tests/support/clock_game.h"
#include "tests/support/info_line_check.h"
#include "tests/support/protocol_harness.h"
#include "tests/support/test_boards.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <thread>

using namespace protocol_test;
using namespace varnel::testing;

namespace {

std::size_t count_prefix(lines const& all, std::string_view prefix) {
    return std::size_t(std::count_if(all.begin(), all.end(),
                                     [prefix](auto const& l) { return l.starts_with(prefix); }));
}

TEST(ProtocolSearch, DepthOneWritesOneInfoLineThenTheMove) {
    engine_session engine;
    auto const output = search(engine, "position startpos", "go depth 1");
    ASSERT_EQ(output.size(), 2u);
    EXPECT_TRUE(is_info_line(output[0])) << output[0];
    EXPECT_TRUE(output[0].starts_with("info depth 1 ")) << output[0];
    std::string const played = output[0].substr(output[0].find(" pv ") + 4, 4);
    EXPECT_EQ(output[1], "bestmove " + played);
}

TEST(ProtocolSearch, MatesAreReportedInMoves) {
    engine_session engine;
    auto const win =
        search(engine, "position fen 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", "go depth 4");
    ASSERT_GE(win.size(), 2u);
    EXPECT_NE(win[win.size() - 2].find(" score mate 1 "), std::string::npos) << win[win.size() - 2];
    EXPECT_EQ(win.back(), "bestmove d1d8");

    auto const loss =
        search(engine, "position fen 7k/5K1p/p6P/8/8/8/8/4R3 b - - 0 1", "go depth 10");
    ASSERT_GE(loss.size(), 2u);
    // Mated on the opponent's next move, at ply 2: one move.
    EXPECT_NE(loss[loss.size() - 2].find(" score mate -1 "), std::string::npos)
        << loss[loss.size() - 2];
    EXPECT_EQ(loss.back(), "bestmove a6a5");

    auto const promotion =
        search(engine, "position fen 8/4P3/8/8/8/8/k7/6K1 w - - 0 1", "go depth 3");
    ASSERT_NE(promotion.back(), timed_out);
    EXPECT_EQ(promotion.back(), "bestmove e7e8q");
}

TEST(ProtocolSearch, NoLegalMoveAnswersTheNullMove) {
    engine_session engine;
    EXPECT_EQ(search(engine, "position fen k7/8/1Q6/8/8/8/8/7K b - - 0 1", "go depth 5").back(),
              "bestmove 0000");
    EXPECT_EQ(search(engine, "position startpos moves f2f3 e7e5 g2g4 d8h4", "go").back(),
              "bestmove 0000");
}

TEST(ProtocolSearch, DebugAddsTheSearchStatistics) {
    engine_session engine;
    engine.send("debug on");
    auto const output = search(engine, "position startpos", "go depth 2");
    // Depth 1 searches the full window; depth 2 opens an aspiration window.
    EXPECT_EQ(count_prefix(output, "info string lastEval "), 1u);
    EXPECT_EQ(count_prefix(output, "info string number of cache hits: "), 2u);
    EXPECT_EQ(count_prefix(output, "info string number of quiescent nodes: "), 2u);
    EXPECT_EQ(count_prefix(output, "info string number of traversed nodes: "), 2u);
    EXPECT_EQ(count_prefix(output, "info depth "), 2u);
}

// Plays a game against itself with clocks, checking every move against the board's own list.
TEST(ProtocolSearch, PlaysALegalGameOnTheClock) {
    engine_session engine;
    engine.send("ucinewgame");
    play_on_clock(engine, 60, 3000, 50);
}

// Hundreds of searches, each ended at a random moment by "stop", "position" or "ucinewgame",
// with "isready" asked while they run: one "bestmove" per "go", and "readyok" every time.
TEST(ProtocolSearch, SearchesEndedAtRandomMomentsEachAnswerOnce) {
    engine_session engine;
    std::mt19937 random(20261213);
    std::uniform_int_distribution<int> pause_us(0, 3000);
    std::uniform_int_distribution<int> ender(0, 2);
    char const* positions[] = {
        "position startpos",
        "position startpos moves e2e4 e7e5 g1f3 b8c6",
        "position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "position fen 8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    };
    int const searches = 200;
    int bestmoves = 0;
    engine.send(positions[0]);
    for (int i = 0; i < searches; ++i) {
        engine.send(i % 5 == 0 ? "go wtime 200 btime 200" : "go");
        std::this_thread::sleep_for(std::chrono::microseconds(pause_us(random)));
        if (i % 3 == 0) {
            auto const ready = engine.sync();
            ASSERT_NE(ready.back(), timed_out);
            ASSERT_EQ(ready.back(), "readyok");
            bestmoves += int(count_prefix(ready, "bestmove "));
        }
        switch (ender(random)) {
        case 0:
            engine.send("stop");
            break;
        case 1:
            engine.send(positions[i % 4]);
            break;
        default:
            engine.send("ucinewgame");
            break;
        }
        bestmoves += int(count_prefix(engine.available(stream::output), "bestmove "));
    }
    engine.send("stop");
    auto const rest = engine.sync();
    bestmoves += int(count_prefix(rest, "bestmove "));
    while (bestmoves < searches) {
        auto const more = engine.output_until_prefix("bestmove", 20s);
        ASSERT_NE(more.back(), timed_out) << "only " << bestmoves << " answers to " << searches;
        bestmoves += int(count_prefix(more, "bestmove "));
    }
    EXPECT_EQ(bestmoves, searches);
    // Quit in the middle of one more search: it still answers, once, and the program ends.
    engine.send("go");
    ASSERT_EQ(count_prefix(engine.output_until_prefix("info depth "), "info depth "), 1u);
    engine.send("quit");
    EXPECT_EQ(engine.wait_exit(), 0);
    EXPECT_EQ(count_prefix(engine.available(stream::output), "bestmove "), 1u);
}

} // namespace
