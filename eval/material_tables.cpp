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
        /* N0 B1 */    4,   17,    3,    8,    7,   23,
        /* N0 B2 */    6,   22,   -4,   10,   11,   23,
        /* N1 B0 */    4,   17,   21,   14,    6,   22,
        /* N1 B1 */    6,   22,   20,   30,    9,   28,
        /* N1 B2 */    8,   42,   13,   34,   12,   31,
        /* N2 B0 */    6,   22,   11,   35,    7,   26,
        /* N2 B1 */    8,   27,   25,   31,   13,   33,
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
        /* N0 B1 */   -4,    9,    0,   18,    6,   31,
        /* N0 B2 */    1,   14,   11,   29,   24,   48,
        /* N1 B0 */   -5,   13,   -2,   26,   10,   31,
        /* N1 B1 */   -1,   17,    6,   20,    8,   48,
        /* N1 B2 */    9,   26,   25,   45,   38,   48,
        /* N2 B0 */    2,   20,    1,   29,   24,   48,
        /* N2 B1 */   -1,   26,   11,   45,   38,   48,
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
        /* N0 B1 */    5,   14,    7,   18,    3,   20,
        /* N0 B2 */    8,    8,    8,    0,   -4,   10,
        /* N1 B0 */    5,   13,    4,   18,    5,   10,
        /* N1 B1 */   21,   32,    8,   14,    3,   13,
        /* N1 B2 */   17,   25,    3,   12,   -2,    7,
        /* N2 B0 */   11,   11,    8,   12,    4,   13,
        /* N2 B1 */   32,   37,    2,   17,    3,    9,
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
        /* N0 B1 */    9,    7,    4,   -1,    2,   13,
        /* N0 B2 */   -4,   -7,   -7,   25,   -7,    0,
        /* N1 B0 */   -4,   -7,   -7,   -3,   -7,    3,
        /* N1 B1 */    3,   14,    1,   12,   -1,    7,
        /* N1 B2 */    5,   -7,   -4,   10,   -7,    0,
        /* N2 B0 */   10,   -7,    8,    5,    0,    6,
        /* N2 B1 */   -7,   14,   -3,    7,   -6,    4,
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
        /* N0 B1 */    5,   -9,   11,  -11,  -10,  -30,
        /* N0 B2 */   11,  -24,  -14,  -18,  -27,  -32,
        /* N1 B0 */    0,   -2,   11,  -14,  -13,  -22,
        /* N1 B1 */   21,  -20,   -1,  -10,  -16,  -18,
        /* N1 B2 */   21,  -22,   -7,  -20,  -21,  -22,
        /* N2 B0 */    7,  -26,   -5,  -14,  -15,  -17,
        /* N2 B1 */   21,  -47,    2,  -19,  -12,  -15,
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
