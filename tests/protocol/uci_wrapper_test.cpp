// The adapter in one process: its jobs on the worker thread, the commands answered at once, the
// shutdown, and the queue underneath. Run under TSan these are the race tests of the adapter.
#include "board/fen.h"
#include "search/strength_limit.h"
#include "tests/support/uci_reply.h"
#include "uci/wrapper.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <sstream>
#include <thread>

namespace varnel::uci {
namespace {

using namespace std::chrono_literals;
using lines = std::vector<std::string>;

// Everything the adapter writes, by stream, with a way to wait for a line.
class transcript {
  public:
    void add(bool diagnostic, std::string line) {
        std::lock_guard lock(mutex);
        (diagnostic ? diagnostics : output).push_back(std::move(line));
        changed.notify_all();
    }

    // Waits until standard output holds `count` lines that begin with `prefix`.
    bool wait_for(std::string_view prefix, std::size_t count = 1) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 20s, [&] { return count_of(prefix) >= count; });
    }

    std::size_t count(std::string_view prefix) {
        std::lock_guard lock(mutex);
        return count_of(prefix);
    }

    lines output_lines() {
        std::lock_guard lock(mutex);
        return output;
    }
    lines diagnostic_lines() {
        std::lock_guard lock(mutex);
        return diagnostics;
    }

  private:
    std::size_t count_of(std::string_view prefix) const {
        return std::size_t(std::count_if(output.begin(), output.end(),
                                         [&](auto const& l) { return l.starts_with(prefix); }));
    }

    std::mutex mutex;
    std::condition_variable changed;
    lines output;
    lines diagnostics;
};

struct capture_io {
    transcript* log;

    template <class... Pieces>
    void write_line(Pieces const&... pieces) const {
        std::ostringstream line;
        (line << ... << pieces);
        log->add(false, line.str());
    }
    template <class... Pieces>
    void write_diagnostic(Pieces const&... pieces) const {
        std::ostringstream line;
        line << "info string ";
        (line << ... << pieces);
        log->add(true, line.str());
    }
};

// An engine whose search runs until it is stopped, and records what it was asked.
struct blocking_engine : engine::morvath {
    inline static std::atomic<int> started{0};

    template <class Control, class Settings>
    move search(Control limits, Settings settings) {
        depths.push_back(settings.depth);
        started.fetch_add(1);
        while (!limits.stop.requested()) std::this_thread::sleep_for(1ms);
        return make_move(12, 28);
    }

    std::vector<std::uint32_t> depths; // touched only under the adapter's engine lock
};

// An engine whose search returns at once.
struct quick_engine : engine::morvath {
    template <class Control, class Settings>
    move search(Control limits, Settings settings) {
        depths.push_back(settings.depth);
        stopped_at_start.push_back(limits.stop.requested());
        root_moves.push_back(settings.search_moves);
        return make_move(12, 28);
    }

    std::vector<std::uint32_t> depths;
    std::vector<bool> stopped_at_start;
    std::vector<std::vector<move>> root_moves; // the searchmoves each search was given
};

// An engine whose first search throws, as when the system refuses a thread or memory.
struct failing_engine : engine::morvath {
    int searches = 0;
    template <class Control, class Settings>
    move search(Control, Settings) {
        if (searches++ == 0) throw std::runtime_error("no thread for you");
        return make_move(12, 28);
    }
};

template <class Engine>
using adapter = wrapper<Engine, capture_io>;

// Returns once every job queued before it has run.
template <class Adapter>
void wait_for_jobs(Adapter& a) {
    std::promise<void> done;
    auto reached = done.get_future();
    a.jobs.push([&done] {
        done.set_value();
        return true;
    });
    ASSERT_EQ(reached.wait_for(20s), std::future_status::ready);
}

bool wait_until(std::function<bool()> const& condition) {
    for (auto const deadline = std::chrono::steady_clock::now() + 20s;
         std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(1ms))
        if (condition()) return true;
    return false;
}

// Whether the quick engine's first search has run (false if it never does): its answer may still
// wait for a stop.
bool searched_once(adapter<quick_engine>& a) {
    return wait_until([&a] {
        std::lock_guard lock(a.engine_mutex);
        return a.engine.depths.size() == 1;
    });
}

