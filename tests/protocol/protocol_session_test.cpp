// Sessions with the engine program: dispatch of command words, the commands answered at once,
// the order of queued jobs, and the ways a session ends.
#include "search/strength_limit.h"
#include "tests/support/protocol_harness.h"
#include "tests/support/uci_reply.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace protocol_test;

namespace {

bool starts_with(std::string const& line, std::string_view prefix) {
    return line.starts_with(prefix);
}

// The lines a running search writes on its own, which may fall between any two replies.
lines without_search_lines(lines all) {
    std::erase_if(all, [](std::string const& l) {
        return starts_with(l, "info depth") || starts_with(l, "info string");
    });
    return all;
}

lines const uci_reply = varnel::testing::uci_reply();

// Starts a search that runs until it is stopped and waits until it has reported a depth, so
// that it is running (not just queued) when the test goes on.
void start_long_search(engine_session& engine) {
    engine.send("position startpos");
    engine.send("go");
    auto const seen = engine.output_until_prefix("info depth");
    ASSERT_NE(seen.back(), timed_out);
    ASSERT_TRUE(starts_with(seen.back(), "info depth")) << "no search output";
}

} // namespace

TEST(ProtocolSession, UciIdentifiesTheEngineAndItsOptions) {
    engine_session engine;
    engine.send("uci");
    EXPECT_EQ(engine.output_until([](auto const& l) { return l == "uciok"; }), uci_reply);
    engine.sync();
    EXPECT_EQ(engine.available(stream::diagnostics), lines{});
}

struct dispatch_case {
    std::string line;
    lines output; // standard output before the "readyok" of the barrier
    lines diagnostics;
};

TEST(ProtocolSession, DispatchesExactWordsAndReportsTheRest) {
    std::vector<dispatch_case> const cases{
        {"gox", {}, {"info string Unknown command 'gox' ;_;"}},
        {"stopp", {}, {"info string Unknown command 'stopp' ;_;"}},
        {"", {}, {"info string Unknown command '' ;_;"}},
        {"   \t ", {}, {"info string Unknown command '' ;_;"}},
        {"QUIT", {}, {"info string Unknown command 'QUIT' ;_;"}},
        {"Quit", {}, {"info string Unknown command 'Quit' ;_;"}},
        {"quitting", {}, {"info string Unknown command 'quitting' ;_;"}},
        {"Isready", {}, {"info string Unknown command 'Isready' ;_;"}},
        // Before the first entry, between entries, a prefix of an entry, after the last entry.
        {"a", {}, {"info string Unknown command 'a' ;_;"}},
        {"posit", {}, {"info string Unknown command 'posit' ;_;"}},
        {"u", {}, {"info string Unknown command 'u' ;_;"}},
        {"zzz", {}, {"info string Unknown command 'zzz' ;_;"}},
        {"  isready  ", {"readyok"}, {}},
        {"stop", {}, {}},
        {"debug off", {}, {}},
        {"register",
         {},
         {"info string register is not implemented yet, as it is not needed for my engine ;-)",
          ""}},
        {"ponderhit",
         {},
         {"info string ponderhit is not implemented yet, as it is not needed for my engine ;-)",
          ""}},
        {"register now later",
         {},
         {"info string register is not implemented yet, as it is not needed for my engine ;-)",
          ""}},
        {"uci ucinewgame", uci_reply, {}},
    };
    engine_session engine;
    for (auto const& c : cases) {
        SCOPED_TRACE("line '" + c.line + "'");
        engine.send(c.line);
        engine.send("isready");
        // The line's own replies, then the barrier's "readyok" and nothing between.
        lines output;
        for (std::size_t i = 0; i <= c.output.size(); ++i)
            output.push_back(engine.next_output().value_or("(nothing)"));
        lines expected = c.output;
        expected.push_back("readyok");
        EXPECT_EQ(output, expected);
        EXPECT_EQ(engine.available(stream::diagnostics), c.diagnostics);
    }
}

TEST(ProtocolSession, WordsAfterAnArgumentlessCommandAreIgnored) {
    engine_session engine;
    // "uci ucinewgame" runs only "uci": the engine still has no position to search.
    engine.send("uci ucinewgame");
    engine.send("go depth 1");
    auto const output = engine.output_until_prefix("bestmove");
    ASSERT_NE(output.back(), timed_out);
    EXPECT_EQ(output.back(), "bestmove 0000");
    EXPECT_EQ(engine.next_diagnostic(),
              "info string No position to search: send \"position\" or \"ucinewgame\" first");
    // On two lines both run.
    engine.send("uci");
    engine.send("ucinewgame");
    engine.send("go depth 1");
    auto const second = engine.output_until_prefix("bestmove");
    ASSERT_NE(second.back(), timed_out);
    EXPECT_NE(second.back(), "bestmove 0000");
}

