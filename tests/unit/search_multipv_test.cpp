// Several best lines (MultiPV): each iteration searches the root once per line without the
// earlier lines' first moves, and reports the lines best first; a stopped iteration reports
// nothing of its own.
#include "search/engine.h"
#include "search/search_settings.h"
#include "tests/support/info_line_check.h"
#include "tests/support/recording_io.h"
#include "tests/support/test_boards.h"
#include "uci/move_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace varnel {
namespace {

using namespace varnel::testing;

// One reported line: its depth, its number, its score in centipawns (mates as +-100000) and its
// moves.
struct reported_line {
    int depth;
    int number;
    int score;
    std::vector<std::string> pv;
};

// The line without " multipv I" must be an ordinary info line; that field comes right after the
// selective depth.
reported_line read_line(std::string const& line) {
    auto const words = words_of(line);
    EXPECT_GE(words.size(), 7u) << line;
    EXPECT_EQ(words[5], "multipv") << line;
    std::string plain;
    for (std::size_t i = 0; i < words.size(); ++i)
        if (i != 5 && i != 6) plain += (plain.empty() ? "" : " ") + words[i];
    EXPECT_TRUE(is_info_line(plain)) << line;
    reported_line r{std::stoi(field(line, "depth")), std::stoi(field(line, "multipv")), 0, {}};
    int const value = std::stoi(field(line, field(line, "score")));
    r.score =
        field(line, "score") == "mate" ? (value > 0 ? 100000 - value : -100000 - value) : value;
    auto const pv_at = std::find(words.begin(), words.end(), "pv");
    r.pv.assign(pv_at + 1, words.end());
    return r;
}

struct multipv_test : ::testing::Test {
    std::unique_ptr<engine::morvath> engine = std::make_unique<engine::morvath>();
    std::atomic<std::uint64_t> stops{0};
    std::atomic<uci::debug_setting> debug{uci::debug_setting::off};
    std::vector<std::string> lines;

    move go(std::string const& fen, search_settings settings) {
        engine->board = board_from(fen);
        lines.clear();
        return testing::search_recording(*engine, {&stops, 0}, recording_io{&lines, nullptr, ""}, &debug, settings);
    }

