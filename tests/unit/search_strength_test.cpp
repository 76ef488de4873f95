// Playing below full strength: the knobs of each level, the choice among the best lines, and
// whole weakened searches against full ones.
#include "search/engine.h"
#include "search/strength_limit.h"
#include "tests/support/recording_io.h"
#include "tests/support/test_boards.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace varnel {
namespace {

using engine::root_line;
using engine::strength_knobs;
using testing::board_from;
using testing::legal_move;

// White's rook guards the back rank: a rook move along the a-file, or onto e1 where the black
// rook takes it, lets ...Re1 mate.
constexpr char const* back_rank = "4r1k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1";

root_line line(chessboard const& board, std::string const& move_text, int score) {
    root_line l;
    l.pv.push_back(legal_move(board, move_text));
    l.score = score;
    return l;
}

// How often each index is chosen over many seeds.
std::vector<int> choices(chessboard const& board, std::vector<root_line> const& lines,
                         strength_knobs const& knobs, int draws = 400) {
    std::vector<int> counts(lines.size(), 0);
    for (int seed = 0; seed < draws; ++seed)
        ++counts.at(engine::choose_line(board, lines, knobs, engine::mix_seed(seed)));
    return counts;
}

TEST(StrengthLimit, KnobsStrengthenWithTheSkill) {
    auto previous = engine::knobs_for_skill(0.0);
    for (int step = 1; step <= 20; ++step) {
        auto const k = engine::knobs_for_skill(step / 20.0);
        SCOPED_TRACE(step);
        EXPECT_GE(k.nodes, previous.nodes);
        EXPECT_LE(k.spread, previous.spread);
        EXPECT_LE(k.max_loss, previous.max_loss);
        EXPECT_GE(k.lines, 1u);
        EXPECT_LE(k.lines, previous.lines);
        EXPECT_TRUE(k.shuns_mate_in_one);
        previous = k;
    }
    EXPECT_FALSE(engine::knobs_for_skill(0.0).shuns_mate_in_one);
    // The weakest levels choose among several lines, the strongest play the best one.
    EXPECT_GE(engine::knobs_for_skill(0.0).lines, 6u);
    EXPECT_EQ(engine::knobs_for_skill(1.0).lines, 1u);
    EXPECT_GT(engine::knobs_for_skill(1.0).nodes, 100 * engine::knobs_for_skill(0.0).nodes);
}

TEST(StrengthLimit, SkillFollowsTheRatingWithinItsRange) {
    EXPECT_EQ(engine::skill_for_elo(engine::lowest_elo), 0.0);
    EXPECT_EQ(engine::skill_for_elo(engine::lowest_elo - 500), 0.0);
    EXPECT_GT(engine::skill_for_elo(engine::highest_elo), 0.9);
    EXPECT_EQ(engine::skill_for_elo(engine::highest_elo + 500), 1.0);
    double previous = 0.0;
    for (int elo = engine::lowest_elo; elo <= engine::highest_elo; elo += 25) {
        double const s = engine::skill_for_elo(elo);
        EXPECT_GE(s, previous) << elo;
        previous = s;
    }
    EXPECT_LT(engine::lowest_elo, engine::default_elo);
    EXPECT_LT(engine::default_elo, engine::highest_elo);
}

TEST(StrengthLimit, MateInOneIsSeen) {
    chessboard const board = board_from(back_rank);
    struct row {
        char const* move;
        bool allows;
    };
    for (auto const& r : {row{"a1a2", true}, row{"a1a5", true}, row{"a1b1", false},
                          row{"a1e1", true}, row{"h2h3", false}, row{"g1f1", false}}) {
        SCOPED_TRACE(r.move);
        EXPECT_EQ(engine::allows_mate_in_one(board, legal_move(board, r.move)), r.allows);
    }
}

TEST(StrengthLimit, TheChoiceDependsOnTheSeedAlone) {
    chessboard const board = board_from(testing::kiwipete);
    std::vector<root_line> const lines{line(board, "e2a6", 20), line(board, "d5e6", 10),
                                       line(board, "g2h3", 0), line(board, "e5g6", -5)};
    auto const knobs = engine::knobs_for_skill(0.3);
    std::set<std::size_t> seen;
    for (std::uint64_t seed = 0; seed < 50; ++seed) {
        auto const first = engine::choose_line(board, lines, knobs, seed);
        EXPECT_EQ(engine::choose_line(board, lines, knobs, seed), first);
        seen.insert(first);
    }
    EXPECT_GE(seen.size(), 3u); // close scores: the choice varies from seed to seed
}

TEST(StrengthLimit, LinesBeyondTheLossOrIntoMateAreNeverChosen) {
    chessboard const board = board_from(testing::kiwipete);
    strength_knobs knobs;
    knobs.spread = 400;
    knobs.max_loss = 100;
    knobs.shuns_mate_in_one = false;
    std::vector<root_line> const lines{line(board, "e2a6", 0), line(board, "d5e6", -60),
                                       line(board, "g2h3", -150),
                                       line(board, "e5g6", 6 - mate_score)};
    auto const counts = choices(board, lines, knobs);
    EXPECT_GT(counts[0], 0);
    EXPECT_GT(counts[1], 0);
    EXPECT_EQ(counts[2], 0);
    EXPECT_EQ(counts[3], 0);

    // A mate found is always played.
    std::vector<root_line> mating{line(board, "e2a6", mate_score - 3), line(board, "d5e6", 0)};
    EXPECT_EQ(choices(board, mating, knobs)[0], 400);
}

TEST(StrengthLimit, AMoveThatAllowsMateInOneIsShunnedAboveTheLowestLevel) {
    chessboard const board = board_from(back_rank);
    // The search at a low level may not see the mate: the rook move scores best.
    std::vector<root_line> const lines{line(board, "a1a2", 10), line(board, "h2h3", 0),
                                       line(board, "a1b1", -5)};
    strength_knobs knobs = engine::knobs_for_skill(0.0);
    knobs.spread = 300;
    knobs.max_loss = 500;
    EXPECT_GT(choices(board, lines, knobs)[0], 0);
    knobs.shuns_mate_in_one = true;
    auto const counts = choices(board, lines, knobs);
    EXPECT_EQ(counts[0], 0);
    EXPECT_GT(counts[1] + counts[2], 0);
}

struct weakened_search : ::testing::Test {
    std::atomic<std::uint64_t> stops{0};
    std::atomic<uci::debug_setting> debug{uci::debug_setting::off};

