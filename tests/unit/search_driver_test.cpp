#include "search/engine.h"
#include "search/search_parameters.h"
#include "search/search_settings.h"
#include "tests/support/info_line_check.h"
#include "tests/support/recording_io.h"
#include "tests/support/test_boards.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace varnel {
namespace {

using namespace varnel::testing;

using testing::board_from;
using testing::legal_move;

struct driver_test : ::testing::Test {
    std::unique_ptr<engine::morvath> engine = std::make_unique<engine::morvath>();
    // The searches here are issued at stop count 0: raising the count stops them.
    std::atomic<std::uint64_t> stops{0};
    std::atomic<uci::debug_setting> debug{uci::debug_setting::off};
    std::vector<std::string> lines;

    move go(std::string const& fen, search_settings settings, std::string stop_on = "") {
        engine->board = board_from(fen);
        lines.clear();
        return testing::search_recording(*engine, {&stops, 0}, {&lines, &stops, stop_on}, &debug,
                                         settings);
    }
    move go_depth(std::string const& fen, std::uint32_t depth) {
        search_settings settings;
        settings.depth = depth;
        return go(fen, settings);
    }
    std::vector<std::string> info_lines() const { return testing::info_lines(lines); }
    std::string last_info() const {
        auto const info = info_lines();
        return info.empty() ? "" : info.back();
    }
};

TEST_F(driver_test, InfoLineHasTheExactLayout) {
    move const best = go_depth(std::string(start_position_fen), 3);
    auto const info = info_lines();
    ASSERT_EQ(info.size(), 3u);
    for (std::size_t i = 0; i < info.size(); ++i) {
        EXPECT_TRUE(is_info_line(info[i])) << info[i];
        EXPECT_EQ(field(info[i], "depth"), std::to_string(i + 1));
    }
    EXPECT_EQ(lines.size(), 3u); // debug off: nothing but the info lines
    EXPECT_NE(best, 0);
    EXPECT_NE(info.back().find(" pv " + uci::move_text(best)), std::string::npos);
}

TEST_F(driver_test, DepthOneWritesOneLine) {
    move const best = go_depth(std::string(start_position_fen), 1);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("info depth 1 seldepth ", 0), 0u) << lines[0];
    EXPECT_NE(best, 0);
}

TEST_F(driver_test, DepthZeroSearchesToTheDeepestDepth) {
    // Bare kings: every move below the root is an immediate draw, so all 41 passes are quick.
    go_depth("8/8/3k4/8/8/3K4/8/8 w - - 0 1", 0);
    auto const info = info_lines();
    ASSERT_EQ(info.size(), 41u);
    for (std::size_t i = 0; i < info.size(); ++i)
        EXPECT_EQ(field(info[i], "depth"), std::to_string(i + 1));
    EXPECT_NE(info.back().find("score cp 0"), std::string::npos);
}

struct mate_case {
    char const* fen;
    std::uint32_t depth;
    char const* mate;
    char const* first_move;
};

