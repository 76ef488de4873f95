#include "search/move_picker.h"
#include "search/search_control.h"
#include "tests/support/cached_control.h"
#include "tests/support/test_boards.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

namespace varnel {
namespace {

using testing::board_from;
using testing::legal_move;

struct ordering_test : ::testing::Test {
    std::unique_ptr<testing::cached_control> searcher = std::make_unique<testing::cached_control>();
    default_search_control* control = &searcher->control;

    // The moves in the order the picker hands them out, with the cache's move first.
    std::vector<std::string> ordered(chessboard const& board, unsigned ply = 0) {
        auto const hit = control->cached_eval(board, 0);
        auto picker = move_picker::main(board, *control, ply, hit ? hit->best_move : move(0));
        std::vector<std::string> out;
        for (move m; (m = picker.next()) != 0;) out.push_back(uci::move_text(m));
        return out;
    }
    std::size_t position_of(std::vector<std::string> const& order, std::string const& word) {
        return std::size_t(std::find(order.begin(), order.end(), word) - order.begin());
    }
};

// White: Qd1, Rh1, Nc3, pawns; Black: a hanging queen on d5 (Nc3 and Qd1 can take it), a
// defended knight on b5 (Nc3 takes it safely: equal trade), a bishop on g4 defended by a pawn on
// h5 (Qd1xg4 loses the queen). Pawn b7 promotes.
constexpr auto fixture = "4k3/1P6/8/1n1q3p/6b1/2N5/8/3QK2R w K - 0 1";

TEST_F(ordering_test, CacheMoveThenGoodCapturesByVictimThenAttacker) {
    auto const board = board_from(fixture);
    auto order = ordered(board);
    ASSERT_GE(order.size(), 4u);
    // The three safe captures, without any history: the queen before the knight, and of the two
    // that take the queen the knight's first.
    std::vector<std::string> const captures{"c3d5", "d1d5", "c3b5"};
    EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + 3), captures);
    // The losing capture is among the quiet moves, behind the promotions.
    EXPECT_GT(position_of(order, "d1g4"), position_of(order, "b7b8n"));

    control->store(board, 0, legal_move(board, "h1h4"), exact, 1, 0);
    order = ordered(board);
    EXPECT_EQ(order[0], "h1h4");
    EXPECT_EQ(order[1], captures[0]);
}

// Capture history reorders the captures: a malus puts a capture behind others of the same victim,
// a bonus ahead of them, but the victim's value weighs more than a few lessons (Nxb5 passes the
// captures of the queen only with a history near its limit); the history is the side to move's and
// the victim's.
// The losing capture keeps its stage whatever its history.
TEST_F(ordering_test, CaptureHistoryReordersTheCaptures) {
    struct row {
        std::vector<std::pair<char const*, int>> rewards; // captures and the bonuses they got
        char const* first_three;
    };
    for (auto const& r : {
             row{{}, "c3d5 d1d5 c3b5"},
             row{{{"c3d5", -2400}}, "d1d5 c3d5 c3b5"},
             row{{{"d1d5", 2400}}, "d1d5 c3d5 c3b5"},
             row{{{"c3b5", 2400}}, "c3d5 d1d5 c3b5"},
             row{{{"c3b5", 2400}, {"c3b5", 2400}, {"c3b5", 2400}, {"c3b5", 2400}},
                 "c3d5 d1d5 c3b5"},
             row{{{"c3b5", history_limit}}, "c3b5 c3d5 d1d5"},
             row{{{"c3d5", -history_limit}}, "d1d5 c3b5 c3d5"},
             row{{{"d1g4", 16000}}, "c3d5 d1d5 c3b5"},
         }) {
        searcher = std::make_unique<testing::cached_control>();
        control = &searcher->control;
        auto const board = board_from(fixture);
        std::string trace;
        for (auto const& [word, bonus] : r.rewards) {
            control->reward_capture(board, legal_move(board, word), bonus);
            trace += std::string(word) + " " + std::to_string(bonus) + " ";
        }
        SCOPED_TRACE(trace);
        auto const order = ordered(board);
        EXPECT_EQ(order[0] + " " + order[1] + " " + order[2], r.first_three);
        EXPECT_GT(position_of(order, "d1g4"), position_of(order, "b7b8n"));
    }
    // Black's history and another victim's on the same square do not count for White's capture.
    auto const board = board_from(fixture);
    control->captures.update(black, knight, move_to(legal_move(board, "c3d5")), queen, -16000);
    control->captures.update(white, knight, move_to(legal_move(board, "c3d5")), rook, -16000);
    EXPECT_EQ(ordered(board)[0], "c3d5");
    control->clear_history();
    EXPECT_EQ(control->captures.get(black, knight, move_to(legal_move(board, "c3d5")), queen), 0);
}

TEST_F(ordering_test, ZeroCacheMoveMovesNothing) {
    auto const board = board_from(fixture);
    auto const before = ordered(board);
    control->store(board, 0, 0, upper, 1, 0);
    EXPECT_EQ(ordered(board), before);
}

