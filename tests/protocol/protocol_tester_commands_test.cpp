// The commands testers type beside the protocol's own: "go perft N", "d", "eval" and "bench".
#include "search/bench.h"
#include "search/scores.h"
#include "tests/support/protocol_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace protocol_test;

namespace {

// Each root move's count, a blank line and the total; the counts add up, the moves are the legal
// ones, and nothing else is written (no bestmove).
TEST(ProtocolTesterCommands, GoPerftCountsEachRootMove) {
    struct row {
        std::string position;
        int depth;
        std::size_t moves;
        std::uint64_t total;
    };
    engine_session engine;
    for (auto const& r : {
             row{"position startpos", 3, 20, 8902},
             row{"position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
                 2, 48, 2039},
             row{"position startpos moves e2e4 e7e5", 1, 29, 29},
             row{"position startpos", 0, 0, 1},
         }) {
        SCOPED_TRACE(r.position + " perft " + std::to_string(r.depth));
        engine.send(r.position);
        engine.send("go perft " + std::to_string(r.depth));
        auto const output = engine.output_until_prefix("Nodes searched: ");
        ASSERT_EQ(output.back(), "Nodes searched: " + std::to_string(r.total));
        ASSERT_EQ(output.size(), r.moves + 2);
        EXPECT_EQ(output[r.moves], "");
        std::uint64_t sum = 0;
        for (std::size_t i = 0; i < r.moves; ++i) {
            auto const colon = output[i].find(": ");
            ASSERT_NE(colon, std::string::npos) << output[i];
            EXPECT_TRUE(colon == 4 || colon == 5) << output[i];
            sum += std::stoull(output[i].substr(colon + 2));
        }
        if (r.moves > 0) {
            EXPECT_EQ(sum, r.total);
        }
        EXPECT_EQ(engine.sync(), (lines{"readyok"}));
    }
}

// A long "go perft" ends on "stop" without a total (a partial count would read as a wrong one),
// and the session goes on; "quit" and the end of the input end one too.
TEST(ProtocolTesterCommands, GoPerftStopsOnStopAndQuit) {
    engine_session engine;
    engine.send("position startpos");
    engine.send("go perft 9");
    engine.send("stop");
    EXPECT_EQ(engine.next_diagnostic(), "info string perft stopped before its end: no total");
    EXPECT_EQ(engine.sync(), (lines{"readyok"}));
    // A new position is no stop: the count runs to its end.
    engine.send("go perft 3");
    engine.send("position startpos moves e2e4");
    EXPECT_EQ(engine.output_until_prefix("Nodes searched: ").back(), "Nodes searched: 8902");
    for (bool const by_quit : {true, false}) {
        SCOPED_TRACE(by_quit ? "quit" : "end of input");
        engine_session quitting;
        quitting.send("position startpos");
        quitting.send("go perft 9");
        if (by_quit)
            quitting.send("quit");
        else
            quitting.close_input();
        EXPECT_EQ(quitting.wait_exit(std::chrono::seconds(20)), 0);
    }
}

// "d" draws the board, then gives its FEN, key and checkers.
TEST(ProtocolTesterCommands, DShowsTheBoardFenKeyAndCheckers) {
    engine_session engine;
    engine.send("position startpos moves e2e4 f7f6 d1h5");
    engine.send("d");
    auto const output = engine.output_until_prefix("Checkers:");
    ASSERT_EQ(output.size(), 22u);
    EXPECT_EQ(output[0], " +---+---+---+---+---+---+---+---+");
    EXPECT_EQ(output[1], " | r | n | b | q | k | b | n | r | 8");
    EXPECT_EQ(output[7], " |   |   |   |   |   |   |   | Q | 5");
    EXPECT_EQ(output[13], " | P | P | P | P |   | P | P | P | 2");
    EXPECT_EQ(output[17], "   a   b   c   d   e   f   g   h");
    EXPECT_EQ(output[19], "Fen: rnbqkbnr/ppppp1pp/5p2/7Q/4P3/8/PPPP1PPP/RNB1KBNR b KQkq - 1 2");
    EXPECT_TRUE(output[20].starts_with("Key: ") && output[20].size() == 21) << output[20];
    EXPECT_EQ(output[21], "Checkers: h5");
    engine.send("position startpos");
    engine.send("d");
    auto const start = engine.output_until_prefix("Checkers:");
    EXPECT_EQ(start.back(), "Checkers:");
    EXPECT_NE(start[start.size() - 2], output[20]); // another position, another key

    // The full-move number goes on from the FEN's, up after each of Black's moves.
    struct row {
        std::string position, fen;
    };
    for (auto const& r : {
             row{"position fen 4k3/8/8/8/8/8/8/4K2R w K - 0 120 moves e1f1 e8d8 f1e1",
                 "Fen: 3k4/8/8/8/8/8/8/4K2R b - - 3 121"},
             row{"position fen 4k3/8/8/8/8/8/8/4K2R b K - 0 120 moves e8d8 e1f1",
                 "Fen: 3k4/8/8/8/8/8/8/5K1R b - - 2 121"},
             row{"position fen 4k3/8/8/8/8/8/8/4K2R b K - 0 120 moves e8d8",
                 "Fen: 3k4/8/8/8/8/8/8/4K2R w K - 1 121"},
             row{"position fen 4k3/8/8/8/8/8/8/4K2R w K - 0 120", "Fen: 4k3/8/8/8/8/8/8/4K2R w K - 0 120"},
             // Castling is no capture or pawn move: the fifty-move count goes on.
             row{"position fen 4k3/8/8/8/8/8/8/4K2R w K - 97 120 moves e1g1 e8d8 g1h2",
                 "Fen: 3k4/8/8/8/8/8/7K/5R2 b - - 100 121"},
             row{"position startpos moves e2e4 e7e5", "Fen: rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2"},
         }) {
        SCOPED_TRACE(r.position);
        engine.send(r.position);
        engine.send("d");
        auto const shown = engine.output_until_prefix("Checkers:");
        EXPECT_EQ(shown[shown.size() - 3], r.fen);
    }
}

// Before any position each of them answers with a diagnostic naming what it could not do, writes
// nothing else, and leaves the session going.
TEST(ProtocolTesterCommands, WithoutAPositionEachSaysSo) {
    struct row {
        std::string command, what;
    };
    engine_session engine;
    for (auto const& r : {row{"d", "show"}, row{"eval", "evaluate"}, row{"go perft 2", "count"}}) {
        SCOPED_TRACE(r.command);
        engine.send(r.command);
        EXPECT_EQ(engine.next_diagnostic(), "info string No position to " + r.what +
                                                ": send \"position\" or \"ucinewgame\" first");
        EXPECT_EQ(engine.sync(), (lines{"readyok"}));
    }
}

// "bench" in a session gives the program's bench lines and the same signature; the session goes on
// as before. An unreadable depth is refused, and a stop ends a bench without a signature.
TEST(ProtocolTesterCommands, BenchGivesTheSignatureInASession) {
    engine_session engine;
    engine.send("position startpos moves e2e4");
    engine.send("bench 2");
    auto const output = engine.output_until_prefix("nodes ");
    ASSERT_EQ(output.size(), 2u);
    EXPECT_TRUE(output[0].starts_with("positions 40 depth 2 time ")) << output[0];
    auto const nodes = std::to_string(varnel::engine::run_bench(2, 1).nodes);
    EXPECT_EQ(output[1], "nodes " + nodes);
    auto const summary = engine.next_output();
    ASSERT_TRUE(summary);
    EXPECT_TRUE(summary->starts_with(nodes + " nodes ") && summary->ends_with(" nps")) << *summary;
    EXPECT_EQ(engine.sync(), (lines{"readyok"}));

    for (std::string const& depth :
         std::initializer_list<std::string>{"x", "0", "2x", std::to_string(varnel::max_ply + 1)}) {
        engine.send("bench " + depth);
        EXPECT_EQ(engine.next_diagnostic(), "info string bench depth '" + depth +
                                                "' is not a number from 1 to " +
                                                std::to_string(varnel::max_ply));
        EXPECT_EQ(engine.sync(), (lines{"readyok"}));
    }

    engine.send("bench 60");
    engine.send("stop");
    EXPECT_EQ(engine.next_diagnostic(), "info string bench stopped before its end: no signature");
    EXPECT_EQ(engine.sync(), (lines{"readyok"}));
    // A new position does not end a bench (only "stop" does).
    engine.send("bench 1");
    engine.send("position startpos moves e2e4");
    EXPECT_EQ(engine.output_until_prefix("nodes ").back(),
              "nodes " + std::to_string(varnel::engine::run_bench(1, 1).nodes));
    EXPECT_TRUE(engine.next_output().has_value());
    EXPECT_EQ(engine.sync(), (lines{"readyok"}));
    // The benches left the session's position alone.
    engine.send("d");
    auto const board = engine.output_until_prefix("Checkers:");
    EXPECT_EQ(board[board.size() - 3],
              "Fen: rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
}

// "bench" then "quit", or the end of the input, as a script sends them: the bench runs to its end
// and writes its signature before the program ends.
TEST(ProtocolTesterCommands, QuitWaitsForABench) {
    for (bool const by_quit : {true, false}) {
        SCOPED_TRACE(by_quit ? "quit" : "end of input");
        engine_session engine;
        engine.send("bench 3");
        if (by_quit)
            engine.send("quit");
        else
            engine.close_input();
        EXPECT_EQ(engine.output_until_prefix("nodes ").back(),
                  "nodes " + std::to_string(varnel::engine::run_bench(3, 1).nodes));
    }
}

} // namespace
