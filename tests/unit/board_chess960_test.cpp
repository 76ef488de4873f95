// Chess960: castling rights read as KQkq or as rook files, castling from any king file with any
// rook (written as the king taking its rook), and making and taking back such a castling.
#include "board/consistency.h"
#include "board/fen.h"
#include "eval/see.h"
#include "tests/support/square_names.h"
#include "tests/support/test_boards.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace varnel {
namespace {

using testing::board_from;
using testing::sq;
using testing::texts;

TEST(Chess960Fen, CastlingRightsByLetterOrFile) {
    struct row {
        char const* fen;
        bool chess960;
        std::uint8_t white_rights, black_rights;
        char const* white_rooks; // king side, queen side; "--" when not granted
        char const* black_rooks;
        std::size_t notes;
    };
    std::vector<row> const rows{
        // Shredder letters: king f1 with the h1 rook; king f8 with both.
        {"1rn2kbr/pqpp1pp1/1p1n1b2/4p2p/1P6/3N1P2/PRPPPBPP/1Q1BNK1R w Hhb - 4 7", true, king_side,
         king_side | queen_side, "h1--", "h8b8", 0},
        // The same rights need Chess960 rules: without them they are dropped, each with a note.
        {"1rn2kbr/pqpp1pp1/1p1n1b2/4p2p/1P6/3N1P2/PRPPPBPP/1Q1BNK1R w Hhb - 4 7", false, 0, 0,
         "----", "----", 3},
        // KQkq name the outermost rook on each side of the king.
        {"bqnbnrkr/pppppppp/8/8/8/8/PPPPPPPP/BQNBNRKR w KQkq - 0 1", true, 3, 3, "h1f1", "h8f8",
         0},
        {"4k3/8/8/8/8/8/8/RR2K1RR w KQ - 0 1", false, 3, 0, "h1a1", "----", 0},
        // Rook files in standard chess read as KQkq.
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1", false, 3, 3, "h1a1", "h8a8",
         0},
        // A file without a rook of that colour, the king's own file, a second right for a wing:
        // dropped.
        {"4k3/8/8/8/8/8/8/4K2R w G - 0 1", true, 0, 0, "----", "----", 0},
        {"4k3/8/8/8/8/8/8/4K2R w E - 0 1", true, 0, 0, "----", "----", 0},
        {"4k3/8/8/8/8/8/8/4K1RR w KG - 0 1", true, king_side, 0, "h1--", "----", 0},
        {"4k3/8/8/8/8/8/8/4K1RR w GK - 0 1", true, king_side, 0, "g1--", "----", 0},
        // A king off its first rank has no rights.
        {"4k3/8/8/8/8/8/4K3/R6R w KQ - 0 1", true, 0, 0, "----", "----", 0},
    };
    for (auto const& r : rows) {
        SCOPED_TRACE(std::string(r.fen) + (r.chess960 ? " (960)" : ""));
        std::vector<std::string> notes;
        auto read = read_fen(r.fen, r.chess960, &notes);
        ASSERT_TRUE(std::holds_alternative<chessboard>(read));
        auto const& b = std::get<chessboard>(read);
        EXPECT_EQ(b.castling_rights[white], r.white_rights);
        EXPECT_EQ(b.castling_rights[black], r.black_rights);
        auto const rooks = [&b](side c) {
            std::string out;
            for (int wing = 0; wing < 2; ++wing) {
                if (!(b.castling_rights[c] & (wing == 0 ? king_side : queen_side))) {
                    out += "--";
                    continue;
                }
                square const s = b.castling_rooks[c][wing];
                out += char('a' + file_of(s));
                out += char('1' + rank_of(s));
            }
            return out;
        };
        EXPECT_EQ(rooks(white), r.white_rooks);
        EXPECT_EQ(rooks(black), r.black_rooks);
        EXPECT_EQ(notes.size(), r.notes);
        EXPECT_EQ(b.key, compute_key(b));
        EXPECT_EQ(check_consistency(b), "");
    }
}

