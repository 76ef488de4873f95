// A teacher's scores for the fit: reading its "info" lines, rewriting training lines, the teacher
// program's output (the same whatever the number of workers), and the teacher scores' own scale.
#include "program_output.h"
#include "tuning/fit.h"
#include "tuning/teacher.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace varnel::tuning {
namespace {

struct info_case {
    std::string line;
    std::optional<int> score;
};

TEST(TeacherReading, TheScoreOfAnInfoLine) {
    int const mate = teacher_mate_score;
    std::vector<info_case> const cases{
        {"info depth 12 seldepth 18 multipv 1 score cp 35 nodes 20000 nps 900000 pv e2e4", 35},
        {"info depth 3 score cp -120 pv d7d5", -120},
        {"info depth 9 score mate 3 pv h5f7", mate},
        {"info depth 9 score mate -2 pv g8h8", -mate},
        {"info depth 20 score cp 99999 pv a1a2", mate}, // clamped to the mate score
        {"info depth 20 score cp 25 wdl 400 500 100 nodes 10 pv e2e4", 25},
        {"info depth 14 score cp 40 lowerbound nodes 100", std::nullopt},
        {"info depth 14 score cp 40 upperbound nodes 100", std::nullopt},
        {"info depth 10 multipv 2 score cp 10 pv e2e4", std::nullopt},
        {"info depth 10 nodes 500 nps 1000", std::nullopt},
        {"info string score cp 50", std::nullopt},
        {"info depth 5 score cp abc pv e2e4", std::nullopt},
        {"info depth 5 score elo 10", std::nullopt},
        {"bestmove e2e4 ponder e7e5", std::nullopt},
        {"", std::nullopt},
        {"info depth 5 score cp\t7\r", 7},
    };
    for (auto const& c : cases) EXPECT_EQ(score_of_info(c.line), c.score) << c.line;
}

struct line_case {
    std::string line;
    int white_score;
    std::optional<std::string> rewritten;
};

TEST(TeacherReading, ATrainingLineTakesTheTeachersScore) {
    std::string const fen = "rn1q1bnr/pppkpp1p/3p2p1/8/5Pb1/6P1/PPPPP2P/RNBQKBNR w KQ - 4 5";
    std::vector<line_case> const cases{
        {fen + " | 0.5 | 96", -40, fen + " | 0.5 | -40"},
        {fen + " | 1 | 96 | 7", 12, fen + " | 1 | 12"},
        {fen + " | 0 |", 3, fen + " | 0 | 3"},
        {fen + " | 0.5", 3, std::nullopt},
        {fen, 3, std::nullopt},
        {" | 0.5 | 1", 3, std::nullopt},
        {fen + " |  | 1", 3, std::nullopt},
    };
    for (auto const& c : cases) EXPECT_EQ(with_score(c.line, c.white_score), c.rewritten) << c.line;
    EXPECT_EQ(fen_of("  " + fen + "  | 0.5 | 96"), fen);
    EXPECT_EQ(side_sign_of(fen), 1);
    EXPECT_EQ(side_sign_of("8/8/8/8/8/8/8/K6k b - - 0 1"), -1);
    EXPECT_EQ(side_sign_of("8/8/8/8/8/8/8/K6k"), std::nullopt);
    EXPECT_EQ(side_sign_of("8/8/8/8/8/8/8/K6k x - - 0 1"), std::nullopt);
}

TEST(TeacherProcess, AProgramThatIsNoEngineIsRefused) {
    EXPECT_THROW(uci_process("/bin/true", {}), std::runtime_error);
    EXPECT_THROW(uci_process("/nonexistent/engine", {}), std::runtime_error);
}

TEST(TeacherProcess, ScoresArePositionsSideToMoveViews) {
    uci_process teacher(std::string(MORVATH_BIN_DIR) + "/morvath-avx2", {{"Hash", "1"}});
    // White mates in one (Rd8): the side to move wins.
    EXPECT_EQ(teacher.score_position("6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", 2000),
              teacher_mate_score);
    // Black to move, a queen down: bad for the side to move.
    auto const down = teacher.score_position("4k3/8/8/8/8/8/3QPPP1/4K3 b - - 0 1", 2000);
    ASSERT_TRUE(down);
    EXPECT_LT(*down, -500);
}

std::string run(std::string const& command, int* status = nullptr) {
    return varnel::testing::program_output(command, status);
}

// The teacher program, with this engine as the teacher: every readable line comes back with a
// score from White's view, in input order, the same whatever the number of workers.
TEST(TeacherProgram, WritesEveryLineWithItsScoreWhateverTheWorkers) {
    std::string const input = ::testing::TempDir() + "teacher_input.txt";
    std::vector<std::string> const lines{
        "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1 | 0.5 | 20",
        "4k3/8/8/8/8/8/3QPPP1/4K3 b - - 0 1 | 1 | 900",
        "not a training line",
        "4k3/8/8/8/8/8/3QPPP1/4K3 w - - 0 1 | 1 | 900",
        "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3 | 0 | 15",
        "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1 | 1 | 30",
        "4k3/3qppp1/8/8/8/8/8/4K3 w - - 0 1 | 0 | -900",
    };
    {
        std::ofstream out(input);
        for (auto const& l : lines) out << l << '\n';
    }
    std::string const program = std::string(MORVATH_BIN_DIR) + "/morvath-teacher --engine " +
                                MORVATH_BIN_DIR + "/morvath-avx2 --data " + input +
                                " --nodes 1500 --hash 1 2>/dev/null";
    int status = -1;
    std::string const one = run(program + " --threads 1", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(one, run(program + " --threads 3"));

    std::istringstream written(one);
    std::vector<std::string> out;
    for (std::string l; std::getline(written, l);) out.push_back(l);
    ASSERT_EQ(out.size(), lines.size() - 1);
    std::vector<int> scores;
    for (std::size_t i = 0, j = 0; i < lines.size(); ++i) {
        if (lines[i] == "not a training line") continue;
        auto const bar = out[j].rfind('|');
        EXPECT_EQ(out[j].substr(0, bar), lines[i].substr(0, lines[i].rfind('|'))) << out[j];
        scores.push_back(std::stoi(out[j].substr(bar + 1)));
        ++j;
    }
    EXPECT_GT(scores[1], 500); // White a queen up, Black to move
    EXPECT_GT(scores[2], 500); // the same, White to move
    EXPECT_EQ(scores[4], teacher_mate_score);
    EXPECT_LT(scores[5], -500); // Black a queen up
}

TEST(TeacherProgram, BadArgumentsAndAMissingEngineFail) {
    std::string const program = std::string(MORVATH_BIN_DIR) + "/morvath-teacher";
    int status = -1;
    run(program + " --data x 2>/dev/null", &status);
    EXPECT_EQ(status, 2);
    run(program + " --engine e --data x --nodes 0 2>/dev/null", &status);
    EXPECT_EQ(status, 2);
    run(program + " --engine e --data x --option =1 2>/dev/null", &status);
    EXPECT_EQ(status, 2);
    run(program + " --engine /nonexistent --data /nonexistent 2>/dev/null", &status);
    EXPECT_EQ(status, 1);
}

// Teacher scores on a scale twice ours: their own K comes out half the evaluation's, and our own
// positions have none.
TEST(TeacherScale, TheTeachersScoresGetTheirOwnScale) {
    double const k = 0.004;
    training_set data;
    linear_position const p{};
    for (int s = -600; s <= 600; s += 50) {
        int const wins = int(std::lround(100 / (1 + std::exp(-k * s))));
        for (int i = 0; i < 100; ++i) {
            double const result = i < wins ? 1.0 : 0.0;
            data.add(p, result, s, score_source::own);
            data.add(p, result, 2 * s, score_source::teacher);
        }
    }
    EXPECT_NEAR(fit_score_scale(data, score_source::own), k, k * 0.03);
    EXPECT_NEAR(fit_score_scale(data, score_source::teacher), k / 2, k * 0.03);

    training_set own_only;
    own_only.add(p, 1.0, 100);
    EXPECT_EQ(fit_score_scale(own_only, score_source::teacher), 0);
}

} // namespace
} // namespace varnel::tuning
