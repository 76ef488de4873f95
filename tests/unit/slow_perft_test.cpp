/*
 * Walks the move tree of each table position whose node count is above quick_perft_limit and
 * compares the total with the table's, for standard chess and then Chess960; smaller rows are
 * skipped.
 */
#include "tests/support/perft_table.h"
#include "tests/support/test_boards.h"

#include <gtest/gtest.h>

namespace varnel {
namespace {

TEST(PerftDeep, ReferenceRowsAboveTheQuickLimit) {
    auto const rows = testing::perft_rows();
    // Without this, a missing or shortened table would leave the loop little to check and the test
    // would pass.
    ASSERT_GT(rows.size(), 100u) << "reference table not found";
    for (auto const& row : rows) {
        if (row.nodes <= testing::quick_perft_limit) continue;
        auto board = testing::board_from(row.fen);
        EXPECT_EQ(testing::perft(board, row.depth), row.nodes) << row.fen << " depth " << row.depth;
    }
}

TEST(PerftDeep, Chess960RowsAboveTheQuickLimit) {
    auto const rows = testing::perft_rows("perft960.epd");
    ASSERT_EQ(rows.size(), 60u) << "Chess960 table not found";
    for (auto const& row : rows) {
        if (row.nodes <= testing::quick_perft_limit) continue;
        auto board = testing::board_from(row.fen, true);
        EXPECT_EQ(testing::perft(board, row.depth), row.nodes) << row.fen << " depth " << row.depth;
    }
}

} // namespace
} // namespace varnel
