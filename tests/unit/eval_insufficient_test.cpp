/*
 * Checks is_insufficient_material against a table of FENs, each set up on a board of its own. In
 * the rows expected true, at most one side has anything beside its king, and that is a single
 * knight or bishop, or two knights. A failing row prints its description and FEN, and the loop
 * goes on to the next.
 */
#include "eval/insufficient_material.h"

#include <gtest/gtest.h>

namespace varnel::eval {
namespace {

TEST(InsufficientMaterial, Table) {
    struct row {
        char const* fen;
        bool insufficient;
        char const* what;
    };
    // The answer is not simply whether mate is possible: two knights count as insufficient though
    // a mate can be set up with them, while bishops on one colour (f1 and g8, both light) do not,
    // though no mate can arise.
    for (auto const& r : {
             row{"4k3/8/8/8/8/8/8/4K3 w - - 0 1", true, "bare kings"},
             row{"4k3/8/8/8/8/8/8/4KN2 w - - 0 1", true, "knight"},
             row{"4k3/8/8/8/8/8/8/4KB2 b - - 0 1", true, "bishop"},
             row{"4kb2/8/8/8/8/8/8/4K3 w - - 0 1", true, "black bishop"},
             row{"4k3/8/8/8/8/8/8/3NKN2 w - - 0 1", true, "two knights against a bare king"},
             row{"3nkn2/8/8/8/8/8/8/4K3 w - - 0 1", true, "two black knights"},
             row{"4kn2/8/8/8/8/8/8/3NKN2 w - - 0 1", false, "two knights against a knight"},
             row{"4kb2/8/8/8/8/8/8/4KB2 w - - 0 1", false, "bishop against bishop"},
             row{"4k1b1/8/8/8/8/8/8/4KB2 w - - 0 1", false, "bishops on one colour"},
             row{"4kn2/8/8/8/8/8/8/4KN2 w - - 0 1", false, "knight against knight"},
             row{"4k3/8/8/8/8/8/8/3BKN2 w - - 0 1", false, "bishop and knight"},
             row{"4k3/8/8/8/8/8/8/2B1KB2 w - - 0 1", false, "two bishops"},
             row{"4k3/8/8/8/8/8/8/2NNKN2 w - - 0 1", false, "three knights"},
             row{"4k3/8/8/8/8/8/P7/4K3 w - - 0 1", false, "a pawn"},
             row{"4k3/p7/8/8/8/8/8/4KN2 w - - 0 1", false, "a pawn with a knight"},
             row{"4k3/8/8/8/8/8/8/4K2R w - - 0 1", false, "a rook"},
             row{"4k3/8/8/8/8/8/8/3QK3 w - - 0 1", false, "a queen"},
         }) {
        chessboard b;
        b.setup(r.fen);
        EXPECT_EQ(is_insufficient_material(b), r.insufficient) << r.what << ": " << r.fen;
    }
}

} // namespace
} // namespace varnel::eval
