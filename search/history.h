#pragma once
// The ordering tables the search learns from its cut-offs, and their update rules.
//
// Quiet history: a score per (side to move, moving piece, target square). When a quiet move cuts
// off, it gains a bonus that grows with the remaining depth and every quiet move tried before it
// at that node loses as much; "gravity" (the update is scaled by how far the entry already is
// from zero) keeps each score within +-history_limit and lets old lessons fade instead of piling
// up. The table lives as long as the game: a new game (or "Clear Hash") clears it.
#include "board/types.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>

namespace varnel {

inline constexpr int history_limit = 16384;

// The bonus (and malus) of a cut-off with `depth` plies left.
constexpr int history_bonus(unsigned depth) {
    return std::min(300 * int(std::min(depth, 64u)) - 250, 2400);
}

// Moves a history score towards +-history_limit by `bonus` (negative for a malus), the less the
// nearer it already is.
constexpr void apply_history_bonus(std::int16_t& entry, int bonus) {
    int const clamped = std::clamp(bonus, -history_limit, history_limit);
    int const value = entry + clamped - entry * std::abs(clamped) / history_limit;
    entry = std::int16_t(value);
}

struct quiet_history {
    std::array<std::array<std::array<std::int16_t, 64>, 6>, 2> table{};

    int get(side s, piece_type p, square to) const { return table[s][p][to]; }
    void update(side s, piece_type p, square to, int bonus) {
        apply_history_bonus(table[s][p][to], bonus);
    }
    void clear() { table = {}; }
};

} // namespace varnel
