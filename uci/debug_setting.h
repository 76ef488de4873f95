#pragma once
#include <cstdint>

namespace varnel::uci {

// The "debug" command's setting. A missing or unknown word after "debug" turns it on.
enum class debug_setting : std::uint8_t { on = 0, off = 1 };

} // namespace varnel::uci