TEST_F(ordering_test, KillersThenPromotionsThenHistory) {
    auto const board = board_from(fixture);
    control->stack[3].killers = {legal_move(board, "e1f2"), legal_move(board, "h1h3")};
    control->history.update(white, rook, move_to(legal_move(board, "h1h2")), 900);
    control->history.update(white, queen, move_to(legal_move(board, "d1d3")), 500);
    auto const order = ordered(board, 3);
    // cache: none; good captures: 3; killers in list order; 4 promotions; then by history.
    std::size_t const killers = 3;
    std::vector<std::string> two(order.begin() + killers, order.begin() + killers + 2);
    std::sort(two.begin(), two.end());
    EXPECT_EQ(two, (std::vector<std::string>{"e1f2", "h1h3"}));
    for (std::size_t i = killers + 2; i < killers + 6; ++i)
        EXPECT_EQ(order[i].size(), 5u) << order[i];
    EXPECT_EQ(order[killers + 6], "h1h2");
    EXPECT_EQ(order[killers + 7], "d1d3");
    // The history is the side to move's: Black's rook on h2 would not count for White.
    control->history.update(black, rook, move_to(legal_move(board, "h1h3")), 16000);
    EXPECT_EQ(ordered(board, 3)[killers + 6], "h1h2");
    // The killers of another ply have no effect here.
    EXPECT_GT(position_of(ordered(board, 4), "e1f2"), killers + 6);
}

// After a given earlier move, the reply its continuation history favours comes before a move
// with more plain history; after another earlier move, or two plies on, the scores count where
// they were learnt.
TEST_F(ordering_test, ContinuationHistoryFollowsTheEarlierMoves) {
    auto const board = board_from(fixture);
    int const knight_to_b5 = continuation_history::index(black, knight, 33); // ...Nb5 (b5 = 33)
    int const other = continuation_history::index(black, queen, 35);
    auto const rook_h2 = move_to(legal_move(board, "h1h2"));
    auto const queen_d3 = move_to(legal_move(board, "d1d3"));
    // h1h2 has more plain history than d1d3 will get (3000 against 2000), less than d1d3's sum
    // with its two continuation scores.
    control->history.update(white, rook, rook_h2, 3000);
    control->stack[2].played = knight_to_b5;
    control->stack[1].played = continuation_history::index(white, pawn, 20); // e2e3 (e3 = 20)
    control->reward_quiet(white, queen, queen_d3, 3, 2000); // its history and both earlier rows
    control->pawns.clear(); // the continuation rows alone here
    std::size_t const first_quiet = 3 + 4;                   // good captures, promotions
    EXPECT_EQ(ordered(board, 3)[first_quiet], "d1d3");
    control->stack[2].played = other;
    control->stack[1].played = other;
    // Only its plain history (and the row two plies back, now elsewhere) is left: h1h2 leads.
    EXPECT_EQ(ordered(board, 3)[first_quiet], "h1h2");
    EXPECT_EQ(control->quiet_score(white, queen, queen_d3, 3), control->history.get(white, queen, queen_d3));
    // Two plies on, the same earlier move counts through the second row.
    control->stack[2].played = knight_to_b5;
    EXPECT_GT(control->quiet_score(white, queen, queen_d3, 4),
              control->history.get(white, queen, queen_d3));
    // Four plies on it counts through the fourth row; three plies on it is not read at all.
    for (unsigned ply = 0; ply < 6; ++ply) control->stack[ply].played = other;
    control->stack[2].played = knight_to_b5;
    int const plain = control->history.get(white, queen, queen_d3);
    EXPECT_EQ(control->quiet_score(white, queen, queen_d3, 5), plain);
    EXPECT_GT(control->quiet_score(white, queen, queen_d3, 6), plain);
    control->clear_history();
    EXPECT_EQ(control->quiet_score(white, queen, queen_d3, 3), 0);
}

// The pawn history counts a move where it was learnt, with the same pawns, and nowhere else.
TEST_F(ordering_test, PawnHistoryFollowsThePawns) {
    auto const board = board_from(fixture);
    auto const queen_d3 = move_to(legal_move(board, "d1d3"));
    std::size_t const here = pawn_history::slot(default_search_control::pawn_index(board));
    std::size_t const elsewhere = (here + 1) % pawn_history::size;
    control->stack[3].pawn_slot = here;
    control->reward_quiet(white, queen, queen_d3, 3, 2000);
    int const with_pawns = control->quiet_score(white, queen, queen_d3, 3);
    control->stack[3].pawn_slot = elsewhere;
    int const without = control->quiet_score(white, queen, queen_d3, 3);
    EXPECT_EQ(with_pawns - without, control->pawns.at(here)[coloured_piece(white, queen)][queen_d3]);
    EXPECT_GT(with_pawns, without);
    EXPECT_EQ(control->pawns.at(elsewhere)[coloured_piece(white, queen)][queen_d3], 0);
}