TEST_F(driver_test, FindsMatesWithExactDistances) {
    // Distances in moves: a mate at ply p is mate (p + 1) / 2, being mated at ply p mate -(p / 2).
    // The pruning may hide a mate at the depth that just reaches it; a few plies more find it,
    // and then at its true distance.
    mate_case const cases[] = {
        {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", 12, "mate 1", "d1d8"},
        {"7k/8/8/8/8/8/8/RR4K1 w - - 0 1", 12, "mate 2", nullptr},
        {"r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1", 12, "mate 2", "d5f6"},
        {"r1b1kb1r/pppp1ppp/5q2/4n3/3KP3/2N3PN/PPP4P/R1BQ1B1R b kq - 0 1", 12, "mate 3", "f8c5"},
        // The first move is a quiet one late in the order, reduced the most: it takes more.
        {"6k1/8/8/8/8/8/5PPP/R3R1K1 w - - 0 1", 20, "mate 3", nullptr},
        {"7k/5K1p/p6P/8/8/8/8/4R3 b - - 0 1", 12, "mate -1", "a6a5"},
    };
    for (auto const& c : cases) {
        engine->forget();
        move const best = go_depth(c.fen, c.depth);
        std::string const last = last_info();
        EXPECT_NE(last.find(std::string(" score ") + c.mate + " "), std::string::npos)
            << c.fen << "\n"
            << last;
        if (c.first_move) {
            EXPECT_EQ(uci::move_text(best), c.first_move) << c.fen;
        }
    }
}

TEST_F(driver_test, NoLegalMoveGivesTheZeroMove) {
    EXPECT_EQ(go_depth("k7/8/1Q6/8/8/8/8/7K b - - 0 1", 3), 0); // stalemate
    EXPECT_NE(last_info().find("score cp 0 "), std::string::npos) << last_info();
    EXPECT_EQ(go_depth("3R2k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1", 3), 0); // checkmated
    EXPECT_NE(last_info().find("score mate 0 "), std::string::npos) << last_info();
    EXPECT_TRUE(last_info().ends_with(" pv")) << last_info();
}

TEST_F(driver_test, EmptyCacheStillAnswersWithAMove) {
    engine->resize_cache(0);
    for (std::uint32_t depth : {1u, 2u, 4u}) {
        move const best = go_depth(std::string(start_position_fen), depth);
        EXPECT_NE(best, 0) << depth;
        EXPECT_EQ(info_lines().size(), depth);
    }
}

TEST_F(driver_test, DebugLinesOnlyWithDebugOn) {
    go_depth(std::string(start_position_fen), 2);
    EXPECT_EQ(lines.size(), 2u);

    debug = uci::debug_setting::on;
    go_depth(std::string(start_position_fen), 2);
    // Depth 1 searches the full window: its info line, then three counters. Every later depth
    // opens with its window (lastEval), then the info line and the counters.
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[0].rfind("info depth 1 ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("info string number of cache hits: ", 0), 0u);
    EXPECT_EQ(lines[2].rfind("info string number of quiescent nodes: ", 0), 0u);
    EXPECT_EQ(lines[3].rfind("info string number of traversed nodes: ", 0), 0u);
    EXPECT_EQ(lines[4].rfind("info string lastEval ", 0), 0u) << lines[4];
    auto const w = words_of(lines[4]); // info string lastEval S min S-margin max S+margin
    ASSERT_EQ(w.size(), 8u) << lines[4];
    EXPECT_EQ(w[4], "min");
    EXPECT_EQ(w[6], "max");
    int const margin = search_parameters{}.aspiration_margin;
    EXPECT_EQ(std::stoi(w[5]), std::stoi(w[3]) - margin);
    EXPECT_EQ(std::stoi(w[7]), std::stoi(w[3]) + margin);
    EXPECT_EQ(lines[5].rfind("info depth 2 ", 0), 0u);
    EXPECT_EQ(lines[6].rfind("info string number of cache hits: ", 0), 0u);
}

TEST_F(driver_test, AspirationFailureShowsOnlyInTheDebugText) {
    debug = uci::debug_setting::on;
    // The mate, once a depth reaches it, lies far outside the window around the last depth's
    // score (a queen won at once, by contrast, is seen from the first depth on).
    go_depth("7k/8/8/8/8/8/8/RR4K1 w - - 0 1", 8);
    int failures = 0;
    for (auto const& l : lines)
        if (auto const w = words_of(l); w.size() == 6 && l.starts_with("info string eval ") &&
                                        is_number(w[3], true) && w[4] == "failed" &&
                                        (w[5] == "low" || w[5] == "high"))
            ++failures;
    EXPECT_GT(failures, 0);
    EXPECT_EQ(info_lines().size(), 8u);
}

TEST_F(driver_test, StopRepeatsTheLastCompletedDepthAndPlaysItsMove) {
    debug = uci::debug_setting::on;
    // A first run learns the line that opens the iteration of depth 4 (depths 2 to 4 open a
    // window); the second run requests a stop on that line, so that iteration aborts at its first
    // node.
    go_depth(std::string(start_position_fen), 4);
    std::vector<std::string> openings;
    for (auto const& l : lines)
        if (l.rfind("info string lastEval ", 0) == 0) openings.push_back(l);
    ASSERT_EQ(openings.size(), 3u);

    engine->forget();
    move const best = go(std::string(start_position_fen), search_settings{}, openings[2]);
    auto const info = info_lines();
    ASSERT_EQ(info.size(), 4u);
    EXPECT_EQ(field(info[2], "depth"), "3");
    EXPECT_EQ(field(info[3], "depth"), "3");
    auto const pv_of = [](std::string const& l) { return l.substr(l.find(" pv")); };
    auto const score_of = [](std::string const& l) {
        return l.substr(l.find(" score"), l.find(" nodes") - l.find(" score"));
    };
    EXPECT_EQ(score_of(info[3]), score_of(info[2]));
    EXPECT_EQ(pv_of(info[3]), pv_of(info[2]));
    EXPECT_EQ(pv_of(info[3]).rfind(" pv " + uci::move_text(best), 0), 0u) << info[3];
}

TEST_F(driver_test, StopBeforeTheSearchStillReportsDepthOne) {
    stops = 1;
    move const best = go_depth(std::string(start_position_fen), 10);
    EXPECT_EQ(info_lines().size(), 1u);
    EXPECT_NE(best, 0);
}

TEST_F(driver_test, SameSearchAfterAClearGivesTheSameOutput) {
    move const first = go_depth(kiwipete, 6);
    auto const first_lines = without_clock_readings(lines);
    engine->forget();
    EXPECT_EQ(go_depth(kiwipete, 6), first);
    EXPECT_EQ(without_clock_readings(lines), first_lines);
}

TEST_F(driver_test, ClockLimitsTheSearch) {
    search_settings settings;
    settings.time_left[white] = std::chrono::milliseconds(300); // budget 15 ms
    settings.time_left[black] = std::chrono::milliseconds(300);
    move const best = go(std::string(start_position_fen), settings);
    EXPECT_NE(best, 0);
    EXPECT_FALSE(info_lines().empty());
    EXPECT_LT(info_lines().size(), 41u);

    settings.time_left[white] = std::chrono::milliseconds(0); // no budget at all
    EXPECT_NE(go(std::string(start_position_fen), settings), 0);
    EXPECT_EQ(info_lines().size(), 1u);

    // Only the side to move's clock counts: Black has none, so the depth limit decides.
    settings.time_left[black].reset();
    settings.depth = 5;
    EXPECT_NE(go("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", settings), 0);
    EXPECT_EQ(info_lines().size(), 5u);
}

TEST(ScoreText, MatesAreCountedInMoves) {
    struct row {
        int score;
        char const* kind;
        long long value;
    };
    row const rows[] = {
        {25, "cp ", 25},
        {-99999, "cp ", -99999},
        {mate_score - 1, "mate ", 1}, // mates with its move
        {mate_score - 2, "mate ", 1}, // (not reached: a mate is always at an odd ply)
        {mate_score - 3, "mate ", 2}, // mates with its second move
        {mate_score - 5, "mate ", 3},
        {-mate_score, "mate ", 0},     // already mated
        {2 - mate_score, "mate ", -1}, // mated on the opponent's next move
        {4 - mate_score, "mate ", -2},
        {mate_range_low, "mate ", (mate_score - mate_range_low + 1) / 2},
    };
    for (auto const& r : rows) {
        auto const [kind, value] = uci::score_text(r.score);
        EXPECT_STREQ(kind, r.kind) << r.score;
        EXPECT_EQ(value, r.value) << r.score;
    }
}

TEST_F(driver_test, NodeLimitEndsTheSearchTheSameWayEachTime) {
    search_settings settings;
    settings.nodes = 30000;
    engine->forget();
    move const first = go(kiwipete, settings);
    auto const first_info = info_lines();
    engine->forget();
    EXPECT_EQ(go(kiwipete, settings), first);
    auto const second_info = info_lines();
    ASSERT_EQ(second_info.size(), first_info.size());
    for (std::size_t i = 0; i < first_info.size(); ++i)
        EXPECT_EQ(nodes_of(second_info[i]), nodes_of(first_info[i]));
    std::uint64_t const nodes = nodes_of(first_info.back());
    EXPECT_GE(nodes, 30000u);
    EXPECT_LE(nodes, 32000u);
    EXPECT_LT(first_info.size(), 41u);
}

TEST_F(driver_test, SearchMovesRestrictTheRootAndLeaveItsCacheSlotAlone) {
    chessboard const start = board_from(std::string(start_position_fen));
    search_settings settings;
    settings.depth = 5;
    settings.search_moves = {legal_move(start, "a2a3"), legal_move(start, "h2h4")};
    engine->forget();
    move const best = go(std::string(start_position_fen), settings);
    EXPECT_TRUE(uci::move_text(best) == "a2a3" || uci::move_text(best) == "h2h4")
        << uci::move_text(best);
    for (auto const& l : info_lines()) {
        auto const first = field(l, "pv");
        EXPECT_TRUE(first == "a2a3" || first == "h2h4") << l;
    }
    // The restricted root's value is not the position's: nothing of it is kept.
    EXPECT_FALSE(engine->control.cached_eval(start, 0));
    EXPECT_TRUE(engine->control.root_moves.empty());

    // Moves that are not legal here restrict nothing.
    settings.search_moves = {make_move(12, 36)}; // e2e5
    EXPECT_NE(go(std::string(start_position_fen), settings), 0);
    EXPECT_EQ(info_lines().size(), 5u);
}

TEST_F(driver_test, MateLimitStopsAtTheFirstProof) {
    search_settings settings;
    settings.mate = 3;
    engine->forget();
    go("6k1/8/8/8/8/8/5PPP/R3R1K1 w - - 0 1", settings);
    auto const info = info_lines();
    ASSERT_GE(info.size(), 2u);
    EXPECT_NE(info.back().find(" score mate 3 "), std::string::npos) << info.back();
    EXPECT_EQ(info[info.size() - 2].find(" score mate "), std::string::npos);
}

TEST_F(driver_test, InfiniteAndPonderIgnoreTheClock) {
    for (bool const ponder : {false, true}) {
        search_settings settings;
        settings.time_left[white] = std::chrono::milliseconds(0); // would end it at depth 1
        settings.depth = 4;
        (ponder ? settings.ponder : settings.infinite) = true;
        go(std::string(start_position_fen), settings);
        EXPECT_EQ(info_lines().size(), 4u) << ponder;
    }
}

TEST_F(driver_test, FixedMoveTimeLimitsTheSearch) {
    search_settings settings;
    settings.move_time = std::chrono::milliseconds(0); // no time at all
    EXPECT_NE(go(std::string(start_position_fen), settings), 0);
    EXPECT_EQ(info_lines().size(), 1u);

    engine->move_overhead_ms = 100;
    settings.move_time = std::chrono::milliseconds(100); // nothing left after the overhead
    EXPECT_NE(go(std::string(start_position_fen), settings), 0);
    EXPECT_EQ(info_lines().size(), 1u);
}

// Draws by repetition reached from a FEN that carries a halfmove clock: the clock counts moves
// the history never saw, and the positions the history holds must still be compared.
TEST_F(driver_test, RepetitionsAfterAFenWithAClockAreDraws) {
    struct row {
        char const* fen;
        std::vector<char const*> moves;
        std::string answer;
    };
    std::vector<row> const rows{
        // Black, a queen down, takes the draw by going back.
        {"rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
         {"g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1"},
         "f6g8"},
        {"rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 10 1",
         {"g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1"},
         "f6g8"},
        // White, a rook and queen down, checks for ever: Qh5+ Kg8 Qe8+ Kh7 Qh5+.
        {"8/6pk/8/8/8/5QK1/q7/1r6 w - - 30 60", {"f3h5", "h7g8", "h5e8", "g8h7"}, "e8h5"},
        {"8/6pk/8/8/8/5QK1/q7/1r6 w - - 30 60", {}, "f3h5"},
    };
    for (auto const& r : rows) {
        SCOPED_TRACE(r.fen);
        engine->board = board_from(r.fen);
        for (auto word : r.moves) engine->board.do_move(legal_move(engine->board, word));
        engine->forget();
        lines.clear();
        search_settings settings;
        settings.depth = 10;
        move const best = testing::search_recording(*engine, {&stops, 0}, {&lines, nullptr, ""},
                                                    &debug, settings);
        EXPECT_EQ(uci::move_text(best), r.answer);
        EXPECT_EQ(field(last_info(), "score"), "cp") << last_info();
        EXPECT_NE(last_info().find(" score cp 0 "), std::string::npos) << last_info();
    }
}

TEST(TranspositionCache, HashfullSamplesTheFirstThousandSlots) {
    auto cache = std::make_unique<transposition_cache>();
    EXPECT_EQ(cache->hashfull(), 0u);
    for (std::size_t i = 0; i < 250; ++i) (*cache)[i * 2].save({.key = i + 1});
    (*cache)[5000].save({.key = 1}); // outside the sample
    EXPECT_EQ(cache->hashfull(), 250u);
    for (std::size_t i = 0; i < 1000; ++i) (*cache)[i].save({.key = 7});
    EXPECT_EQ(cache->hashfull(), 1000u);
    cache->resize(0);
    EXPECT_EQ(cache->hashfull(), 0u);
}

} // namespace
} // namespace varnel
