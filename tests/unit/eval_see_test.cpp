/*
 * Tests see, which answers whether a move holds its own in the captures that may follow on its
 * target square. Positions are set up from FENs, and legal_move turns move text into the generated
 * move that see is given. The last two tests pin the order in which piece types are listed for
 * capturing and the values behind the sums worked out below.
 */
#include "eval/see.h"
#include "tests/support/test_boards.h"

#include <gtest/gtest.h>

namespace varnel::eval {
namespace {

// legal_move gives the generated move with its kind (en passant) from its text.
using varnel::testing::legal_move;

// holds is the answer expected from see: true when the mover comes out level or ahead, not only
// when material is won.
struct exchange {
    char const* fen;
    char const* move_text;
    bool holds;
    char const* what;
};

TEST(StaticExchange, Examples) {
    // With the queen behind, d2d7 wins a knight (+3), loses the rook (-5) and takes the rook on d7
    // (+5), ending at +3. With the queen in front the same captures give 3 - 9 + 5 = -1, so the
    // order of the pieces on the file decides the answer.
    for (auto const& r : {
             exchange{"4k3/8/8/3n4/4P3/8/8/4K3 w - - 0 1", "e4d5", true,
                      "pawn takes an undefended knight"},
             exchange{"4k3/8/2p5/3p4/8/8/8/3QK3 w - - 0 1", "d1d5", false,
                      "queen takes a pawn defended by a pawn"},
             exchange{"3r3k/3r4/5n2/8/8/8/8/3R2K1 w - - 0 1", "d1d7", true,
                      "rook takes a rook defended: level after the recapture, mover stops"},
             exchange{"4k3/2p5/3n4/8/4N3/8/8/4K3 w - - 0 1", "e4d6", true,
                      "knight takes a knight defended by a pawn"},
             exchange{"3r3k/3n4/8/8/8/8/3R4/3Q3K w - - 0 1", "d2d7", true,
                      "x-ray: the queen behind the rook joins"},
             exchange{"3r3k/3n4/8/8/8/8/3R4/7K w - - 0 1", "d2d7", false,
                      "the same without the queen"},
             exchange{"3r3k/3n4/8/8/8/8/3Q4/3R3K w - - 0 1", "d2d7", false,
                      "queen in front: it is the piece lost to the rook"},
             exchange{"4k3/8/4p3/8/8/2N5/8/4K3 w - - 0 1", "c3d5", false,
                      "knight to a square a pawn covers"},
             exchange{"4k3/8/8/8/8/2N5/8/4K3 w - - 0 1", "c3d5", true, "knight to a safe square"},
             exchange{"4k3/8/8/8/3p4/8/3K4/8 w - - 0 1", "d2d3", true, "quiet king move"},
             exchange{"7k/1b6/8/3n4/4K3/8/8/3R4 w - - 0 1", "d1d5", true,
                      "the king recaptures last"},
             exchange{"7k/1b6/8/3n4/8/8/8/3R3K w - - 0 1", "d1d5", false,
                      "the same without the king nearby"},
             exchange{"8/8/4k3/3n4/8/8/3R4/3Q3K w - - 0 1", "d2d5", true,
                      "the black king recaptures into the queen's x-ray and is worth 10000"},
             exchange{"8/8/4k3/3n4/8/8/3R4/7K w - - 0 1", "d2d5", false,
                      "the black king recaptures safely"},
             exchange{"4k3/8/8/8/3p4/4K3/8/8 w - - 0 1", "e3d4", true,
                      "king takes an undefended pawn"},
             exchange{"1k6/8/8/3p4/4P3/8/8/2B1K3 b - - 0 1", "d5e4", true,
                      "black pawn takes a pawn defended once: level"},
             exchange{"1k6/8/8/3q4/4P3/5B2/8/4K3 b - - 0 1", "d5e4", false,
                      "black queen takes a defended pawn"},
             exchange{"1k1r4/8/8/3q4/8/8/3R4/3RK3 b - - 0 1", "d5d2", false,
                      "queen takes a rook defended by a rook, own rook behind: the queen is lost "
                      "for a rook"},
             exchange{"1k1r4/8/8/3r4/8/8/3R4/3QK3 b - - 0 1", "d5d2", true,
                      "rook takes a rook defended by a queen, own rook behind"},
         }) {
        chessboard b;
        b.setup(r.fen);
        EXPECT_EQ(see(b, legal_move(b, r.move_text)), r.holds) << r.what << ": " << r.fen;
    }
}

TEST(StaticExchange, EnPassantStartsWithAPawnWon) {
    // e5xd6 en passant, then e7xd6: a pawn for a pawn.
    chessboard b;
    b.setup("4k3/4p3/8/3pP3/8/8/8/4K3 w - d6 0 1");
    move const ep = legal_move(b, "e5d6");
    // Without this check a move generated as an ordinary one would fail below with no hint that
    // its kind was the cause.
    ASSERT_EQ(kind_of(ep), en_passant);
    EXPECT_TRUE(see(b, ep));
    // Read as an ordinary move to an empty square, the pawn would simply be lost.
    EXPECT_FALSE(see(b, make_move(move_from(ep), move_to(ep))));
}

TEST(StaticExchange, LeavesTheBoardAlone) {
    chessboard b;
    b.setup("3r3k/3n4/8/8/8/8/3R4/3Q3K w - - 0 1");
    // The copy must be taken before see runs. This position brings in several captures and a piece
    // behind another, so bitboards changed during the exchange and not restored would show.
    chessboard const before = b;
    see(b, legal_move(b, "d2d7"));
    EXPECT_EQ(b.occupancy, before.occupancy);
    EXPECT_EQ(b.piece_bitboards, before.piece_bitboards);
    EXPECT_EQ(b.side_bitboards, before.side_bitboards);
}

// Cheapest first, with the king last: a side risks as little as it can with each capture.
TEST(StaticExchange, AttackOrder) {
    EXPECT_EQ(attack_order, (std::array<piece_type, 6>{pawn, knight, bishop, rook, queen, king}));
}

// The king's 10000 outweighs all other pieces a board can hold, so no gain makes up for losing it.
TEST(StaticExchange, PlainValues) {
    EXPECT_EQ(plain_values, (std::array<int, 7>{1, 3, 3, 5, 9, 10000, 0}));
}

} // namespace
} // namespace varnel::eval