// Starts a search on the blocking engine and returns once it runs (false if it never starts).
bool start_blocking_search(adapter<blocking_engine>& a) {
    blocking_engine::started = 0;
    a.ucinewgame();
    a.go({});
    return wait_until([] { return blocking_engine::started == 1; });
}

TEST(Wrapper, AnswersAtOnceWhileASearchRuns) {
    transcript log;
    adapter<blocking_engine> a(capture_io{&log});
    ASSERT_TRUE(start_blocking_search(a));
    a.isready();
    a.uci();
    a.debug(debug_setting::on);
    a.do_register();
    // The tune build's options come last, before "uciok" (uci/tunable_options.h).
    auto const tunable = [] {
        lines options;
        if (tune_build)
            for (auto const& p : tunable_parameters)
                options.push_back("option name " + std::string(p.name) + " type spin default " +
                                  std::to_string(p.value) + " min " + std::to_string(p.min) +
                                  " max " + std::to_string(p.max));
        return options;
    }();
    auto shown = log.output_lines();
    ASSERT_GE(shown.size(), tunable.size() + 1);
    EXPECT_EQ(lines(shown.end() - 1 - std::ptrdiff_t(tunable.size()), shown.end() - 1), tunable);
    shown.erase(shown.end() - 1 - std::ptrdiff_t(tunable.size()), shown.end() - 1);
    lines expected{"readyok"};
    for (auto const& line : varnel::testing::uci_reply()) expected.push_back(line);
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(a.debug_state.load(), debug_setting::on);
    a.stop();
    ASSERT_TRUE(log.wait_for("bestmove"));
    EXPECT_EQ(log.output_lines().back(), "bestmove e2e4");
}

TEST(Wrapper, StopAfterGoReachesASearchStillInTheQueue) {
    transcript log;
    adapter<blocking_engine> a(capture_io{&log});
    ASSERT_TRUE(start_blocking_search(a));
    a.go({});
    a.stop();
    ASSERT_TRUE(log.wait_for("bestmove", 2));
    EXPECT_EQ(blocking_engine::started, 2);
}

// An interface stepping through a game sends "stop", "position" and "go" at once: the stop ends
// the searches before it, and the "go" after it starts one that runs until its own stop.
TEST(Wrapper, AStopEndsTheSearchesBeforeItAndNoneAfterIt) {
    transcript log;
    adapter<blocking_engine> a(capture_io{&log});
    ASSERT_TRUE(start_blocking_search(a));
    a.go({});
    a.stop();
    a.position(board_position{});
    a.go({});
    ASSERT_TRUE(log.wait_for("bestmove", 2));
    ASSERT_TRUE(wait_until([] { return blocking_engine::started == 3; }));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(log.count("bestmove"), 2u);
    a.stop();
    ASSERT_TRUE(log.wait_for("bestmove", 3));
}

TEST(Wrapper, ReadyokWaitsForTheJobsQueuedBeforeIt) {
    transcript log;
    adapter<quick_engine> a(capture_io{&log});
    // With nothing to wait for it is answered on the spot.
    a.isready();
    EXPECT_EQ(log.count("readyok"), 1u);

    std::promise<void> gate;
    std::shared_future<void> const opened = gate.get_future().share();
    a.jobs.push([opened] {
        opened.wait();
        return true;
    });
    a.ucinewgame();
    a.isready();
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(log.count("readyok"), 1u);
    gate.set_value();
    ASSERT_TRUE(log.wait_for("readyok", 2));
    std::lock_guard lock(a.engine_mutex);
    EXPECT_TRUE(a.engine.has_position);
}

TEST(Wrapper, PositionEndsTheRunningSearchAndTheOneQueuedBehindIt) {
    transcript log;
    adapter<blocking_engine> a(capture_io{&log});
    ASSERT_TRUE(start_blocking_search(a));
    a.go({});
    a.position(board_position{"7k/8/8/8/8/8/6q1/7K w - - 0 1", {}});
    ASSERT_TRUE(log.wait_for("bestmove", 2));
    wait_for_jobs(a);
    std::lock_guard lock(a.engine_mutex);
    EXPECT_EQ(a.engine.board.king_squares[white], 7);
    EXPECT_EQ(a.engine.depths.size(), 2u);
}