// KQkq where they name the outermost rook, the file otherwise; read back, the same rights.
TEST(Chess960Fen, WritesXFenAndReadsItBack) {
    struct row {
        char const* in;
        char const* out;
    };
    for (auto const& r : {
             row{"bqnbnrkr/pppppppp/8/8/8/8/PPPPPPPP/BQNBNRKR w HFhf - 0 1",
                 "bqnbnrkr/pppppppp/8/8/8/8/PPPPPPPP/BQNBNRKR w KQkq - 0 1"},
             row{"4k3/8/8/8/8/8/8/R2K1R1R w F - 0 1", "4k3/8/8/8/8/8/8/R2K1R1R w F - 0 1"},
             row{"1r1kr3/8/8/8/8/8/8/R2K1R1R w FAe - 0 1", "1r1kr3/8/8/8/8/8/8/R2K1R1R w FQk - 0 1"},
         }) {
        auto const board = board_from(r.in, true);
        EXPECT_EQ(write_fen(board), r.out);
        auto const again = board_from(r.out, true);
        EXPECT_EQ(again.castling_rights, board.castling_rights) << r.out;
        EXPECT_EQ(again.castling_rooks, board.castling_rooks) << r.out;
    }
}

bool lists(chessboard const& b, std::string const& word) {
    auto const t = texts(b.list_moves());
    return std::find(t.begin(), t.end(), word) != t.end();
}