TEST(ProtocolSession, DebugSettingDecidesTheEchoOfGo) {
    struct step {
        std::string debug_line; // empty: leave the setting as it is
        bool echo;
    };
    std::vector<step> const steps{
        {"", false},          {"debug on", true},       {"debug off", false},
        {"debug", true},      {"debug off", false},     {"debug banana", true},
        {"debug off", false}, {"debug  on  off", true},
    };
    engine_session engine;
    // A mated position: the search has nothing to do.
    engine.send("position startpos moves f2f3 e7e5 g2g4 d8h4");
    for (auto const& s : steps) {
        SCOPED_TRACE(s.debug_line);
        if (!s.debug_line.empty()) engine.send(s.debug_line);
        engine.send("  go   depth 3");
        auto const output = engine.output_until_prefix("bestmove");
        ASSERT_NE(output.back(), timed_out);
        EXPECT_EQ(output.back(), "bestmove 0000");
        bool const echoed = output.front() == "info string starting search with: White increment: "
                                              "0ms Black increment: 0ms 3 plies to search";
        EXPECT_EQ(echoed, s.echo);
        EXPECT_EQ(std::count_if(
                      output.begin(), output.end(),
                      [](auto const& l) { return starts_with(l, "info string starting search"); }),
                  s.echo ? 1 : 0);
    }
}

TEST(ProtocolSession, EchoOfGoListsEveryLimitGiven) {
    engine_session engine;
    engine.send("position startpos moves f2f3 e7e5 g2g4 d8h4");
    engine.send("debug on");
    engine.send("go wtime 60000 btime 60000 winc 1000 binc 1000 movestogo 40");
    EXPECT_EQ(engine.next_output(),
              "info string starting search with: White remaining: 60000ms Black remaining: "
              "60000ms White increment: 1000ms Black increment: 1000ms 40 moves to go 41 plies "
              "to search");
    auto const output = engine.output_until_prefix("bestmove");
    ASSERT_NE(output.back(), timed_out);
    EXPECT_EQ(output.back(), "bestmove 0000");
}

TEST(ProtocolSession, GoBeforeAnyPositionAnswersTheNullMove) {
    engine_session engine;
    engine.send("go depth 2");
    EXPECT_EQ(engine.output_until_prefix("bestmove"), lines{"bestmove 0000"});
    EXPECT_EQ(engine.next_diagnostic(),
              "info string No position to search: send \"position\" or \"ucinewgame\" first");
}

TEST(ProtocolSession, QueuedJobsRunInArrivalOrder) {
    engine_session engine;
    // Each position has one answer whatever the search: a single legal move, or none.
    engine.send("position fen 7k/8/8/8/8/8/6q1/7K w - - 0 1");
    engine.send("go depth 1");
    engine.send("position fen 7k/P7/6K1/8/8/8/8/8 w - - 0 1 moves a7a8n");
    engine.send("go depth 1");
    engine.send("position startpos moves f2f3 e7e5 g2g4 d8h4");
    engine.send("go depth 1");
    engine.send("ucinewgame");
    engine.send("position fen 7k/8/8/8/8/8/6q1/7K w - - 0 1");
    engine.send("go depth 1");
    lines best;
    for (int i = 0; i < 4; ++i) {
        auto const output = engine.output_until_prefix("bestmove");
        ASSERT_NE(output.back(), timed_out);
        best.push_back(output.back());
    }
    EXPECT_EQ(best, (lines{"bestmove h1g2", "bestmove h8g8", "bestmove 0000", "bestmove h1g2"}));
    engine.sync();
    EXPECT_EQ(engine.available(stream::diagnostics), lines{});
}

TEST(ProtocolSession, RepliesComeAtOnceWhileASearchRuns) {
    engine_session engine;
    start_long_search(engine);
    engine.send("uci");
    EXPECT_EQ(without_search_lines(engine.output_until([](auto const& l) { return l == "uciok"; })),
              uci_reply);
    auto const ready = engine.sync();
    EXPECT_EQ(without_search_lines(ready), lines{"readyok"});
    engine.send("setoption name Hash value 16");
    engine.send("register");
    engine.sync();
    EXPECT_EQ(
        engine.available(stream::diagnostics),
        (lines{"info string register is not implemented yet, as it is not needed for my engine ;-)",
               ""}));
    engine.send("stop");
    auto const rest = engine.output_until_prefix("bestmove");
    ASSERT_NE(rest.back(), timed_out);
    EXPECT_TRUE(starts_with(rest.back(), "bestmove "));
    // The option job waited for the search; the engine still answers afterwards.
    engine.send("position startpos moves f2f3 e7e5 g2g4 d8h4");
    engine.send("go depth 1");
    EXPECT_EQ(engine.output_until_prefix("bestmove").back(), "bestmove 0000");
}