// Only jobs that leave the running search alone are queued: a "position" would stop it, and the
// worker could then start the "go" behind it before the adapter is destroyed.
TEST(Wrapper, ShutdownRunsQueuedJobsAndAnswersEverySearch) {
    transcript log;
    {
        adapter<blocking_engine> a(capture_io{&log});
        ASSERT_TRUE(start_blocking_search(a));
        a.go({});
        a.setoption({"Hash", "1"});
        a.go({});
    }
    // The searches queued before the shutdown ran stopped, and answered.
    EXPECT_EQ(blocking_engine::started, 3);
    EXPECT_EQ(log.output_lines(), (lines{"info string trying to set option 'Hash' to '1'",
                                         "bestmove e2e4", "bestmove e2e4", "bestmove e2e4"}));
}

TEST(Wrapper, GoWithoutAPositionAnswersTheNullMoveWithoutSearching) {
    transcript log;
    adapter<quick_engine> a(capture_io{&log});
    a.go({});
    ASSERT_TRUE(log.wait_for("bestmove"));
    a.position(board_position{"8/8/8 w", {}});
    a.go({});
    ASSERT_TRUE(log.wait_for("bestmove", 2));
    EXPECT_EQ(log.output_lines(), (lines{"bestmove 0000", "bestmove 0000"}));
    std::string const none =
        "info string No position to search: send \"position\" or \"ucinewgame\" first";
    EXPECT_EQ(log.diagnostic_lines(),
              (lines{none, "info string a FEN needs at least four fields", none}));
    wait_for_jobs(a);
    std::lock_guard lock(a.engine_mutex);
    EXPECT_TRUE(a.engine.depths.empty());
    EXPECT_FALSE(a.engine.has_position);
}

TEST(Wrapper, AStopBeforeGoLeavesItsSearchRunningAndGoPassesItsSettings) {
    transcript log;
    adapter<quick_engine> a(capture_io{&log});
    a.stop();
    a.ucinewgame();
    search_settings s;
    s.depth = 7;
    a.go(s);
    ASSERT_TRUE(log.wait_for("bestmove"));
    wait_for_jobs(a);
    std::lock_guard lock(a.engine_mutex);
    EXPECT_EQ(a.engine.depths, std::vector<std::uint32_t>{7});
    EXPECT_EQ(a.engine.stopped_at_start, std::vector<bool>{false});
}

// An infinite or pondering search that ends on its own (here at once) still answers only when
// something ends it: stop, a new position, ponderhit, or the adapter going away.
TEST(Wrapper, InfiniteAndPonderHoldTheAnswerUntilTheSearchIsEnded) {
    using ender = std::function<void(adapter<quick_engine>&)>;
    struct row {
        char const* what;
        bool ponder;
        ender end;
    };
    std::vector<row> const rows{
        {"stop", false, [](auto& a) { a.stop(); }},
        {"position", false, [](auto& a) { a.position(board_position{}); }},
        {"ucinewgame", false, [](auto& a) { a.ucinewgame(); }},
        {"stop pondering", true, [](auto& a) { a.stop(); }},
        {"ponderhit", true, [](auto& a) { a.ponderhit(); }},
    };
    for (auto const& r : rows) {
        SCOPED_TRACE(r.what);
        transcript log;
        adapter<quick_engine> a(capture_io{&log});
        a.ucinewgame();
        search_settings s;
        (r.ponder ? s.ponder : s.infinite) = true;
        a.go(s);
        // The search itself has long returned once isready's answer and a later job are through.
        ASSERT_TRUE(searched_once(a));
        std::this_thread::sleep_for(50ms);
        EXPECT_EQ(log.count("bestmove"), 0u);
        r.end(a);
        ASSERT_TRUE(log.wait_for("bestmove"));
        EXPECT_EQ(log.diagnostic_lines(), lines{});
    }
    // Shutting down ends the wait too: the destructor returns and the answer is written.
    transcript log;
    {
        adapter<quick_engine> a(capture_io{&log});
        a.ucinewgame();
        search_settings s;
        s.infinite = true;
        a.go(s);
        ASSERT_TRUE(searched_once(a));
    }
    EXPECT_EQ(log.count("bestmove"), 1u);
}

