// The move picker's mechanics (search/move_picker.h): the order it hands out, its stages, what
// skip_quiets leaves, and a single reply. What decides the order within a stage is tested in
// search_ordering_test.cpp.
#include "eval/see.h"
#include "search/move_picker.h"
#include "search/search_control.h"
#include "tests/support/cached_control.h"
#include "tests/support/test_boards.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace varnel {
namespace {

using testing::board_from;
using testing::legal_move;

struct picker_test : ::testing::Test {
    std::unique_ptr<testing::cached_control> searcher = std::make_unique<testing::cached_control>();
    default_search_control* control = &searcher->control;

    // Every move the picker hands out, with whether it called each a losing capture.
    std::vector<std::pair<move, bool>> picked(chessboard const& board, unsigned ply,
                                              move cache_move) {
        auto picker = move_picker::main(board, *control, ply, cache_move);
        std::vector<std::pair<move, bool>> out;
        for (move m; (m = picker.next()) != 0;) out.emplace_back(m, picker.losing_capture());
        return out;
    }
    std::vector<move> sequence(chessboard const& board, unsigned ply, move cache_move) {
        std::vector<move> out;
        for (auto const& [m, losing] : picked(board, ply, cache_move)) out.push_back(m);
        return out;
    }
};

std::string joined(std::vector<move> const& moves) {
    std::string out;
    for (move m : moves) {
        if (!out.empty()) out += ' ';
        out += uci::move_text(m);
    }
    return out;
}

// The search's order, recorded for positions that reach every stage: a cache move that is a
// capture, a quiet move or a promotion; killers that are captures in the position, the same
// killer in both slots, an empty slot; en passant (a quiet move here: its target is empty);
// promotions with and without a capture; history and continuation history learnt at the node's
// ply, and capture history. A change here is a change of the search.
TEST_F(picker_test, HandsOutTheRecordedOrder) {
    struct row {
        char const* fen;
        unsigned ply;
        char const* cache_move; // "" for none
        std::array<char const*, 2> killers;
        std::vector<std::pair<char const*, int>> rewards;         // quiet moves and their bonus
        std::vector<std::pair<char const*, int>> capture_rewards; // captures and their bonus
        char const* order;
    };
    std::vector<row> const rows{
        {"4k3/1P6/8/1n1q3p/6b1/2N5/8/3QK2R w K - 0 1",
         3,
         "",
         {"e1f2", "h1h3"},
         {{"h1h2", 900}, {"d1d3", 500}},
         {{"c3d5", -2500}},
         "d1d5 c3d5 c3b5 e1f2 h1h3 b7b8q b7b8r b7b8b b7b8n h1h2 d1d3 c3e4 c3a4 c3e2 c3a2 "
         "c3b1 h1h4 h1g1 h1f1 e1g1 e1f1 d1d4 d1a4 d1f3 d1b3 d1e2 d1d2 d1c2 d1c1 d1b1 "
         "d1a1 d1g4 h1h5"},
        {"4k3/1P6/8/1n1q3p/6b1/2N5/8/3QK2R w K - 0 1",
         1,
         "d1g4",
         {"c3b5", "e1f1"},
         {{"d1a4", -700}},
         {{"d1g4", 3000}, {"c3b5", 1000}},
         "d1g4 c3d5 d1d5 c3b5 e1f1 b7b8q b7b8r b7b8b b7b8n c3e4 c3a4 c3e2 c3a2 c3b1 h1h4 "
         "h1h3 h1h2 h1g1 h1f1 e1f2 e1g1 d1d4 d1f3 d1d3 d1b3 d1e2 d1d2 d1c2 d1c1 d1b1 "
         "d1a1 d1a4 h1h5"},
        {testing::kiwipete,
         2,
         "e2a6",
         {"e1g1", "a2a3"},
         {{"d5e6", 1200}, {"f3f5", -300}, {"c3b1", 400}},
         {{"e5f7", 3000}, {"g2h3", -2000}},
         "e2a6 d5e6 g2h3 e1g1 a2a3 c3b1 e5c6 e5g4 e5c4 e5d3 d5d6 f3h5 f3g4 f3f4 f3g3 "
         "f3e3 f3d3 c3b5 c3a4 c3d1 g2g4 g2g3 e2b5 e2c4 e2d3 e2f1 e2d1 d2h6 d2g5 d2f4 "
         "d2e3 d2c1 b2b3 a2a4 h1g1 h1f1 e1f1 e1d1 e1c1 a1d1 a1c1 a1b1 f3f5 f3f6 e5f7 "
         "e5d7 e5g6 f3h3"},
        {testing::kiwipete,
         0,
         "",
         {"", ""},
         {},
         {},
         "e2a6 d5e6 g2h3 e5c6 e5g4 e5c4 e5d3 d5d6 f3h5 f3f5 f3g4 f3f4 f3g3 f3e3 f3d3 "
         "c3b5 c3a4 c3d1 c3b1 g2g4 g2g3 e2b5 e2c4 e2d3 e2f1 e2d1 d2h6 d2g5 d2f4 d2e3 "
         "d2c1 b2b3 a2a4 a2a3 h1g1 h1f1 e1g1 e1f1 e1d1 e1c1 a1d1 a1c1 a1b1 f3f6 e5f7 "
         "e5d7 e5g6 f3h3"},
        {"r3k2r/1b4bq/8/8/8/8/7B/R3K2R w KQkq - 0 1",
         2,
         "h2b8",
         {"e1d1", "e1d1"},
         {{"a1a7", 2000}},
         {{"a1a8", -1000}},
         "h2b8 a1a8 e1d1 a1a7 h2c7 h2d6 h2e5 h2f4 h2g3 h2g1 h1g1 h1f1 e1f2 e1e2 e1d2 "
         "e1g1 e1f1 e1c1 a1a6 a1a5 a1a4 a1a3 a1a2 a1d1 a1c1 a1b1"},
        {"r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 5 4",
         4,
         "f6e4",
         {"d7d6", "f8c5"},
         {{"f8e7", 800}, {"h7h6", 300}},
         {},
         "f6e4 d7d6 f8c5 f8e7 h7h6 h8g8 f8d6 f8b4 f8a3 e8e7 d8e7 a8b8 h7h5 g7g6 g7g5 "
         "d7d5 b7b6 b7b5 a7a6 a7a5 f6g8 f6h5 f6d5 f6g4 c6b8 c6e7 c6a5 c6d4 c6b4"},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1",
         0,
         "",
         {"e1d2", ""},
         {},
         {},
         "e1d2 e5e6 e5d6 e1f2 e1e2 e1f1 e1d1"},
        {"2r1r1k1/1P3ppp/8/3p4/2nP4/2N2N2/5PPP/R3R1K1 w - - 0 1",
         5,
         "b7c8q",
         {"c3b5", "g1f1"},
         {{"b7b8n", 100}, {"a1a7", 1500}},
         {{"e1e8", -4000}, {"b7c8n", 5000}},
         "b7c8q b7c8r b7c8b b7c8n e1e8 c3d5 c3b5 g1f1 b7b8q b7b8r b7b8b b7b8n a1a7 f3g5 "
         "f3e5 f3h4 f3d2 c3e4 c3a4 c3e2 c3a2 c3d1 c3b1 h2h4 h2h3 g2g4 g2g3 g1h1 e1e7 "
         "e1e6 e1e5 e1e4 e1e3 e1e2 e1f1 e1d1 e1c1 e1b1 a1a8 a1a6 a1a5 a1a4 a1a3 a1a2 "
         "a1d1 a1c1 a1b1"},
    };
    for (auto const& r : rows) {
        SCOPED_TRACE(std::string(r.fen) + " at ply " + std::to_string(r.ply));
        searcher = std::make_unique<testing::cached_control>();
        control = &searcher->control;
        auto const board = board_from(r.fen);
        auto const named = [&](char const* word) {
            return *word ? legal_move(board, word) : move(0);
        };
        for (auto const& [word, bonus] : r.rewards) {
            move const m = named(word);
            control->reward_quiet(board.side_to_move, board.mailbox[move_from(m)], move_to(m),
                                  r.ply, bonus);
        }
        for (auto const& [word, bonus] : r.capture_rewards)
            control->reward_capture(board, named(word), bonus);
        control->stack[r.ply].killers = {named(r.killers[0]), named(r.killers[1])};
        EXPECT_EQ(joined(sequence(board, r.ply, named(r.cache_move))), r.order);
    }
}

