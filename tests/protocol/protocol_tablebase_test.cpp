// Sessions with the engine program and the tablebase options: what each setting reports, on which
// stream, and what a search with tables loaded shows.
#include "board/fen.h"
#include "tests/support/info_line_check.h"
#include "tests/support/protocol_harness.h"
#include "tests/support/tablebase_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sys/wait.h>
#include <variant>

using namespace protocol_test;

namespace {

namespace fs = std::filesystem;

std::string trying(std::string const& name, std::string const& value) {
    return "info string trying to set option '" + name + "' to '" + value + "'";
}

std::string failed_for(std::string const& name) {
    return "info string Option '" + name + "' found, but failed to parse its value";
}

std::string const out_of_bounds = "info string Value out of bounds ;_;";

bool has_line(lines const& all, std::string const& line) {
    return std::find(all.begin(), all.end(), line) != all.end();
}

// A folder of tables with faults of every kind beside one good table.
struct damaged_tables {
    fs::path folder = fs::temp_directory_path() / ("morvath-damaged-" + std::to_string(getpid()));

    damaged_tables() {
        fs::create_directories(folder);
        fs::path const shared = varnel::testing::shared_tables();
        fs::copy_file(shared / "KBvK.rtbw", folder / "KBvK.rtbw");
        // Cut short: not a whole number of blocks.
        std::ifstream whole(shared / "KRvK.rtbw", std::ios::binary);
        std::string bytes(100, '\0');
        whole.read(bytes.data(), 100);
        std::ofstream(folder / "KRvK.rtbw", std::ios::binary) << bytes;
        // A DTZ table under a WDL table's name.
        fs::copy_file(shared / "KQvK.rtbz", folder / "KQvK.rtbw");
        // Not a file at all.
        fs::create_directories(folder / "KPvK.rtbw");
    }
    ~damaged_tables() {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

// A folder of links to the shared tables: the same tables under another path, which the engine
// must hand to the library afresh.
struct linked_tables {
    fs::path folder = fs::temp_directory_path() / ("morvath-linked-" + std::to_string(getpid()));

    linked_tables() {
        fs::create_directories(folder);
        for (auto const& entry : fs::directory_iterator(varnel::testing::shared_tables()))
            fs::create_symlink(entry.path(), folder / entry.path().filename());
    }
    ~linked_tables() {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

// A folder of links to the shared WDL tables alone, as users often have them: no DTZ tables.
struct wdl_only_tables {
    fs::path folder = fs::temp_directory_path() / ("morvath-wdl-only-" + std::to_string(getpid()));

    wdl_only_tables() {
        fs::create_directories(folder);
        for (auto const& entry : fs::directory_iterator(varnel::testing::shared_tables()))
            if (entry.path().extension() == ".rtbw")
                fs::create_symlink(entry.path(), folder / entry.path().filename());
    }
    ~wdl_only_tables() {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

// Random legal positions of three or four pieces, without castling or en passant, from `seed`.
std::vector<std::string> random_endgames(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::string const extras = "QRBNPqrbnp";
    std::vector<std::string> fens;
    while (fens.size() < count) {
        std::string placed(64, '1');
        std::string pieces = "Kk";
        for (int i = 0; i < 2; ++i) pieces += extras[random() % extras.size()];
        for (char p : pieces) {
            std::size_t square = random() % 64;
            while (placed[square] != '1') square = random() % 64;
            placed[square] = p;
        }
        std::string fen;
        for (int rank = 7; rank >= 0; --rank)
            fen += placed.substr(std::size_t(rank) * 8, 8) + (rank ? "/" : "");
        fen += random() % 2 ? " w - - 0 1" : " b - - 0 1";
        // The reader takes "11" for two empty squares; it refuses pawns on the last ranks and a
        // side not to move in check.
        if (std::holds_alternative<varnel::chessboard>(varnel::read_fen(fen))) fens.push_back(fen);
    }
    return fens;
}

} // namespace

TEST(ProtocolTablebases, EverySettingReportsWhatItFound) {
    MORVATH_NEED_SHARED_TABLES();
    damaged_tables const damaged;
    std::string const shared = varnel::testing::shared_tables();
    std::string const bad = damaged.folder.string();
    struct row {
        std::string line;
        lines expected; // diagnostics that must be among those written
    };
    std::vector<row> const rows{
        {"setoption name SyzygyPath value " + shared,
         {"info string Found 35 tablebases, up to 4 pieces"}},
        {"setoption name SyzygyPath value /no/such/folder",
         {"info string Tablebase folder '/no/such/folder' not found",
          "info string No tablebases found in '/no/such/folder'"}},
        {"setoption name SyzygyPath value ::", {"info string No tablebases found in '::'"}},
        {"setoption name SyzygyPath value /no/such/folder:" + shared,
         {"info string Tablebase folder '/no/such/folder' not found",
          "info string Found 35 tablebases, up to 4 pieces"}},
        {"setoption name SyzygyPath value " + bad,
         {"info string Tablebase file '" + bad + "/KRvK.rtbw' is incomplete: left out",
          "info string Tablebase file '" + bad + "/KQvK.rtbw' is not a Syzygy table: left out",
          "info string Tablebase file '" + bad + "/KPvK.rtbw' cannot be read: left out",
          "info string Found 1 tablebases, up to 3 pieces"}},
        {"setoption name SyzygyPath value <empty>", {}},
        {"setoption name SyzygyProbeDepth value 0",
         {out_of_bounds, failed_for("SyzygyProbeDepth")}},
        {"setoption name SyzygyProbeDepth value 101",
         {out_of_bounds, failed_for("SyzygyProbeDepth")}},
        {"setoption name SyzygyProbeDepth value 5", {}},
        {"setoption name SyzygyProbeLimit value 8",
         {out_of_bounds, failed_for("SyzygyProbeLimit")}},
        {"setoption name SyzygyProbeLimit value 0", {}},
        {"setoption name Syzygy50MoveRule value maybe", {failed_for("Syzygy50MoveRule")}},
        {"setoption name Syzygy50MoveRule value false", {}},
    };
    engine_session engine;
    for (auto const& r : rows) {
        SCOPED_TRACE(r.line);
        engine.send(r.line);
        auto output = engine.sync();
        ASSERT_NE(output.back(), timed_out);
        // Standard output carries the echo and the answer to the sync, nothing of the library's.
        auto const space = r.line.find(" value ");
        std::string const name = r.line.substr(15, space - 15);
        EXPECT_EQ(output, (lines{trying(name, r.line.substr(space + 7)), "readyok"}));
        auto const diagnostics = engine.available(stream::diagnostics);
        for (auto const& line : r.expected) EXPECT_TRUE(has_line(diagnostics, line)) << line;
        if (r.expected.empty()) {
            for (auto const& line : diagnostics)
                EXPECT_EQ(line.find("Tablebase"), std::string::npos) << line;
        }
    }
}

// With tables loaded every "info" line counts their hits; without, the field is not there.
TEST(ProtocolTablebases, InfoLinesCountHitsOnlyWithTables) {
    MORVATH_NEED_SHARED_TABLES();
    engine_session engine;
    auto const info_of = [&] {
        engine.send("position fen 8/8/4k3/8/8/4K3/4P3/8 w - - 0 1");
        engine.send("go depth 6");
        return varnel::testing::info_lines(engine.output_until_prefix("bestmove"));
    };
    for (auto const& line : info_of()) EXPECT_EQ(line.find(" tbhits "), std::string::npos) << line;
    engine.send("setoption name SyzygyPath value " + varnel::testing::shared_tables());
    auto const with_tables = info_of();
    ASSERT_FALSE(with_tables.empty());
    for (auto const& line : with_tables) {
        auto const hits = line.find(" hashfull ");
        ASSERT_NE(hits, std::string::npos) << line;
        EXPECT_NE(line.find(" tbhits ", hits), std::string::npos) << line;
        EXPECT_LT(line.find(" tbhits "), line.find(" time ")) << line;
    }
    // The win shows as a large score in centipawns, never as a mate the search has not proved.
    EXPECT_NE(with_tables.back().find(" score cp 89"), std::string::npos) << with_tables.back();
}

// The WDL tables judge a position as if its clock were 0. Under the fifty-move rule a root whose
// clock already draws it is a draw, whatever they say; with the rule off, or a fresh clock, the
// win stands.
TEST(ProtocolTablebases, WdlOnlyRootVerdictsHeedTheClock) {
    MORVATH_NEED_SHARED_TABLES();
    wdl_only_tables const tables;
    struct row {
        bool rule50;
        std::string fen;
        std::string score; // the last info line's score
    };
    for (auto const& r : {
             row{true, "8/8/8/4k3/8/8/8/4K2R b - - 98 100", " score cp 0 "},
             row{true, "8/8/8/4k3/8/8/8/4K2R b - - 0 100", " score cp -89"},
             row{false, "8/8/8/4k3/8/8/8/4K2R b - - 0 100", " score cp -89"},
         }) {
        SCOPED_TRACE(r.fen + (r.rule50 ? " (fifty-move rule)" : " (no rule)"));
        engine_session engine;
        engine.send("setoption name SyzygyPath value " + tables.folder.string());
        engine.send(std::string("setoption name Syzygy50MoveRule value ") +
                    (r.rule50 ? "true" : "false"));
        engine.send("position fen " + r.fen);
        engine.send("go depth 6");
        auto const info = varnel::testing::info_lines(engine.output_until_prefix("bestmove"));
        ASSERT_FALSE(info.empty());
        EXPECT_NE(info.back().find(r.score), std::string::npos) << info.back();
    }
}

// Testers' managers set every option again before each game. With two threads searching, setting
// the tables before every game must neither bring the engine down nor let the library's own noise
// reach standard error; setting the same folder again reports the same find. The sequence sets the
// same tables twice, then under another path, which loads them anew each time.
TEST(ProtocolTablebases, TwoThreadsSurviveTheTablesSetBeforeEveryGame) {
    MORVATH_NEED_SHARED_TABLES();
    linked_tables const linked;
    std::string const paths[] = {varnel::testing::shared_tables(), varnel::testing::shared_tables(),
                                 linked.folder.string()};
    std::size_t const games = 300;
    engine_session engine;
    engine.send("setoption name Threads value 2");
    auto const positions = random_endgames(games, 37);
    for (std::size_t i = 0; i < games; ++i) {
        engine.send("setoption name SyzygyPath value " + paths[i % 3]);
        engine.send("ucinewgame");
        engine.send("position fen " + positions[i]);
        engine.send("go movetime 20");
        auto const output = engine.output_until_prefix("bestmove");
        ASSERT_NE(output.back(), timed_out) << "game " << i << ": " << positions[i];
    }
    auto const diagnostics = engine.available(stream::diagnostics);
    EXPECT_EQ(std::count(diagnostics.begin(), diagnostics.end(),
                         "info string Found 35 tablebases, up to 4 pieces"),
              std::ptrdiff_t(games));
    for (auto const& line : diagnostics) EXPECT_TRUE(line.starts_with("info string ")) << line;
}

// The folders of links: none when every table file is good (the library reads the folders
// themselves); one, named by the engine's process, when a file is left out; and a folder that a
// killed engine left behind is swept when the next one is made.
TEST(ProtocolTablebases, LinkFoldersOnlyWhenNeededAndNoneLeftBehind) {
    MORVATH_NEED_SHARED_TABLES();
    // A temporary folder of this test's own, for the engine too: another test's engine, running
    // beside this one, would sweep the abandoned folder as soon as it made a folder of links.
    struct private_temporary {
        std::optional<std::string> before;
        fs::path folder = fs::temp_directory_path() / ("morvath-tmp-" + std::to_string(getpid()));
        private_temporary() {
            if (char const* t = std::getenv("TMPDIR")) before = t;
            fs::create_directories(folder);
            setenv("TMPDIR", folder.c_str(), 1);
        }
        ~private_temporary() {
            if (before)
                setenv("TMPDIR", before->c_str(), 1);
            else
                unsetenv("TMPDIR");
            std::error_code ignored;
            fs::remove_all(folder, ignored);
        }
    } const own;
    fs::path const temporary = fs::temp_directory_path();
    ASSERT_EQ(temporary, own.folder);
    // A process that has ended: its number names the abandoned folder.
    pid_t const gone = fork();
    if (gone == 0) _exit(0);
    waitpid(gone, nullptr, 0);
    fs::path const abandoned = temporary / ("morvath-syzygy-" + std::to_string(gone) + "-AbCdEf");
    fs::create_directories(abandoned);
    auto const links_of = [&](pid_t pid) {
        std::vector<fs::path> found;
        std::string const prefix = "morvath-syzygy-" + std::to_string(pid) + "-";
        for (auto const& entry : fs::directory_iterator(temporary))
            if (entry.path().filename().string().starts_with(prefix)) found.push_back(entry.path());
        return found;
    };
    damaged_tables const damaged;
    engine_session engine;
    engine.send("setoption name SyzygyPath value " + varnel::testing::shared_tables());
    ASSERT_NE(engine.sync().back(), timed_out);
    EXPECT_TRUE(links_of(engine.pid()).empty());
    EXPECT_TRUE(fs::exists(abandoned)); // nothing made, nothing swept
    engine.send("setoption name SyzygyPath value " + damaged.folder.string());
    ASSERT_NE(engine.sync().back(), timed_out);
    EXPECT_EQ(links_of(engine.pid()).size(), 1u);
    EXPECT_FALSE(fs::exists(abandoned));
    std::error_code ignored;
    fs::remove_all(abandoned, ignored);
}
