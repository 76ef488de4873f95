// Sessions with the engine program: how "position" lines are read and what board they leave.
// The board is seen through "go": each position here has one answer whatever the search does
// (no legal move, or a single one), and a move list that stops early leaves another position.
#include "tests/support/protocol_harness.h"

#include <gtest/gtest.h>

using namespace protocol_test;

namespace {

std::string const start_fen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
std::string const fools_mate = "f2f3 e7e5 g2g4 d8h4"; // White is mated
std::string const no_position =
    "info string No position to search: send \"position\" or \"ucinewgame\" first";

std::string illegal(std::string const& word) {
    return "info string Illegal move '" + word + "': it and the moves after it are ignored";
}

struct position_case {
    std::string line;
    std::string best;  // "" for any move but the null move
    lines diagnostics; // of the position job and of the search job
};

} // namespace

TEST(ProtocolPosition, LinesLeaveTheBoardExpected) {
    std::vector<position_case> const cases{
        {"position startpos moves " + fools_mate, "bestmove 0000", {}},
        {"position startpos moves f2f3 e7e5 xx g2g4 d8h4", "", {}},
        {"position startpos " + fools_mate, "", {}},
        {"position startpos moves", "", {}},
        {"position banana moves " + fools_mate, "", {}},
        {"position", "", {}},
        {"position fen " + start_fen + " moves " + fools_mate, "bestmove 0000", {}},
        // Without the clocks, or with only the first: the FEN ends before "moves".
        {"position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - moves " + fools_mate,
         "bestmove 0000",
         {}},
        {"position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 3 moves " + fools_mate,
         "bestmove 0000",
         {}},
        // A word after the six fields that is not "moves": no move is made.
        {"position fen " + start_fen + " " + fools_mate, "", {}},
        // Rejected FENs: no position, no moves.
        {"position fen 8/8/8 w moves e2e4",
         "bestmove 0000",
         {"info string a FEN needs at least four fields", no_position}},
        {"position fen",
         "bestmove 0000",
         {"info string a FEN needs at least four fields", no_position}},
        {"position fen moves " + fools_mate,
         "bestmove 0000",
         {"info string a FEN needs at least four fields", no_position}},
        {"position fen 8/8/8/8/8/8/8/8 w - - 0 1",
         "bestmove 0000",
         {"info string each side needs exactly one king", no_position}},
        // Moves that are not legal end the list; the ones before stay made.
        {"position startpos moves " + fools_mate + " a2a3 b2b3",
         "bestmove 0000",
         {illegal("a2a3")}},
        {"position startpos moves e2e4 e2e4 e7e5", "", {illegal("e2e4")}},
        {"position startpos moves e2e5", "", {illegal("e2e5")}},
        // Castling as the king's two-square move: the rook lands on f1 and mates.
        {"position fen 4rkr1/4p1p1/8/8/8/8/8/4K2R w K - 0 1 moves e1g1", "bestmove 0000", {}},
        {"position fen 4rkr1/4p1p1/8/8/8/8/8/4K2R w - - 0 1 moves e1g1", "", {illegal("e1g1")}},
        // En passant as the pawn's diagonal move takes the pawn beside it.
        {"position startpos moves e2e4 a7a6 e4e5 d7d5 e5d6 d5d4", "", {illegal("d5d4")}},
        // Promotions: the piece must be named and must match.
        {"position fen 7k/P7/6K1/8/8/8/8/8 w - - 0 1 moves a7a8q", "bestmove 0000", {}},
        {"position fen 7k/P7/6K1/8/8/8/8/8 w - - 0 1 moves a7a8r", "bestmove 0000", {}},
        {"position fen 7k/P7/6K1/8/8/8/8/8 w - - 0 1 moves a7a8n", "bestmove h8g8", {}},
        {"position fen 7k/P7/6K1/8/8/8/8/8 w - - 0 1 moves a7a8", "", {illegal("a7a8")}},
        {"position fen 7k/P7/6K1/8/8/8/8/8 w - - 0 1 moves a7a8Q", "", {}},
        {"position fen 7k/8/6K1/8/8/8/8/8 w - - 0 1 moves g6g7q", "", {illegal("g6g7q")}},
    };
    engine_session engine;
    for (auto const& c : cases) {
        SCOPED_TRACE(c.line);
        // A valid position first, so that a rejected FEN shows it holds none afterwards.
        engine.send("ucinewgame");
        engine.send(c.line);
        engine.send("go depth 1");
        auto const output = engine.output_until_prefix("bestmove");
        ASSERT_NE(output.back(), timed_out);
        ASSERT_TRUE(output.back().starts_with("bestmove "));
        if (c.best.empty())
            EXPECT_NE(output.back(), "bestmove 0000");
        else
            EXPECT_EQ(output.back(), c.best);
        // The bestmove line comes after both jobs' diagnostics were written.
        EXPECT_EQ(engine.available(stream::diagnostics), c.diagnostics);
    }
}