// Every legal move comes once: the cache move first, then the captures that do not lose
// material, the killers (the newer first), the quiet moves and promotions, and the captures that
// lose material, which losing_capture() names, and only those.
TEST_F(picker_test, StagesComeInOrderAndEveryMoveOnce) {
    for (auto const* fen :
         {"4k3/1P6/8/1n1q3p/6b1/2N5/8/3QK2R w K - 0 1", testing::kiwipete,
          "2r1r1k1/1P3ppp/8/3p4/2nP4/2N2N2/5PPP/R3R1K1 w - - 0 1",
          "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 5 4"}) {
        SCOPED_TRACE(fen);
        auto const board = board_from(fen);
        auto const legal = board.list_moves();
        std::vector<move> captures, quiets;
        for (move m : legal) (board.is_capture(m) ? captures : quiets).push_back(m);
        ASSERT_GE(quiets.size(), 3u);
        control->stack[1].killers = {quiets[2], quiets[0]};
        for (move const cache_move : {move(0), captures.back(), quiets.back(), quiets[0]}) {
            SCOPED_TRACE(uci::move_text(cache_move));
            auto const moves = picked(board, 1, cache_move);
            std::vector<move> seen;
            for (auto const& [m, losing] : moves) seen.push_back(m);
            std::vector<move> all(legal.begin(), legal.end());
            std::sort(seen.begin(), seen.end());
            std::sort(all.begin(), all.end());
            EXPECT_EQ(seen, all);
            // The stages by rank: the cache move 0, safe captures 1, the killers 2 and 3, quiet
            // moves and promotions 4, captures that lose material 5.
            auto const rank = [&](move m) {
                if (m == cache_move) return 0;
                if (board.is_capture(m)) return eval::see(board, m) ? 1 : 5;
                if (m == control->stack[1].killers[0]) return 2;
                if (m == control->stack[1].killers[1]) return 3;
                return 4;
            };
            if (cache_move != 0) {
                EXPECT_EQ(moves.front().first, cache_move);
            }
            for (std::size_t i = 0; i < moves.size(); ++i) {
                auto const [m, losing] = moves[i];
                EXPECT_EQ(losing, rank(m) == 5) << uci::move_text(m);
                if (i > 0) {
                    EXPECT_LE(rank(moves[i - 1].first), rank(m)) << uci::move_text(m);
                }
            }
        }
    }
}

