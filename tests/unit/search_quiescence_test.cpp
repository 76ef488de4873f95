#include "eval/see.h"
#include "search/search_control.h"
#include "tests/support/cached_control.h"
#include "tests/support/test_boards.h"

#include <gtest/gtest.h>

#include <memory>

namespace varnel {
namespace {

using testing::board_from;

struct quiescence_test : ::testing::Test {
    std::unique_ptr<testing::cached_control> searcher = std::make_unique<testing::cached_control>();
    default_search_control* control = &searcher->control;
};

TEST_F(quiescence_test, StandPatAtOrAboveBetaReturnsTheStaticScore) {
    auto board = board_from("4k3/8/8/3q4/8/8/8/3QK3 w - - 0 1");
    int const e = control->static_eval(board);
    EXPECT_EQ(control->quiescent_search(board, {e - 100, e}, 0), e);
    EXPECT_EQ(control->quiescent_search(board, {e - 100, e - 10}, 0), e);
    EXPECT_EQ(control->quiescent_nodes.load(), 2u); // no capture was searched
}

TEST_F(quiescence_test, WinsAHangingPieceAndRestoresTheBoard) {
    auto board = board_from("4k3/8/8/3q4/8/8/8/3RK3 w - - 0 1");
    auto const key = board.key;
    int const e = control->static_eval(board);
    int const v = control->quiescent_search(board, {-full_window, full_window}, 0);
    EXPECT_GT(v, e + 500);
    EXPECT_EQ(board.key, key);
    EXPECT_EQ(control->seldepth.load(), 1u);
}

TEST_F(quiescence_test, CaptureThatCannotReachAlphaIsNotSearched) {
    // Rxd5 wins a queen, but alpha lies beyond even that: the node fails low without a child,
    // and its bound is what the capture could have reached at most.
    auto board = board_from("4k3/8/8/3q4/8/8/8/3RK3 w - - 0 1");
    int const e = control->static_eval(board);
    int const hope = e + control->parameters.quiescence_futility_margin + eval::exchange_values[queen];
    int const v = control->quiescent_search(board, {hope + 1, hope + 10}, 0);
    EXPECT_EQ(v, hope);
    EXPECT_EQ(control->quiescent_nodes.load(), 1u);
}

TEST_F(quiescence_test, CheckmateInsideIsScoredAtItsPly) {
    // Black is in check and no capture answers it; no evasion exists either.
    auto board = board_from("3R2k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1");
    EXPECT_EQ(control->quiescent_search(board, {-full_window, full_window}, 5), 5 - mate_score);
}

TEST_F(quiescence_test, InCheckWithoutCapturesTriesEveryEvasion) {
    // The rook checks from afar: only king moves answer it, and the position is no mate.
    auto board = board_from("4k3/8/8/8/8/8/8/r3K3 w - - 0 1");
    int const v = control->quiescent_search(board, {-full_window, full_window}, 0);
    EXPECT_LT(std::abs(v), mate_range_low);
    EXPECT_GE(control->quiescent_nodes.load(), 4u); // the node and its three evasions
}

TEST_F(quiescence_test, InCheckAQuietEscapeBeatsALosingCapture) {
    // The pawn on f2 checks; Qxf2 answers it but loses the queen to the bishop, while the king
    // simply steps aside and keeps the queen.
    auto board = board_from("4k3/8/1b6/8/8/8/3Q1p2/6K1 w - - 0 1");
    int const v = control->quiescent_search(board, {-full_window, full_window}, 0);
    EXPECT_GT(v, 0);
    EXPECT_LT(v, mate_range_low);
}

TEST_F(quiescence_test, LosingCapturesAreNotSearched) {
    // Qxd5 would lose the queen to the pawn on e6: standing pat is better.
    auto board = board_from("4k3/8/4p3/3p4/8/8/8/3QK3 w - - 0 1");
    int const e = control->static_eval(board);
    EXPECT_EQ(control->quiescent_search(board, {-full_window, full_window}, 0), e);
    EXPECT_EQ(control->quiescent_nodes.load(), 1u);
}

TEST_F(quiescence_test, DrawnMaterialIsZero) {
    auto board = board_from("4k3/8/8/8/8/8/8/2B1K3 w - - 0 1");
    EXPECT_EQ(control->quiescent_search(board, {-50, 50}, 3), 0);
}

} // namespace
} // namespace varnel
