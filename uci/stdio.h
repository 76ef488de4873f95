#pragma once
// The console: protocol lines in on standard input, replies out on standard output, diagnostics
// out on standard error. Every line goes out whole, under one lock, and is flushed at once, so
// lines from the command loop, the worker and the search never mix within a line.
//
// It lives in a header rather than beside the command loop because the search writes its "info"
// lines through it and its tests include it too; the mutexes are inline statics so that the
// whole program shares one of each.
#include <cstddef>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace varnel::uci {

class stdio {
  public:
    stdio() = default;
    // A console that reads these lines instead of standard input, and then its end: the
    // program's arguments run as commands (app/arguments.h).
    explicit stdio(std::vector<std::string> lines)
        : script(std::make_shared<std::vector<std::string>>(std::move(lines))) {}

    // The next line without its line end, or nothing once standard input has ended. An interface
    // that ends its lines with "\r\n" gets them read as with "\n": words split at the '\r'
    // anyway, but the name of a "setoption" runs to the end of the line and would keep it.
    std::optional<std::string> input() {
        if (script) {
            if (script_read == script->size()) return std::nullopt;
            return (*script)[script_read++];
        }
        static std::string str;
        std::lock_guard lock(input_mutex);
        if (!std::getline(std::cin, str, std::cin.widen('\n'))) return std::nullopt;
        if (!str.empty() && str.back() == '\r') str.pop_back();
        return str;
    }

    template <class... Pieces>
    static void write_line(Pieces const&... pieces) {
        std::lock_guard lock(output_mutex);
        (std::cout << ... << pieces) << '\n';
        std::cout.flush();
    }

    // A diagnostic: "info string " and the pieces, on standard error.
    template <class... Pieces>
    static void write_diagnostic(Pieces const&... pieces) {
        std::lock_guard lock(output_mutex);
        // The prefix is written first, on its own: the first operand of a fold must be a single
        // term, which g++ does not insist on but clang does.
        ((std::cerr << "info string ") << ... << pieces) << '\n';
        std::cerr.flush();
    }

    // Keeps every other line off standard output for as long as the lock is held: for a library
    // that writes there on its own.
    static std::unique_lock<std::mutex> hold_output() { return std::unique_lock(output_mutex); }

    inline static std::mutex input_mutex;
    inline static std::mutex output_mutex;

  private:
    // The lines in place of standard input, shared by the copies of this console (only the
    // command loop's reads them), and how many were read.
    std::shared_ptr<std::vector<std::string> const> script;
    std::size_t script_read = 0;
};

} // namespace varnel::uci
