// Whole sessions through the real command loop, adapter and engine, with a console that hands out
// the input's lines and counts the replies.
#include "fuzz/fuzz_inputs.h"
#include "fuzz/input_lines.h"
#include "app/arguments.h"
#include "search/engine.h"
#include "uci/command_loop.h"
#include "uci/option.h"
#include "uci/wrapper.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <sstream>

namespace varnel::fuzz {
namespace {

using namespace std::chrono_literals;

// The first word of a line as the command loop reads it.
std::string first_word(std::string const& line) {
    std::istringstream words(line);
    std::string word;
    words >> word;
    return word;
}

// The console's state, shared by every copy of session_io (the command loop, the adapter and each
// search hold their own copy). Lines are handed out on the command loop's thread only; replies
// come from that thread, the adapter's worker and the search.
class session {
  public:
    explicit session(std::string_view input) : lines(split_lines(input)) {}

    std::optional<std::string> next_line() {
        if (next < lines.size()) {
            std::string line = bounded_command_line(lines[next++]);
            count_command(first_word(line));
            return line;
        }
        // At the end of the input every search, infinite and pondering ones too, is stopped and
        // awaited, so that each "go" and each "isready" (which waits for the jobs before it)
        // must have been answered before the adapter goes. (Ending on "quit" instead leaves the
        // shutdown to the adapter, which runs whatever is still queued, the searches stopped.)
        if (!stop_sent) {
            stop_sent = true;
            return "stop";
        }
        std::unique_lock lock(mutex);
        // Only a hang takes this long; the bound keeps a replay test from waiting for ever.
        if (!answered.wait_for(lock, 60s, [this] {
                return counts.bestmove >= counts.go && counts.readyok >= counts.isready;
            }))
            counts.gave_up_waiting = true;
        return std::nullopt;
    }

    void record_reply(std::string const& line) {
        std::lock_guard lock(mutex);
        if (line.starts_with("bestmove ") || line.starts_with("Nodes searched: ")) ++counts.bestmove;
        if (line == "uciok") ++counts.uciok;
        if (line == "readyok") ++counts.readyok;
        answered.notify_all();
    }

    // The notes that stand for a go's answer: a pondering search abandoned unanswered, a perft
    // stopped or without a position.
    void record_diagnostic(std::string const& line) {
        std::lock_guard lock(mutex);
        if (line.starts_with("info string Pondering search ended by a new command") ||
            line.starts_with("info string perft stopped before its end") ||
            line.starts_with("info string No position to count"))
            ++counts.bestmove;
        answered.notify_all();
    }

    command_summary summary() {
        std::lock_guard lock(mutex);
        return counts;
    }

  private:
    void count_command(std::string const& command) {
        std::lock_guard lock(mutex);
        if (command == "go") ++counts.go;
        if (command == "uci") ++counts.uci;
        if (command == "isready") ++counts.isready;
        if (command == "quit") counts.quit = true;
    }

    std::vector<std::string> lines;
    std::size_t next = 0;
    bool stop_sent = false;
    std::mutex mutex;
    std::condition_variable answered;
    command_summary counts;
};

// The console policy the adapter is built with.
struct session_io {
    session* state;

    std::optional<std::string> input() const { return state->next_line(); }

    template <class... Pieces>
    void write_line(Pieces const&... pieces) const {
        std::ostringstream line;
        (line << ... << pieces);
        state->record_reply(line.str());
    }