TEST(ProtocolSession, PositionAndNewGameStopARunningSearch) {
    for (std::string const command : {"position startpos", "ucinewgame"}) {
        SCOPED_TRACE(command);
        engine_session engine;
        start_long_search(engine);
        engine.send(command);
        auto const output = engine.output_until_prefix("bestmove");
        ASSERT_NE(output.back(), timed_out);
        EXPECT_TRUE(starts_with(output.back(), "bestmove "));
        EXPECT_NE(output.back(), "bestmove 0000");
    }
}

TEST(ProtocolSession, QuitEndsTheProgramWhateverFollowsTheWord) {
    engine_session engine;
    engine.send("quit now, please");
    EXPECT_EQ(engine.wait_exit(), 0);
    EXPECT_EQ(engine.available(stream::output), lines{});
    EXPECT_EQ(engine.available(stream::diagnostics), lines{});
}

TEST(ProtocolSession, EndOfInputEndsTheProgramLikeQuit) {
    engine_session engine;
    engine.send("isready");
    engine.close_input();
    EXPECT_EQ(engine.wait_exit(), 0);
    EXPECT_EQ(engine.available(stream::output), lines{"readyok"});
    EXPECT_EQ(engine.available(stream::diagnostics), lines{});
}

namespace {

// Ends the session by "quit" or by closing its input, checks that the program exits cleanly, and
// returns what it wrote meanwhile.
lines shut_down(engine_session& engine, bool by_quit) {
    if (by_quit)
        engine.send("quit");
    else
        engine.close_input();
    EXPECT_EQ(engine.wait_exit(), 0);
    return engine.available(stream::output);
}

} // namespace

// Every "go" is answered: "quit" and the end of the input stop the running search, which
// answers, and the searches queued behind it answer too, at once.
TEST(ProtocolSession, ShutdownAnswersEveryGo) {
    for (bool const by_quit : {true, false}) {
        SCOPED_TRACE(by_quit ? "quit" : "end of input");
        engine_session engine;
        start_long_search(engine);
        engine.send("go depth 1");
        engine.send("setoption name MultiPV value 2");
        engine.send("go depth 30");
        auto const output = shut_down(engine, by_quit);
        EXPECT_EQ(std::count_if(output.begin(), output.end(),
                                [](auto const& l) { return starts_with(l, "bestmove "); }),
                  3);
        ASSERT_FALSE(output.empty());
        EXPECT_TRUE(starts_with(output.back(), "bestmove "));
    }
    // A script that ends straight after its "go" still gets the answer.
    for (bool const by_quit : {true, false}) {
        SCOPED_TRACE(by_quit ? "piped, quit" : "piped, end of input");
        engine_session engine;
        engine.send("position startpos");
        engine.send("go depth 30");
        auto const output = shut_down(engine, by_quit);
        ASSERT_FALSE(output.empty());
        EXPECT_TRUE(starts_with(output.back(), "bestmove ")) << output.back();
    }
}

// With helper threads searching, "stop", "quit" and the end of input still end the search at
// once, the answer comes, and the program exits cleanly.
TEST(ProtocolSession, ManyThreadsStopAndShutDownCleanly) {
    for (int const threads : {2, 4, 8}) {
        for (bool const by_quit : {true, false}) {
            SCOPED_TRACE(std::to_string(threads) + (by_quit ? " threads, quit" : " threads, eof"));
            engine_session engine;
            engine.send("setoption name Threads value " + std::to_string(threads));
            start_long_search(engine);
            engine.send("stop");
            auto const answer = engine.output_until_prefix("bestmove");
            ASSERT_FALSE(answer.empty());
            EXPECT_TRUE(starts_with(answer.back(), "bestmove ")) << answer.back();
            start_long_search(engine);
            auto const output = shut_down(engine, by_quit);
            ASSERT_FALSE(output.empty());
            EXPECT_TRUE(starts_with(output.back(), "bestmove ")) << output.back();
        }
    }
}

TEST(ProtocolSession, StopReachesASearchStillWaitingInTheQueue) {
    engine_session engine;
    start_long_search(engine);
    engine.send("go");   // waits behind the first search
    engine.send("stop"); // read after both "go" lines: ends the running one and the queued one
    auto const first = engine.output_until_prefix("bestmove");
    auto const second = engine.output_until_prefix("bestmove");
    ASSERT_NE(first.back(), timed_out);
    ASSERT_NE(second.back(), timed_out);
    EXPECT_TRUE(starts_with(first.back(), "bestmove "));
    EXPECT_TRUE(starts_with(second.back(), "bestmove "));
}
