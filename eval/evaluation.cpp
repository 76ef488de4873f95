/*
 * Scores a position by gathering terms for each side and subtracting the opponent's from the
 * mover's. default_evaluation counts the material first, returns 0 at once when it is drawn, and
 * hands the same counts to side_terms. That runs two passes over the sides: piece-square sums,
 * mobility and attacks, then the terms that compare both sides' attacks. The differences take
 * their paired weights and blend_phases joins the halves. collect_side_terms and the public
 * is_drawn_material go through the same helpers, so they agree with the score.
 */
#include "eval/evaluation.h"

#include "eval/pawn_structure.h"
#include "movegen/attacks.h"

namespace varnel::eval {

// The tables are held by reference, so they must outlive the record. castling_index swaps rights
// values 1 and 2, so the factor differs from the raw value.
evaluation_parameters_t make_evaluation_parameters() {
    return evaluation_parameters_t{
        .default_piece_square_tables = get_default_piece_square_table(),
        .endgame_piece_square_tables = get_endgame_piece_square_table(),
        .mobility_tables = get_mobility_eval_tables(),
        .castling_index = {0, 2, 1, 3},
        .isolated_pawn = {19, -3},
        .backward_pawn = {-7, -10},
        .doubled_pawn = {-77, -30},
        .passed_pawn = {99, 45},
        .protected_pawn = {11, 12},
        .knight_outpost = {2, 18},
        .rook_open_file = {-54, -6},
        .square_control = {-8, -2},
        .threatened_pieces = {60, 22},
        .castling_rights_table = get_castling_rights_table(),
        .kingsquare_attacker_table = get_kingsquare_attacker_table(),
        .primary_pawnshield_table = get_primary_pawnshield_table(),
        .secondary_pawnshield_table = get_secondary_pawnshield_table(),
        .open_files_table = get_open_files_table(),
        .phase_factor_table = get_phase_factor_table(),
    };
}

namespace {

using counts_t = dorn::enum_map<piece_type, unsigned, 7>;
using bitboard::plain;

// Rook against one or two minor pieces, nothing else but kings: the minor side holds.
bool is_drawn_material(std::array<counts_t, 2> const& counts) {
    // Each side is tried in turn as the one with the rook. White rook against black knight and
    // bishop gives minors = 2 and is drawn; a lone rook against a bare king gives 0 and is not,
    // nor is rook against rook and knight.
    for (side c : {white, black}) {
        counts_t const& a = counts[c];
        counts_t const& b = counts[opponent(c)];
        if (a[pawn] || b[pawn] || a[queen] || b[queen]) return false;
        unsigned const minors = b[knight] + b[bishop];
        if (a[rook] == 1 && a[knight] + a[bishop] == 0 && b[rook] == 0 && minors >= 1 &&
            minors <= 2)
            return true;
    }
    return false;
}

counts_t material_counts(chessboard const& board, side c) {
    counts_t counts{};
    for (piece_type p : {pawn, knight, bishop, rook, queen})
        counts[p] = unsigned(board.pieces(c, p).count());
    return counts;
}

// One side's pieces of type P, for the activity loop: their placement, their mobility, the
// squares they attack and whether they bear on the enemy king's zone. P is a constant, so each
// loop compiles to its own attack lookup.
template <piece_type P>
struct piece_activity {
    static plain attacks(square s, bitboard::rotated const& occupancy) {
        if constexpr (P == knight)
            return attacked_by_knight(s);
        else if constexpr (P == bishop)
            return attacked_by_bishop(s, occupancy);
        else if constexpr (P == rook)
            return attacked_by_rook(s, occupancy);
        else
            return attacked_by_queen(s, occupancy);
    }
};

// The part of collect_side_terms that runs once the material counts are known.
std::array<side_terms_t, 2> side_terms(chessboard const& board,
                                       evaluation_parameters_t const& params,
                                       std::array<counts_t, 2> const& counts) {
    static constexpr pawnshield_mask_set pawnshield_masks = compute_pawnshield_masks();

    // Each key describes a side's own material; the second pass reads the opponent's through
    // matkey[e].
    std::array<unsigned, 2> const matkey{extract_and_compute_material_factor_key(counts[white]),
                                         extract_and_compute_material_factor_key(counts[black])};
    auto const pawn_info = compute_pawn_sets(board.pieces(white, pawn), board.pieces(black, pawn));
    std::array<plain, 2> const king_zone{attacked_by_king(board.king_squares[white]),
                                         attacked_by_king(board.king_squares[black])};

    std::array<side_terms_t, 2> t{};
    std::array<plain, 2> attacked{};
    std::array<counts_t, 2> king_attackers{};
    for (side c : {white, black}) {
        side const e = opponent(c);
        auto const& dpst = params.default_piece_square_tables[c];
        auto const& epst = params.endgame_piece_square_tables[c];
        plain const own = board.side_bitboards[c];
        // Sums kept in locals: accumulating in t[c] would chain every addition through memory.
        int pst_default = 0, pst_endgame = 0, mobility = 0;
        plain side_attacks{};

        // Pawns and kings add only piece-square values here; their attacks come as whole sets from
        // pawn_info and king_zone below.
        for (piece_type p : {pawn, king})
            for (square s : board.pieces(c, p)) {
                pst_default += dpst[p][s];
                pst_endgame += epst[p][s];
            }
        // The empty argument exists only to let P be deduced, since a lambda's template parameter
        // is awkward to name in a call.
        auto const active = [&]<piece_type P>(piece_activity<P>) {
            unsigned bearing = 0;
            for (square s : board.pieces(c, P)) {
                pst_default += dpst[P][s];
                pst_endgame += epst[P][s];
                plain const a = piece_activity<P>::attacks(s, board.occupancy);
                // Squares held by own pieces are not mobility, though they stay in side_attacks as
                // defended. A knight reaching two squares, one of them its own pawn's, reads entry
                // 1 of its row, -1.
                mobility += params.mobility_tables[P][(a - own).count()];
                side_attacks |= a;
                // A piece adds one however many zone squares it hits, so the result counts
                // attackers and can serve as a material key.
                bearing += (a & king_zone[e]).any();
            }
            king_attackers[c][P] = bearing;
        };
        active(piece_activity<knight>{});
        active(piece_activity<bishop>{});
        active(piece_activity<rook>{});
        active(piece_activity<queen>{});

        t[c].pst_default = pst_default;
        t[c].pst_endgame = pst_endgame;
        t[c].mobility = mobility;
        attacked[c] = side_attacks | king_zone[c] | pawn_info[c].attacks;
    }

    // This needs a pass of its own: controlled squares read attacked[e], which is complete for
    // both sides only after the first loop.
    for (side c : {white, black}) {
        side const e = opponent(c);
        auto const& ps = pawn_info[c];
        plain const pawns = board.pieces(c, pawn);
        // Only own pawns close a file, so a rook facing an enemy pawn on it still counts as on an
        // open one.
        plain const open = ~ps.files;
        auto const at = [&](term x) -> int& { return t[c].counts[static_cast<std::size_t>(x)]; };
        at(term::isolated_pawns) = ps.isolated.count();
        // Isolated pawns are taken out so that no pawn is charged under both terms.
        at(term::backward_pawns) = (ps.backward - ps.isolated).count();
        at(term::doubled_pawns) = ps.doubled.count();
        at(term::passed_pawns) = ps.passed.count();
        at(term::protected_pawns) = (pawns & ps.attacks).count();
        at(term::knight_outposts) = (board.pieces(c, knight) & ps.outposts).count();
        at(term::rooks_on_open_files) = (board.pieces(c, rook) & open).count();
        // Squares both sides attack count for neither.
        at(term::controlled_squares) = (attacked[c] - attacked[e]).count();
        at(term::threatened_pieces) = (board.side_bitboards[e] & attacked[c]).count();

        // King safety: the attack on the enemy king weighs by the attacking pieces, the shelter
        // and the castling rights by what the enemy has left to attack with.
        square const kc = board.king_squares[c];
        plain const first = pawnshield_masks.first[c][kc];
        plain const second = pawnshield_masks.second[c][kc];
        unsigned const enemy_key = matkey[e];
        unsigned const attack_key = extract_and_compute_material_factor_key(king_attackers[c]);
        // With one knight and the queen bearing on the zone the key is 18 + 1 = 19, whose entry is
        // 13, so three attacked zone squares give 39. Pawn and king attacks add squares but not
        // attackers: if they act alone, key 0 gives -11 a square.
        t[c].king_safety =
            (attacked[c] & king_zone[e]).count() * params.kingsquare_attacker_table[attack_key] +
            params.castling_index[board.castling_rights[c]] *
                params.castling_rights_table[enemy_key] +
            (pawns & first).count() * params.primary_pawnshield_table[enemy_key] +
            (pawns & second).count() * params.secondary_pawnshield_table[enemy_key] +
            (first & open).count() * params.open_files_table[enemy_key];
    }
    return t;
}

} // namespace

bool is_drawn_material(chessboard const& board) {
    return is_drawn_material({material_counts(board, white), material_counts(board, black)});
}

std::array<side_terms_t, 2> collect_side_terms(chessboard const& board,
                                               evaluation_parameters_t const& params) {
    return side_terms(board, params,
                      {material_counts(board, white), material_counts(board, black)});
}

template <class Score, class Params>
Score default_evaluation(chessboard const& board, Params const& params) {
    std::array<counts_t, 2> const counts{material_counts(board, white),
                                         material_counts(board, black)};
    if (is_drawn_material(counts)) return Score(0);

    counts_t totals{};
    for (piece_type p : {knight, bishop, rook, queen})
        totals[p] = counts[white][p] + counts[black][p];

    auto const t = side_terms(board, params, counts);
    side const s = board.side_to_move;
    side const o = opponent(s);

    auto const weights = term_weights(params);
    int default_half = t[s].pst_default - t[o].pst_default;
    int endgame_half = t[s].pst_endgame - t[o].pst_endgame;
    for (std::size_t i = 0; i < term_count; ++i) {
        // One more passed pawn than the opponent gives diff = 1, adding 99 to the default half and
        // 45 to the endgame half. Swapping the sides negates every difference.
        int const diff = t[s].counts[i] - t[o].counts[i];
        default_half += weights[i].first * diff;
        endgame_half += weights[i].second * diff;
    }
    int const unblended = t[s].mobility - t[o].mobility + t[s].king_safety - t[o].king_safety;

    // Both entries become double first, as integer division would drop the fraction. No pieces
    // left gives 188 / 188 = 1, the endgame half alone. The ratio is not confined to 0..1: the
    // full starting material gives 314 / 188, about 1.67, and the default half then weighs about
    // -0.67.
    double const phase =
        double(params.phase_factor_table[extract_and_compute_material_factor_key(totals)]) /
        double(params.phase_factor_table[0]);
    return Score(blend_phases(default_half, endgame_half, unblended, phase));
}

// Matches the header's extern template. The body is visible only here, so another pair of types
// needs its own instantiation in this place to link.
template int default_evaluation<int, evaluation_parameters_t>(chessboard const&,
                                                              evaluation_parameters_t const&);

} // namespace varnel::eval
