#pragma once
// What the engine does when started with arguments. Without any it speaks UCI on its standard
// streams, as every interface starts it. "bench [DEPTH]" runs the search's signature
// (search/bench.h, default depth 10) and ends with the line testing frameworks read: OpenBench
// and its kind start each engine they test that way, to check the build and measure the machine.
// Anything else is refused with a diagnostic on standard error and exit status 2, so that a
// mistyped command fails at once instead of leaving the engine waiting for protocol lines.
#include "search/bench.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace varnel::app {

struct protocol_command {};
struct bench_command {
    unsigned depth = engine::default_bench_depth;
};
struct argument_error {
    std::string message;
};
using command = std::variant<protocol_command, bench_command, argument_error>;

// A bench depth as a user types it: a whole decimal number from 1 to the deepest search the
// per-ply tables allow, nothing else. The "bench" command of a session reads it too.
std::optional<unsigned> read_bench_depth(std::string_view text);

// Reads the arguments after the program's name.
command read_arguments(std::span<std::string_view const> arguments);

// Runs what the arguments ask for and gives the exit status, or nothing when the engine is to
// speak the protocol.
std::optional<int> run_arguments(int argc, char const* const* argv);

} // namespace varnel::app