TEST(Chess960Moves, CastlingIsTheKingTakingItsRook) {
    struct row {
        char const* fen;
        char const* castling;
        bool legal;
        char const* why;
    };
    std::vector<row> const rows{
        {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1h1", true, "the standard start of castling"},
        {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1a1", true, "both ways"},
        {"4k3/8/8/8/8/8/8/6KR w H - 0 1", "g1h1", true, "the king already on g1"},
        {"4k3/8/8/8/8/8/8/1K3R2 w F - 0 1", "b1f1", true, "the rook already on f1"},
        {"4k3/8/8/8/8/8/8/1KR5 w C - 0 1", "b1c1", true, "the rook next to the king"},
        {"4k3/8/8/8/8/8/8/RK6 w A - 0 1", "b1a1", true, "queen side from b1: the king steps east"},
        {"4k3/8/8/8/8/8/8/1K1N1R2 w F - 0 1", "b1f1", false, "a knight on the king's path"},
        {"4k3/8/8/8/8/8/8/R1N1K3 w A - 0 1", "e1a1", false, "a knight on the rook's path"},
        {"4k3/8/8/8/8/8/8/qR1K4 w B - 0 1", "d1b1", false,
         "the rook shields the king's c1 from the queen on a1"},
        {"4k3/8/8/8/8/8/8/rR1K4 w B - 0 1", "d1b1", false, "the same with a rook on a1"},
        {"4k3/8/8/8/8/8/8/nR1K4 w B - 0 1", "d1b1", true, "a knight on a1 does not see c1"},
        {"3rk3/8/8/8/8/8/8/1R1K4 w B - 0 1", "d1b1", false, "in check"},
        {"2r1k3/8/8/8/8/8/8/1R1K4 w B - 0 1", "d1b1", false, "c1 attacked"},
        {"1r2k3/8/8/8/8/8/8/1R1K4 w B - 0 1", "d1b1", true, "only the rook's b1 attacked"},
        {"5rk1/8/8/8/8/8/8/1K5R w H - 0 1", "b1h1", false, "f1 crossed under attack"},
    };
    for (auto const& r : rows) {
        SCOPED_TRACE(std::string(r.fen) + ": " + r.why);
        auto const board = board_from(r.fen, true);
        EXPECT_EQ(lists(board, r.castling), r.legal);
    }
    // Without Chess960 rules the standard castling keeps its two-file step.
    auto const standard = board_from("4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1");
    EXPECT_TRUE(lists(standard, "e1g1"));
    EXPECT_FALSE(lists(standard, "e1h1"));
}

TEST(Chess960Moves, MakeAndTakeBackPutTheKingAndRookOnTheirSquares) {
    struct row {
        char const* fen;
        char const* castling;
        char const* king_to;
        char const* rook_to;
    };
    for (auto const& r : {row{"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1h1", "g1", "f1"},
                          row{"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1a1", "c1", "d1"},
                          row{"4k3/8/8/8/8/8/8/6KR w H - 0 1", "g1h1", "g1", "f1"},
                          row{"4k3/8/8/8/8/8/8/1K3R2 w F - 0 1", "b1f1", "g1", "f1"},
                          row{"4k3/8/8/8/8/8/8/RK6 w A - 0 1", "b1a1", "c1", "d1"},
                          row{"2kr4/8/8/8/8/8/8/4K3 b d - 0 1", "c8d8", "g8", "f8"}}) {
        SCOPED_TRACE(std::string(r.fen) + " " + r.castling);
        auto board = board_from(r.fen, true);
        chessboard const before = board;
        move const m = testing::legal_move(board, r.castling);
        ASSERT_NE(m, 0);
        // A quiet king move everywhere a target square is looked at.
        EXPECT_FALSE(board.is_capture(m));
        EXPECT_TRUE(eval::see(board, m));
        side const mover = board.side_to_move;
        auto const undo = board.do_move(m);
        EXPECT_EQ(undo.captured, none);
        EXPECT_EQ(board.king_squares[mover], sq(r.king_to));
        EXPECT_EQ(board.mailbox[sq(r.king_to)], king);
        EXPECT_EQ(board.mailbox[sq(r.rook_to)], rook);
        EXPECT_EQ(board.pieces(mover, rook).count(), before.pieces(mover, rook).count());
        EXPECT_EQ(board.castling_rights[mover], 0);
        EXPECT_EQ(kind_of(board.move_history.back()), castling);
        EXPECT_EQ(board.key, compute_key(board));
        EXPECT_EQ(check_consistency(board), "");
        board.undo_move(undo);
        EXPECT_EQ(board.mailbox, before.mailbox);
        EXPECT_EQ(board.key, before.key);
        EXPECT_EQ(board.castling_rights, before.castling_rights);
        EXPECT_EQ(check_consistency(board), "");
    }
}

// A rook that moves or is taken ends its own right only, wherever it started.
TEST(Chess960Moves, RightsEndWithTheirRook) {
    auto board = board_from("1rb1kbr1/8/8/8/8/8/8/1R2K1R1 w GBgb - 0 1", true);
    board.do_move(testing::legal_move(board, "b1b8")); // takes Black's queen-side rook
    EXPECT_EQ(board.castling_rights[white], king_side);
    EXPECT_EQ(board.castling_rights[black], king_side);
    board.do_move(testing::legal_move(board, "g8g7"));
    EXPECT_EQ(board.castling_rights[black], 0);
    EXPECT_EQ(board.key, compute_key(board));
}

// Check detection treats the castling as the king's move to where it lands.
TEST(Chess960Moves, WouldCheckAgreesWithMaking) {
    for (char const* fen : {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "5k2/8/8/8/8/8/8/1K5R w H - 0 1",
                            "3k4/8/8/8/8/8/8/RK6 w A - 0 1"}) {
        auto board = board_from(fen, true);
        for (move m : board.list_moves()) {
            if (!board.is_chess960_castling(m)) continue;
            bool const predicted = board.would_check(m);
            chessboard after = board;
            after.do_move(m);
            // The castled rook's own check is not looked for, as in standard chess.
            bool const by_rook = after.in_check() && after.checkers.size() == 1 &&
                                 after.mailbox[after.checkers[0]] == rook &&
                                 rank_of(after.checkers[0]) == rank_of(board.king_squares[white]);
            EXPECT_EQ(predicted, after.in_check() && !by_rook) << fen << " " << uci::move_text(m);
        }
    }
}

} // namespace
} // namespace varnel