// A pondering search waits for "stop" or "ponderhit". When the interface moves on without
// either (a new position, game or "go"), the search ends unanswered: its bestmove would read as
// the answer to the next "go". That one answers once.
TEST(Wrapper, AnAbandonedPonderSearchGoesUnanswered) {
    using ender = std::function<void(adapter<quick_engine>&)>;
    struct row {
        char const* what;
        ender end;
    };
    std::vector<row> const rows{
        {"position", [](auto& a) { a.position(board_position{}); }},
        {"ucinewgame", [](auto& a) { a.ucinewgame(); }},
        {"go", [](auto&) {}},
    };
    for (auto const& r : rows) {
        SCOPED_TRACE(r.what);
        transcript log;
        adapter<quick_engine> a(capture_io{&log});
        a.ucinewgame();
        search_settings ponder;
        ponder.ponder = true;
        a.go(ponder);
        ASSERT_TRUE(searched_once(a));
        r.end(a);
        a.go({});
        ASSERT_TRUE(log.wait_for("bestmove"));
        wait_for_jobs(a);
        EXPECT_EQ(log.count("bestmove"), 1u);
        EXPECT_EQ(log.diagnostic_lines(),
                  lines{"info string Pondering search ended by a new command: no bestmove"});
    }
}

TEST(Wrapper, PonderhitWithoutAPonderingSearchIsOnlyANotice) {
    transcript log;
    adapter<quick_engine> a(capture_io{&log});
    a.ucinewgame();
    a.go({});
    ASSERT_TRUE(log.wait_for("bestmove"));
    auto const stops_before = a.stops.load();
    a.ponderhit();
    EXPECT_EQ(a.stops.load(), stops_before);
    EXPECT_EQ(log.diagnostic_lines(),
              lines{"info string ponderhit is not implemented yet, as it is not needed for my "
                    "engine ;-)\n"});
}

TEST(Wrapper, SearchMovesAreMatchedAgainstTheLegalMoves) {
    transcript log;
    adapter<quick_engine> a(capture_io{&log});
    // White can castle short and take en passant on d6; both are written as plain moves.
    a.position(board_position{"r3k2r/8/8/3pP3/8/8/8/R3K2R w KQkq d6 0 1", {}});
    auto const words = [](std::vector<std::string> const& texts) {
        std::vector<move> moves;
        for (auto const& t : texts) moves.push_back(*read_move(t));
        return moves;
    };
    struct row {
        std::vector<std::string> wanted;
        std::vector<std::string> searched;
        bool complaint;
    };
    std::vector<row> const cases{
        {{}, {}, false},
        {{"e1g1", "e5d6"}, {"e1g1", "e5d6"}, false},
        {{"e1g1", "e2e4", "a1a8"}, {"e1g1", "a1a8"}, false},
        {{"e2e4", "e1e3"}, {}, true},
    };
    for (auto const& c : cases) {
        search_settings s;
        s.search_moves = words(c.wanted);
        a.go(s);
    }
    ASSERT_TRUE(log.wait_for("bestmove", cases.size()));
    wait_for_jobs(a);
    std::lock_guard lock(a.engine_mutex);
    ASSERT_EQ(a.engine.root_moves.size(), cases.size());
    std::size_t complaints = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        std::vector<std::string> searched;
        for (move m : a.engine.root_moves[i]) searched.push_back(move_text(m));
        EXPECT_EQ(searched, cases[i].searched) << i;
        if (cases[i].complaint) ++complaints;
    }
    // The generated moves carry their kind: the en passant capture is not a plain move.
    EXPECT_NE(a.engine.root_moves[1][1], *read_move("e5d6"));
    EXPECT_EQ(log.diagnostic_lines(),
              lines(complaints,
                    "info string None of the searchmoves is legal here: searching every move"));
}

TEST(Wrapper, MoveOverheadAndClearHashReachTheEngine) {
    transcript log;
    adapter<quick_engine> a(capture_io{&log});
    {
        std::lock_guard lock(a.engine_mutex);
        EXPECT_EQ(a.engine.move_overhead_ms, 0);
        a.engine.cache[17].save({42, 5, 3, 1, 7});
    }
    a.setoption({"Move Overhead", "250"});
    a.setoption({"Move Overhead", "5001"}); // out of bounds: nothing queued
    wait_for_jobs(a);
    {
        std::lock_guard lock(a.engine_mutex);
        EXPECT_EQ(a.engine.move_overhead_ms, 250);
        EXPECT_EQ(a.engine.cache[17].load().key, 42u);
    }
    a.setoption({"Clear Hash", ""});
    wait_for_jobs(a);
    std::lock_guard lock(a.engine_mutex);
    EXPECT_EQ(a.engine.cache[17].load().key, 0u);
    EXPECT_EQ(a.engine.cache.size(), 2097152u);
}

