#pragma once
// The network file built into every engine program (the build names it: MORVATH_NETWORK), so
// that the engine evaluates without opening a file of its own.
#include <cstdint>
#include <span>

namespace varnel::eval {

std::span<std::uint8_t const> builtin_network_bytes();

} // namespace varnel::eval
