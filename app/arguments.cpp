/*
 * Sorts the program's arguments into a session, a bench or an error, and carries out the last two.
 * read_arguments lets the first word decide: only an exact "bench" leaves the protocol path, and
 * its depth is checked there, before any search. run_command's variant has no protocol_command, so
 * the caller must deal with a session first.
 */
#include "app/arguments.h"

#include "app/bench_report.h"
#include "search/bench.h"
#include "search/scores.h"

#include <charconv>
#include <cstdio>
#include <vector>

namespace varnel::app {

namespace {

constexpr std::string_view usage = "usage: morvath [bench [DEPTH] | COMMAND...]";

} // namespace

std::optional<unsigned> read_bench_depth(std::string_view text) {
    unsigned depth = 0;
    auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), depth);
    // from_chars also succeeds on a numeric prefix: "12x" gives 12 with the end at the x, so the
    // end must be compared. A sign, empty text or an overflowing number sets the error.
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    if (depth < 1 || depth > max_ply) return std::nullopt;
    return depth;
}

command read_arguments(std::span<std::string_view const> arguments) {
    if (arguments.empty()) return protocol_command{};
    if (arguments[0] != "bench")
        return protocol_command{std::vector<std::string>(arguments.begin(), arguments.end())};
    if (arguments.size() > 2)
        return argument_error{"too many arguments after bench; " + std::string(usage)};
    if (arguments.size() == 1) return bench_command{};
    if (auto const depth = read_bench_depth(arguments[1])) return bench_command{*depth};
    return argument_error{"bench depth '" + std::string(arguments[1]) +
                          "' is not a number from 1 to " + std::to_string(max_ply)};
}

int run_command(std::variant<bench_command, argument_error> const& what) {
    if (auto const* error = std::get_if<argument_error>(&what)) {
        std::fprintf(stderr, "%s\n", error->message.c_str());
        return 2;
    }
    unsigned const depth = std::get<bench_command>(what).depth;
    auto const result = engine::run_bench(depth, 1);
    std::fputs((bench_report(result, depth, 1) + bench_summary(result)).c_str(), stdout);
    std::fflush(stdout);
    return 0;
}

} // namespace varnel::app
