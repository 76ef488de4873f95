#pragma once
// What the engine does when started with arguments. Without any it speaks UCI on its standard
// streams, as every interface starts it. "bench [DEPTH]" runs the search's signature
// (search/bench.h, default depth 10) and ends with the line testing frameworks read: OpenBench
// and its kind start each engine they test that way, to check the build and measure the machine.
// Any other arguments are protocol lines, run one after another as if read from standard input,
// and the program ends after the last (or at a "quit" among them): OpenBench asks for openings
// with `engine "genfens 10 seed 7 book None" quit`, and `engine uci` lists the options. A line
// whose command is unknown ends the program with exit status 2 once the lines are done, so that
// a mistyped command fails instead of passing for a run; a "bench" with bad arguments is refused
// with a diagnostic on standard error and exit status 2 before anything runs.
#include "search/bench.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace varnel::app {

// A session of the protocol: on standard input when `lines` is empty, else on these lines.
struct protocol_command {
    std::vector<std::string> lines;
};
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

// Runs a bench or reports an argument error, and gives the exit status.
int run_command(std::variant<bench_command, argument_error> const& what);

} // namespace varnel::app
