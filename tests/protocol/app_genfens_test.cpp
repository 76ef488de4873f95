// "genfens", OpenBench's request for data-generation openings: the reading of its words from a
// table, and the engine program asked on its command line and in a session (the lines' form,
// legal positions, the seed, the book, and diagnostics for requests it cannot serve).
#include "app/genfens.h"
#include "board/fen.h"
#include "tests/support/engine_program.h"
#include "tests/support/program_output.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace varnel::app {
namespace {

using varnel::testing::run_engine;

TEST(Genfens, ReadFromTable) {
    struct row {
        std::string words;
        bool read = false;
        std::uint64_t count = 0, seed = 0;
        std::string book = {};
        unsigned plies = 0, extra = 0;
        int margin = 0;
        std::uint64_t nodes = 0;
        std::size_t notes = 0;
    };
    auto const d = genfens_defaults();
    unsigned const p = d.random_plies, x = d.extra_random_plies;
    int const m = d.opening_margin;
    auto const n = d.nodes;
    std::vector<row> const cases = {
        {"10 seed 7 book None", true, 10, 7, "", p, x, m, n, 0},
        {"10 seed 7 book None ", true, 10, 7, "", p, x, m, n, 0}, // OpenBench's empty extras
        {"3 book Books/a.epd seed 18446744073709551615", true, 3, 18446744073709551615ull,
         "Books/a.epd", p, x, m, n, 0},
        {"5 seed 1 book none plies 6 extra 0 margin 120 nodes 800", true, 5, 1, "", 6, 0, 120, 800,
         0},
        {"0 seed 2 book None", true, 0, 2, "", p, x, m, n, 0},
        {"4", true, 4, 0, "", p, x, m, n, 0},
        // Unknown words and unreadable values are noted and leave the defaults.
        {"4 seed 7 book None depth 5", true, 4, 7, "", p, x, m, n, 1},
        {"4 seed x plies 101 extra 2 margin -5 nodes 0", true, 4, 0, "", p, x, m, n, 5},
        {"4 seed 3 frob", true, 4, 3, "", p, x, m, n, 1},
        {"x seed 1 book None", false},
        {"-3 seed 1", false},
        {"4x", false},
        {"99999999999999999999999", false},
        {"", false},
    };
    for (auto const& c : cases) {
        auto const read = read_genfens(c.words);
        auto const* r = std::get_if<genfens_request>(&read);
        ASSERT_EQ(r != nullptr, c.read) << c.words;
        if (!r) {
            EXPECT_FALSE(std::get<std::string>(read).empty());
            continue;
        }
        EXPECT_EQ(r->count, c.count) << c.words;
        EXPECT_EQ(r->seed, c.seed) << c.words;
        EXPECT_EQ(r->book, c.book) << c.words;
        EXPECT_EQ(r->openings.random_plies, c.plies) << c.words;
        EXPECT_EQ(r->openings.extra_random_plies, c.extra) << c.words;
        EXPECT_EQ(r->openings.opening_margin, c.margin) << c.words;
        EXPECT_EQ(r->openings.nodes, c.nodes) << c.words;
        EXPECT_EQ(r->notes.size(), c.notes) << c.words;
    }
}

// The lines of `text` that start with OpenBench's prefix, the prefix taken off, after checking
// that nothing but such lines is on standard output.
std::vector<std::string> fens_of(std::string const& output) {
    std::vector<std::string> fens;
    std::istringstream lines(output);
    std::string const prefix = "info string genfens ";
    for (std::string line; std::getline(lines, line);) {
        EXPECT_EQ(line.rfind(prefix, 0), 0u) << line;
        if (line.rfind(prefix, 0) == 0) fens.push_back(line.substr(prefix.size()));
    }
    return fens;
}

// A position to play from: legal as FEN text (six fields, read back to the same text), the side
// not to move not in check, and a legal move for the side to move.
void expect_playable(std::string const& fen) {
    auto read = read_fen(fen);
    auto* board = std::get_if<chessboard>(&read);
    ASSERT_NE(board, nullptr) << fen << ": " << std::get<std::string>(read);
    std::istringstream fields(fen);
    std::vector<std::string> words{std::istream_iterator<std::string>(fields), {}};
    ASSERT_EQ(words.size(), 6u) << fen;
    EXPECT_EQ(write_fen(*board, unsigned(std::stoul(words[5]))), fen);
    side const to_move = board->side_to_move;
    EXPECT_FALSE(board->attackers_of(board->king_squares[opponent(to_move)], to_move).any()) << fen;
    EXPECT_FALSE(board->list_moves().empty()) << fen;
}

TEST(Genfens, CommandLineGivesPlayablePositionsFromTheSeed) {
    auto const run = run_engine("'genfens 24 seed 7 book None' quit");
    EXPECT_EQ(run.status, 0) << run.diagnostics;
    EXPECT_EQ(run.diagnostics, "");
    auto const fens = fens_of(run.output);
    ASSERT_EQ(fens.size(), 24u) << run.output;
    for (auto const& fen : fens) expect_playable(fen);
    // Openings of 8 random plies and a ninth in about half of them: both sides get the move.
    std::set<std::string> const distinct(fens.begin(), fens.end());
    EXPECT_GE(distinct.size(), 23u);
    std::size_t black = 0;
    for (auto const& fen : fens) black += fen.find(" b ") != std::string::npos;
    EXPECT_GT(black, 3u);
    EXPECT_LT(black, 21u);

    // The same seed gives the same positions, in a session too; another seed others.
    EXPECT_EQ(fens_of(run_engine("'genfens 24 seed 7 book None' quit").output), fens);
    auto const session = run_engine("", "uci\ngenfens 24 seed 7 book None\nquit\n");
    auto const from_session = session.output.substr(session.output.find("uciok\n") + 6);
    EXPECT_EQ(fens_of(from_session), fens);
    auto const other = fens_of(run_engine("'genfens 24 seed 8 book None' quit").output);
    ASSERT_EQ(other.size(), 24u);
    std::size_t shared = 0;
    for (auto const& fen : other) shared += distinct.count(fen);
    EXPECT_LE(shared, 2u);
    // Position i does not depend on how many were asked for.
    auto const fewer = fens_of(run_engine("'genfens 5 seed 7 book None' quit").output);
    EXPECT_EQ(fewer, std::vector<std::string>(fens.begin(), fens.begin() + 5));
}

// Without a book, position i is the opening of morvath-datagen's game i with the same seed and
// genfens's settings: one code draws both. The game's first data line is its opening, unless the
// search's move there is a capture or a promotion (then the next quiet position comes first), so
// most seeds, not all, show it.
TEST(Genfens, PositionsAreTheOpeningsOfTheDataGenerator) {
    int same = 0;
    for (int seed = 1; seed <= 5; ++seed) {
        auto const fens = fens_of(
            run_engine("'genfens 1 seed " + std::to_string(seed) + " book None' quit").output);
        ASSERT_EQ(fens.size(), 1u);
        auto const line = varnel::testing::program_output(
            std::string(MORVATH_BIN_DIR) + "/morvath-datagen --games 1 --seed " +
            std::to_string(seed) + " --extra-random-plies 1 --opening-margin 300 2>/dev/null");
        same += line.substr(0, line.find(" | ")) == fens[0];
    }
    EXPECT_GE(same, 3);
}

TEST(Genfens, PositionsComeFromTheBook) {
    // Every line of the book lacks White's queen (as EPD with operations, as FEN with its clocks),
    // and one is no position at all: every position drawn lacks it too, as no random line of nine
    // plies can promote a pawn.
    auto const dir = std::filesystem::path(::testing::TempDir()) / "genfens_book";
    std::filesystem::create_directories(dir);
    auto const book = (dir / "queenless.epd").string();
    std::ofstream(book) << "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNB1KBNR w KQkq - id \"no queen\";\n"
                        << "this line is no position\n"
                        << "\n"
                        << "rnbqkbnr/pppp1ppp/8/4p3/8/8/PPPPPPPP/RNB1KBNR w KQkq e6 0 2\n";
    auto const run = run_engine("'genfens 16 seed 3 book " + book + " margin 0' quit");
    EXPECT_EQ(run.status, 0) << run.diagnostics;
    auto const fens = fens_of(run.output);
    ASSERT_EQ(fens.size(), 16u) << run.output << run.diagnostics;
    for (auto const& fen : fens) {
        expect_playable(fen);
        auto const placement = fen.substr(0, fen.find(' '));
        EXPECT_EQ(placement.find('Q'), std::string::npos) << fen;
    }
    EXPECT_EQ(fens_of(run_engine("'genfens 16 seed 3 book " + book + " margin 0' quit").output),
              fens);
    std::filesystem::remove_all(dir);
}

// Requests that cannot be served get a diagnostic and no position; the engine ends normally.
// No diagnostic may read as a position: OpenBench reads both streams as one and takes every line
// that starts with "info string genfens " for one.
TEST(Genfens, BadRequestsGetDiagnostics) {
    struct row {
        std::string line, diagnostic_names;
        std::size_t positions;
    };
    std::vector<row> const cases = {
        {"genfens x seed 1 book None", "'x'", 0},
        {"genfens", "count", 0},
        {"genfens 3 seed 1 book /nonexistent/book.epd", "/nonexistent/book.epd", 0},
        {"genfens 2 seed 1 book None depth 5 frob", "'depth 5'", 2}, // ignored, with a note
    };
    for (auto const& c : cases) {
        for (bool const on_command_line : {true, false}) {
            auto const run = on_command_line ? run_engine("'" + c.line + "' quit")
                                             : run_engine("", c.line + "\nquit\n");
            EXPECT_EQ(run.status, 0) << c.line;
            EXPECT_EQ(fens_of(run.output).size(), c.positions) << c.line;
            EXPECT_NE(run.diagnostics.find("info string "), std::string::npos) << c.line;
            EXPECT_NE(run.diagnostics.find(c.diagnostic_names), std::string::npos)
                << c.line << ": " << run.diagnostics;
            EXPECT_EQ(run.diagnostics.find("info string genfens "), std::string::npos)
                << run.diagnostics;
        }
    }
}

} // namespace
} // namespace varnel::app
