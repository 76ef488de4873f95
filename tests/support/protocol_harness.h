#pragma once
// Runs the real engine program as a child process and talks to it over pipes: lines in on its
// standard input, lines out of its standard output and standard error. Every read waits at most
// a given time, so a session that goes wrong fails instead of hanging; the child is killed when
// the session ends.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace protocol_test {

using lines = std::vector<std::string>;

using namespace std::chrono_literals;
using steady = std::chrono::steady_clock;

// The last line of output_until when the awaited line did not come.
inline std::string const timed_out = "(no such line before the time limit)";

// Long enough for a sanitizer build on a busy machine; only a failing session waits this long.
inline constexpr std::chrono::milliseconds default_timeout = 20s;

// The engine program of this build: the AVX2 variant, or whichever single variant was built.
inline std::string engine_path() {
    for (char const* variant : {"avx2", "bmi2", "base"}) {
        std::string path = std::string(MORVATH_BIN_DIR) + "/morvath-" + variant;
        if (access(path.c_str(), X_OK) == 0) return path;
    }
    throw std::runtime_error("no engine program in " MORVATH_BIN_DIR);
}

// Whether this test program (and so the engine beside it) runs under a sanitizer, which reserves
// more address space than any limit a test could set.
inline constexpr bool sanitized_build =
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    true;
#else
    false;
#endif

struct session_options {
    // RLIMIT_AS of the child in bytes, to make large allocations fail.
    std::optional<std::uint64_t> address_space_limit;
};

enum class stream { output, diagnostics };

class engine_session {
  public:
    explicit engine_session(session_options options = {}) {
        std::signal(SIGPIPE, SIG_IGN); // a dead child must fail the test, not kill it
        int in[2], out[2], err[2];
        if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0)
            throw std::runtime_error("pipe failed");
        std::string const path = engine_path();
        child = fork();
        if (child < 0) throw std::runtime_error("fork failed");
        if (child == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            dup2(err[1], 2);
            for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
            if (options.address_space_limit) {
                rlimit limit{*options.address_space_limit, *options.address_space_limit};
                setrlimit(RLIMIT_AS, &limit);
            }
            execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        close(err[1]);
        input = in[1];
        channels[0].fd = out[0];
        channels[1].fd = err[0];
        for (auto& c : channels) fcntl(c.fd, F_SETFL, fcntl(c.fd, F_GETFL) | O_NONBLOCK);
    }

    engine_session(engine_session const&) = delete;
    engine_session& operator=(engine_session const&) = delete;

    ~engine_session() {
        close_input();
        // The end of input ends the engine; a moment's grace lets it clean up after itself (the
        // tablebase loader's folder of links) before it is killed.
        if (!exit_status) wait_exit(std::chrono::milliseconds(500));
        if (!exit_status) {
            kill(child, SIGKILL);
            int status = 0;
            waitpid(child, &status, 0);
        }
        for (auto& c : channels)
            if (c.fd >= 0) close(c.fd);
    }

    // Writes one line (a '\n' is added). Returns false when the engine no longer reads.
    bool send(std::string_view line) {
        std::string text(line);
        text += '\n';
        std::size_t done = 0;
        while (done < text.size() && input >= 0) {
            auto const n = write(input, text.data() + done, text.size() - done);
            if (n <= 0) return false;
            done += std::size_t(n);
        }
        return done == text.size();
    }

    // The end of the engine's input, as when the interface closes the pipe or dies.
    void close_input() {
        if (input >= 0) close(input);
        input = -1;
    }

    // The next whole line of the stream, or nothing if none comes in time (or the stream ended).
    std::optional<std::string> next_line(stream s,
                                         std::chrono::milliseconds timeout = default_timeout) {
        auto const deadline = steady::now() + timeout;
        auto& c = channels[int(s)];
        for (;;) {
            if (auto const end = c.buffer.find('\n'); end != std::string::npos) {
                std::string line = c.buffer.substr(0, end);
                c.buffer.erase(0, end + 1);
                return line;
            }
            if (c.fd < 0 || !pump(deadline)) return std::nullopt;
        }
    }

