#pragma once
// The network the engine evaluates with: the built-in one, or one loaded from a file with the
// "EvalFile" option. Replacing it must not overlap a search (the protocol's jobs run one at a
// time); searches notice the change by its generation and start their accumulators afresh.
#include "eval/network_accumulator.h"

#include <cstdint>
#include <optional>
#include <string>

namespace varnel::eval {

inline constexpr char const* builtin_network_name = "<built-in>";

network const& active_network();

// Changes each time the network is replaced.
std::uint64_t network_generation();

// Evaluates with the network in `path` from now on; "<built-in>" or an empty path goes back to the
// built-in one. A file that cannot be read or is not a network of ours changes nothing, and the
// reason is returned.
std::optional<std::string> use_network(std::string const& path);

} // namespace varnel::eval
