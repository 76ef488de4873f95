// The parallel search: helper threads share the cache and nothing else, never change what one
// thread does, and never let an illegal or late answer out.
#include "search/engine.h"
#include "search/search_settings.h"
#include "tests/support/info_line_check.h"
#include "tests/support/recording_io.h"
#include "tests/support/test_boards.h"
#include "uci/move_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace varnel {
namespace {

using testing::board_from;
using testing::recording_io;

// The info lines without their timing fields, which differ from run to run.
std::vector<std::string> untimed(std::vector<std::string> const& lines) {
    std::vector<std::string> out;
    for (auto const& line : lines) {
        std::string kept;
        auto const words = testing::words_of(line);
        for (std::size_t i = 0; i < words.size(); ++i) {
            if ((words[i] == "nps" || words[i] == "time") && i + 1 < words.size()) {
                ++i;
                continue;
            }
            kept += (kept.empty() ? "" : " ") + words[i];
        }
        out.push_back(kept);
    }
    return out;
}

struct threads_test : ::testing::Test {
    std::atomic<std::uint64_t> stops{0};
    std::atomic<uci::debug_setting> debug{uci::debug_setting::off};

    move go(engine::morvath& engine, std::string const& fen, search_settings settings,
            std::vector<std::string>& lines) {
        engine.board = board_from(fen);
        return testing::search_recording(engine, {&stops, 0}, recording_io{&lines, nullptr, ""}, &debug, settings);
    }
    static search_settings depth(std::uint32_t d) {
        search_settings s;
        s.depth = d;
        return s;
    }
};

constexpr char const* positions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r1bqkb1r/pppp1Qpp/2n2n2/4p3/2B1P3/8/PPPP1PPP/RNB1K1NR b KQkq - 0 4", // mated
    "2r3k1/pp3ppp/8/3R4/8/8/PPr2PPP/3R2K1 w - - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", // mate in one
};

TEST_F(threads_test, FourThreadsAnswerALegalMoveAtEveryDepth) {
    auto engine = std::make_unique<engine::morvath>();
    engine->set_threads(4);
    for (auto const* fen : positions) {
        auto const legal = board_from(fen).list_moves();
        for (std::uint32_t d = 1; d <= 8; ++d) {
            std::vector<std::string> lines;
            move const best = go(*engine, fen, depth(d), lines);
            if (legal.empty()) {
                EXPECT_EQ(best, 0) << fen;
                continue;
            }
            EXPECT_NE(std::find(legal.begin(), legal.end(), best), legal.end())
                << fen << " depth " << d << ": " << uci::move_text(best);
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(testing::field(lines.back(), "depth"), std::to_string(d)) << fen;
        }
    }
}

// Helpers that were made and dropped again leave nothing behind: one thread searches exactly as
// a new engine does, line for line.
TEST_F(threads_test, OneThreadAgainSearchesExactlyAsANewEngine) {
    auto used = std::make_unique<engine::morvath>();
    used->set_threads(4);
    std::vector<std::string> ignored;
    go(*used, positions[1], depth(7), ignored);
    used->set_threads(1);
    used->forget();
    auto fresh = std::make_unique<engine::morvath>();
    for (auto const* fen : {positions[0], positions[3]}) {
        std::vector<std::string> a, b;
        move const ma = go(*used, fen, depth(9), a);
        move const mb = go(*fresh, fen, depth(9), b);
        EXPECT_EQ(ma, mb) << fen;
        EXPECT_EQ(untimed(a), untimed(b)) << fen;
    }
}

// A weakened search runs on its own thread: with four threads it searches exactly as with one,
// so a level plays the same whatever "Threads" says (the choice among lines is seeded per
// engine, so only the lines searched are compared).
TEST_F(threads_test, AWeakenedSearchIgnoresTheHelpers) {
    auto one = std::make_unique<engine::morvath>();
    auto four = std::make_unique<engine::morvath>();
    four->set_threads(4);
    for (auto* e : {one.get(), four.get()}) {
        e->limit_strength = true;
        e->elo = 1700;
    }
    std::vector<std::string> a, b;
    go(*one, positions[1], depth(64), a);
    go(*four, positions[1], depth(64), b);
    auto lines_a = untimed(a), lines_b = untimed(b);
    // The last line may be the chosen move's, which differs with the seed.
    std::size_t const depths = std::min(lines_a.size(), lines_b.size()) - 1;
    ASSERT_GE(depths, 3u);
    lines_a.resize(depths);
    lines_b.resize(depths);
    EXPECT_EQ(lines_a, lines_b);
}

// "nodes" counts every thread's nodes: four threads stop near the limit, not four times past it,
// and the helpers are idle once the answer is there.
TEST_F(threads_test, TheNodeLimitCountsEveryThreadAndHelpersEndWithTheSearch) {
    auto engine = std::make_unique<engine::morvath>();
    engine->set_threads(4);
    search_settings settings;
    settings.nodes = 200000;
    std::vector<std::string> lines;
    move const best = go(*engine, positions[1], settings, lines);
    EXPECT_NE(best, 0);
    ASSERT_FALSE(lines.empty());
    auto const reported = std::stoull(testing::field(lines.back(), "nodes"));
    EXPECT_GE(reported, 200000u);
    EXPECT_LT(reported, 400000u);
    auto const after = engine->helpers.visited();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(engine->helpers.visited(), after); // nobody searches any more
}

} // namespace
} // namespace varnel