// After skip_quiets the picker hands out only what late-move pruning still searches: captures,
// promotions and the kept moves, each in its place; the moves before are as they were. Skipping
// from every point of the list, keeping nothing, the ply's killers, or a quiet move far behind.
TEST_F(picker_test, SkipQuietsLeavesCapturesPromotionsAndTheKeptMoves) {
    for (auto const* fen : {"4k3/1P6/8/1n1q3p/6b1/2N5/8/3QK2R w K - 0 1", testing::kiwipete,
                            "2r1r1k1/1P3ppp/8/3p4/2nP4/2N2N2/5PPP/R3R1K1 w - - 0 1"}) {
        SCOPED_TRACE(fen);
        auto const board = board_from(fen);
        auto const legal = board.list_moves();
        move const cache_move = legal[1];
        control->stack[2].killers = {legal[4], legal[9]};
        auto const full = sequence(board, 2, cache_move);
        auto const quiet = [&](move m) { return !board.is_capture(m) && kind_of(m) != promotion; };
        move last_quiet = 0;
        for (move m : full)
            if (quiet(m)) last_quiet = m;
        for (std::array<move, 2> const keep :
             {std::array<move, 2>{}, control->stack[2].killers, {last_quiet, 0}}) {
            for (std::size_t cut = 0; cut <= full.size(); ++cut) {
                SCOPED_TRACE(cut);
                auto picker = move_picker::main(board, *control, 2, cache_move);
                std::vector<move> got;
                for (std::size_t i = 0; i < cut; ++i) got.push_back(picker.next());
                picker.skip_quiets(keep);
                for (move m; (m = picker.next()) != 0;) got.push_back(m);
                std::vector<move> expected(full.begin(), full.begin() + std::ptrdiff_t(cut));
                for (std::size_t i = cut; i < full.size(); ++i)
                    if (!quiet(full[i]) || full[i] == keep[0] || full[i] == keep[1])
                        expected.push_back(full[i]);
                ASSERT_EQ(joined(got), joined(expected));
            }
        }
    }
}