TEST(Wrapper, HashJobResizesTheCacheKeepingSurvivors) {
    transcript log;
    adapter<quick_engine> a(capture_io{&log});
    {
        std::lock_guard lock(a.engine_mutex);
        EXPECT_EQ(a.engine.cache.size(), 2097152u);
        a.engine.cache[5].save({.key = 0xabcdef});
        a.engine.cache[65535].save({.depth = 9});
    }
    struct step {
        std::string value;
        std::size_t entries;
        int bits;
    };
    std::vector<step> const steps{{"1", 65536, 16},     {"3", 131072, 17},   {"0", 0, -1},
                                  {"100", 4194304, 22}, {"64", 4194304, 22}, {"32", 2097152, 21}};
    for (auto const& s : steps) {
        SCOPED_TRACE(s.value);
        a.setoption({"Hash", s.value});
        wait_for_jobs(a);
        std::lock_guard lock(a.engine_mutex);
        EXPECT_EQ(a.engine.cache.size(), s.entries);
        EXPECT_EQ(a.engine.cache.bits(), s.bits);
        if (s.value == "1") {
            EXPECT_EQ(a.engine.cache[5].load().key, 0xabcdefu);
            EXPECT_EQ(a.engine.cache[65535].load().depth, 9);
        }
    }
    // Values that fail their checks queue nothing.
    a.setoption({"Hash", "4097"});
    a.setoption({"Hash", "x"});
    wait_for_jobs(a);
    std::lock_guard lock(a.engine_mutex);
    EXPECT_EQ(a.engine.cache.size(), 2097152u);
}

TEST(Wrapper, NewGameSetsTheStartPositionAndClearsTheCache) {
    transcript log;
    adapter<quick_engine> a(capture_io{&log});
    a.position(board_position{"7k/8/8/8/8/8/6q1/7K w - - 0 1", {}});
    wait_for_jobs(a);
    {
        std::lock_guard lock(a.engine_mutex);
        a.engine.cache[17].save({42, 5, 3, 1, 7});
    }
    a.ucinewgame();
    wait_for_jobs(a);
    std::lock_guard lock(a.engine_mutex);
    auto const& cache = a.engine.cache;
    EXPECT_EQ(cache.size(), 2097152u);
    EXPECT_EQ(a.engine.cache.bits(), 21);
    std::size_t nonzero = 0;
    for (std::size_t i = 0; i < cache.size(); ++i)
        nonzero += cache[i].check != 0 || cache[i].data != 0; // all zero: the empty entry
    EXPECT_EQ(nonzero, 0u);
    EXPECT_EQ(a.engine.board.key.key, std::get<chessboard>(read_fen(start_position_fen)).key.key);
    EXPECT_TRUE(a.engine.has_position);
}

// A table that declares an option of every kind; only Hash and Clear Hash do anything.
template <class Adapter>
struct many_options {
    inline static std::array<option_row<Adapter>, 5> const rows{{
        {{"Hash", option_value<option_type::spin>{32, 0, 4096}},
         engine_options<Adapter>::rows[0].apply},
        {{"Style", option_value<option_type::combo>{{"Solid", "Wild"}}}},
        {{"Path", option_value<option_type::string>{"here"}}},
        {{"Own Book", option_value<option_type::check>{false}}},
        {{"Clear Hash", option_value<option_type::button>{}},
         engine_options<Adapter>::rows[2].apply},
    }};
};

TEST(Wrapper, OptionsWithoutASetterAreReportedAfterTheirChecks) {
    std::string const unsupported = "' found and parsed, but engine does not yet support it. "
                                    "Please implement set_option(";
    struct row {
        option command;
        lines diagnostics;
    };
    std::vector<row> const rows{
        {{"Style", "Wild"}, {"info string Option 'Style" + unsupported + "1...)"}},
        {{"Style", "Tame"},
         {"info string Combo entry not found ;_; ;_;",
          "info string Option 'Style' found, but failed to parse its value"}},
        {{"Path", "a b"}, {"info string Option 'Path" + unsupported + "2...)"}},
        {{"Own Book", "true"}, {"info string Option 'Own Book" + unsupported + "3...)"}},
        {{"Own Book", "yes"},
         {"info string Option 'Own Book' found, but failed to parse its value"}},
        {{"Clear Hash", ""}, {}},
        {{"Hash", "2"}, {}},
    };
    for (auto const& r : rows) {
        SCOPED_TRACE(r.command.name + " " + r.command.value);
        transcript log;
        wrapper<quick_engine, capture_io, many_options> a(capture_io{&log});
        a.uci();
        a.setoption(r.command);
        EXPECT_EQ(log.output_lines().at(4), "option name Path type string default here");
        EXPECT_EQ(log.output_lines().back(), "info string trying to set option '" + r.command.name +
                                                 "' to '" + r.command.value + "'");
        EXPECT_EQ(log.diagnostic_lines(), r.diagnostics);
        wait_for_jobs(a);
        std::lock_guard lock(a.engine_mutex);
        EXPECT_EQ(a.engine.cache.size(), r.command.name == "Hash" ? 131072u : 2097152u);
    }
}

