/*
 * Translates between the flat parameter vector that the fit moves and the tables the engine
 * evaluates with, and decides which values are acceptable. current_parameters flattens the
 * engine's tables and tables_of goes the other way. The rules work on a bare index: cell_of
 * decodes it, and bound_of, is_fixed and parameter_name answer from the decoded cell.
 * constraint_violations joins these into messages, comparing fixed cells with a reference vector
 * from the caller.
 */
#include "tuning/evaluation_parameters.h"

namespace varnel::tuning {
namespace {

struct piece_bounds {
    parameter_bound default_half, endgame_half;
};

// By piece: the range each phase's table may use (the pawn's on ranks 2 to 7).
constexpr std::array<piece_bounds, 6> piece_square_bounds{{
    {{23, 756}, {75, 381}},
    {{34, 564}, {256, 371}},
    {{130, 471}, {324, 399}},
    {{658, 894}, {606, 674}},
    {{-58, 491}, {716, 899}},
    {{9717, 10218}, {9914, 10055}},
}};

// One range per table, shared by its 54 keys. The order has to follow keyed_table, because
// bound_of indexes this array with the table number.
constexpr std::array<parameter_bound, keyed_table_count> keyed_bounds{{
    {-61, 126},
    {-36, 178},
    {-7, 37},
    {-7, 62},
    {-48, 21},
}};

// The rows that say what the tables are about; fitting leaves them alone. Ranks count from 1.
struct fixed_row {
    phase_half half;
    piece_type piece;
    int rank;
};
constexpr std::array<fixed_row, 8> fixed_rows{{
    {default_half, pawn, 7},
    {default_half, pawn, 2},
    {endgame_half, pawn, 7},
    {endgame_half, pawn, 2},
    {default_half, knight, 1},
    {default_half, king, 1},
    {endgame_half, king, 1},
    {endgame_half, king, 4},
}};

constexpr char const* piece_names[6] = {"pawn", "knight", "bishop", "rook", "queen", "king"};
constexpr char const* keyed_names[keyed_table_count] = {
    "castling rights", "king square attacker", "primary shield", "secondary shield", "open files"};

// A decoded parameter index. When keyed is true, table and key are meaningful and the rest is
// filler; otherwise half, piece and sq are.
struct cell {
    bool keyed;
    phase_half half;
    piece_type piece;
    square sq;
    std::size_t table;
    unsigned key;
};

// Inverse of piece_square_index and keyed_index, so a change of layout must be made in all three.
// Index 469 gives half 1, piece 1, square 21, as 469 = (1 * 6 + 1) * 64 + 21. Index 1001 lies 233
// past the piece-square block, which is table 4, key 17.
cell cell_of(std::size_t index) {
    if (index < piece_square_parameters)
        return {
            false, phase_half(index / (6 * 64)), piece_type(index / 64 % 6), square(index % 64), 0,
            0};
    std::size_t const k = index - piece_square_parameters;
    return {true, default_half, none, 0, k / keyed_entries, unsigned(k % keyed_entries)};
}

eval::material_keyed_table const& keyed_getter(std::size_t table) {
    switch (keyed_table(table)) {
    case keyed_table::castling_rights:
        return eval::get_castling_rights_table();
    case keyed_table::kingsquare_attacker:
        return eval::get_kingsquare_attacker_table();
    case keyed_table::primary_pawnshield:
        return eval::get_primary_pawnshield_table();
    case keyed_table::secondary_pawnshield:
        return eval::get_secondary_pawnshield_table();
    case keyed_table::open_files:
        // Leaves the switch so that the final return serves this table and the function returns on
        // every path.
        break;
    }
    return eval::get_open_files_table();
}

} // namespace

// Reads the white halves; tables_of rebuilds the black ones from them.
parameter_vector current_parameters() {
    parameter_vector v{};
    auto const& d = eval::get_default_piece_square_table();
    auto const& e = eval::get_endgame_piece_square_table();
    for (piece_type p : {pawn, knight, bishop, rook, queen, king})
        for (int s = 0; s < 64; ++s) {
            v[piece_square_index(default_half, p, square(s))] = d[white][p][s];
            v[piece_square_index(endgame_half, p, square(s))] = e[white][p][s];
        }
    for (std::size_t t = 0; t < keyed_table_count; ++t)
        for (unsigned k = 0; k < keyed_entries; ++k)
            v[keyed_index(keyed_table(t), k)] = keyed_getter(t)[k];
    return v;
}

parameter_bound bound_of(std::size_t index) {
    cell const c = cell_of(index);
    if (c.keyed) return keyed_bounds[c.table];
    // Tested before the piece's own range, which contains 101 and would let other values through
    // on these ranks.
    if (c.piece == pawn && (rank_of(c.sq) == 0 || rank_of(c.sq) == 7)) return {101, 101};
    auto const& b = piece_square_bounds[c.piece];
    return c.half == default_half ? b.default_half : b.endgame_half;
}

bool is_fixed(std::size_t index) {
    cell const c = cell_of(index);
    // Leaves keys 6 to 47 free in each table.
    if (c.keyed) return c.key < 6 || c.key >= 48;
    if (c.piece == pawn && (rank_of(c.sq) == 0 || rank_of(c.sq) == 7)) return true;
    // rank_of counts from 0 and the rows from 1, hence the + 1: a row with rank 7 matches rank_of
    // 6.
    for (auto const& r : fixed_rows)
        if (r.half == c.half && r.piece == c.piece && r.rank == rank_of(c.sq) + 1) return true;
    return false;
}

std::string parameter_name(std::size_t index) {
    cell const c = cell_of(index);
    if (c.keyed) return std::string(keyed_names[c.table]) + " key " + std::to_string(c.key);
    std::string name = c.half == default_half ? "default " : "endgame ";
    name += piece_names[c.piece];
    name += ' ';
    name += char('a' + file_of(c.sq));
    name += char('1' + rank_of(c.sq));
    return name;
}

// Bounds are inclusive, and the two tests are independent: one cell can yield two messages, and a
// fixed cell that equals its reference is still reported when it is out of bounds.
std::vector<std::string> constraint_violations(parameter_vector const& values,
                                               parameter_vector const& reference) {
    std::vector<std::string> problems;
    for (std::size_t i = 0; i < parameter_count; ++i) {
        auto const [low, high] = bound_of(i);
        if (values[i] < low || values[i] > high)
            problems.push_back(parameter_name(i) + " is " + std::to_string(values[i]) +
                               ", outside " + std::to_string(low) + ".." + std::to_string(high));
        if (is_fixed(i) && values[i] != reference[i])
            problems.push_back(parameter_name(i) + " is fixed at " + std::to_string(reference[i]) +
                               " but holds " + std::to_string(values[i]));
    }
    return problems;
}

table_set tables_of(parameter_vector const& values) {
    table_set t{};
    for (piece_type p : {pawn, knight, bishop, rook, queen, king})
        for (int s = 0; s < 64; ++s) {
            int const d = values[piece_square_index(default_half, p, square(s))];
            int const e = values[piece_square_index(endgame_half, p, square(s))];
            t.default_piece_square[white][p][s] = d;
            // XOR with 56 flips the three rank bits and keeps the file: White's square 12 lands on
            // Black's 52.
            t.default_piece_square[black][p][s ^ 56] = d;
            t.endgame_piece_square[white][p][s] = e;
            t.endgame_piece_square[black][p][s ^ 56] = e;
        }
    for (std::size_t table = 0; table < keyed_table_count; ++table)
        for (unsigned k = 0; k < keyed_entries; ++k)
            t.keyed[table][k] = values[keyed_index(keyed_table(table), k)];
    return t;
}

} // namespace varnel::tuning