    // Diagnostics are formatted as on the real console, every piece of them; the few that stand
    // for a go's answer are counted.
    template <class... Pieces>
    void write_diagnostic(Pieces const&... pieces) const {
        std::ostringstream line;
        ((line << "info string ") << ... << pieces);
        state->record_diagnostic(line.str());
    }
};

// The text `value` with a leading number above `cap` lowered to `cap`, or nothing when it has no
// leading number or one within the cap. The rest of the text is kept, so "64MB" becomes "16MB".
std::optional<std::string> capped_leading_number(std::string const& value, int cap) {
    int number = 0;
    auto const [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    bool const too_large =
        error == std::errc::result_out_of_range || (error == std::errc() && number > cap);
    if (!too_large) return std::nullopt;
    // Out of range, from_chars still consumed every digit.
    return std::to_string(cap) + std::string(end, value.data() + value.size());
}

// Whether the word after "nodes" reads, as the go reader reads it, as more than the cap (a number
// too large to read counts as more).
bool exceeds_node_cap(std::string const& word) {
    std::istringstream in(word);
    std::uint64_t nodes = 0;
    in >> nodes;
    return nodes > search_node_cap;
}

} // namespace

std::string bounded_command_line(std::string_view line) {
    std::istringstream words{std::string(line)};
    std::string command;
    words >> command;
    if (command == "go") {
        // The cap comes first, so that it holds even when a malformed number ends the reading
        // early; a larger "nodes" later in the line (the reader keeps the last) is lowered to
        // it. Words are joined by single spaces, which the go reader treats as any blank.
        std::string bounded = "go nodes " + std::to_string(search_node_cap);
        std::string previous, word;
        while (words >> word) {
            bounded += ' ';
            bounded += previous == "nodes" && exceeds_node_cap(word)
                           ? std::to_string(search_node_cap)
                           : word;
            previous = word;
        }
        return bounded;
    }
    if (command == "bench") {
        // The signature's 40 searches to depth 2 at most: an unreadable depth is kept, so that its
        // refusal is exercised too.
        std::string depth;
        words >> depth;
        if (depth.empty()) return "bench 1";
        if (auto const value = app::read_bench_depth(depth))
            return "bench " + std::to_string(std::min(*value, bench_depth_cap));
    }
    if (command == "genfens") {
        // A count that reads as more than the cap is lowered to it, one that does not read is
        // kept (its refusal is exercised too); the other words go as they came, in pairs, but
        // for the book's. The node limit comes last, where it overrides any other.
        std::string count;
        words >> count;
        std::uint64_t n = 0;
        auto const [end, error] = std::from_chars(count.data(), count.data() + count.size(), n);
        bool const too_many =
            error == std::errc::result_out_of_range ||
            (error == std::errc() && end != count.data() && n > genfens_count_cap);
        std::string bounded = "genfens " + (too_many ? std::to_string(genfens_count_cap) : count);
        for (std::string name, value; words >> name;) {
            value.clear();
            words >> value;
            if (name != "book") bounded += " " + name + " " + value;
        }
        return bounded + " nodes " + std::to_string(search_node_cap);
    }
    if (command == "setoption") {
        // A cache of up to 4096 MiB would exceed the fuzzer's memory limit after a few inputs,
        // and every "ucinewgame" clears the whole cache; up to hash_cap_mb MiB every path of the
        // resize (empty, small, shrinking, growing) is still taken.
        uci::option requested;
        words >> requested;
        if (requested.name == "Hash")
            if (auto const value = capped_leading_number(requested.value, hash_cap_mb))
                return "setoption name Hash value " + *value;
    }
    return std::string(line);
}

command_summary run_command_input(std::string_view input) {
    session state(input);
    uci::run_cli<uci::wrapper<engine::morvath, session_io>>(session_io{&state});
    // The adapter is gone and its worker joined: every reply is in.
    return state.summary();
}

std::string command_problems(command_summary const& s) {
    auto const counted = [](std::size_t n, char const* what) {
        return std::to_string(n) + " " + what;
    };
    if (s.readyok != s.isready)
        return counted(s.isready, "isready") + " but " + counted(s.readyok, "readyok");
    if (s.uciok != s.uci) return counted(s.uci, "uci") + " but " + counted(s.uciok, "uciok");
    if (s.gave_up_waiting)
        return counted(s.go, "go") + " and " + counted(s.isready, "isready") + " but only " +
               counted(s.bestmove, "bestmove") + " and " + counted(s.readyok, "readyok") +
               " a minute after the input ended";
    if (s.bestmove != s.go) return counted(s.go, "go") + " but " + counted(s.bestmove, "answers");
    return {};
}

} // namespace varnel::fuzz
