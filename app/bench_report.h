#pragma once
// How a bench run is reported, by the bench tool and by the engine's "bench" argument alike.
#include "search/bench.h"

#include <cstdint>
#include <string>

namespace varnel::app {

// Nodes per second of the run; a run too short to measure counts as one millisecond.
std::uint64_t bench_speed(engine::bench_result const& result);

// Two lines: "positions P depth D time T ms nps N" (with " lines L" after the depth when the run
// searched several lines), then "nodes N", the signature, which scripts read as the last line.
std::string bench_report(engine::bench_result const& result, unsigned depth, unsigned lines);

// "N nodes M nps": the line that testing frameworks (OpenBench, fishtest-style tools) look for in
// an engine's bench output, taking the node count as the build's signature and the speed to
// scale their time controls by the machine.
std::string bench_summary(engine::bench_result const& result);

} // namespace varnel::app
