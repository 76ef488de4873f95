// The "eval" command's breakdown of the network's evaluation: each piece's worth is what the
// evaluation of the same position without that piece (set up afresh from a FEN with the square
// emptied) falls short of the whole, from White's view.
#include "board/fen.h"
#include "eval/active_network.h"
#include "eval/network_file.h"
#include "eval/network_report.h"
#include "tests/support/test_boards.h"

#include <gtest/gtest.h>

namespace varnel {
namespace {

// The FEN with the piece on square s (a1 = 0, h8 = 63) taken off.
std::string without_square(std::string const& fen, int s) {
    std::string const placement = fen.substr(0, fen.find(' '));
    std::string cells; // rank 8 first, one character per square
    for (char c : placement) {
        if (c == '/') continue;
        if (c >= '1' && c <= '8')
            cells.append(std::size_t(c - '0'), '.');
        else
            cells += c;
    }
    cells[std::size_t((7 - s / 8) * 8 + s % 8)] = '.';
    std::string out;
    for (int rank = 0; rank < 8; ++rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            char const c = cells[std::size_t(rank * 8 + file)];
            if (c == '.') {
                ++empty;
                continue;
            }
            if (empty) out += char('0' + empty);
            empty = 0;
            out += c;
        }
        if (empty) out += char('0' + empty);
        if (rank < 7) out += '/';
    }
    return out + fen.substr(fen.find(' '));
}

int white_view(chessboard const& board) {
    int const own = eval::quantised_evaluation(eval::active_network(), board);
    return board.side_to_move == white ? own : -own;
}

TEST(NetworkReport, EachPiecesWorthIsTheEvaluationWithoutIt) {
    for (std::string const fen : {
             "r1bqkb1r/pppp1ppp/2n2n2/4p3/4P3/2N2N2/PPPP1PPP/R1BQKB1R w KQkq - 4 4",
             "8/5pk1/6p1/3R4/8/r5P1/5PK1/8 b - - 0 40",
         }) {
        SCOPED_TRACE(fen);
        auto const board = testing::board_from(fen);
        auto const breakdown = eval::break_down(eval::active_network(), board);
        EXPECT_EQ(breakdown.white_view, white_view(board));
        int pieces = 0;
        for (int s = 0; s < 64; ++s) {
            if (board.mailbox[s] == none || board.mailbox[s] == king) {
                EXPECT_FALSE(breakdown.worth[std::size_t(s)]) << s;
                continue;
            }
            ++pieces;
            auto const without = testing::board_from(without_square(fen, s));
            ASSERT_TRUE(breakdown.worth[std::size_t(s)]) << s;
            EXPECT_EQ(*breakdown.worth[std::size_t(s)], breakdown.white_view - white_view(without))
                << s;
        }
        EXPECT_GT(pieces, 0);
    }
}

// A worth wider than its cell (an unusual net can make a piece worth hundreds of pawns) is
// written in whole pawns, and where even that is too wide, whole: never a failure.
TEST(NetworkReport, WorthsWiderThanTheirCellStillShow) {
    chessboard board;
    board.setup("4k3/8/8/8/8/8/3QP3/4K3 w - - 0 1");
    eval::network_breakdown breakdown;
    breakdown.white_view = 123456;
    breakdown.worth[11] = 123456;    // d2: +1234.56 is too wide, +1235 fits
    breakdown.worth[12] = -99999999; // e2: no form fits
    breakdown.worth[4] = 5;          // e1
    auto const lines = eval::describe(breakdown, board);
    ASSERT_FALSE(lines.empty());
    std::string const rank2_worths = lines[3 + 6 * 3];
    EXPECT_NE(rank2_worths.find("| +1235 |"), std::string::npos) << rank2_worths;
    EXPECT_NE(rank2_worths.find("|-1000000|"), std::string::npos) << rank2_worths;
    EXPECT_EQ(lines.back(), "Network evaluation: +1234.56 (white side)");
}

} // namespace
} // namespace varnel
