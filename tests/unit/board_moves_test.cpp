#include "board/consistency.h"
#include "tests/support/test_boards.h"

#include <gtest/gtest.h>

#include <random>

namespace varnel {
namespace {

using testing::board_from;
using testing::from_text;
using testing::legal_move;

chessboard start() {
    chessboard b;
    b.setup(start_position_fen);
    return b;
}

// Every field that make and unmake must restore.
void expect_same(chessboard const& a, chessboard const& b) {
    EXPECT_EQ(a.mailbox, b.mailbox);
    EXPECT_EQ(a.side_to_move, b.side_to_move);
    EXPECT_EQ(a.castling_rights, b.castling_rights);
    EXPECT_EQ(a.en_passant_file, b.en_passant_file);
    EXPECT_EQ(a.key, b.key);
    EXPECT_EQ(a.occupancy, b.occupancy);
    EXPECT_EQ(a.side_bitboards, b.side_bitboards);
    for (int p = pawn; p <= king; ++p) EXPECT_EQ(a.piece_bitboards[p], b.piece_bitboards[p]);
    EXPECT_EQ(a.king_squares, b.king_squares);
    EXPECT_EQ(a.move_history, b.move_history);
    EXPECT_EQ(a.key_history, b.key_history);
    EXPECT_EQ(a.halfmove_clock, b.halfmove_clock);
    EXPECT_EQ(a.reversible_plies, b.reversible_plies);
    EXPECT_EQ(a.checkers, b.checkers);
}

TEST(Placement, SetPieceReplacesTheOccupantCompletely) {
    chessboard b = start();
    auto const key = b.key;
    b.set_piece(0, knight, black); // a black knight onto White's rook on a1
    EXPECT_TRUE(b.side_bitboards[black].test(0));
    EXPECT_FALSE(b.side_bitboards[white].test(0));
    EXPECT_TRUE(b.piece_bitboards[knight].test(0));
    EXPECT_FALSE(b.piece_bitboards[rook].test(0));
    EXPECT_EQ(b.key.key, key.key ^ zobrist::table[zobrist::piece_slot(0, white, rook)] ^
                             zobrist::table[zobrist::piece_slot(0, black, knight)]);
}

TEST(Placement, SetNoneEmptiesLikeUnsetAndUnsetOfEmptyChangesNothing) {
    chessboard a = start(), b = start();
    a.set_piece(12, none, black);
    b.unset_piece(12);
    expect_same(a, b);
    auto const before = b;
    b.unset_piece(28);
    expect_same(before, b);
    b.set_piece(28, king, white);
    EXPECT_EQ(b.king_squares[white], 4); // placement never moves the king square
}

TEST(MakeMove, DoublePawnStepAndUndo) {
    // From the start no pawn can take en passant: the step leaves no en passant file, and the
    // key is the one of the position without it.
    chessboard opening = start();
    opening.do_move(0x31C0);
    EXPECT_EQ(opening.en_passant_file, no_en_passant);
    EXPECT_EQ(opening.key, compute_key(opening));
    // With a black pawn on d4, e2-e4 opens the chance.
    chessboard b = board_from("4k3/8/8/8/3p4/8/4P3/4K3 w - - 0 1");
    auto const before = b;
    auto const undo = b.do_move(0x31C0);
    EXPECT_EQ(b.en_passant_file, 4);
    EXPECT_EQ(b.halfmove_clock, 0);
    EXPECT_EQ(b.move_history.back(), 0x31C0);
    EXPECT_EQ(b.key, compute_key(b));
    EXPECT_NE(b.key.key ^ zobrist::table[zobrist::en_passant_slot(4)], compute_key(b).key);
    b.undo_move(undo);
    expect_same(b, before);
}

TEST(MakeMove, CastlingMovesTheRookAndIsRecorded) {
    chessboard b = board_from("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 5 10");
    auto const before = b;
    auto const undo = b.do_move(0x1060);
    EXPECT_EQ(undo.move, 0x106C);
    EXPECT_EQ(b.move_history.back(), 0x106C);
    EXPECT_EQ(b.mailbox[5], rook);
    EXPECT_EQ(b.mailbox[7], none);
    EXPECT_EQ(b.king_squares[white], 6);
    EXPECT_EQ(b.castling_rights[white], 0);
    EXPECT_EQ(b.castling_rights[black], 3);
    // No capture or pawn move: the fifty-move count goes on, the repetition reach starts again.
    EXPECT_EQ(b.halfmove_clock, 6);
    EXPECT_EQ(b.reversible_plies, 0);
    EXPECT_EQ(check_consistency(b), "");
    b.undo_move(undo);
    expect_same(b, before);
}

TEST(MakeMove, EnPassantGivenAsPlainMove) {
    chessboard b = board_from("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 2");
    auto const before = b;
    auto const undo = b.do_move(from_text("e5d6"));
    EXPECT_EQ(undo.captured, pawn);
    EXPECT_EQ(kind_of(undo.move), en_passant);
    EXPECT_EQ(b.mailbox[make_square(3, 4)], none);
    EXPECT_EQ(check_consistency(b), "");
    b.undo_move(undo);
    expect_same(b, before);
    EXPECT_EQ(b.mailbox[make_square(3, 5)], none);
}

TEST(MakeMove, CastlingRightsLostByRookMovesAndCaptures) {
    chessboard b = board_from("r3k2r/8/8/8/8/8/6B1/R3K2R w KQkq - 0 1");
    b.do_move(from_text("g2a8")); // a bishop takes the rook on a8
    EXPECT_EQ(b.castling_rights[black], king_side);
    b.do_move(from_text("h8h1")); // the h8 rook takes on h1
    EXPECT_EQ(b.castling_rights[black], 0);
    EXPECT_EQ(b.castling_rights[white], queen_side);
    b.do_move(from_text("a1b1"));
    EXPECT_EQ(b.castling_rights[white], 0);
    EXPECT_EQ(b.key, compute_key(b));
}

TEST(MakeMove, CheckersListedDirectFirstThenSliders) {
    // A promotion to a knight that gives check lists the promotion square.
    chessboard c = board_from("8/4P3/5k2/8/8/8/8/4K3 w - - 0 1");
    c.do_move(make_promotion(52, 60, knight));
    ASSERT_EQ(c.checkers.size(), 1u);
    EXPECT_EQ(c.checkers[0], 60);
    // A knight move that also uncovers a bishop: knight first, then the bishop.
    chessboard d = board_from("7k/8/8/8/3N4/8/1B6/K7 w - - 0 1");
    d.do_move(from_text("d4f7"));
    ASSERT_EQ(d.checkers.size(), 2u);
    EXPECT_EQ(d.checkers[0], make_square(5, 6));
    EXPECT_EQ(d.checkers[1], make_square(1, 1));
}

TEST(MakeMove, NullMoveRoundTrip) {
    chessboard b = board_from("4k3/8/8/8/3pP3/8/8/4K3 b - e3 3 1");
    auto const before = b;
    auto const data = b.do_nullmove();
    EXPECT_EQ(b.en_passant_file, no_en_passant);
    EXPECT_EQ(b.halfmove_clock, 4);
    EXPECT_EQ(b.reversible_plies, 0);
    EXPECT_TRUE(b.checkers.empty());
    EXPECT_EQ(b.move_history.back(), 0);
    EXPECT_EQ(b.key.key, before.key.key ^ zobrist::table[zobrist::side_slot] ^
                             zobrist::table[zobrist::en_passant_slot(4)]);
    b.undo_nullmove(data);
    expect_same(b, before);
}

TEST(MakeMove, CopiesHaveIndependentHistories) {
    chessboard a = start();
    chessboard b = a;
    b.do_move(0x31C0);
    EXPECT_TRUE(a.move_history.empty());
    EXPECT_EQ(b.move_history.size(), 1u);
}

// Random games: after every make the incremental key equals the key from scratch and the board is
// consistent; unmaking the whole game returns to the exact start.
TEST(MakeMove, RandomGamesKeepTheBoardConsistent) {
    std::mt19937 random(2024);
    for (int game = 0; game < 60; ++game) {
        chessboard b = start();
        auto const initial = b;
        std::vector<chessboard::undoable_move> undos;
        for (int ply = 0; ply < 300; ++ply) {
            auto const moves = b.list_moves();
            if (moves.empty()) break;
            undos.push_back(b.do_move(moves[random() % moves.size()]));
            ASSERT_EQ(check_consistency(b), "") << "game " << game << " ply " << ply;
        }
        EXPECT_EQ(b.key_history.size(), undos.size());
        while (!undos.empty()) {
            b.undo_move(undos.back());
            undos.pop_back();
        }
        expect_same(b, initial);
    }
}

TEST(MakeMove, HistoriesGrowPastTheirReservation) {
    chessboard b = start();
    char const* shuffle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    for (int i = 0; i < 300; ++i) b.do_move(from_text(shuffle[i % 4]));
    EXPECT_EQ(b.move_history.size(), 300u);
    EXPECT_EQ(b.key_history.size(), 300u);
    EXPECT_EQ(b.key, compute_key(b));
}

} // namespace
} // namespace varnel
