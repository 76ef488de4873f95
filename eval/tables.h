#pragma once
// The evaluation's constant tables, each behind a getter that returns a function-local constant.
//
// Piece-square tables hold a piece's material together with its placement, [side][piece][square];
// the black half is the white half mirrored by rank. The six small tables are indexed by a
// material key (see extract_and_compute_material_factor_key): entries 0..53 by key, 54 and 55
// unused and 0.
#include "board/types.h"
#include "dorn/enum_map.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace varnel::eval {

using piece_square_table = std::array<std::array<std::array<int, 64>, 7>, 2>;
using mobility_table = std::array<std::array<int, 28>, 7>;
using material_keyed_table = std::array<int, 56>;
using material_value_table = std::array<int, 7>;

piece_square_table const& get_default_piece_square_table();
piece_square_table const& get_endgame_piece_square_table();

// [piece][number of squares the piece reaches]; only the knight, bishop, rook and queen rows are
// read.
mobility_table const& get_mobility_eval_tables();

material_keyed_table const& get_phase_factor_table();
material_keyed_table const& get_castling_rights_table();
material_keyed_table const& get_kingsquare_attacker_table();
material_keyed_table const& get_primary_pawnshield_table();
material_keyed_table const& get_secondary_pawnshield_table();
material_keyed_table const& get_open_files_table();

// Plain piece values for the static exchange: pawn 1, minor 3, rook 5, queen 9, king 10000.
material_value_table const& get_material_table();

// Tells apart zero, one and two-or-more knights, bishops and rooks and whether a queen is there:
// 18 knights + 6 bishops + 2 rooks + queen, in 0..53. Pawns and kings do not count.
constexpr unsigned
extract_and_compute_material_factor_key(dorn::enum_map<piece_type, unsigned, 7> counts) {
    return 18 * std::min(counts[knight], 2u) + 6 * std::min(counts[bishop], 2u) +
           2 * std::min(counts[rook], 2u) + (counts[queen] > 0 ? 1u : 0u);
}

} // namespace varnel::eval
