// Tablebases in the search: which root moves the tables leave, what their scores look like in the
// cache, and play checked against Fathom's own prober on the shared three- and four-man tables.
#include "board/fen.h"
#include "search/deepening.h"
#include "search/engine.h"
#include "search/syzygy.h"
#include "search/tablebase_root.h"
#include "search/transposition_cache.h"
#include "tests/support/cached_control.h"
#include "tests/support/tablebase_fixture.h"
#include "tests/support/test_boards.h"
#include "uci/move_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace varnel {
namespace {

using syzygy::wdl;
using testing::board_from;

// Each row hands best_by_tables a verdict and a distance per move and lists the moves that must
// survive. The verdict is compared first; the distance only breaks ties, where the smaller one
// wins among wins and the larger one among losses. Draws tie with each other, so several may stay.
TEST(TablebaseRoot, KeepsTheBestVerdictAndTheFastestWinOrLongestLoss) {
    // No board is involved: the four moves only have to differ from each other, not be legal
    // anywhere.
    move const a = make_move(0, 1), b = make_move(0, 2), c = make_move(0, 3), d = make_move(0, 4);
    struct row {
        char const* what;
        std::vector<syzygy::root_move> verdicts;
        // An empty list sets no restriction. In the last row a is the only win, but the candidates
        // are b and c, so the draw b is the best that may be kept.
        std::vector<move> candidates;
        // When false, cursed wins count as wins and blessed losses as losses, so the distance
        // alone decides: the cursed win at 2 beats the win at 40, and the blessed loss at 80
        // outlasts the loss at 5.
        bool rule50;
        std::vector<move> kept;
    };
    std::vector<row> const rows{
        {"wins: the soonest zeroing only",
         {{a, wdl::win, 9}, {b, wdl::draw, 0}, {c, wdl::win, 3}, {d, wdl::win, 3}},
         {}, true, {c, d}},
        {"losses: the longest resistance",
         {{a, wdl::loss, 4}, {b, wdl::loss, 12}, {c, wdl::loss, 7}},
         {}, true, {b}},
        {"a draw beats a loss, every drawing move stays",
         {{a, wdl::loss, 4}, {b, wdl::draw, 0}, {c, wdl::draw, 0}},
         {}, true, {b, c}},
        {"with the rule a cursed win is below a win",
         {{a, wdl::cursed_win, 2}, {b, wdl::win, 40}},
         {}, true, {b}},
        {"with the rule a cursed win is above a draw",
         {{a, wdl::cursed_win, 70}, {b, wdl::draw, 0}, {c, wdl::cursed_win, 60}},
         {}, true, {c}},
        {"without the rule a cursed win is a win",
         {{a, wdl::cursed_win, 2}, {b, wdl::win, 40}},
         {}, false, {a}},
        {"without the rule a blessed loss is a loss",
         {{a, wdl::blessed_loss, 80}, {b, wdl::loss, 5}},
         {}, false, {a}},
        {"only among the candidates",
         {{a, wdl::win, 1}, {b, wdl::draw, 0}, {c, wdl::loss, 3}},
         {b, c}, true, {b}},
    };
    for (auto const& r : rows) {
        move_list candidates;
        for (move m : r.candidates) candidates.push_back(m);
        std::vector<move> kept;
        for (auto const& v : engine::best_by_tables(r.verdicts, candidates, r.rule50))
            kept.push_back(v.m);
        // Vectors are compared element by element, so the survivors must also keep the order of
        // the verdicts: {c, d}, not {d, c}.
        EXPECT_EQ(kept, r.kept) << r.what;
    }
}

TEST(TablebaseRoot, ReportedScoresAreLargeButNoMates) {
    int const win = engine::verdict_score(wdl::win, true);
    EXPECT_GT(win, 10000);
    EXPECT_FALSE(is_mate_score(win));
    EXPECT_TRUE(is_tablebase_score(win));
    EXPECT_EQ(engine::verdict_score(wdl::loss, true), -win);
    // With the rule counted, a cursed win is worth 1, just above the draw's 0; without it, the
    // same verdict gets the full win score.
    EXPECT_EQ(engine::verdict_score(wdl::cursed_win, true), 1);
    EXPECT_EQ(engine::verdict_score(wdl::cursed_win, false), win);
    EXPECT_EQ(engine::verdict_score(wdl::blessed_loss, false), -win);
    EXPECT_EQ(engine::verdict_score(wdl::draw, false), 0);
}

// A tablebase score is a distance from the root, like a mate's: the cache keeps it as a distance
// from the storing node.
TEST(TablebaseRoot, CacheKeepsTablebaseScoresRelativeToTheNode) {
    struct row {
        int score;
        unsigned ply;
        int stored;
    };
    // At ply 5 a score of tablebase_win - 5 gains the 5 back and is stored as tablebase_win; the
    // losing side mirrors this. The ordinary score 1234 must pass through unchanged at ply 7, and
    // mate scores shift just as tablebase scores do.
    std::vector<row> const rows{{tablebase_win - 5, 5, tablebase_win},
                                {5 - tablebase_win, 5, -tablebase_win},
                                {1234, 7, 1234},
                                {mate_score - 3, 3, mate_score}};
    for (auto const& r : rows) {
        EXPECT_EQ(to_cache_score(r.score, r.ply), r.stored) << r.score;
        EXPECT_EQ(from_cache_score(r.stored, r.ply), r.score) << r.score;
    }
}

// The tables' entries in the cache carry no move: a hit on one must leave the line without the
// null move, which would reach the interface as "a1a1".
TEST(TablebaseRoot, CacheEntriesWithoutAMoveAddNothingToTheLine) {
    auto searcher = std::make_unique<testing::cached_control>();
    auto& control = searcher->control;
    chessboard board = board_from("8/8/4k3/8/8/4K3/4P3/8 w - - 0 1");
    for (auto const bound : {exact, lower}) {
        // Both bounds use the same position, so the entry of the first pass must be gone before
        // the second one is stored.
        searcher->cache.clear();
    searcher->control.clear_history();
        control.store(board, 50, 0, bound, 30, 1);
        control.reset_for_root_search();
        // A node one ply below the root: the root itself never takes a move it cannot check.
        algorithm::detail::negamax(board, control, alpha_beta_pruning<int>{-100, 100},
                                   algorithm::detail::never_abort{}, 2, 3);
        // An empty line passes as well; only a null move inside it fails.
        for (move m : control.pv_table[1]) EXPECT_NE(m, 0) << int(bound);
    }
}

struct tablebase_play : ::testing::Test {
    std::unique_ptr<engine::morvath> engine = std::make_unique<engine::morvath>();
    std::atomic<std::uint64_t> stops{0};

