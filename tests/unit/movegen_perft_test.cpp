#include "tests/support/perft_table.h"
#include "tests/support/test_boards.h"

#include <gtest/gtest.h>

namespace varnel {
namespace {

TEST(Perft, QuickReferenceRows) {
    auto const rows = testing::perft_rows();
    ASSERT_GT(rows.size(), 100u) << "reference table not found";
    int run = 0;
    for (auto const& row : rows) {
        if (row.nodes > testing::quick_perft_limit) continue;
        auto board = testing::board_from(row.fen);
        EXPECT_EQ(testing::perft(board, row.depth), row.nodes) << row.fen << " depth " << row.depth;
        ++run;
    }
    EXPECT_GT(run, 80);
}

// Chess960 starts and playouts, counted by an independent engine: castling from any king file
// with any rook, the king or rook already on its destination, and the castling rook that shields
// the king.
TEST(Perft, QuickChess960Rows) {
    auto const rows = testing::perft_rows("perft960.epd");
    ASSERT_EQ(rows.size(), 60u) << "Chess960 table not found";
    int run = 0;
    for (auto const& row : rows) {
        if (row.nodes > testing::quick_perft_limit) continue;
        auto board = testing::board_from(row.fen, true);
        EXPECT_EQ(testing::perft(board, row.depth), row.nodes) << row.fen << " depth " << row.depth;
        ++run;
    }
    EXPECT_GT(run, 50);
}

} // namespace
} // namespace varnel
