/*
 * Pins the evaluation's tables and weights, so that a change to a tuned number shows up as a
 * failure. Piece counts are reduced to a material key, which indexes the castling, king safety,
 * open file and phase tables; the phase value, divided by 188, is the x that blends the default
 * and endgame piece-square tables. Some tests fix exact values and bounds, others check chess
 * sense on the blended result, such as the order of the pieces or a castled king. The last ones
 * cover the pawn shield masks and the parameter set that ties the tables together.
 */
#include "eval/evaluation.h"
#include "eval/pawn_structure.h"
#include "eval/tables.h"
#include "square_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

namespace varnel::eval {
namespace {

using counts_t = dorn::enum_map<piece_type, unsigned, 7>;

// The order is knights, bishops, rooks, queens, with pawns last and optional; the entries not set
// here stay zero.
counts_t pieces(unsigned n, unsigned b, unsigned r, unsigned q, unsigned p = 0) {
    counts_t c{};
    c[pawn] = p;
    c[knight] = n;
    c[bishop] = b;
    c[rook] = r;
    c[queen] = q;
    return c;
}

using varnel::testing::sq;
using varnel::testing::squares_of;

TEST(MaterialKey, CapsCountsAndIgnoresPawns) {
    struct row {
        counts_t counts;
        unsigned key;
    };
    // The rows fit key = 18 * knights + 6 * bishops + 2 * rooks + queens, with the first three
    // capped at 2 and queens at 1. Three bishops and a rook give 6 * 2 + 2 = 14, and 53 is the
    // largest key, however many pieces promotion adds.
    for (auto const& r : {
             row{pieces(0, 0, 0, 0), 0},
             row{pieces(2, 2, 2, 1), 53},
             row{pieces(4, 4, 4, 2), 53},
             row{pieces(1, 0, 0, 1), 19},
             row{pieces(0, 3, 1, 0), 14},
             row{pieces(0, 0, 0, 0, 8), 0},
             row{pieces(1, 1, 1, 0), 26},
         })
        EXPECT_EQ(extract_and_compute_material_factor_key(r.counts), r.key);
}

// The values the engine's play was tuned around; the free values must stay in their bounds.
struct keyed_expectation {
    char const* name;
    material_keyed_table const& table;
    int smallest;
    int largest;
    // Keys 0 to 5: no knights or bishops, with the rooks and the queen varying. Key 3, for
    // example, is one rook and a queen.
    std::array<int, 6> first_row;
    // Keys 48 to 53: two or more knights and as many bishops, since 18 * 2 + 6 * 2 = 48, again
    // with the rooks and the queen varying.
    std::array<int, 6> last_row;
};

TEST(MaterialKeyedTables, FixedRowsAndBounds) {
    keyed_expectation const rows[] = {
        {"castling rights",
         get_castling_rights_table(),
         -61,
         126,
         {19, 31, -8, -61, 3, 14},
         {1, 126, 1, 39, 18, 38}},
        {"king square attacker",
         get_kingsquare_attacker_table(),
         -36,
         178,
         {-11, 3, -4, 19, 1, 27},
         {16, 25, 62, 25, 25, 25}},
        {"primary shield",
         get_primary_pawnshield_table(),
         -7,
         37,
         {15, -5, -2, 2, 9, 8},
         {13, 19, 5, 14, -6, 0}},
        {"secondary shield",
         get_secondary_pawnshield_table(),
         -7,
         62,
         {9, -6, -2, -4, -1, 7},
         {51, 62, 4, 2, -7, -4}},
        {"open files",
         get_open_files_table(),
         -48,
         21,
         {-6, -6, -9, -24, -2, -26},
         {-7, -48, -28, -8, -30, -28}},
    };
    for (auto const& r : rows) {
        for (int k = 0; k < 6; ++k) {
            EXPECT_EQ(r.table[k], r.first_row[k]) << r.name << " key " << k;
            EXPECT_EQ(r.table[48 + k], r.last_row[k]) << r.name << " key " << 48 + k;
        }
        // The bounds cover the keys between the two fixed rows as well, which may be retuned
        // within them without touching this test.
        for (int k = 0; k < 54; ++k) {
            EXPECT_GE(r.table[k], r.smallest) << r.name << " key " << k;
            EXPECT_LE(r.table[k], r.largest) << r.name << " key " << k;
        }
        // Capped counts never give a key above 53, so the two entries after it are filler and must
        // stay zero.
        EXPECT_EQ(r.table[54], 0) << r.name;
        EXPECT_EQ(r.table[55], 0) << r.name;
    }
}

TEST(MaterialKeyedTables, PhaseFactors) {
    std::array<int, 54> const expected{
        188, 263, 188, 255, 246, 286, 203, 252, 230, 284, 242, 286, 260, 273, 238, 304, 256, 297,
        181, 244, 225, 275, 233, 281, 234, 266, 238, 296, 252, 298, 236, 268, 240, 289, 262, 301,
        227, 271, 232, 299, 255, 295, 240, 278, 223, 289, 263, 300, 248, 282, 245, 300, 268, 314};
    // Key 0, bare kings and pawns, holds 188, and key 53 holds the largest factor, 314. The
    // blending tests below use these as x = 188 / 188 = 1 and x = 314 / 188, about 1.67.
    auto const& t = get_phase_factor_table();
    for (int k = 0; k < 54; ++k) EXPECT_EQ(t[k], expected[k]) << "key " << k;
    EXPECT_EQ(t[54], 0);
    EXPECT_EQ(t[55], 0);
}

TEST(MobilityTables, Rows) {
    auto const& m = get_mobility_eval_tables();
    std::array<int, 9> const knight_row{-11, -1, 2, 2, 4, 3, 2, 4, 1};
    std::array<int, 14> const bishop_row{-33, -21, -14, -8, -3, 1, 6, 8, 11, 11, 12, 13, 8, 16};
    std::array<int, 15> const rook_row{-27, -22, -18, -13, -10, -6, -1, 1,
                                       5,   8,   12,  13,  18,  22, 21};
    std::array<int, 28> const queen_row{-12, -19, -19, -20, -15, -11, -14, -12, -12, -9,
                                        -7,  -6,  -7,  -1,  1,   1,   4,   9,   15,  17,
                                        21,  25,  32,  32,  29,  39,  22,  33};
    // A row is indexed by the number of squares a piece reaches, so its length is that piece's
    // maximum plus one: 9 for a knight, 28 for a queen. Entries past the maximum must be 1, as for
    // a knight at 9.
    auto check = [&](piece_type p, auto const& row) {
        for (std::size_t i = 0; i < 28; ++i)
            EXPECT_EQ(m[p][i], i < row.size() ? row[i] : 1) << "piece " << int(p) << " reach " << i;
    };
    check(knight, knight_row);
    check(bishop, bishop_row);
    check(rook, rook_row);
    check(queen, queen_row);
    // These three have no mobility term, so their whole rows are zero, without the filler 1 of the
    // other pieces.
    for (piece_type p : {pawn, king, none})
        for (int v : m[p]) EXPECT_EQ(v, 0);
    EXPECT_EQ(m[rook][14], 21);
    EXPECT_EQ(m[knight][0], -11);
}

TEST(MaterialTable, ExchangeValues) {
    // The king's 10000 is far above the sum of all other material, so no gain in an exchange can
    // make up for losing it.
    EXPECT_EQ(get_material_table(), (material_value_table{1, 3, 3, 5, 9, 10000, 0}));
}

// Lowest and highest value allowed on a square in each table. The values hold the piece's whole
// worth and not just a bonus for the square, which is why the king's lie near 10000.
struct pst_bounds {
    piece_type piece;
    int default_low, default_high, endgame_low, endgame_high;
};

TEST(PieceSquareTables, BoundsMirrorAndBackRanks) {
    auto const& d = get_default_piece_square_table();
    auto const& e = get_endgame_piece_square_table();
    for (auto const& b :
         {pst_bounds{pawn, 23, 756, 75, 381}, pst_bounds{knight, 34, 564, 256, 371},
          pst_bounds{bishop, 130, 471, 324, 399}, pst_bounds{rook, 658, 894, 606, 674},
          pst_bounds{queen, -58, 491, 716, 899}, pst_bounds{king, 9717, 10218, 9914, 10055}}) {
        for (int s = 0; s < 64; ++s) {
            std::string const where =
                "piece " + std::to_string(b.piece) + " square " + std::to_string(s);
            // s ^ 56 flips the rank and keeps the file, so e2 (12) becomes e7 (52). With black
            // tied to white here, the bounds below need checking for white only.
            EXPECT_EQ(d[black][b.piece][s], d[white][b.piece][s ^ 56]) << where;
            EXPECT_EQ(e[black][b.piece][s], e[white][b.piece][s ^ 56]) << where;
            // Pawns never stand on the first or last rank; those squares hold the filler 101 and
            // skip the bounds, which describe real pawn squares. The mirror checks have already
            // run, so black's back ranks are held to 101 too.
            if (b.piece == pawn && (s < 8 || s >= 56)) {
                EXPECT_EQ(d[white][pawn][s], 101) << where;
                EXPECT_EQ(e[white][pawn][s], 101) << where;
                continue;
            }
            EXPECT_GE(d[white][b.piece][s], b.default_low) << where;
            EXPECT_LE(d[white][b.piece][s], b.default_high) << where;
            EXPECT_GE(e[white][b.piece][s], b.endgame_low) << where;
            EXPECT_LE(e[white][b.piece][s], b.endgame_high) << where;
        }
    }
    // A lookup for no piece must add nothing at any phase, so both tables are zero there for
    // either side.
    for (side c : {white, black})
        for (int s = 0; s < 64; ++s) {
            EXPECT_EQ(d[c][none][s], 0);
            EXPECT_EQ(e[c][none][s], 0);
        }
}

TEST(PieceSquareTables, FixedRows) {
    struct row {
        bool endgame;
        piece_type piece;
        int rank; // 1..8
        std::array<int, 8> values;
    };
    auto const& d = get_default_piece_square_table();
    auto const& e = get_endgame_piece_square_table();
    for (auto const& r : {
             row{false, pawn, 7, {561, 491, 475, 359, 472, 414, 692, 756}},
             row{false, pawn, 2, {181, 125, 159, 157, 166, 52, 23, 129}},
             row{true, pawn, 7, {351, 332, 308, 271, 302, 284, 356, 381}},
             row{true, pawn, 2, {120, 102, 111, 110, 117, 86, 75, 95}},
             row{false, knight, 1, {466, 173, 318, 266, 207, 235, 160, 126}},
             row{false, king, 1, {9878, 9828, 9918, 10132, 10149, 10057, 9881, 9842}},
             row{true, king, 1, {9932, 9943, 9974, 10022, 10026, 10007, 9961, 9935}},
             row{true, king, 4, {9983, 9980, 10034, 10050, 10055, 10031, 10018, 9988}},
         }) {
        auto const& t = r.endgame ? e : d;
        for (int f = 0; f < 8; ++f)
            EXPECT_EQ(t[white][r.piece][make_square(f, r.rank - 1)], r.values[f])
                << (r.endgame ? "endgame" : "default") << " piece " << int(r.piece) << " rank "
                << r.rank << " file " << f;
    }
    // The fifth value of the rank 2 row above, read by square name; black finds the same 166 on e7
    // through the mirror.
    EXPECT_EQ(d[white][pawn][sq("e2")], 166);
    EXPECT_EQ(d[black][pawn][sq("e7")], 166);
    EXPECT_EQ(e[white][king][sq("e1")], 10026);
}

// What a piece is worth, averaged over the given ranks (1..8), once the two tables are blended at
// phase x.
double mean_worth(piece_type p, double x, int first_rank = 1, int last_rank = 8) {
    auto const& d = get_default_piece_square_table();
    auto const& e = get_endgame_piece_square_table();
    double sum = 0;
    int n = 0;
    for (int s = (first_rank - 1) * 8; s < last_rank * 8; ++s) {
        // At x = 1 only the endgame table counts. Above 1 the default table's weight turns
        // negative, so at 1.67 the result is about 1.67 * endgame - 0.67 * default, and a higher
        // default value lowers the worth.
        sum += x * e[white][p][s] + (1 - x) * d[white][p][s];
        ++n;
    }
    return sum / n;
}

TEST(PieceSquareTables, PiecesKeepTheirOrderAtEveryPhase) {
    // From a pawn ending (x = 1) to the full board; the queen's own presence keeps x at 1.3 or
    // more, so it is compared there only.
    for (double x : {1.0, 246.0 / 188, 268.0 / 188, 314.0 / 188}) {
        // Pawns are averaged over ranks 2 to 4 only, which leaves out the filler ranks and the
        // high values of pawns near promotion.
        double const p = mean_worth(pawn, x, 2, 4), n = mean_worth(knight, x),
                     b = mean_worth(bishop, x), r = mean_worth(rook, x), q = mean_worth(queen, x);
        EXPECT_LT(2.5 * p, n) << x;
        EXPECT_LE(n, b) << x;
        EXPECT_LT(b + 1.5 * p, r) << x;
        if (x >= 1.3) {
            EXPECT_LT(r + 2 * p, q) << x;
        }
    }
}

TEST(PieceSquareTables, MiddleGameFavoursDevelopmentAndShelter) {
    auto worth = [](piece_type p, char const* square_name) {
        double const x = 314.0 / 188;
        square const s = sq(square_name);
        return x * get_endgame_piece_square_table()[white][p][s] +
               (1 - x) * get_default_piece_square_table()[white][p][s];
    };
    EXPECT_GT(worth(knight, "f3"), worth(knight, "g1"));
    EXPECT_GT(worth(knight, "c3"), worth(knight, "b1"));
    EXPECT_GT(worth(knight, "e5"), worth(knight, "a5"));
    EXPECT_GT(worth(bishop, "c4"), worth(bishop, "f1"));
    EXPECT_GT(worth(pawn, "e4"), worth(pawn, "e2"));
    // The castled king is better off than one left in the centre or walked up the board (on
    // average: single squares of ranks 3 to 6 are fitted from few positions with all the pieces).
    EXPECT_GT(worth(king, "g1"), worth(king, "e1"));
    EXPECT_GT(worth(king, "c1"), worth(king, "e1"));
    double up_the_board = 0;
    // Squares 16 to 47 are ranks 3 to 6, 32 squares in all, hence the division below.
    for (int s = 16; s < 48; ++s)
        up_the_board += 314.0 / 188 * get_endgame_piece_square_table()[white][king][s] +
                        (1 - 314.0 / 188) * get_default_piece_square_table()[white][king][s];
    EXPECT_GT(worth(king, "g1"), up_the_board / 32);
    // In a pawn ending the king belongs in the centre.
    auto const& e = get_endgame_piece_square_table();
    EXPECT_GT(e[white][king][sq("e4")], e[white][king][sq("g1")]);
    // In the ending a pawn gains as it advances: on average over the files, rank by rank. (Single
    // squares need not: the fitted values weigh where pawns of each file usually stand.)
    auto const rank_total = [&](int r) {
        int total = 0;
        for (int f = 0; f < 8; ++f) total += e[white][pawn][make_square(f, r)];
        return total;
    };
    // Here r counts from 0, so this compares rank 2 with 3 up to rank 6 with 7, the totals rising
    // from 816 to 2585. Rank 8 is left out because its filler totals just 808.
    for (int r = 1; r < 6; ++r) EXPECT_LT(rank_total(r), rank_total(r + 1)) << "rank " << r + 1;
}

// The first mask is the rank directly in front of the king and the second the rank after it, each
// on the king's file and its neighbours. Files off the board are dropped, so a1 has two squares,
// and a rank past the edge gives an empty mask.
TEST(PawnshieldMasks, Examples) {
    auto const masks = compute_pawnshield_masks();
    EXPECT_EQ(masks.first[white][sq("g1")], squares_of({"f2", "g2", "h2"}));
    EXPECT_EQ(masks.second[white][sq("g1")], squares_of({"f3", "g3", "h3"}));
    EXPECT_EQ(masks.first[white][sq("a1")], squares_of({"a2", "b2"}));
    EXPECT_EQ(masks.first[black][sq("e8")], squares_of({"d7", "e7", "f7"}));
    EXPECT_EQ(masks.second[black][sq("e8")], squares_of({"d6", "e6", "f6"}));
    EXPECT_EQ(masks.second[white][sq("h7")], bitboard::plain{});
    for (int f = 0; f < 8; ++f) {
        EXPECT_TRUE(masks.first[white][make_square(f, 7)].empty());
        EXPECT_TRUE(masks.second[white][make_square(f, 6)].empty());
        EXPECT_TRUE(masks.first[black][make_square(f, 0)].empty());
        EXPECT_TRUE(masks.second[black][make_square(f, 1)].empty());
    }
}

TEST(Parameters, WeightSet) {
    auto const p = make_evaluation_parameters();
    // Addresses are compared, not values: the parameters must refer to the shared tables, and an
    // equal copy would fail.
    EXPECT_EQ(&p.default_piece_square_tables, &get_default_piece_square_table());
    EXPECT_EQ(&p.endgame_piece_square_tables, &get_endgame_piece_square_table());
    EXPECT_EQ(&p.mobility_tables, &get_mobility_eval_tables());
    EXPECT_EQ(&p.castling_rights_table, &get_castling_rights_table());
    EXPECT_EQ(&p.kingsquare_attacker_table, &get_kingsquare_attacker_table());
    EXPECT_EQ(&p.primary_pawnshield_table, &get_primary_pawnshield_table());
    EXPECT_EQ(&p.secondary_pawnshield_table, &get_secondary_pawnshield_table());
    EXPECT_EQ(&p.open_files_table, &get_open_files_table());
    EXPECT_EQ(&p.phase_factor_table, &get_phase_factor_table());
    // The map swaps 1 and 2 and leaves 0 and 3 in place.
    EXPECT_EQ(p.castling_index, (std::array<int, 4>{0, 2, 1, 3}));
    EXPECT_EQ(p.isolated_pawn, weight_pair(19, -3));
    EXPECT_EQ(p.backward_pawn, weight_pair(-7, -10));
    EXPECT_EQ(p.doubled_pawn, weight_pair(-77, -30));
    EXPECT_EQ(p.passed_pawn, weight_pair(99, 45));
    EXPECT_EQ(p.protected_pawn, weight_pair(11, 12));
    EXPECT_EQ(p.knight_outpost, weight_pair(2, 18));
    EXPECT_EQ(p.rook_open_file, weight_pair(-54, -6));
    EXPECT_EQ(p.square_control, weight_pair(-8, -2));
    EXPECT_EQ(p.threatened_pieces, weight_pair(60, 22));
}

} // namespace
} // namespace varnel::eval
