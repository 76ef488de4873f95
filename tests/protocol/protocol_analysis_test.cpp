// Sessions with the options for analysis and for play on the opponent's time: MultiPV's numbered
// lines, and Ponder, which names a reply to ponder on and lets a pondering search go on under the
// clock of its "go" once "ponderhit" confirms it.
#include "tests/support/info_line_check.h"
#include "tests/support/protocol_harness.h"
#include "tests/support/test_boards.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace protocol_test;
using namespace varnel::testing;

TEST(ProtocolAnalysis, MultiPvNumbersTheLinesOfEveryDepth) {
    engine_session engine;
    engine.send("setoption name MultiPV value 3");
    auto const output = search(engine, "position startpos moves e2e4", "go depth 4");
    auto const info = info_lines(output);
    ASSERT_EQ(info.size(), 12u);
    std::set<std::string> first_moves;
    for (std::size_t i = 0; i < info.size(); ++i) {
        EXPECT_EQ(field(info[i], "depth"), std::to_string(i / 3 + 1)) << info[i];
        EXPECT_EQ(field(info[i], "multipv"), std::to_string(i % 3 + 1)) << info[i];
        if (i >= 9) first_moves.insert(field(info[i], "pv"));
    }
    EXPECT_EQ(first_moves.size(), 3u);
    EXPECT_EQ(output.back(), "bestmove " + field(info[9], "pv"));

    // Back to one line: the lines carry no number again.
    engine.send("setoption name MultiPV value 1");
    auto const single = info_lines(search(engine, "position startpos", "go depth 3"));
    ASSERT_EQ(single.size(), 3u);
    for (auto const& l : single) EXPECT_TRUE(is_info_line(l)) << l;
}

// Whether `reply` is legal after `best` in `position`: the engine itself complains about a move
// that is not.
void expect_legal_continuation(engine_session& engine, std::string const& position,
                               std::string const& best, std::string const& reply) {
    engine.send(position + (position.find(" moves ") == std::string::npos ? " moves " : " ") +
                best + " " + reply);
    engine.sync();
    EXPECT_EQ(engine.available(stream::diagnostics), lines{}) << best << " " << reply;
}

TEST(ProtocolAnalysis, PonderNamesALegalReplyOnlyWhenSet) {
    engine_session engine;
    std::string const opening = "position startpos moves e2e4 c7c5";
    auto const plain = search(engine, opening, "go depth 5");
    EXPECT_EQ(words_of(plain.back()).size(), 2u) << plain.back();

    engine.send("setoption name Ponder value true");
    struct row {
        std::string position;
        std::string go;
        bool has_reply;
    };
    std::vector<row> const rows{
        {opening, "go depth 6", true},
        {"position fen " + std::string(kiwipete), "go depth 5", true},
        {"position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1",
         "go nodes 3000", true},
        // One move deep: a line of one move, and no cached move after it, yet a reply is named.
        {"position startpos moves d2d4", "go depth 1", true},
        // A mate leaves no reply to name.
        {"position fen 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", "go depth 3", false},
    };
    for (auto const& r : rows) {
        SCOPED_TRACE(r.position + " / " + r.go);
        auto const answer = words_of(search(engine, r.position, r.go).back());
        ASSERT_GE(answer.size(), 2u);
        ASSERT_EQ(answer[0], "bestmove");
        if (!r.has_reply) {
            EXPECT_EQ(answer.size(), 2u);
            continue;
        }
        ASSERT_EQ(answer.size(), 4u);
        EXPECT_EQ(answer[2], "ponder");
        expect_legal_continuation(engine, r.position, answer[1], answer[3]);
    }
}

// With Ponder set, "go ponder" searches until "ponderhit" or "stop", whatever its limits; after
// "ponderhit" its clock, counted from "go", decides when it answers: later when time is left,
// at once when it is spent (or the search already ended).
TEST(ProtocolAnalysis, PonderhitHandsTheSearchToTheClockOfItsGo) {
    using ms = std::chrono::milliseconds;
    struct row {
        std::string go;
        ms end_after;  // when the ending command is sent, after "go"
        std::string end; // "ponderhit" or "stop"
        ms earliest;   // the answer comes no sooner after "go"
        ms deadline;   // and no later than 100 ms after this or after the ending command
    };
    // A move time of T gives a budget of T - 10 and starts no new depth after 70% of that.
    std::vector<row> const rows{
        {"go ponder movetime 2000", 200ms, "ponderhit", 1000ms, 1990ms},
        // 40 s on the clock and no increment: a share of 2000 ms, so no new depth after 1200 ms
        // scaled by 0.34 to 5.25, and none running past 5000 ms.
        {"go ponder wtime 40000 btime 40000", 200ms, "ponderhit", 400ms, 5000ms},
        {"go ponder movetime 500", 420ms, "ponderhit", 0ms, 490ms},
        {"go ponder movetime 300", 600ms, "ponderhit", 0ms, 0ms},
        {"go ponder depth 3 movetime 5000", 400ms, "ponderhit", 0ms, 0ms},
        {"go ponder movetime 2000", 300ms, "stop", 0ms, 0ms},
    };
    // A sanitizer build on a busy machine may take longer to notice the deadline.
    ms const slack = sanitized_build ? 300ms : 0ms;
    engine_session engine;
    engine.send("setoption name Ponder value true");
    for (auto const& r : rows) {
        SCOPED_TRACE(r.go + " / " + r.end + " after " + std::to_string(r.end_after.count()));
        engine.send("position startpos moves e2e4");
        engine.sync();
        auto const go_sent = steady::now();
        engine.send(r.go);
        auto const held = engine.output_until(
            [](auto const&) { return false; },
            r.end_after - std::chrono::duration_cast<ms>(steady::now() - go_sent));
        for (std::size_t i = 0; i + 1 < held.size(); ++i)
            EXPECT_FALSE(held[i].starts_with("bestmove")) << held[i];
        auto const ended = std::chrono::duration_cast<ms>(steady::now() - go_sent);
        engine.send(r.end);
        auto const output = engine.output_until_prefix("bestmove");
        auto const answered = std::chrono::duration_cast<ms>(steady::now() - go_sent);
        ASSERT_TRUE(output.back().starts_with("bestmove ")) << output.back();
        EXPECT_GE(answered, r.earliest);
        EXPECT_LE(answered, std::max(ended, r.deadline) + 100ms + slack);
        auto const answer = words_of(output.back());
        ASSERT_EQ(answer.size(), 4u) << output.back();
        expect_legal_continuation(engine, "position startpos moves e2e4", answer[1], answer[3]);
    }
}
