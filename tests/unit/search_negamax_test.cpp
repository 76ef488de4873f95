#include "eval/lone_king.h"
#include "search/negamax.h"
#include "tests/support/cached_control.h"
#include "tests/support/test_boards.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include <memory>

namespace varnel {
namespace {

using algorithm::detail::is_repetition;
using algorithm::detail::negamax;
using algorithm::detail::never_abort;
using testing::board_from;
using testing::legal_move;

constexpr alpha_beta_pruning<int> full{-full_window, full_window};

struct negamax_test : ::testing::Test {
    std::unique_ptr<testing::cached_control> searcher = std::make_unique<testing::cached_control>();
    default_search_control* control = &searcher->control;

    template <class Board>
    int search(Board& board, unsigned depth, unsigned ply = 0,
               alpha_beta_pruning<int> window = full) {
        control->reset_for_root_search();
        return negamax(board, *control, window, never_abort{}, depth, depth + ply);
    }
};

TEST_F(negamax_test, MateInOneScoresTheMatedPly) {
    auto board = board_from("6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1");
    EXPECT_EQ(search(board, 1), mate_score - 1);
    ASSERT_FALSE(control->pv_table[0].empty());
    EXPECT_EQ(control->pv_table[0][0], legal_move(board, "d1d8"));
}

TEST_F(negamax_test, CheckmatedAndStalematedNodes) {
    auto mated = board_from("3R2k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1");
    EXPECT_EQ(search(mated, 3, 4), 4 - mate_score);
    EXPECT_EQ(control->nodes.load(), 1u); // the missing moves; in check there is no evaluation

    control->nodes = 0;
    auto stalemate = board_from("k7/8/1Q6/8/8/8/8/7K b - - 0 1");
    EXPECT_EQ(search(stalemate, 3), 0);
    EXPECT_EQ(control->nodes.load(), 2u); // its static evaluation, then the missing moves
    EXPECT_TRUE(control->pv_table[0].empty());
}

// The clock stops at 255 instead of wrapping round to 0, which would hide the draw: a queen up,
// every line is still a fifty-move draw.
TEST_F(negamax_test, ClockAtItsTopStaysThere) {
    auto board = board_from("4k3/8/8/8/8/8/8/3QK3 w - - 254 130");
    board.do_move(legal_move(board, "d1d2"));
    EXPECT_EQ(board.halfmove_clock, 255);
    auto const undo = board.do_move(legal_move(board, "e8e7"));
    EXPECT_EQ(board.halfmove_clock, 255);
    EXPECT_EQ(search(board, 4), 0);
    board.undo_move(undo);
    EXPECT_EQ(board.halfmove_clock, 255);
}

// The mate takes precedence over the fifty-move count: a mate delivered with the hundredth
// half-move stands, and any other position at a clock of 100 is a draw.
TEST_F(negamax_test, MateOnTheHundredthHalfMoveStands) {
    struct row {
        char const* fen;
        unsigned depth;
        int score;
        char const* best;
    };
    for (auto const& r : {
             // Ra8 mates with the 100th half-move: the mate stands.
             row{"6k1/8/6K1/8/8/8/8/R7 w - - 99 80", 1, mate_score - 1, "a1a8"},
             row{"6k1/5ppp/8/8/8/8/8/R5K1 w - - 99 80", 6, mate_score - 1, "a1a8"},
             row{"6k1/5ppp/8/8/8/8/8/R5K1 w - - 98 80", 6, mate_score - 1, "a1a8"},
             // No mate in one: every reply reaches the 100th half-move, a draw.
             row{"7k/8/8/8/8/8/8/R3K3 w - - 99 80", 4, 0, nullptr},
         }) {
        searcher->cache.clear(); // the key does not hold the clock
        searcher->control.clear_history();
        auto board = board_from(r.fen);
        EXPECT_EQ(search(board, r.depth), r.score) << r.fen;
        if (r.best != nullptr) {
            ASSERT_FALSE(control->pv_table[0].empty()) << r.fen;
            EXPECT_EQ(control->pv_table[0][0], legal_move(board, r.best)) << r.fen;
        }
    }
    // At the root a clock of 100 is not tested: the root is searched and picks a move (here the
    // mate, which would stand even below the root).
    searcher->cache.clear();
    auto at_limit = board_from("6k1/8/6K1/8/8/8/8/R7 w - - 100 80");
    EXPECT_EQ(search(at_limit, 3), mate_score - 1);
    EXPECT_FALSE(control->pv_table[0].empty());
    // Below the root the same position is a draw before anything else is looked at.
    control->traversed_nodes = 0;
    EXPECT_EQ(search(at_limit, 2, 1), 0);
    EXPECT_EQ(control->traversed_nodes.load(), 1u);
    // A mated position at a clock past 100 is still mate.
    auto mated = board_from("R5k1/5ppp/8/8/8/8/8/6K1 b - - 100 80");
    EXPECT_EQ(search(mated, 2, 1), 1 - mate_score);
}

// Castling is no capture or pawn move: the fifty-move count runs on through it, while the
// repetition reach starts again (no earlier position can come back once the right is gone).
TEST_F(negamax_test, CastlingKeepsTheFiftyMoveCount) {
    auto board = board_from("4k3/8/8/8/8/8/8/4K2R w K - 97 120");
    board.do_move(legal_move(board, "e1g1"));
    EXPECT_EQ(board.halfmove_clock, 98);
    EXPECT_EQ(board.reversible_plies, 0);
    board.do_move(legal_move(board, "e8d8"));
    board.do_move(legal_move(board, "g1h2"));
    EXPECT_EQ(board.halfmove_clock, 100);
    EXPECT_EQ(board.reversible_plies, 2);
    // Drawn by the count below the root, however much material is left.
    EXPECT_EQ(search(board, 3, 1), 0);
    // A capture or a pawn move resets both.
    auto pawn = board_from("4k3/8/8/8/8/8/4P3/4K2R w K - 40 120");
    pawn.do_move(legal_move(pawn, "e2e4"));
    EXPECT_EQ(pawn.halfmove_clock, 0);
    EXPECT_EQ(pawn.reversible_plies, 0);
    // A null move counts a ply but ends the repetition reach.
    auto passing = board_from("4k3/8/8/8/8/8/8/4K2R w K - 40 120");
    auto const saved = passing.do_nullmove();
    EXPECT_EQ(passing.halfmove_clock, 41);
    EXPECT_EQ(passing.reversible_plies, 0);
    passing.undo_nullmove(saved);
    EXPECT_EQ(passing.halfmove_clock, 40);
    EXPECT_EQ(passing.reversible_plies, 40);
}

// Inside the tree a position that comes back is a draw at once; against the game's history
// before the root, it takes a third occurrence.
TEST_F(negamax_test, RepetitionWithinTheClocksReach) {
    auto board = board_from(std::string(start_position_fen));
    for (auto word : {"g1f3", "g8f6", "f3g1", "f6g8"}) board.do_move(legal_move(board, word));
    // The earlier occurrence lies after the root (ply 5 from it): a draw.
    EXPECT_TRUE(is_repetition(board, 5));
    EXPECT_EQ(search(board, 2, 5, {-50, 50}), 0);
    // It lies before the root (4 plies back, at ply 4 or less): only the second one.
    EXPECT_FALSE(is_repetition(board, 4));
    EXPECT_FALSE(is_repetition(board, 1));
    // A third occurrence is a draw wherever the others lie.
    for (auto word : {"g1f3", "g8f6", "f3g1", "f6g8"}) board.do_move(legal_move(board, word));
    EXPECT_TRUE(is_repetition(board, 1));
    EXPECT_TRUE(is_repetition(board, 0));

    // The same history, but an irreversible move came in between.
    board.reversible_plies = 2;
    EXPECT_FALSE(is_repetition(board, 9));

    auto fresh = board_from(std::string(start_position_fen));
    for (auto word : {"g1f3", "g8f6", "f3g1"}) fresh.do_move(legal_move(fresh, word));
    EXPECT_FALSE(is_repetition(fresh, 9));
}

// A double step that no pawn can take en passant leaves the position it would be without the
// step's right: the position after 1. e4 comes back after Nf6 Nf3 Ng8 Ng1, as the rules count it.
TEST_F(negamax_test, RepetitionAfterADoubleStepNoPawnCanTake) {
    auto board = board_from(std::string(start_position_fen));
    for (auto word : {"e2e4", "g8f6", "g1f3", "f6g8", "f3g1"}) board.do_move(legal_move(board, word));
    EXPECT_TRUE(is_repetition(board, 9));
    // Where a pawn could take, the chance makes the first position another one.
    auto open = board_from("rnbqkbnr/ppp1pppp/8/8/3p4/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    for (auto word : {"e2e4", "g8f6", "g1f3", "f6g8", "f3g1"}) open.do_move(legal_move(open, word));
    EXPECT_FALSE(is_repetition(open, 9));
}

// A FEN's clock counts moves the history never saw: the positions it does hold are still compared.
TEST_F(negamax_test, RepetitionAfterAFenWithAClock) {
    struct row {
        char const* fen;
        std::vector<char const*> moves;
        bool repeated;
    };
    char const* const knights_out = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - %d 1";
    std::vector<row> const rows{
        {"0", {"g1f3", "g8f6", "f3g1", "f6g8"}, true},
        {"1", {"g1f3", "g8f6", "f3g1", "f6g8"}, true},
        {"10", {"g1f3", "g8f6", "f3g1", "f6g8"}, true},
        {"99", {"g1f3", "g8f6", "f3g1", "f6g8"}, true},
        // An odd history: the position after the first g1f3 comes back.
        {"1", {"g1f3", "g8f6", "f3g1", "f6g8", "g1f3"}, true},
        {"7", {"g1f3", "g8f6", "f3g1", "f6g8", "g1f3"}, true},
        {"10", {"g1f3", "g8f6", "f3g1"}, false},
        {"10", {"g1f3"}, false},
    };
    for (auto const& r : rows) {
        char fen[100];
        std::snprintf(fen, sizeof fen, knights_out, std::atoi(r.fen));
        auto board = board_from(fen);
        std::string line;
        for (auto word : r.moves) {
            board.do_move(legal_move(board, word));
            line += std::string(" ") + word;
        }
        EXPECT_EQ(is_repetition(board, 9), r.repeated) << "clock " << r.fen << ":" << line;
    }
}

TEST_F(negamax_test, RepeatedRootIsSearchedAnyway) {
    auto board = board_from(std::string(start_position_fen));
    for (auto word : {"g1f3", "g8f6", "f3g1", "f6g8"}) board.do_move(legal_move(board, word));
    search(board, 2);
    EXPECT_FALSE(control->pv_table[0].empty());
}

TEST_F(negamax_test, InsufficientMaterialIsADrawBelowTheRoot) {
    auto board = board_from("8/8/3k4/8/8/2NK4/8/8 w - - 0 1");
    EXPECT_EQ(search(board, 2, 1, {-50, 50}), 0);
    EXPECT_EQ(control->traversed_nodes.load(), 1u);
    EXPECT_EQ(control->quiescent_search(board, {-50, 50}, 1), 0);
}

// Two knights cannot force mate, but a mate on the board is still a mate: such a position is
// searched like any other, and only its evaluation says 0.
TEST_F(negamax_test, TwoKnightsAreSearchedForMate) {
    auto board = board_from("7k/5K2/5N2/4N3/8/8/8/8 w - - 0 1");
    EXPECT_EQ(search(board, 2), mate_score - 1);
    ASSERT_FALSE(control->pv_table[0].empty());
    EXPECT_EQ(control->pv_table[0][0], legal_move(board, "e5g6"));
    // Without a mate in view the line is worth nothing.
    auto quiet = board_from("8/8/3k4/8/8/2NK4/2N5/8 w - - 0 1");
    EXPECT_EQ(control->static_eval(quiet), 0);
    EXPECT_EQ(search(quiet, 3), 0);
}

TEST_F(negamax_test, SingleReplyIsSearchedOnePlyDeeper) {
    // a6-a5 is Black's only move, and nothing captures after it: only the extension takes the
    // search past White's reply, into a quiescence search two plies down.
    auto board = board_from("7k/5K1p/p6P/8/8/8/8/4R3 b - - 0 1");
    search(board, 1);
    EXPECT_GE(control->seldepth.load(), 2u);
}

TEST_F(negamax_test, CheckExtendsTheNode) {
    // White is in check with three king moves and no capture anywhere below: at depth 1 the
    // king's moves are still searched a ply deeper.
    auto board = board_from("4k3/8/8/8/8/8/8/r3K3 w - - 0 1");
    search(board, 1);
    EXPECT_GE(control->seldepth.load(), 2u);
}

// A board that records its null moves, to see that two never follow each other.
struct null_move_recorder : chessboard {
    explicit null_move_recorder(chessboard const& b) : chessboard(b) {}
    int null_moves = 0;
    int double_null_moves = 0;
    nullmove_data do_nullmove() {
        ++null_moves;
        if (!move_history.empty() && is_null_move(move_history.back())) ++double_null_moves;
        return chessboard::do_nullmove();
    }
};

TEST_F(negamax_test, NullMovesNeverFollowEachOther) {
    null_move_recorder board(
        board_from("r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8"));
    for (unsigned depth = 1; depth <= 7; ++depth) {
        int const v = search(board, depth);
        search(board, depth, 0, {v - 1, v});
        search(board, depth, 0, {v, v + 1});
    }
    EXPECT_GT(board.null_moves, 0);
    EXPECT_EQ(board.double_null_moves, 0);
}

TEST_F(negamax_test, BoardIsRestoredAndPrincipalVariationIsLegal) {
    auto board = board_from(testing::kiwipete);
    auto const before = board.key;
    search(board, 5);
    EXPECT_EQ(board.key, before);
    EXPECT_TRUE(board.move_history.empty());
    auto const pv = control->pv_table[0];
    ASSERT_FALSE(pv.empty());
    for (move m : pv) {
        auto const moves = board.list_moves();
        ASSERT_NE(std::find(moves.begin(), moves.end(), m), moves.end()) << uci::move_text(m);
        board.do_move(m);
    }
}

TEST_F(negamax_test, DeepLinesStopAtTheLastPlyTheTablesHold) {
    // Checks and single replies all the way: the node at the last ply answers with the static
    // score, and the one before it still searches.
    auto board = board_from("4k3/8/8/8/8/8/8/r3K3 w - - 0 1");
    int const v = negamax(board, *control, full, never_abort{}, 2, 2 + (max_ply - 1));
    EXPECT_EQ(v, control->static_eval(board));
    EXPECT_EQ(control->seldepth.load(), max_ply - 1);
    control->reset_counters();
    control->reset_for_root_search();
    negamax(board, *control, full, never_abort{}, 4, 4 + (max_ply - 4));
    EXPECT_GE(control->seldepth.load(), max_ply - 3);
    EXPECT_LE(control->seldepth.load(), max_ply - 1);
    for (unsigned p = 0; p < max_ply; ++p) EXPECT_LE(control->pv_table[p].size(), max_ply - p);
}

// Without tablebases a bare king must still be mated. The network scores a rook against a bare
// king at some 6 to 8 pawns, whatever the kings' places, and leaves the mate to depth alone (the
// engine's own deepening found the rook's mate from d3 at depth 30); scored as a won ending that
// pulls the bare king to the edge, every such search says so at once and the mate came at 23.
TEST_F(negamax_test, BareKingsAreMatedWithoutTablebases) {
    for (char const* fen : {"8/8/8/4k3/8/8/8/R3K3 w - - 0 1", "8/8/8/4k3/8/8/8/R3K3 b - - 0 1"}) {
        auto board = board_from(fen);
        int const v = search(board, 6);
        EXPECT_GT(board.side_to_move == white ? v : -v, eval::lone_king_win) << fen;
    }
    struct row {
        char const* fen;
        unsigned depth;
    };
    for (auto const& r : {row{"8/8/8/8/8/3k4/8/R3K3 w - - 0 1", 27},
                          row{"8/8/8/8/4k3/8/8/1R2K1B1 w - - 0 1", 25}}) {
        SCOPED_TRACE(r.fen);
        searcher = std::make_unique<testing::cached_control>();
        control = &searcher->control;
        auto board = board_from(r.fen);
        auto const mates = [](int v) { return is_mate_score(v) && v > 0; };
        int v = 0;
        for (unsigned d = 1; d <= r.depth && !mates(v); ++d) v = search(board, d);
        EXPECT_TRUE(mates(v)) << v;
    }
}

// Long forced lines stay within the per-ply tables: the deepening of a queen's and a rook's mate
// against the bare king, and of a rook that checks a lone king, where checks and single replies
// carry lines past each pass's depth. Every line ends short of the last ply, each principal
// variation fits its row and is legal, and the queen's mate is found.
TEST_F(negamax_test, LongForcedLinesStayWithinThePerPlyTables) {
    struct row {
        char const* fen;
        unsigned depth;
        bool mate; // found within the depth
    };
    for (auto const& r : {row{"8/8/8/4k3/8/8/8/3QK3 w - - 0 1", 20, true},
                          row{"8/8/8/4k3/8/8/8/R3K3 w - - 0 1", 20, false},
                          row{"4k3/8/8/8/8/8/8/r3K3 w - - 0 1", 12, false}}) {
        SCOPED_TRACE(r.fen);
        searcher = std::make_unique<testing::cached_control>();
        control = &searcher->control;
        auto board = board_from(r.fen);
        int v = 0;
        unsigned deepest = 0;
        for (unsigned d = 1; d <= r.depth; ++d) {
            control->reset_counters();
            v = search(board, d);
            deepest = std::max(deepest, control->seldepth.load());
            for (unsigned p = 0; p < max_ply; ++p)
                ASSERT_LE(control->pv_table[p].size(), max_ply - p);
        }
        EXPECT_LT(deepest, max_ply);
        EXPECT_GT(deepest, r.depth); // the checks carried lines past the passes' depth
        EXPECT_EQ(is_mate_score(v) && v > 0, r.mate) << v;
        auto line = board;
        for (move m : control->pv_table[0]) {
            auto const moves = line.list_moves();
            ASSERT_NE(std::find(moves.begin(), moves.end(), m), moves.end()) << uci::move_text(m);
            line.do_move(m);
        }
    }
}

} // namespace
} // namespace varnel
