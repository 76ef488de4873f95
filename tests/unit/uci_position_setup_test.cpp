// Setting a board from the argument of "position": the FEN through the validating reader and
// each move matched against the legal moves.
#include "board/fen.h"
#include "uci/move_text.h"
#include "uci/position_setup.h"

#include <gtest/gtest.h>

namespace varnel::uci {
namespace {

// std::get throws std::bad_variant_access when read_fen gives back a complaint instead of a board,
// so a mistyped FEN stops the test here.
chessboard board_of(std::string_view fen) { return std::get<chessboard>(read_fen(fen)); }

// The FEN is passed on unread, which lets a test hand over a broken one. The words must be
// readable as moves, since an empty optional is dereferenced here, but they need not be legal.
board_position position_of(std::string fen, std::vector<std::string> const& words) {
    board_position p{std::move(fen), {}};
    for (auto const& w : words) p.moves.push_back(*read_move(w));
    return p;
}

// Squares count from a1 = 0 along the ranks, so a square is file + 8 * rank: e2 is 4 + 8 = 12 and
// e4 is 4 + 24 = 28. A word matches only if its promotion letter agrees too: e2e4q has one too
// many and a7a8 lacks one, so neither finds a move.
TEST(FindLegalMove, MatchesSquaresAndPromotionPiece) {
    struct row {
        std::string fen;
        std::string word;
        std::optional<move> expected;
    };
    std::string const start(start_position_fen);
    std::string const castle = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
    std::string const passant = "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1";
    std::string const promote = "7k/P7/8/8/8/8/8/K7 w - - 0 1";
    std::vector<row> const rows{
        {start, "e2e4", make_move(12, 28)},
        {start, "e2e5", std::nullopt},
        {start, "e7e5", std::nullopt}, // not the side to move
        {start, "e2e4q", std::nullopt},
        {castle, "e1g1", make_move(4, 6)},
        {castle, "e1c1", make_move(4, 2)},
        {"r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1", "e1g1", std::nullopt},
        {passant, "e5d6", make_move(36, 43, en_passant)},
        {promote, "a7a8q", make_promotion(48, 56, queen)},
        {promote, "a7a8n", make_promotion(48, 56, knight)},
        {promote, "a7a8", std::nullopt},
    };
    for (auto const& r : rows) {
        SCOPED_TRACE(r.fen + " " + r.word);
        EXPECT_EQ(find_legal_move(board_of(r.fen), *read_move(r.word)), r.expected);
    }
}

TEST(SetPosition, MakesTheMovesAndKeepsTheGameInTheHistories) {
    chessboard board;
    auto const outcome =
        set_position(board, position_of(std::string(start_position_fen), {"e2e4", "e7e5", "g1f3"}));
    EXPECT_TRUE(outcome.has_position);
    EXPECT_FALSE(outcome.complaint);
    auto expected = board_of(start_position_fen);
    // The same moves made directly with do_move give the key and history to compare with. Three
    // plies from the start leave Black to move.
    for (auto m : {make_move(12, 28), make_move(52, 36), make_move(6, 21)}) expected.do_move(m);
    EXPECT_EQ(board.key.key, expected.key.key);
    EXPECT_EQ(board.move_history, expected.move_history);
    EXPECT_EQ(board.move_history.size(), 3u);
    EXPECT_EQ(board.side_to_move, black);
}

// The second e2e4 comes on Black's turn. The e7e5 after it would be legal, yet it is not made, so
// one move stays in the history.
TEST(SetPosition, AnIllegalMoveEndsTheListAndKeepsTheMovesBefore) {
    chessboard board;
    auto const outcome =
        set_position(board, position_of(std::string(start_position_fen), {"e2e4", "e2e4", "e7e5"}));
    EXPECT_TRUE(outcome.has_position);
    EXPECT_EQ(outcome.complaint, "Illegal move 'e2e4': it and the moves after it are ignored");
    EXPECT_EQ(board.move_history.size(), 1u);
    EXPECT_EQ(board.side_to_move, black);
    EXPECT_EQ(board.mailbox[28], pawn);
}

TEST(SetPosition, CastlingAndEnPassantGivenAsPlainMovesAreMadeInFull) {
    chessboard board;
    set_position(board, position_of("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", {"e1g1"}));
    EXPECT_EQ(board.mailbox[6], king);
    EXPECT_EQ(board.mailbox[5], rook);
    EXPECT_EQ(board.mailbox[7], none);
    // The same board is set again without being cleared: the new FEN replaces the castled
    // position.
    set_position(board, position_of("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", {"e5d6"}));
    EXPECT_EQ(board.mailbox[43], pawn);
    EXPECT_EQ(board.mailbox[35], none); // the pawn taken in passing
}

// The board starts on a position where e2e4 is legal, so an empty history shows that the move was
// not made on the old position either.
TEST(SetPosition, ARejectedFenLeavesNoPositionAndMakesNoMove) {
    chessboard board = board_of(start_position_fen);
    auto const before = board.key.key;
    auto const outcome = set_position(board, position_of("8/8/8 w", {"e2e4"}));
    EXPECT_FALSE(outcome.has_position);
    EXPECT_EQ(outcome.complaint, "a FEN needs at least four fields");
    EXPECT_EQ(board.key.key, before);
    EXPECT_TRUE(board.move_history.empty());
}

} // namespace
} // namespace varnel::uci