    // The reports in groups of `count` lines: every group one depth, numbered 1..count, best
    // first, with distinct legal first moves (allowed ones, when `allowed` is not empty).
    std::vector<std::vector<reported_line>> groups(std::string const& fen, std::size_t count,
                                                   std::set<std::string> const& allowed = {}) {
        auto const info = info_lines(lines);
        EXPECT_FALSE(info.empty());
        EXPECT_EQ(info.size() % count, 0u);
        chessboard const board = board_from(fen);
        std::vector<std::vector<reported_line>> out;
        for (std::size_t g = 0; g + count <= info.size(); g += count) {
            std::vector<reported_line> group;
            std::set<std::string> first_moves;
            for (std::size_t j = 0; j < count; ++j) {
                auto const r = read_line(info[g + j]);
                EXPECT_EQ(r.number, int(j + 1)) << info[g + j];
                EXPECT_EQ(r.depth, group.empty() ? r.depth : group[0].depth) << info[g + j];
                if (!group.empty()) {
                    EXPECT_LE(r.score, group.back().score) << info[g + j];
                }
                if (r.pv.empty()) {
                    ADD_FAILURE() << "no moves: " << info[g + j];
                } else {
                    EXPECT_NE(legal_move(board, r.pv[0]), 0) << info[g + j];
                    if (!allowed.empty()) {
                        EXPECT_TRUE(allowed.contains(r.pv[0])) << info[g + j];
                    }
                    first_moves.insert(r.pv[0]);
                }
                group.push_back(r);
            }
            EXPECT_EQ(first_moves.size(), count)
                << "first moves repeat at depth " << group[0].depth;
            out.push_back(group);
        }
        return out;
    }
};

TEST_F(multipv_test, EveryDepthReportsDistinctLinesBestFirst) {
    for (int threads : {1, 2}) {
        SCOPED_TRACE(threads);
        engine->set_threads(threads);
        engine->multipv = 4;
        engine->forget();
        search_settings settings;
        settings.depth = 6;
        move const best = go(kiwipete, settings);
        auto const all = groups(kiwipete, 4);
        ASSERT_EQ(all.size(), 6u);
        for (std::size_t d = 0; d < all.size(); ++d) EXPECT_EQ(all[d][0].depth, int(d + 1));
        // The answer is the best line's first move. The root's cache entry holds the move of
        // the unrestricted search, the first of each pass; the later lines, each searching a
        // restricted root, neither read nor wrote it. (A later line may still end up best: the
        // unrestricted search reduced its move as a late one, while its own pass searched it
        // first.)
        EXPECT_EQ(uci::move_text(best), all.back()[0].pv[0]);
        if (threads == 1) {
            auto const root = engine->control.cached_eval(board_from(kiwipete), 0);
            ASSERT_TRUE(root);
            std::vector<std::string> firsts;
            for (auto const& line : all.back()) firsts.push_back(line.pv[0]);
            EXPECT_NE(std::find(firsts.begin(), firsts.end(), uci::move_text(root->best_move)),
                      firsts.end());
        }
    }
}

TEST_F(multipv_test, NoMoreLinesThanMovesToSearch) {
    struct row {
        std::string fen;
        std::vector<std::string> search_moves;
        std::size_t lines;
    };
    std::string const start(start_position_fen);
    std::vector<row> const rows{
        {"k7/8/8/8/8/8/8/K7 w - - 0 1", {}, 3},   // three king moves
        {"7k/8/8/8/8/8/6q1/7K w - - 0 1", {}, 1}, // one legal reply to the check
        {start, {"a2a3", "h2h4", "g1f3"}, 3},     // "searchmoves" limits the lines
        {start, {"b1c3", "e2e4"}, 2},
    };
    for (auto const& r : rows) {
        SCOPED_TRACE(r.fen);
        engine->multipv = 5;
        engine->forget();
        search_settings settings;
        settings.depth = 4;
        chessboard const board = board_from(r.fen);
        for (auto const& m : r.search_moves) settings.search_moves.push_back(legal_move(board, m));
        go(r.fen, settings);
        std::set<std::string> const allowed(r.search_moves.begin(), r.search_moves.end());
        EXPECT_EQ(groups(r.fen, r.lines, allowed).size(), 4u);
        EXPECT_TRUE(engine->control.root_moves.empty());
    }
}

// The mating line comes first, scored as the mate it is.
TEST_F(multipv_test, MatingLinesComeFirst) {
    std::string const fen = "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1"; // d1d8 mates
    engine->multipv = 3;
    search_settings settings;
    settings.depth = 4;
    EXPECT_EQ(uci::move_text(go(fen, settings)), "d1d8");
    auto const last = groups(fen, 3).back();
    EXPECT_EQ(last[0].pv, std::vector<std::string>{"d1d8"});
    EXPECT_EQ(last[0].score, 100000 - 1);
    EXPECT_LT(last[1].score, last[0].score);
}

// A stop in the middle of an iteration: the lines already searched at the new depth are not
// reported, the last complete iteration is repeated, and its best line gives the answer.
TEST_F(multipv_test, AStoppedIterationReportsNothingOfItsOwn) {
    for (std::uint64_t nodes : {20000u, 60000u, 150000u}) {
        SCOPED_TRACE(nodes);
        engine->multipv = 3;
        engine->forget();
        search_settings settings;
        settings.nodes = nodes;
        move const best = go(kiwipete, settings);
        auto const all = groups(kiwipete, 3);
        ASSERT_GE(all.size(), 2u);
        auto const& final_group = all.back();
        auto const& before = all[all.size() - 2];
        EXPECT_EQ(final_group[0].depth, before[0].depth);
        for (std::size_t j = 0; j < 3; ++j) EXPECT_EQ(final_group[j].pv, before[j].pv);
        EXPECT_EQ(uci::move_text(best), final_group[0].pv[0]);
    }
}

} // namespace
} // namespace varnel
