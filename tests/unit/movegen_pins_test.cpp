/*
 * Tests two queries about lines to a king: generate_pinmap, for the king of the side to move, and
 * would_check, which tells before a move is made whether it gives check. Both are run on hand-made
 * positions. would_check is then compared with do_move followed by in_check on the legal moves of
 * random games.
 */
#include "tests/support/square_names.h"
#include "tests/support/test_boards.h"

#include <gtest/gtest.h>

namespace varnel {
namespace {

using testing::board_from;
using testing::squares_of;

// The expected map depends on how many pieces stand between the king and an enemy slider on its
// line: none gives the empty squares between, one gives that piece's square whichever side owns
// it, two give nothing. With a rook on e8 and the king on e1, an open file gives e2 to e7, a lone
// knight on e2 just e2.
TEST(Pins, PinMapCases) {
    struct row {
        char const* fen;
        bitboard::plain expected;
    };
    for (auto const& r : {
             row{start_position_fen.data(), {}},
             row{"4r2k/8/8/8/8/8/4N3/4K3 w - - 0 1", squares_of({"e2"})},
             row{"4r2k/8/8/8/4P3/8/4N3/4K3 w - - 0 1", {}}, // two pieces between
             row{"4r2k/8/8/8/8/8/8/4K3 w - - 0 1",
                 squares_of({"e2", "e3", "e4", "e5", "e6", "e7"})},       // checking slider
             row{"4r2k/8/8/8/4n3/8/8/4K3 w - - 0 1", squares_of({"e4"})}, // the slider's own piece
             row{"4b2k/8/8/8/8/8/4N3/4K3 w - - 0 1", {}}, // a bishop does not pin along a file
             row{"6k1/5b2/8/8/8/8/Q7/K7 b - - 0 1", squares_of({"f7"})},
             row{"7k/8/8/8/8/2b5/1N6/K7 w - - 0 1", squares_of({"b2"})},
         }) {
        EXPECT_EQ(board_from(r.fen).generate_pinmap(), r.expected) << r.fen;
    }
}

TEST(Pins, WouldCheck) {
    struct row {
        char const* fen;
        char const* move;
        bool expected;
    };
    // A promotion is judged by the new piece: from e8 a queen or rook reaches c8, a bishop c6, and
    // a knight f6 but not g6.
    for (auto const& r : {
             row{"4k3/8/8/8/8/8/8/1N2K3 w - - 0 1", "b1d2", false},
             row{"4k3/8/8/8/8/8/8/2N1K3 w - - 0 1", "c1d3", false},
             row{"4k3/8/8/8/8/8/8/3NK3 w - - 0 1", "d1c3", false},
             row{"4k3/8/8/8/8/8/5N2/4K3 w - - 0 1", "f2d3", false},
             row{"4k3/8/8/8/8/8/5N2/4K3 w - - 0 1", "f2g4", false},
             row{"4k3/8/8/8/8/3N4/8/4K3 w - - 0 1", "d3f4", false},
             row{"4k3/8/8/8/8/3N4/8/4K3 w - - 0 1", "d3c5", false},
             row{"4k3/8/8/8/8/8/3N4/4K3 w - - 0 1", "d2f3", false},
             row{"4k3/8/8/8/4N3/8/8/4K3 w - - 0 1", "e4d6", true},  // a knight's jump from e8
             row{"3k4/8/8/8/3B4/8/8/3QK3 w - - 0 1", "d4a7", true}, // discovered by the queen
             row{"3k4/8/8/8/3B4/8/8/3QK3 w - - 0 1", "d4h8", true},
             row{"3k4/8/8/8/3P4/8/8/3QK3 w - - 0 1", "d4d5", false},    // stays on the file
             row{"8/8/8/R2pP2k/8/8/8/4K3 w - d6 0 2", "e5d6", true},    // both pawns leave the rank
             row{"1k6/8/8/3pP3/8/6B1/8/4K3 w - d6 0 2", "e5d6", false}, // d6 still blocks
             row{"5k2/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", false},      // the castled rook's check
             row{"2k5/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8q", true},
             row{"2k5/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8n", false},
             row{"2k5/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8r", true},
             row{"8/4P3/2k5/8/8/8/8/4K3 w - - 0 1", "e7e8b", true},
             row{"8/4P3/k7/8/8/8/8/4K3 w - - 0 1", "e7e8b", false},
             row{"8/4P3/6k1/8/8/8/8/4K3 w - - 0 1", "e7e8n", false},
             row{"8/4P3/5k2/8/8/8/8/4K3 w - - 0 1", "e7e8n", true},
         }) {
        auto const b = board_from(r.fen);
        EXPECT_EQ(b.would_check(testing::legal_move(b, r.move)), r.expected)
            << r.fen << " " << r.move;
    }
}

// would_check agrees with making the move for every legal move of positions from random games,
// castling aside (the castled rook's check is deliberately not reported).
TEST(Pins, WouldCheckAgreesWithMakingTheMove) {
    std::uint64_t state = 7;
    // The shift drops the low bits, which repeat with short periods in this kind of generator and
    // would make the modulo pick moves in a pattern.
    auto next = [&state] { return (state = state * 6364136223846793005ull + 1) >> 33; };
    int checks = 0;
    for (int game = 0; game < 40; ++game) {
        chessboard b = board_from(std::string(start_position_fen));
        for (int ply = 0; ply < 120; ++ply) {
            auto const moves = b.list_moves();
            // Mate or stalemate ends the game, and leaving here keeps the modulo from dividing by
            // zero.
            if (moves.empty()) break;
            for (move m : moves) {
                if (kind_of(m) == normal && b.mailbox[move_from(m)] == king &&
                    find_castling(move_from(m), move_to(m)))
                    continue;
                // Moves are tried on a copy so that b stays the position they were listed for.
                // After do_move the opponent is to move, and in_check answers for that side.
                auto copy = b;
                copy.do_move(m);
                ASSERT_EQ(b.would_check(m), copy.in_check())
                    << uci::move_text(m) << " after " << ply << " plies of game " << game;
                checks += copy.in_check();
            }
            b.do_move(moves[next() % moves.size()]);
        }
    }
    // Without enough real checks, a would_check that returned false every time would go almost
    // untested.
    EXPECT_GT(checks, 100);
}

} // namespace
} // namespace varnel
