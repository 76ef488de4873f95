#pragma once
// The evaluation's fitted tables as one flat vector of parameters, and the rules that keep them
// playable: every value within the bounds of its piece, phase and table, and the fixed cells
// (the telling rows, the pawn's first and eighth ranks, the first and last rows of the
// material-keyed grids) as the engine holds them.
//
// Layout: the white halves of the default and the endgame piece-square tables, [phase][piece]
// [square] (the black halves are their rank mirrors and not parameters), then the castling-rights,
// king-square attacker, primary shield, secondary shield and open-files tables, 54 keys each.
#include "board/types.h"
#include "eval/tables.h"

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace varnel::tuning {

inline constexpr std::size_t piece_square_parameters = 2 * 6 * 64;
inline constexpr std::size_t keyed_table_count = 5;
inline constexpr std::size_t keyed_entries = 54;
inline constexpr std::size_t parameter_count =
    piece_square_parameters + keyed_table_count * keyed_entries;

enum phase_half : std::size_t { default_half = 0, endgame_half = 1 };
enum class keyed_table : std::size_t {
    castling_rights,
    kingsquare_attacker,
    primary_pawnshield,
    secondary_pawnshield,
    open_files,
};

constexpr std::size_t piece_square_index(phase_half half, piece_type p, square s) {
    return (half * 6 + p) * 64 + s;
}
constexpr std::size_t keyed_index(keyed_table t, unsigned key) {
    return piece_square_parameters + std::size_t(t) * keyed_entries + key;
}

using parameter_vector = std::array<int, parameter_count>;

// The values the engine's tables hold now.
parameter_vector current_parameters();

struct parameter_bound {
    int low;
    int high;
};
parameter_bound bound_of(std::size_t index);
// Whether the cell keeps its value whatever the data say.
bool is_fixed(std::size_t index);
// A readable name of the cell, for reports: "default knight f3", "open files key 17".
std::string parameter_name(std::size_t index);

// Every way `values` breaks the rules: a value out of its bounds, or a fixed cell that differs
// from `reference`. Empty when the values may be committed.
std::vector<std::string> constraint_violations(parameter_vector const& values,
                                               parameter_vector const& reference);

// The tables that `values` describe, black halves mirrored, in the engine's layout.
struct table_set {
    eval::piece_square_table default_piece_square{};
    eval::piece_square_table endgame_piece_square{};
    std::array<eval::material_keyed_table, keyed_table_count> keyed{};
};
table_set tables_of(parameter_vector const& values);

} // namespace varnel::tuning