    move play(engine::morvath& e, std::string const& fen, search_settings const& settings,
              std::vector<std::string>* lines) {
        e.board = board_from(fen);
        e.forget();
        return testing::search_recording(e, {&stops, 0}, {lines, nullptr, ""}, &debug, settings);
    }
};

// Middle-game positions with several playable moves.
std::vector<std::string> const positions{
    testing::kiwipete,
    "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
    "rnbqkb1r/pp2pppp/3p1n2/8/3NP3/8/PPP2PPP/RNBQKB1R w KQkq - 1 5",
    "r1bq1rk1/ppp2ppp/2np1n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQ1RK1 w - - 0 7",
    "r2q1rk1/pp2bppp/2n1pn2/3p4/3P4/2NBPN2/PP3PPP/R2Q1RK1 w - - 0 10",
    "2r2rk1/pp1bqppp/2n1pn2/3p4/3P4/P1NBPN2/1PQ2PPP/2R2RK1 w - - 3 14",
    "r4rk1/1pp1qppp/p1np1n2/4p3/2B1P1b1/2NP1N2/PPPQ1PPP/R4RK1 w - - 0 10",
    "rnbq1rk1/ppp1bppp/4pn2/3p4/2PP4/5NP1/PP2PPBP/RNBQ1RK1 b - - 1 6",
    // Threats to answer: many moves lose material, which a strong level sees.
    "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR b KQkq - 3 4",
    "r1b1kbnr/pppp1ppp/2n5/4p1q1/3PP3/5N2/PPP2PPP/RNBQKB1R b KQkq - 0 4",
};

// The full engine's judgement of a move: a depth-10 search of that move alone, in centipawns from
// the mover's view (a mate counts as 10000). The judge must see further than the strongest level
// it judges, which searches some 75,000 nodes; a shallower judge both misses what that level
// sees and condemns sound moves it cannot yet tell from blunders.
int value_of(weakened_search& fixture, std::string const& fen, move m) {
    engine::morvath reference;
    search_settings settings;
    settings.depth = 10;
    settings.search_moves = {m};
    std::vector<std::string> lines;
    fixture.play(reference, fen, settings, &lines);
    for (auto l = lines.rbegin(); l != lines.rend(); ++l) {
        std::istringstream words(*l);
        for (std::string word; words >> word;) {
            if (word != "score") continue;
            std::string kind;
            int value = 0;
            words >> kind >> value;
            if (kind == "mate") return value > 0 ? 10000 : -10000;
            return value;
        }
    }
    ADD_FAILURE() << "no score for " << fen;
    return 0;
}

// Over 10 positions and 4 seeds, the weakest level gives away far more than the strongest, by the
// full engine's judgement of the moves they chose. Moves are compared by value rather than by
// whether they are the full engine's own choice: these positions have several moves about as
// good, and the strongest level may choose any of them. The strongest level searches about as
// deep as the judge, so what it is charged is mostly the judge's own error (a few moves the
// judge calls 1.4 pawns worse); the weakest must give away twice that and 5 centipawns a choice
// more.
TEST_F(weakened_search, AWeakLevelGivesAwayMoreThanAStrongOne) {
    long weak_loss = 0, strong_loss = 0;
    int weak_deviations = 0;
    for (auto const& fen : positions) {
        SCOPED_TRACE(fen);
        std::vector<std::string> ignored;
        engine::morvath reference;
        search_settings full;
        full.depth = 10;
        move const best = play(reference, fen, full, &ignored);
        // The levels often choose the same moves: each is judged once.
        std::map<move, int> values;
        auto const judged = [&](move m) {
            auto const [entry, added] = values.try_emplace(m, 0);
            if (added) entry->second = value_of(*this, fen, m);
            return entry->second;
        };
        int const best_value = judged(best);
        for (int round = 0; round < 4; ++round) {
            for (int const elo : {engine::lowest_elo, engine::highest_elo}) {
                engine::morvath limited;
                limited.limit_strength = true;
                limited.elo = elo;
                limited.strength_seed = std::uint64_t(round);
                move const m = play(limited, fen, search_settings{}, &ignored);
                ASSERT_NE(m, 0);
                int const loss = std::max(0, best_value - judged(m));
                (elo == engine::lowest_elo ? weak_loss : strong_loss) += loss;
                if (elo == engine::lowest_elo) weak_deviations += m != best;
            }
        }
    }
    EXPECT_GT(weak_deviations, 20); // of 40: the weakest level seldom plays the best move
    EXPECT_GT(weak_loss, 2 * strong_loss + 40 * 5) << weak_loss << " against " << strong_loss;
}

TEST_F(weakened_search, TheLastReportStartsWithTheMovePlayedAndLimitsStillHold) {
    engine::morvath limited;
    limited.limit_strength = true;
    limited.elo = engine::lowest_elo;
    for (std::uint64_t seed = 0; seed < 8; ++seed) {
        limited.strength_seed = seed;
        std::vector<std::string> lines;
        search_settings settings;
        settings.depth = 2;
        move const m = play(limited, positions[1], settings, &lines);
        ASSERT_FALSE(lines.empty());
        EXPECT_NE(lines.back().find(" pv " + uci::move_text(m)), std::string::npos) << lines.back();
        for (auto const& l : lines) EXPECT_EQ(l.find("info depth 3 "), std::string::npos) << l;
        EXPECT_EQ(lines.back().find(" multipv "), std::string::npos); // one line asked for
    }
}

TEST_F(weakened_search, WithTheLimitOffTheRatingChangesNothing) {
    search_settings settings;
    settings.depth = 6;
    std::vector<std::string> plain_lines, rated_lines;
    engine::morvath plain;
    engine::morvath rated;
    rated.elo = engine::lowest_elo;
    move const a = play(plain, positions[3], settings, &plain_lines);
    move const b = play(rated, positions[3], settings, &rated_lines);
    EXPECT_EQ(a, b);
    ASSERT_EQ(plain_lines.size(), rated_lines.size());
    // Nodes and principal variations agree; only the timing fields may differ.
    auto const without_timing = [](std::string l) {
        for (std::string const key : {" nps ", " time "}) {
            auto const at = l.find(key);
            if (at == std::string::npos) continue;
            auto const end = l.find(' ', at + key.size());
            l.erase(at, end - at);
        }
        return l;
    };
    for (std::size_t i = 0; i < plain_lines.size(); ++i)
        EXPECT_EQ(without_timing(plain_lines[i]), without_timing(rated_lines[i]));
}

} // namespace
} // namespace varnel