// A capture that loses material comes after every quiet move, however good their history.
TEST_F(ordering_test, LosingCapturesComeLast) {
    auto const board = board_from(fixture);
    control->history.update(white, queen, move_to(legal_move(board, "d1g4")), 16000);
    auto const order = ordered(board);
    std::size_t const losing = position_of(order, "d1g4");
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (board.is_capture(legal_move(board, order[i]))) continue;
        EXPECT_LT(i, losing) << order[i];
    }
}

// A quiet move that every table condemns as far as they go still comes after the other quiet
// moves, not before them: its key must not wrap below zero.
TEST_F(ordering_test, TheWorstQuietMoveComesLastOfTheQuiets) {
    auto const board = board_from(fixture);
    move const worst = legal_move(board, "h1h2");
    int const piece = coloured_piece(white, rook);
    for (int n = 0; n < 200; ++n) {
        control->history.update(white, rook, move_to(worst), -history_limit);
        for (auto& row : control->continuations.rows)
            apply_history_bonus(row[piece][move_to(worst)], -history_limit);
        apply_history_bonus(control->pawns.at(control->stack[6].pawn_slot)[piece][move_to(worst)],
                            -history_limit);
    }
    ASSERT_EQ(control->quiet_score(white, rook, move_to(worst), 6),
              -default_search_control::quiet_score_bound); // every table at its limit
    auto const order = ordered(board, 6);
    std::size_t const at = position_of(order, "h1h2");
    for (std::size_t i = at + 1; i < order.size(); ++i) {
        auto const m = legal_move(board, order[i]);
        EXPECT_TRUE(board.is_capture(m)) << order[i] << " after the worst quiet move";
    }
}

TEST_F(ordering_test, TheSameKillerTwiceMovesOnlyThatMove) {
    auto const board = board_from(fixture);
    move const k = legal_move(board, "h1h3");
    control->stack[0].killers = {k, k};
    auto const order = ordered(board);
    EXPECT_EQ(order[3], "h1h3");
    EXPECT_EQ(order[4].size(), 5u); // a promotion follows at once
}

// The order is a function of the position and the tables alone: neither the order of the list
// (a restricted root's, at ply 0, is taken as given) nor what the tables and the killers learn
// while the picker hands out its moves (a singular test in between) changes it. Equal keys are
// told apart by the move, the killers by their slot; nothing is left to the library's algorithms.
TEST_F(ordering_test, TheOrderDependsOnNeitherTheListNorWhatIsLearntMeanwhile) {
    for (auto const* fen : {fixture, testing::kiwipete,
                            "r3k2r/1b4bq/8/8/8/8/7B/R3K2R w KQkq - 0 1" /* equal captures */}) {
        SCOPED_TRACE(fen);
        auto const board = board_from(fen);
        auto const generated = board.list_moves();
        control->stack[0].killers = {generated[7], generated[3]};
        control->history.update(white, rook, 10, 700);
        auto const order_of = [&](move_list const& moves, move cache_move, bool learn_meanwhile) {
            control->root_moves = moves;
            auto picker = move_picker::main(board, *control, 0, cache_move);
            auto const killers = control->stack[0].killers;
            auto const history = control->history;
            auto const captures = control->captures;
            std::vector<std::string> out;
            for (move m; (m = picker.next()) != 0;) {
                out.push_back(uci::move_text(m));
                if (!learn_meanwhile) continue;
                control->stack[0].killers = {generated[out.size() % generated.size()], m};
                control->reward_quiet(board.side_to_move, board.mailbox[move_from(m)], move_to(m),
                                      0, -4000);
                // The capture history too, each capture by another amount, so that an order read
                // after this would be another.
                for (move c : generated)
                    if (board.is_capture(c))
                        control->reward_capture(board, c, int(c % 5) * 4000 - 8000);
            }
            control->stack[0].killers = killers;
            control->history = history;
            control->captures = captures;
            control->root_moves.clear();
            return out;
        };
        auto const reference = order_of(generated, 0, false);
        EXPECT_EQ(reference.size(), generated.size());
        for (unsigned seed = 0; seed < 6; ++seed) {
            SCOPED_TRACE(seed);
            auto shuffled = generated;
            std::mt19937 random(seed);
            std::shuffle(shuffled.begin(), shuffled.end(), random);
            EXPECT_EQ(order_of(shuffled, 0, seed % 2 == 0), reference);
            // A cache move goes first; the rest keep their order.
            move const cached = shuffled[seed];
            auto expected = reference;
            expected.erase(std::find(expected.begin(), expected.end(), uci::move_text(cached)));
            expected.insert(expected.begin(), uci::move_text(cached));
            EXPECT_EQ(order_of(shuffled, cached, seed % 2 == 1), expected);
        }
    }
}

TEST_F(ordering_test, EnPassantIsNeverAGoodCapture) {
    auto const board = board_from("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1");
    auto const order = ordered(board);
    EXPECT_NE(order[0], "e5d6");
}

} // namespace
} // namespace varnel
