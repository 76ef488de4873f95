#include "eval/tables.h"

// The small tables of the evaluation. The material-keyed tables are laid out as grids: the row
// gives the capped numbers of knights and bishops, the column the capped number of rooks and
// whether a queen is present; key = 18 N + 6 B + 2 R + Q. In the five king-safety tables the
// first and last rows are fixed and the rows between were fitted to self-play games by
// morvath-tune (README, "Tuning"); a cell that too few positions of the data reach keeps its
// hand-set value.

namespace varnel::eval {

// How far the game is from a pawn ending, by the material of both sides together; divided by the
// first entry, it weighs the endgame half of the evaluation against the default half.
material_keyed_table const& get_phase_factor_table() {
    static constexpr material_keyed_table tables{
        // clang-format off
        //         R0Q0  R0Q1  R1Q0  R1Q1  R2Q0  R2Q1
        /* N0 B0 */  188,  263,  188,  255,  246,  286,
        /* N0 B1 */  203,  252,  230,  284,  242,  286,
        /* N0 B2 */  260,  273,  238,  304,  256,  297,
        /* N1 B0 */  181,  244,  225,  275,  233,  281,
        /* N1 B1 */  234,  266,  238,  296,  252,  298,
        /* N1 B2 */  236,  268,  240,  289,  262,  301,
        /* N2 B0 */  227,  271,  232,  299,  255,  295,
        /* N2 B1 */  240,  278,  223,  289,  263,  300,
        /* N2 B2 */  248,  282,  245,  300,  268,  314,
        /* unused */ 0, 0,
        // clang-format on
    };
    return tables;
}

// Per unit of castling rights (queen side 1, king side 2, both 3), by the enemy's material.
material_keyed_table const& get_castling_rights_table() {
    static constexpr material_keyed_table tables{
        // clang-format off
        //         R0Q0  R0Q1  R1Q0  R1Q1  R2Q0  R2Q1
        /* N0 B0 */   19,   31,   -8,  -61,    3,   14,
        /* N0 B1 */    4,   17,    5,   11,    6,   21,
        /* N0 B2 */    6,   22,   -7,    6,   11,   23,
        /* N1 B0 */    4,   17,   22,    3,    5,   17,
        /* N1 B1 */    6,   22,   23,   27,    9,   27,
        /* N1 B2 */    8,   27,   13,   32,   13,   30,
        /* N2 B0 */    6,   22,   13,   39,   12,   25,
        /* N2 B1 */    8,   27,   25,   35,   12,   31,
        /* N2 B2 */    1,  126,    1,   39,   18,   38,
        /* unused */ 0, 0,
        // clang-format on
    };
    return tables;
}

// Per attacked square next to the enemy king, by which pieces take part in the attack.
material_keyed_table const& get_kingsquare_attacker_table() {
    static constexpr material_keyed_table tables{
        // clang-format off
        //         R0Q0  R0Q1  R1Q0  R1Q1  R2Q0  R2Q1
        /* N0 B0 */  -11,    3,   -4,   19,    1,   27,
        /* N0 B1 */   -4,    9,   -1,   19,    5,   31,
        /* N0 B2 */   -1,   17,   10,   29,   24,   48,
        /* N1 B0 */   -5,   11,   -3,   26,   13,   31,
        /* N1 B1 */   -2,   12,    6,   29,   24,   48,
        /* N1 B2 */    4,   26,   22,   45,   38,   48,
        /* N2 B0 */    1,   19,    0,   29,   24,   48,
        /* N2 B1 */   -3,   26,   22,   45,   38,   48,
        /* N2 B2 */   16,   25,   62,   25,   25,   25,
        /* unused */ 0, 0,
        // clang-format on
    };
    return tables;
}

// Per own pawn on the rank just in front of the king, by the enemy's material.
material_keyed_table const& get_primary_pawnshield_table() {
    static constexpr material_keyed_table tables{
        // clang-format off
        //         R0Q0  R0Q1  R1Q0  R1Q1  R2Q0  R2Q1
        /* N0 B0 */   15,   -5,   -2,    2,    9,    8,
        /* N0 B1 */    2,    6,    8,   13,    4,   20,
        /* N0 B2 */   -7,   16,   13,    5,    1,   12,
        /* N1 B0 */    6,    7,    1,    8,    5,    8,
        /* N1 B1 */   11,   31,    5,   13,    1,   12,
        /* N1 B2 */   20,   37,    4,   15,   -1,    7,
        /* N2 B0 */    5,   15,    4,    3,   -2,   14,
        /* N2 B1 */   34,   37,    1,   14,    3,    8,
        /* N2 B2 */   13,   19,    5,   14,   -6,    0,
        /* unused */ 0, 0,
        // clang-format on
    };
    return tables;
}

// Per own pawn two ranks in front of the king, by the enemy's material.
material_keyed_table const& get_secondary_pawnshield_table() {
    static constexpr material_keyed_table tables{
        // clang-format off
        //         R0Q0  R0Q1  R1Q0  R1Q1  R2Q0  R2Q1
        /* N0 B0 */    9,   -6,   -2,   -4,   -1,    7,
        /* N0 B1 */    8,   -3,    2,    2,    4,   15,
        /* N0 B2 */   -7,   -7,   -7,   27,   -2,   -3,
        /* N1 B0 */   -7,   -7,   -7,   -7,   -7,    1,
        /* N1 B1 */   -1,    1,    1,   12,   -2,    5,
        /* N1 B2 */   -6,   -7,   -5,   17,   -2,    2,
        /* N2 B0 */    4,   -7,   12,   17,    6,    2,
        /* N2 B1 */   -7,   36,   -3,    3,   -5,    3,
        /* N2 B2 */   51,   62,    4,    2,   -7,   -4,
        /* unused */ 0, 0,
        // clang-format on
    };
    return tables;
}

// Per square in front of the king on a file without own pawns, by the enemy's material.
material_keyed_table const& get_open_files_table() {
    static constexpr material_keyed_table tables{
        // clang-format off
        //         R0Q0  R0Q1  R1Q0  R1Q1  R2Q0  R2Q1
        /* N0 B0 */   -6,   -6,   -9,  -24,   -2,  -26,
        /* N0 B1 */    3,  -11,    8,  -16,   -8,  -33,
        /* N0 B2 */    3,  -18,   -8,  -20,  -28,  -29,
        /* N1 B0 */   -3,   -8,   10,  -10,  -12,  -23,
        /* N1 B1 */   14,  -16,   -2,  -12,  -15,  -19,
        /* N1 B2 */   18,  -13,    4,  -15,  -21,  -26,
        /* N2 B0 */    6,  -28,   -5,  -16,  -17,  -22,
        /* N2 B1 */   12,  -48,    2,  -19,  -12,  -20,
        /* N2 B2 */   -7,  -48,  -28,   -8,  -30,  -28,
        /* unused */ 0, 0,
        // clang-format on
    };
    return tables;
}

// [piece][squares reached, own pieces excluded]. Entries past a piece's largest reach are never
// read and hold 1.
mobility_table const& get_mobility_eval_tables() {
    static constexpr mobility_table ret_val = [] {
        mobility_table m{};
        std::array<int, 9> const knight_row{-11, -1, 2, 2, 4, 3, 2, 4, 1};
        std::array<int, 14> const bishop_row{-33, -21, -14, -8, -3, 1, 6, 8, 11, 11, 12, 13, 8, 16};
        std::array<int, 15> const rook_row{-27, -22, -18, -13, -10, -6, -1, 1,
                                           5,   8,   12,  13,  18,  22, 21};
        std::array<int, 28> const queen_row{-12, -19, -19, -20, -15, -11, -14, -12, -12, -9,
                                            -7,  -6,  -7,  -1,  1,   1,   4,   9,   15,  17,
                                            21,  25,  32,  32,  29,  39,  22,  33};
        auto fill = [&](piece_type p, auto const& row) {
            for (std::size_t i = 0; i < 28; ++i) m[p][i] = i < row.size() ? row[i] : 1;
        };
        fill(knight, knight_row);
        fill(bishop, bishop_row);
        fill(rook, rook_row);
        fill(queen, queen_row);
        return m;
    }();
    return ret_val;
}

material_value_table const& get_material_table() {
    static constexpr material_value_table material_table{1, 3, 3, 5, 9, 10000, 0};
    return material_table;
}

} // namespace varnel::eval