// Many commands from the reading thread while the worker runs jobs: every search runs, in
// order, and each writes one "bestmove".
TEST(Wrapper, JobsPushedWhileTheWorkerRunsKeepTheirOrder) {
    transcript log;
    constexpr std::uint32_t searches = 300;
    adapter<quick_engine> a(capture_io{&log});
    a.setoption({"Hash", "1"});
    for (std::uint32_t i = 0; i < searches; ++i) {
        switch (i % 4) {
        case 0:
            a.ucinewgame();
            break;
        case 1:
            a.position(board_position{});
            break;
        case 2:
            a.setoption({"Hash", i % 8 == 2 ? "1" : "2"});
            break;
        default:
            a.isready();
            a.stop();
            break;
        }
        search_settings s;
        s.depth = i;
        a.go(s);
    }
    ASSERT_TRUE(log.wait_for("bestmove", searches));
    wait_for_jobs(a);
    std::vector<std::uint32_t> expected(searches);
    for (std::uint32_t i = 0; i < searches; ++i) expected[i] = i;
    std::lock_guard lock(a.engine_mutex);
    EXPECT_EQ(a.engine.depths, expected);
}

// Destroyed with jobs still queued and a search running: no job runs after the adapter is gone.
TEST(Wrapper, DestructionWithJobsQueued) {
    for (int round = 0; round < 5; ++round) {
        transcript log;
        {
            adapter<quick_engine> a(capture_io{&log});
            a.setoption({"Hash", "1"}); // small, so that each new game clears it quickly
            for (int i = 0; i < 50; ++i) {
                a.ucinewgame();
                a.go({});
            }
        }
        // Each answer belongs to one search that ran before the adapter was gone.
        EXPECT_LE(log.count("bestmove"), 50u);
    }
}

} // namespace
} // namespace varnel::uci

namespace varnel::uci {
namespace {

// A search that throws still answers, with a legal move, and the engine goes on: the next "go"
// searches and "isready" is answered.
TEST(Wrapper, AFailedSearchStillAnswersAndTheEngineGoesOn) {
    transcript log;
    {
        adapter<failing_engine> a(capture_io{&log});
        a.ucinewgame();
        a.go({});
        wait_for_jobs(a);
        a.go({});
        wait_for_jobs(a);
        a.isready();
    }
    auto const out = log.output_lines();
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].rfind("bestmove ", 0), 0u);
    EXPECT_NE(out[0], "bestmove 0000"); // a legal move of the start position
    EXPECT_EQ(out[1], "bestmove e2e4");
    EXPECT_EQ(out[2], "readyok");
    auto const diagnostics = log.diagnostic_lines();
    ASSERT_EQ(diagnostics.size(), 1u);
    EXPECT_NE(diagnostics[0].find("no thread for you"), std::string::npos);
}

// Any other job that throws is reported and the queue goes on.
TEST(Wrapper, AJobThatThrowsIsReportedAndTheQueueGoesOn) {
    transcript log;
    {
        adapter<quick_engine> a(capture_io{&log});
        a.engine_job([](auto&, auto const&) { throw std::runtime_error("disk on fire"); });
        a.isready();
        wait_for_jobs(a);
    }
    EXPECT_EQ(log.output_lines(), (lines{"readyok"}));
    auto const diagnostics = log.diagnostic_lines();
    ASSERT_EQ(diagnostics.size(), 1u);
    EXPECT_EQ(diagnostics[0], "info string A command failed (disk on fire); going on");
}

} // namespace
} // namespace varnel::uci
