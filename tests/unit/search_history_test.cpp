#include "search/engine.h"
#include "search/history.h"
#include "search/negamax.h"
#include "search/search_settings.h"
#include "tests/support/test_boards.h"

#include <gtest/gtest.h>

#include <memory>

namespace varnel {
namespace {

// Gravity: repeated bonuses approach the limit without passing it, a malus pulls back, and one
// update moves a score by less the nearer it already is to the side it moves towards.
TEST(History, ScoresStayWithinTheLimitAndFade) {
    struct row {
        int start, bonus, expected;
    };
    for (auto const& r : {
             row{0, 2400, 2400},            // from nothing: the whole bonus
             row{8192, 2400, 9392},         // half way up: half of it
             row{16384, 2400, 16384},       // at the limit: nothing more
             row{16384, -2400, 11584},      // a malus at the limit: twice the bonus's pull
             row{-16384, 2400, -11584},
             row{0, 100000, 16384},         // a bonus beyond the limit counts as the limit
             row{100, -50, 50},
         }) {
        std::int16_t entry = std::int16_t(r.start);
        apply_history_bonus(entry, r.bonus);
        EXPECT_EQ(entry, r.expected) << r.start << " " << r.bonus;
    }
    std::int16_t entry = 0;
    for (int i = 0; i < 1000; ++i) apply_history_bonus(entry, 2400);
    EXPECT_LE(entry, history_limit);
    EXPECT_GT(entry, history_limit - 2400);
}

// The correction learns the evaluation's error as an average that deeper searches move faster,
// stays within its limit, and is kept apart by side to move and by pawn structure.
TEST(CorrectionHistory, LearnsTheErrorWithinItsLimitBySideAndPawns) {
    auto c = std::make_unique<correction_history>();
    auto const board = testing::board_from(testing::kiwipete);
    std::size_t const i = correction_history::index(board.pieces(white, pawn), board.pieces(black, pawn));
    std::size_t const other = correction_history::index(board.pieces(black, pawn), board.pieces(white, pawn));
    EXPECT_NE(i, other); // the colours' pawns are not interchangeable
    c->update(i, white, 40, 3);  // weight 4 of 256
    EXPECT_EQ(c->table[i][white], 40 * 4);
    EXPECT_EQ(c->correction(i, black), 0);
    EXPECT_EQ(c->correction(other, white), 0);
    for (int n = 0; n < 400; ++n) c->update(i, white, 40, 20); // weight 16: converges to 40
    EXPECT_EQ(c->correction(i, white), 39);
    auto shallow = std::make_unique<correction_history>();
    shallow->update(i, white, 40, 1);
    EXPECT_LT(shallow->table[i][white], 40 * 4); // a shallow search moves it less
    for (int n = 0; n < 400; ++n) c->update(i, white, 5000, 20);
    EXPECT_EQ(c->correction(i, white), correction_history::limit / correction_history::grain);
    c->clear();
    EXPECT_EQ(c->correction(i, white), 0);
}

// Taught the residual, one feature alone learns exactly what the plain average learns; several
// features share the error, so that their sum, not each entry, converges to it.
TEST(CorrectionHistory, ResidualsMakeTheSumLearnTheError) {
    auto alone = std::make_unique<correction_history>();
    auto plain = std::make_unique<correction_history>();
    for (int n = 0; n < 200; ++n) {
        int const residual = 40 - alone->correction(7, white);
        alone->update_residual(7, white, residual, 20);
        plain->update(7, white, 40, 20);
        if (n == 0) {
            EXPECT_EQ(alone->table[7][white], plain->table[7][white]);
        }
    }
    EXPECT_EQ(alone->correction(7, white), 40);
    EXPECT_NEAR(plain->correction(7, white), 40, 1);

    auto pawns = std::make_unique<correction_history>();
    auto moves = std::make_unique<continuation_correction>();
    for (int n = 0; n < 200; ++n) {
        int const sum = pawns->correction(3, black) + moves->correction(5, 9);
        pawns->update_residual(3, black, 60 - sum, 20);
        moves->update_residual(5, 9, 60 - sum, 20);
    }
    int const sum = pawns->correction(3, black) + moves->correction(5, 9);
    EXPECT_NEAR(sum, 60, 2);
    EXPECT_NEAR(pawns->correction(3, black), 30, 2); // an equal share each
    EXPECT_EQ(pawns->correction(3, white), 0);
    EXPECT_EQ(moves->correction(9, 5), 0); // the moves' order matters
    for (int n = 0; n < 100; ++n) moves->update_residual(5, 9, 100000, 20);
    EXPECT_EQ(moves->correction(5, 9), correction_history::limit / correction_history::grain);
    for (int n = 0; n < 100; ++n) moves->update_residual(5, 9, -100000, 20);
    EXPECT_EQ(moves->correction(5, 9), -correction_history::limit / correction_history::grain);
}

// Each side's pieces other than pawns have a slot of their own: a knight where a bishop stood is
// another position, and so is the other side's set.
TEST(CorrectionHistory, OfficersSlotsTellKindsAndSidesApart) {
    auto const board = testing::board_from(testing::kiwipete);
    auto const slot = [&](side s) {
        return correction_history::officers_index({board.pieces(s, knight), board.pieces(s, bishop),
                                                   board.pieces(s, rook), board.pieces(s, queen),
                                                   board.pieces(s, king)});
    };
    EXPECT_NE(slot(white), slot(black));
    std::size_t const swapped = correction_history::officers_index(
        {board.pieces(white, bishop), board.pieces(white, knight), board.pieces(white, rook),
         board.pieces(white, queen), board.pieces(white, king)});
    EXPECT_NE(swapped, slot(white));
    EXPECT_LT(slot(white), correction_history::size);
}

TEST(History, BonusGrowsWithDepthUpToACap) {
    EXPECT_EQ(history_bonus(1), 50);
    EXPECT_EQ(history_bonus(2), 350);
    EXPECT_LT(history_bonus(4), history_bonus(5));
    EXPECT_EQ(history_bonus(9), 2400);
    EXPECT_EQ(history_bonus(60), 2400);
}

// A cut-off teaches the tables: a capture that cuts off gains the bonus in the capture history, a
// quiet move in the quiet history (and becomes the newer killer); either way the captures tried
// before it lose as much, the quiet moves tried before it only when a quiet move cut off, and
// nothing else changes. Each row starts from empty tables.
TEST(CaptureHistory, CutoffsRewardTheCutAndPunishTheCapturesTriedBefore) {
    // White: Qd1, Nc3, Rh1; Black: a queen on d5, a knight on b5, a bishop on g4 (h5 defends it).
    auto const board = testing::board_from("4k3/1P6/8/1n1q3p/6b1/2N5/8/3QK2R w K - 0 1");
    struct row {
        char const* cut;
        std::vector<char const*> captures_tried, quiets_tried;
        unsigned depth;
    };
    for (auto const& r : {
             row{"c3d5", {}, {}, 4}, row{"c3b5", {"c3d5", "d1d5"}, {}, 5},
             row{"h1h3", {"c3d5", "d1g4"}, {"h1h2"}, 3},
             row{"b7b8q", {"d1d5"}, {"h1h2"}, 6}, // a promotion: nothing of its own
             row{"d1g4", {"c3b5"}, {"h1h2"}, 12}, // the quiet moves tried before keep theirs
         }) {
        SCOPED_TRACE(r.cut);
        auto control = std::make_unique<default_search_control>();
        move const cut = testing::legal_move(board, r.cut);
        bool const capture = board.is_capture(cut);
        bool const quiet = !capture && kind_of(cut) != promotion;
        move_list captures, quiets;
        for (auto const* w : r.captures_tried) captures.push_back(testing::legal_move(board, w));
        for (auto const* w : r.quiets_tried) quiets.push_back(testing::legal_move(board, w));
        std::array<move, 2> killers{testing::legal_move(board, "e1f2"), 0};
        unsigned const ply = 3;
        algorithm::detail::reward_cutoff(board, *control, white, cut, quiet, capture, quiets,
                                         captures, killers, ply, int(r.depth));
        int const bonus = history_bonus(r.depth);
        auto const capture_entry = [&](move m) {
            return control->captures.get(white, board.mailbox[move_from(m)], move_to(m),
                                         board.mailbox[move_to(m)]);
        };
        auto const quiet_entry = [&](move m) {
            return control->history.get(white, board.mailbox[move_from(m)], move_to(m));
        };
        int learnt_captures = 0;
        for (auto const& by_piece : control->captures.table)
            for (auto const& by_square : by_piece)
                for (auto const& by_square_victim : by_square)
                    for (auto v : by_square_victim) learnt_captures += v != 0;
        EXPECT_EQ(learnt_captures, int(captures.size()) + (capture ? 1 : 0));
        if (capture) {
            EXPECT_EQ(capture_entry(cut), bonus);
        }
        for (move c : captures) EXPECT_EQ(capture_entry(c), -bonus) << uci::move_text(c);
        EXPECT_EQ(quiet_entry(cut), quiet ? bonus : 0);
        for (move q : quiets) EXPECT_EQ(quiet_entry(q), quiet ? -bonus : 0) << uci::move_text(q);
        EXPECT_EQ(killers[0], quiet ? cut : testing::legal_move(board, "e1f2"));
    }
}

// The exchange pruning of captures reads their history: a good one may lose more before it is
// given up, a bad one less, within the margin either way; nothing at all once the history is bad
// enough, twice the margin once it is good enough.
// A move that takes nothing has no entry: teaching it leaves the whole table as it was (the
// entry of its target's empty square lies outside the table's victims).
TEST(CaptureHistory, AMoveThatTakesNothingLearnsNothing) {
    for (auto const& [fen, word] : {
             std::pair{"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8q"},   // promotion to an empty square
             std::pair{"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6"},  // en passant
             std::pair{"4k3/8/8/8/8/8/8/4K2R w K - 0 1", "h1h7"},     // a quiet move
         }) {
        SCOPED_TRACE(word);
        auto control = std::make_unique<default_search_control>();
        auto const board = testing::board_from(fen);
        control->reward_capture(board, testing::legal_move(board, word), 2000);
        control->reward_capture(board, testing::legal_move(board, word), -2000);
        EXPECT_EQ(control->captures.table, decltype(control->captures.table){});
    }
}

TEST(CaptureHistory, MovesTheLossACaptureMayRiskWithinTheMargin) {
    search_parameters const p;
    struct row {
        int depth, capture_history, expected;
    };
    int const m = p.see_capture_margin, d = p.see_capture_history_divisor;
    for (auto const& r : {
             row{1, 0, m},
             row{3, 0, 3 * m},
             row{3, 10 * d, 3 * m + 10},
             row{3, -10 * d, 3 * m - 10},
             row{3, 10 * d + d - 1, 3 * m + 10}, // whole units only
             row{1, history_limit, 2 * m},       // capped at twice the margin
             row{1, -history_limit, 0},          // and at nothing
             row{6, history_limit, 6 * m + std::min(6 * m, history_limit / d)},
         }) {
        EXPECT_EQ(algorithm::detail::capture_loss_allowed(p, r.depth, r.capture_history),
                  r.expected)
            << r.depth << " " << r.capture_history;
    }
}

struct silent_sink final : engine::search_sink {
    void depth_done(engine::depth_report const&) override {}
};

// A search teaches the histories (bonuses and maluses alike), keeps them from one search to the
// next, and a new game forgets them.
TEST(History, SearchesLearnAndANewGameForgets) {
    auto engine = std::make_unique<engine::morvath>();
    engine->resize_cache(1);
    engine->board =
        testing::board_from("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4");
    engine->has_position = true;
    std::atomic<std::uint64_t> stops{0};
    silent_sink sink;
    search_settings settings;
    settings.depth = 7;
    engine->search(engine::go_control{{&stops, 0}, &sink}, settings);
    auto const count = [&](auto predicate) {
        int n = 0;
        for (auto const& by_piece : engine->control.history.table)
            for (auto const& by_square : by_piece)
                for (auto v : by_square) n += predicate(v);
        return n;
    };
    EXPECT_GT(count([](int v) { return v > 0; }), 0);
    EXPECT_GT(count([](int v) { return v < 0; }), 0);
    // The next move's search builds on what the first learnt.
    auto const learnt = engine->control.history.table;
    int const known = count([](int v) { return v != 0; });
    engine->board.do_move(testing::legal_move(engine->board, "e1g1"));
    engine->search(engine::go_control{{&stops, 0}, &sink}, settings);
    EXPECT_NE(engine->control.history.table, learnt);
    EXPECT_GE(count([](int v) { return v != 0; }), known);
    auto const continuations = [&] {
        int n = 0;
        for (auto const& row : engine->control.continuations.rows)
            for (auto const& by_piece : row)
                for (auto v : by_piece) n += v != 0;
        return n;
    };
    EXPECT_GT(continuations(), 0);
    // The capture history learns both ways too.
    auto const captures = [&](auto predicate) {
        int n = 0;
        for (auto const& by_piece : engine->control.captures.table)
            for (auto const& by_square : by_piece)
                for (auto const& by_victim : by_square)
                    for (auto v : by_victim) n += predicate(v);
        return n;
    };
    EXPECT_GT(captures([](int v) { return v > 0; }), 0);
    EXPECT_GT(captures([](int v) { return v < 0; }), 0);
    engine->forget();
    EXPECT_EQ(count([](int v) { return v != 0; }), 0);
    EXPECT_EQ(continuations(), 0);
    EXPECT_EQ(captures([](int v) { return v != 0; }), 0);
}

} // namespace
} // namespace varnel