    // A failed assertion here keeps the test body from running, so the tests below can rely on the
    // full set of tables.
    void SetUp() override {
        MORVATH_NEED_SHARED_TABLES();
        auto const report = syzygy::load(testing::shared_tables());
        // Five three-man and thirty four-man endings, kings included in the count.
        ASSERT_EQ(report.tables, 35u);
        ASSERT_EQ(report.largest, 4u);
        engine->resize_cache(4);
    }
    // Loading is not tied to an engine, so the tables would otherwise outlive this fixture and
    // reach later tests in the same process.
    void TearDown() override { syzygy::load(""); }

    struct reports final : engine::search_sink {
        std::vector<engine::depth_report> seen;
        void depth_done(engine::depth_report const& r) override { seen.push_back(r); }
    };

    // Nothing in this fixture raises the stop counter, so the depth is what ends the search. The
    // move is only returned: the caller's board stays as it was, and the caller plays the move on
    // it.
    move best_move(chessboard const& board, std::uint32_t depth, reports* sink = nullptr) {
        reports ignored;
        engine->board = board;
        search_settings settings;
        settings.depth = depth;
        return engine->search(engine::go_control{{&stops, 0}, sink ? sink : &ignored}, settings);
    }
};

// The engine's move keeps the root's verdict, as Fathom's own prober judges both positions; with
// the fifty-move rule counted and not.
TEST_F(tablebase_play, RootMovesKeepTheVerdict) {
    struct row {
        char const* fen;
        // Seen from the side to move: the first two rows differ only in whose turn it is, and Win
        // becomes Loss. Starting the first position with a halfmove clock of 60 makes its win a
        // cursed one.
        char const* verdict;
    };
    std::vector<row> const rows{
        {"8/5k2/K7/8/4N3/8/5B2/8 w - - 0 1", "Win"},
        {"8/5k2/K7/8/4N3/8/5B2/8 b - - 0 1", "Loss"},
        {"8/8/4r3/8/2k5/8/8/3QK3 w - - 0 1", "Win"},
        {"8/8/8/8/8/8/kb6/2K4R w - - 0 1", "Win"},
        {"8/8/8/4k3/8/2b5/8/K6R w - - 0 1", "Draw"},
        {"8/8/4k3/8/8/4K3/4P3/8 w - - 0 1", "Win"},
        {"8/8/8/4k3/8/4K3/4P3/8 b - - 0 1", "Loss"},
        {"8/8/8/8/8/4k3/4P3/4K3 w - - 0 1", "Draw"},
        {"4k3/8/8/8/8/8/8/4KQ2 b - - 0 1", "Loss"},
        {"8/5k2/K7/8/4N3/8/5B2/8 w - - 60 1", "CursedWin"},
        {"1Q6/8/8/8/8/K7/8/k7 w - - 0 1", "Win"}, // mate in one: the mated side has lost
    };
    for (bool const rule50 : {true, false}) {
        engine->tablebase_rule50 = rule50;
        for (auto const& r : rows) {
            SCOPED_TRACE(std::string(r.fen) + (rule50 ? " (fifty-move rule)" : " (no rule)"));
            // Checks the row itself first, so a wrong expectation is not mistaken for a bad engine
            // move.
            ASSERT_EQ(testing::fathom_verdict(r.fen), r.verdict);
            chessboard board = board_from(r.fen);
            move const m = best_move(board, 6);
            ASSERT_NE(m, 0);
            board.do_move(m);
            // After the move the opponent is to move, so a kept Win must now read as Loss, while a
            // Draw stays a Draw.
            EXPECT_EQ(testing::fathom_verdict(write_fen(board)), testing::turned_round(r.verdict))
                << uci::move_text(m);
        }
    }
}

// Won positions played out by the engine against itself, both sides with the tables: the win
// comes as a mate, inside the fifty-move rule.
TEST_F(tablebase_play, ConversionsEndInMate) {
    for (char const* fen : {"8/5k2/K7/8/4N3/8/5B2/8 w - - 0 1", "8/8/4r3/8/2k5/8/8/3QK3 w - - 0 1",
                            "8/8/8/8/8/8/kb6/2K4R w - - 0 1"}) {
        SCOPED_TRACE(fen);
        chessboard board = board_from(fen);
        side const winner = board.side_to_move;
        int plies = 0;
        // The ply limit ends a game that makes no progress.
        while (!board.list_moves().empty() && plies < 300) {
            // The clock counts plies, so 100 is fifty moves by each side.
            ASSERT_LT(board.halfmove_clock, 100) << write_fen(board);
            // Each move has to be found afresh, without help from the search before it.
            engine->forget();
            board.do_move(best_move(board, 5));
            ++plies;
        }
        // Having no legal move means mate or stalemate; only the check tells them apart.
        EXPECT_TRUE(board.in_check()) << "no mate: " << write_fen(board);
        // The side to move is the mated one, so it must not be the side that started out winning.
        EXPECT_NE(board.side_to_move, winner);
    }
}

TEST_F(tablebase_play, ReportsCountHitsAndShowTheWinAsAScore) {
    reports sink;
    std::string const fen = "8/8/4k3/8/8/4K3/4P3/8 w - - 0 1";
    best_move(board_from(fen), 8, &sink);
    ASSERT_FALSE(sink.seen.empty());
    // The tables' cache entries carry no move: no line may pick one up.
    for (auto const& r : sink.seen) {
        // Each line is replayed from the root, and legality is tested anew after each move, before
        // the next is played.
        chessboard board = board_from(fen);
        for (move m : r.pv) {
            move_list const legal = board.list_moves();
            ASSERT_NE(std::find(legal.begin(), legal.end(), m), legal.end())
                << uci::move_text(m) << " at depth " << r.depth;
            board.do_move(m);
        }
    }
    auto const& last = sink.seen.back();
    // The count is optional, so its presence is asserted before it is read.
    ASSERT_TRUE(last.tablebase_hits);
    EXPECT_GT(*last.tablebase_hits, 0u);
    // Either kind of score shows the win; the sign check below makes sure it is White's, the side
    // to move.
    EXPECT_TRUE(is_tablebase_score(last.score) || is_mate_score(last.score)) << last.score;
    EXPECT_GT(last.score, 0);
}

// A plain test without the fixture, so it does not need the shared tables. It searches the pawn
// ending that yields hits and a winning score when they are loaded.
TEST(Tablebases, NothingIsProbedWithoutTables) {
    syzygy::load("");
    EXPECT_EQ(syzygy::largest(), 0u);
    auto engine = std::make_unique<engine::morvath>();
    std::atomic<std::uint64_t> stops{0};
    struct last_report final : engine::search_sink {
        engine::depth_report report;
        // Each depth overwrites the one before, leaving the last report for the checks.
        void depth_done(engine::depth_report const& r) override { report = r; }
    } sink;
    engine->board = board_from("8/8/4k3/8/8/4K3/4P3/8 w - - 0 1");
    search_settings settings;
    settings.depth = 6;
    engine->search(engine::go_control{{&stops, 0}, &sink}, settings);
    // The count must be absent altogether; a count of zero would fail here.
    EXPECT_FALSE(sink.report.tablebase_hits);
    EXPECT_FALSE(is_tablebase_score(sink.report.score));
}

} // namespace
} // namespace varnel