// A single reply is handed out as it is; it is no losing capture even where, among other moves,
// it would be one (the queen takes a defended rook).
TEST_F(picker_test, ASingleReplyIsNotOrdered) {
    auto const alone = board_from("4r1k1/8/8/Q7/8/8/6PP/4r2K w - - 0 1");
    auto const single = picked(alone, 0, 0);
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(uci::move_text(single[0].first), "a5e1");
    EXPECT_FALSE(single[0].second);

    auto const with_block = board_from("4r1k1/8/8/Q7/8/6N1/6PP/4r2K w - - 0 1");
    auto const two = picked(with_block, 0, 0);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(uci::move_text(two[1].first), "a5e1");
    EXPECT_TRUE(two[1].second);
    EXPECT_EQ(move_picker::main(with_block, *control, 0, 0).size(), 2u);
}

// A quiescence node's picker: out of check its captures and promotions, all of them and nothing
// else, in the tree's order of captures (the victim's value, weighted, plus the capture history,
// then the cheaper attacker, then the greater move; a promotion that takes nothing scores 0); in
// check every legal move, the captures first, each group in generation order. It names no losing
// capture.
TEST_F(picker_test, QuiescenceHandsOutCapturesAndPromotionsOrEveryEvasion) {
    auto const handed_out = [&](chessboard const& board) {
        auto picker = move_picker::quiescence(board, *control);
        std::vector<move> out;
        for (move m; (m = picker.next()) != 0;) {
            out.push_back(m);
            EXPECT_FALSE(picker.losing_capture()) << uci::move_text(m);
        }
        EXPECT_EQ(out.size(), picker.size());
        return out;
    };
    struct row {
        char const* fen;
        std::vector<std::pair<char const*, int>> rewards; // captures and their bonuses
    };
    for (auto const& r : {
             row{"4k3/1P6/8/1n1q3p/6b1/2N5/8/3QK2R w K - 0 1", {}},
             row{"4k3/1P6/8/1n1q3p/6b1/2N5/8/3QK2R w K - 0 1", {{"c3d5", -3000}, {"d1g4", 2000}}},
             row{testing::kiwipete, {}},
             row{testing::kiwipete, {{"e2a6", -5000}, {"g2h3", 1500}, {"f3f6", 9000}}},
             row{"2r1r1k1/1P3ppp/8/3p4/2nP4/2N2N2/5PPP/R3R1K1 w - - 0 1", {{"b7c8q", -16000}}},
         }) {
        SCOPED_TRACE(r.fen);
        searcher = std::make_unique<testing::cached_control>();
        control = &searcher->control;
        auto const board = board_from(r.fen);
        ASSERT_FALSE(board.in_check());
        for (auto const& [word, bonus] : r.rewards)
            control->reward_capture(board, legal_move(board, word), bonus);
        side const us = board.side_to_move;
        auto const score = [&](move m) {
            piece_type const victim = board.mailbox[move_to(m)];
            if (victim == none) return 0;
            return control->parameters.capture_victim_weight * eval::exchange_values[victim] +
                   control->captures.get(us, board.mailbox[move_from(m)], move_to(m), victim);
        };
        std::vector<move> expected;
        for (move m : board.list_moves())
            if (board.is_capture(m) || kind_of(m) == promotion) expected.push_back(m);
        std::sort(expected.begin(), expected.end(), [&](move a, move b) {
            if (score(a) != score(b)) return score(a) > score(b);
            piece_type const pa = board.mailbox[move_from(a)], pb = board.mailbox[move_from(b)];
            if (pa != pb) return pa < pb;
            return a > b;
        });
        EXPECT_EQ(joined(handed_out(board)), joined(expected));
    }
    // In check from the bishop: the pawn takes it, or the king steps aside.
    auto const checked = board_from("4k3/8/8/8/1b6/P7/8/4K3 w - - 0 1");
    ASSERT_TRUE(checked.in_check());
    std::vector<move> expected{legal_move(checked, "a3b4")};
    for (move m : checked.list_moves())
        if (!checked.is_capture(m)) expected.push_back(m);
    EXPECT_EQ(expected.size(), 5u);
    EXPECT_EQ(joined(handed_out(checked)), joined(expected));
    // Mated: nothing at all.
    auto const mated = board_from("4k3/8/8/8/8/8/5PPP/3r2K1 w - - 0 1");
    ASSERT_TRUE(mated.in_check());
    EXPECT_EQ(move_picker::quiescence(mated, *control).size(), 0u);
}

} // namespace
} // namespace varnel