    std::optional<std::string> next_output(std::chrono::milliseconds timeout = default_timeout) {
        return next_line(stream::output, timeout);
    }
    std::optional<std::string>
    next_diagnostic(std::chrono::milliseconds timeout = default_timeout) {
        return next_line(stream::diagnostics, timeout);
    }

    // Lines of standard output up to and including the first that `done` accepts. If it does not
    // come in time, the lines read so far and then the line `timed_out`, so that the last line is
    // always there to compare.
    std::vector<std::string> output_until(std::function<bool(std::string const&)> const& done,
                                          std::chrono::milliseconds timeout = default_timeout) {
        lines seen;
        auto const deadline = steady::now() + timeout;
        while (auto line = next_output(remaining(deadline))) {
            seen.push_back(*line);
            if (done(*line)) return seen;
        }
        seen.push_back(timed_out);
        return seen;
    }

    std::vector<std::string>
    output_until_prefix(std::string_view prefix,
                        std::chrono::milliseconds timeout = default_timeout) {
        return output_until([prefix](std::string const& l) { return l.starts_with(prefix); },
                            timeout);
    }

    // A barrier for the command loop: sends "isready" and returns the standard output lines up
    // to and including "readyok". Everything the loop wrote for the lines sent before it, on
    // either stream, is then in the pipes.
    std::vector<std::string> sync() {
        send("isready");
        return output_until([](std::string const& l) { return l == "readyok"; });
    }

    // Every whole line already written to the stream, without waiting for more.
    std::vector<std::string> available(stream s) {
        pump(steady::now());
        lines ready;
        while (auto line = next_line(s, 0ms)) ready.push_back(*line);
        return ready;
    }

    // The exit status once the engine has ended, or nothing if it has not ended in time. The
    // output it writes meanwhile is kept for reading.
    std::optional<int> wait_exit(std::chrono::milliseconds timeout = default_timeout) {
        auto const deadline = steady::now() + timeout;
        while (!exit_status) {
            int status = 0;
            if (waitpid(child, &status, WNOHANG) == child) {
                exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                break;
            }
            if (steady::now() >= deadline) return std::nullopt;
            pump(std::min(deadline, steady::now() + 10ms));
        }
        // Whatever it wrote before ending is read now; the pipes have no writer left.
        while (pump(steady::now() + 1s)) {
        }
        return exit_status;
    }

    // The engine's process number.
    pid_t pid() const { return child; }

  private:
    struct channel {
        int fd = -1;
        std::string buffer;
    };

    static std::chrono::milliseconds remaining(steady::time_point deadline) {
        auto const left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - steady::now());
        return std::max(left, 0ms);
    }

    // Reads what either stream has, waiting until the deadline for something to arrive. Returns
    // false when nothing came (time out, or both streams ended).
    bool pump(steady::time_point deadline) {
        for (;;) {
            pollfd fds[2];
            int count = 0;
            for (auto& c : channels)
                if (c.fd >= 0) fds[count++] = {c.fd, POLLIN, 0};
            if (count == 0) return false;
            int const wait_ms = int(remaining(deadline).count());
            int const ready = poll(fds, nfds_t(count), wait_ms);
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) return false;
            bool got = false;
            for (int i = 0; i < count; ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                auto& c = channels[0].fd == fds[i].fd ? channels[0] : channels[1];
                char chunk[4096];
                auto const n = read(c.fd, chunk, sizeof chunk);
                if (n > 0) {
                    c.buffer.append(chunk, std::size_t(n));
                    got = true;
                } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                    close(c.fd);
                    c.fd = -1;
                    got = true;
                }
            }
            if (got) return true;
        }
    }

    pid_t child = -1;
    int input = -1;
    channel channels[2];
    std::optional<int> exit_status;
};

// Sets a position, starts a search and returns the output up to and including its "bestmove".
inline lines search(engine_session& engine, std::string_view position, std::string_view go) {
    engine.send(position);
    engine.send(go);
    return engine.output_until_prefix("bestmove");
}

} // namespace protocol_test
