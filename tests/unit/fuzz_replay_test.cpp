// The saved fuzz inputs (the seed corpus and the inputs that once found a fault) run through the
// same harness bodies as the fuzzers, so that the sanitizer and thread-sanitizer test builds see
// them too; and the harness itself, whose checks and bounds the fuzzers rely on.
#include "fuzz/fuzz_inputs.h"
#include "tests/support/file_contents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace varnel::fuzz {
namespace {

namespace fs = std::filesystem;

// The inputs saved for one target in fuzz/<folder>/<target>, by name; none when the folder does
// not exist (git keeps no empty folder).
std::vector<fs::path> saved_inputs(std::string const& folder, std::string const& target) {
    fs::path const dir = fs::path(MORVATH_FUZZ_DIR) / folder / target;
    std::vector<fs::path> files;
    if (!fs::is_directory(dir)) return files;
    for (auto const& entry : fs::directory_iterator(dir))
        if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// Runs `check` on every saved input of the target; the seed corpus must not be missing.
template <class Check>
void replay(std::string const& target, Check check) {
    ASSERT_FALSE(saved_inputs("corpus", target).empty()) << "no seeds for " << target;
    for (auto const* folder : {"corpus", "regressions"}) {
        for (auto const& file : saved_inputs(folder, target)) {
            SCOPED_TRACE(file.string());
            check(testing::file_contents(file.string()));
        }
    }
}

TEST(FuzzReplay, CommandInputs) {
    replay("command", [](std::string const& input) {
        EXPECT_EQ(command_problems(run_command_input(input)), "");
    });
}

TEST(FuzzReplay, PositionInputs) {
    replay("position",
           [](std::string const& input) { EXPECT_EQ(run_position_input(input).problem, ""); });
}

TEST(FuzzReplay, ReaderInputs) {
    replay("reader", [](std::string const& input) { EXPECT_EQ(run_reader_input(input), ""); });
}

TEST(FuzzHarness, BoundsSearchesBenchesAndCache) {
    struct row {
        char const* line;
        char const* sent;
    };
    for (auto const& r : {
             row{"go", "go nodes 300"},
             row{"  go\tdepth 30  infinite\r", "go nodes 300 depth 30 infinite"},
             row{"go nodes 7", "go nodes 300 nodes 7"},
             row{"go nodes 5000 depth 3", "go nodes 300 nodes 300 depth 3"},
             row{"go nodes 99999999999999999999999", "go nodes 300 nodes 300"},
             row{"go nodes -5", "go nodes 300 nodes 300"}, // reads as 2^64 - 5
             row{"go depth x nodes 900", "go nodes 300 depth x nodes 300"},
             row{"go searchmoves e2e4 nodes", "go nodes 300 searchmoves e2e4 nodes"},
             row{"setoption name Hash value 4096", "setoption name Hash value 16"},
             row{"setoption name Hash value 64MB", "setoption name Hash value 16MB"},
             row{"setoption name Hash value 99999999999", "setoption name Hash value 16"},
             row{"setoption  name Hash value 16", "setoption  name Hash value 16"},
             row{"setoption name Hash value -1", "setoption name Hash value -1"},
             row{"setoption name Hash value x", "setoption name Hash value x"},
             row{"setoption name Move Overhead value 5000",
                 "setoption name Move Overhead value 5000"},
             row{"bench", "bench 1"},
             row{"bench 30", "bench 2"},
             row{"bench 1", "bench 1"},
             row{"bench x", "bench x"},
             row{"bench 0", "bench 0"},
             row{"genfens 1000 seed 7 book None", "genfens 2 seed 7 nodes 300"},
             row{"genfens 1 book /dev/zero margin 50", "genfens 1 margin 50 nodes 300"},
             row{"genfens 99999999999999999999999 nodes 9000", "genfens 2 nodes 9000 nodes 300"},
             row{"genfens x seed", "genfens x seed  nodes 300"},
             row{"genfens", "genfens  nodes 300"},
             row{"goes nodes 9000", "goes nodes 9000"},
             row{"isready", "isready"},
             row{"", ""},
         }) {
        EXPECT_EQ(bounded_command_line(r.line), r.sent) << r.line;
    }
}

TEST(FuzzHarness, CountsCommandsAndReplies) {
    struct row {
        char const* input;
        std::size_t go, bestmove, uci, isready;
        bool quit;
    };
    for (auto const& r : {
             row{"uci\nisready\n\nisready", 0, 0, 1, 2, false},
             row{"position startpos\ngo depth 40\n", 1, 1, 0, 0, false},
             // The end of the input stops the searches that wait for "stop".
             row{"position startpos\ngo infinite\ngo ponder\n", 2, 2, 0, 0, false},
             row{"go\r\nstop\r\nisready\r\n", 1, 1, 0, 1, false}, // no position: "0000"
             row{"ucinewgame\n  go  ponder\nponderhit\nuci\n", 1, 1, 1, 0, false},
             row{"isready\nquit\nisready\ngo\n", 0, 0, 0, 1, true}, // nothing after quit is read
             // quit stops the searches and answers them, those still queued too.
             row{"position startpos\ngo infinite\ngo depth 40\nquit\n", 2, 2, 0, 0, true},
             // A pondering search that a new position abandons goes unanswered, with a note
             // that stands for its answer; a perft's total answers its go.
             row{"position startpos\ngo ponder\nposition startpos\ngo depth 2\n", 2, 2, 0, 0,
                 false},
             row{"position startpos\ngo perft 2\nisready\n", 1, 1, 0, 1, false},
             // "readyok" waits for the new game, even when the input ends right after it.
             row{"ucinewgame\nisready\n", 0, 0, 0, 1, false},
         }) {
        auto const s = run_command_input(r.input);
        EXPECT_EQ(s.go, r.go) << r.input;
        EXPECT_EQ(s.bestmove, r.bestmove) << r.input;
        EXPECT_EQ(s.uci, r.uci) << r.input;
        EXPECT_EQ(s.uciok, r.uci) << r.input;
        EXPECT_EQ(s.isready, r.isready) << r.input;
        EXPECT_EQ(s.readyok, r.isready) << r.input;
        EXPECT_EQ(s.quit, r.quit) << r.input;
        EXPECT_FALSE(s.gave_up_waiting) << r.input;
    }
}

TEST(FuzzHarness, CommandProblemsNameWhatWasMissed) {
    struct row {
        command_summary summary;
        bool fine;
    };
    for (auto const& r : {
             row{{.go = 2, .bestmove = 2}, true},
             row{{.go = 2, .bestmove = 1}, false},
             // quit answers every search and readiness still queued.
             row{{.go = 2, .bestmove = 1, .quit = true}, false},
             row{{.go = 1, .bestmove = 2, .quit = true}, false},
             row{{.go = 2, .bestmove = 2, .quit = true}, true},
             row{{.isready = 1}, false},
             row{{.isready = 2, .readyok = 1, .quit = true}, false},
             row{{.isready = 1, .readyok = 2, .quit = true}, false},
             row{{.uci = 3, .uciok = 3}, true},
             row{{.uciok = 1}, false},
             row{{.go = 1, .bestmove = 1, .gave_up_waiting = true}, false},
         }) {
        EXPECT_EQ(command_problems(r.summary).empty(), r.fine)
            << command_problems(r.summary) << " (go " << r.summary.go << ", bestmove "
            << r.summary.bestmove << ")";
    }
}

TEST(FuzzHarness, PlaysPositionsAndBareFens) {
    std::string const kiwipete =
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
    struct row {
        std::string input;
        bool accepted;
        std::size_t moves_played, legal_moves;
        bool bare_fen_accepted;
    };
    for (auto const& r : {
             row{"startpos", true, 0, 20, false},
             row{"startpos moves e2e4 e7e5", true, 2, 29, false},
             row{"startpos moves e2e4 e2e4 e7e5", true, 1, 20, false}, // ends at the illegal one
             row{"fen " + kiwipete, true, 0, 48, false},
             row{"fen " + kiwipete + " moves e1g1", true, 1, 43, false},
             // Not an argument of "position" (which then keeps the start position), but a FEN.
             row{kiwipete, true, 0, 20, true},
             row{"fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", true, 0, 0, false}, // stalemate
             row{"fen 8/8/8/8/8/8/8/8 w - - 0 1", false, 0, 0, false},
             row{"", true, 0, 20, false},
         }) {
        auto const s = run_position_input(r.input);
        EXPECT_EQ(s.problem, "") << r.input;
        EXPECT_EQ(s.accepted, r.accepted) << r.input;
        EXPECT_EQ(s.moves_played, r.moves_played) << r.input;
        EXPECT_EQ(s.legal_moves, r.legal_moves) << r.input;
        EXPECT_EQ(s.bare_fen_accepted, r.bare_fen_accepted) << r.input;
    }
}

} // namespace
} // namespace varnel::fuzz
