/*
 * Reads scores from the output of a UCI engine, puts them into training lines, and runs the engine
 * as a child process over two pipes. The constructor completes the opening exchange before any
 * search; score_position then resets the engine, sends one position and reads lines until
 * "bestmove", passing the others to score_of_info. All input comes through read_line, which keeps
 * the bytes beyond the current line in a buffer for the next call. send reports no failure, so a
 * dead engine is noticed when read_line returns nothing.
 */
#include "tuning/teacher.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

#ifndef _WIN32
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace varnel::tuning {
namespace {

// The result is a view into the caller's text, so it must not outlive it. '\r' counts as blank, so
// lines with Windows line ends read the same.
std::string_view trimmed(std::string_view s) {
    auto const first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    auto const last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

// The words of a line, split on spaces and tabs.
std::vector<std::string_view> words_of(std::string_view line) {
    // These views point into `line` too. Runs of blanks give no empty words, and a blank line
    // gives an empty list, so callers check for that before they look at words[0].
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        auto const start = line.find_first_not_of(" \t\r", i);
        if (start == std::string_view::npos) break;
        auto end = line.find_first_of(" \t\r", start);
        if (end == std::string_view::npos) end = line.size();
        words.push_back(line.substr(start, end - start));
        i = end;
    }
    return words;
}

// The whole word must be a number: "12x" stops at the x and gives none, as do an empty word and a
// value too large for long.
std::optional<long> number(std::string_view word) {
    long value = 0;
    auto const [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (error != std::errc{} || end != word.data() + word.size()) return std::nullopt;
    return value;
}

} // namespace

std::optional<int> score_of_info(std::string_view line) {
    auto const words = words_of(line);
    if (words.empty() || words[0] != "info") return std::nullopt;
    std::optional<int> score;
    for (std::size_t i = 1; i < words.size(); ++i) {
        if (words[i] == "string") return std::nullopt; // free text to the end of the line
        if (words[i] == "multipv" && i + 1 < words.size() && words[i + 1] != "1")
            return std::nullopt;
        if (words[i] != "score" || i + 2 >= words.size()) continue;
        auto const value = number(words[i + 2]);
        if (!value) return std::nullopt;
        // The clamp comes before the narrowing to int and keeps a centipawn score from outranking
        // a mate: "cp 4500" gives 3000. "mate 0" means the side to move is already mated, so it
        // counts as negative along with "mate -2".
        if (words[i + 1] == "cp")
            score = int(std::clamp(*value, long(-teacher_mate_score), long(teacher_mate_score)));
        else if (words[i + 1] == "mate")
            score = *value > 0 ? teacher_mate_score : -teacher_mate_score;
        else
            return std::nullopt;
        // The bound word directly follows the value, as in "score cp 35 lowerbound"; such a score
        // is only a limit on the true one.
        if (i + 3 < words.size() && (words[i + 3] == "lowerbound" || words[i + 3] == "upperbound"))
            return std::nullopt;
        // Steps over the kind and the value; the loop's own increment then reaches the word after
        // them.
        i += 2;
    }
    return score;
}

std::string_view fen_of(std::string_view data_line) {
    // Without a '|' find returns npos, and the whole line is taken as the FEN.
    return trimmed(data_line.substr(0, data_line.find('|')));
}

std::optional<std::string> with_score(std::string_view data_line, int white_score) {
    auto const bar1 = data_line.find('|');
    if (bar1 == std::string_view::npos) return std::nullopt;
    auto const bar2 = data_line.find('|', bar1 + 1);
    if (bar2 == std::string_view::npos || trimmed(data_line.substr(0, bar1)).empty() ||
        trimmed(data_line.substr(bar1 + 1, bar2 - bar1 - 1)).empty())
        return std::nullopt;
    // Everything up to and including the second bar is kept as it was and the rest is dropped: "F
    // | 1 | 20" with -35 becomes "F | 1 | -35".
    return std::string(data_line.substr(0, bar2 + 1)) + ' ' + std::to_string(white_score);
}

std::optional<int> side_sign_of(std::string_view fen) {
    auto const words = words_of(fen);
    if (words.size() < 2) return std::nullopt;
    if (words[1] == "w") return 1;
    if (words[1] == "b") return -1;
    return std::nullopt;
}

std::optional<int> uci_process::score_position(std::string const& fen, std::uint64_t nodes) {
    send("ucinewgame");
    send("isready");
    // The reset may take time; "readyok" shows that it is done before the search is asked for.
    wait_for("readyok");
    send("position fen " + fen);
    send("go nodes " + std::to_string(nodes));
    std::optional<int> score;
    while (auto const line = read_line()) {
        auto const words = words_of(*line);
        if (words.empty()) continue;
        if (words[0] == "bestmove") return score;
        // A later score replaces an earlier one, while a line without an exact score leaves the
        // last one standing.
        if (auto const s = score_of_info(*line)) score = s;
    }
    throw std::runtime_error("the teacher ended during a search");
}

void uci_process::wait_for(std::string_view first_word) {
    // Other lines that come first, such as the engine's name and its option list, are read and
    // dropped.
    while (auto const line = read_line()) {
        auto const words = words_of(*line);
        if (!words.empty() && words[0] == first_word) return;
    }
    throw std::runtime_error("the teacher ended before \"" + std::string(first_word) + "\"");
}

#ifndef _WIN32

uci_process::uci_process(std::string const& path,
                         std::vector<std::pair<std::string, std::string>> const& options) {
    // A teacher that dies must give an error here, not end this program.
    std::signal(SIGPIPE, SIG_IGN);
    // O_CLOEXEC closes the child's copies of all four ends when the program starts; the duplicates
    // made on 0 and 1 do not inherit the flag and stay open. Otherwise the child would hold the
    // write end of its own input and never see that input end.
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe");
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        throw std::runtime_error("cannot make a pipe");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::string program = path;
    char* argv[] = {program.data(), nullptr};
    pid_t pid = -1;
    int const status = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The child's ends must be closed here as well: while out[1] stayed open in this process, a
    // read would never report the end of a dead child's output.
    close(in[0]);
    close(out[1]);
    to_child = in[1];
    from_child = out[0];
    if (status != 0) {
        close(to_child);
        close(from_child);
        throw std::runtime_error("cannot start " + path);
    }
    child = pid;
    try {
        send("uci");
        wait_for("uciok");
        for (auto const& [name, value] : options)
            send("setoption name " + name + " value " + value);
        send("isready");
        wait_for("readyok");
    } catch (...) {
        // The destructor does not run when a constructor throws, so the pipes and the child are
        // released here.
        close(to_child);
        close(from_child);
        waitpid(child, nullptr, 0);
        throw;
    }
}

uci_process::~uci_process() {
    send("quit");
    // Both pipes close before the wait, so a child still writing to a full pipe gets an error
    // instead of blocking for good. The wait then reaps the process.
    close(to_child);
    close(from_child);
    waitpid(child, nullptr, 0);
}

void uci_process::send(std::string const& line) {
    std::string const text = line + '\n';
    std::size_t written = 0;
    while (written < text.size()) {
        // A write may take only part of the text or be interrupted by a signal, so the loop goes
        // on from what was written.
        auto const n = write(to_child, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return; // a closed pipe shows as the end of its output
        written += std::size_t(n);
    }
}

std::optional<std::string> uci_process::read_line() {
    for (;;) {
        // The buffer is searched before reading, since one read can bring several lines; another
        // read while a full line is waiting could block.
        auto const end = buffer.find('\n');
        if (end != std::string::npos) {
            std::string line = buffer.substr(0, end);
            buffer.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return line;
        }
        char chunk[4096];
        auto const n = read(from_child, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::nullopt;
        buffer.append(chunk, std::size_t(n));
    }
}

#else

uci_process::uci_process(std::string const&,
                         std::vector<std::pair<std::string, std::string>> const&) {
    throw std::runtime_error("a teacher engine cannot be started in the Windows build");
}
uci_process::~uci_process() = default;
// The constructor throws, so no object exists to call these on; they are defined because the
// shared methods above refer to them.
void uci_process::send(std::string const&) {}
std::optional<std::string> uci_process::read_line() { return std::nullopt; }

#endif

} // namespace varnel::tuning
