#pragma once
// The limits of one search, as the "go" command gives them.
#include "board/types.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <istream>
#include <optional>

namespace varnel::uci {

struct search_settings {
    // Remaining clock time per side, white first; empty when "go" gave none for that side.
    std::array<std::optional<std::chrono::milliseconds>, 2> time_left{};
    std::array<std::chrono::milliseconds, 2> increment{};
    std::optional<std::uint32_t> moves_to_go{};
    std::uint32_t depth = 41;
};

// Reads "wtime", "btime", "winc", "binc", "movestogo" and "depth", each followed by its number,
// in any order. The first other word stops the reading (so "infinite", "movetime" and the rest
// change nothing); a malformed number stores 0 in its field and stops it too.
std::istream& operator>>(std::istream& in, search_settings& settings);

} // namespace varnel::uci
