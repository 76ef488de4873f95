/*
 * Formats a bench result as text, with both formats taking their speed from bench_speed so that
 * they agree.
 */
#include "app/bench_report.h"

namespace varnel::app {

std::uint64_t bench_speed(engine::bench_result const& result) {
    auto const ms = static_cast<std::uint64_t>(result.milliseconds > 0 ? result.milliseconds : 1);
    // Multiplying before the integer division keeps small speeds: 500 nodes in 2000 ms give 250,
    // where dividing first would give 0.
    return result.nodes * 1000 / ms;
}

std::string bench_report(engine::bench_result const& result, unsigned depth, unsigned lines) {
    return "positions " + std::to_string(engine::bench_positions().size()) + " depth " +
           std::to_string(depth) + (lines > 1 ? " lines " + std::to_string(lines) : "") + " time " +
           std::to_string(result.milliseconds) + " ms nps " + std::to_string(bench_speed(result)) +
           "\nnodes " + std::to_string(result.nodes) + "\n";
}

std::string bench_summary(engine::bench_result const& result) {
    return std::to_string(result.nodes) + " nodes " + std::to_string(bench_speed(result)) +
           " nps\n";
}

} // namespace varnel::app
