// Sessions under Chess960 rules: the UCI_Chess960 option, castling rights by rook file, and
// castling read and written as the king taking its own rook.
#include "tests/support/info_line_check.h"
#include "tests/support/protocol_harness.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace protocol_test;
using namespace varnel::testing;

namespace {

// The diagnostics the lines caused, once the engine has read them all.
lines diagnostics_after(engine_session& engine, std::vector<std::string> const& sent) {
    for (auto const& line : sent) engine.send(line);
    engine.sync();
    return engine.available(stream::diagnostics);
}

std::string illegal(std::string const& move) {
    return "info string Illegal move '" + move + "': it and the moves after it are ignored";
}

} // namespace

TEST(ProtocolChess960, TheOptionIsListedAfterPonder) {
    engine_session engine;
    engine.send("uci");
    auto const reply = engine.output_until([](auto const& l) { return l == "uciok"; });
    auto const ponder = std::find(reply.begin(), reply.end(), "option name Ponder type check default false");
    ASSERT_NE(ponder, reply.end());
    ASSERT_NE(ponder + 1, reply.end());
    EXPECT_EQ(ponder[1], "option name UCI_Chess960 type check default false");
}

TEST(ProtocolChess960, CastlingIsWrittenAsTheKingTakingItsRook) {
    std::string const both_ways = "position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1 moves ";
    // King c1 between rooks b1 and f1: castling queen side leaves the king where it is.
    std::string const start960 =
        "position fen nrkbqrbn/pppppppp/8/8/8/8/PPPPPPPP/NRKBQRBN w FBfb - 0 1 moves ";
    struct row {
        bool chess960;
        std::vector<std::string> sent;
        lines diagnostics;
    };
    std::vector<row> const rows{
        // Castling both ways, then a king step that only the castled king can make.
        {true, {both_ways + "e1h1 e8a8 g1g2"}, {}},
        {true, {both_ways + "e1g1"}, {illegal("e1g1")}},
        {false, {both_ways + "e1g1 e8c8 g1g2"}, {}},
        {false, {both_ways + "e1h1"}, {illegal("e1h1")}},
        // The bishop on d1 stands where the rook must land; once it has moved, both sides
        // castle queen side with the king staying on c1 and c8.
        {true, {start960 + "c1b1"}, {illegal("c1b1")}},
        {true, {start960 + "e2e3 e7e6 d1e2 d8e7 c1b1 c8b8 b2b3"}, {}},
        // The castling rook shields the king's destination from the queen: no castling.
        {true, {"position fen 4k3/8/8/8/8/8/8/qR1K4 w B - 0 1 moves d1b1"}, {illegal("d1b1")}},
        // Rights that need Chess960 rules are dropped without them, with a note.
        {false,
         {"position fen bqnbnrkr/pppppppp/8/8/8/8/PPPPPPPP/BQNBNRKR w HFhf - 0 1"},
         {"info string Castling right 'H' needs Chess960 rules (UCI_Chess960): dropped",
          "info string Castling right 'F' needs Chess960 rules (UCI_Chess960): dropped",
          "info string Castling right 'h' needs Chess960 rules (UCI_Chess960): dropped",
          "info string Castling right 'f' needs Chess960 rules (UCI_Chess960): dropped"}},
    };
    for (auto const& r : rows) {
        SCOPED_TRACE(r.sent.back());
        engine_session engine;
        engine.send(std::string("setoption name UCI_Chess960 value ") +
                    (r.chess960 ? "true" : "false"));
        EXPECT_EQ(diagnostics_after(engine, r.sent), r.diagnostics);
    }
}

// The engine's own castling comes out in the same form, "searchmoves" reads it, and a search
// from a 960 start answers.
TEST(ProtocolChess960, TheAnswerCastlesAsTheKingTakingItsRook) {
    engine_session engine;
    engine.send("setoption name UCI_Chess960 value true");
    auto const castled = search(engine, "position fen 5k2/8/8/8/8/8/8/1K5R w H - 0 1",
                                "go depth 3 searchmoves b1h1");
    EXPECT_EQ(castled.back(), "bestmove b1h1");
    auto const start = search(engine, "position fen " + std::string("nrkbqrbn/pppppppp/8/8/8/8/"
                                                                     "PPPPPPPP/NRKBQRBN w FBfb - 0 1"),
                              "go depth 6");
    ASSERT_TRUE(start.back().starts_with("bestmove ")) << start.back();
    EXPECT_NE(start.back(), "bestmove 0000");
    engine.sync();
    EXPECT_EQ(engine.available(stream::diagnostics), lines{});
}
