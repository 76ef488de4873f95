#include "eval/evaluation.h"

#include "eval/pawn_structure.h"
#include "movegen/attacks.h"

namespace varnel::eval {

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

// Rook against one or two minor pieces, nothing else but kings: the minor side holds.
bool is_drawn_material(std::array<counts_t, 2> const& counts) {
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

// Everything the evaluation counts for one side.
struct side_terms_t {
    int pst_default = 0;
    int pst_endgame = 0;
    int mobility = 0;
    bitboard::plain attacked{};
    counts_t king_attackers{};
    std::array<int, 9> terms{};
};

} // namespace

template <class Score, class Params>
Score default_evaluation(chessboard const& board, Params const& params) {
    using bitboard::plain;

    std::array<counts_t, 2> counts{};
    counts_t totals{};
    for (side c : {white, black}) {
        for (piece_type p : {pawn, knight, bishop, rook, queen}) {
            counts[c][p] = unsigned(board.pieces(c, p).count());
            if (p != pawn) totals[p] += counts[c][p];
        }
    }
    if (is_drawn_material(counts)) return Score(0);

    static pawnshield_mask_set const pawnshield_masks = compute_pawnshield_masks();

    std::array<unsigned, 2> const matkey{extract_and_compute_material_factor_key(counts[white]),
                                         extract_and_compute_material_factor_key(counts[black])};
    auto const pawn_info = compute_pawn_sets(board.pieces(white, pawn), board.pieces(black, pawn));
    std::array<plain, 2> const king_zone{attacked_by_king(board.king_squares[white]),
                                         attacked_by_king(board.king_squares[black])};

    std::array<side_terms_t, 2> t{};
    for (side c : {white, black}) {
        side const e = opponent(c);
        auto& st = t[c];
        auto const& dpst = params.default_piece_square_tables[c];
        auto const& epst = params.endgame_piece_square_tables[c];
        plain const own = board.side_bitboards[c];

        for (piece_type p : {pawn, knight, bishop, rook, queen, king}) {
            for (square s : board.pieces(c, p)) {
                st.pst_default += dpst[p][s];
                st.pst_endgame += epst[p][s];
                if (p == pawn || p == king) continue;
                plain a;
                switch (p) {
                case knight:
                    a = attacked_by_knight(s);
                    break;
                case bishop:
                    a = attacked_by_bishop(s, board.occupancy);
                    break;
                case rook:
                    a = attacked_by_rook(s, board.occupancy);
                    break;
                default:
                    a = attacked_by_queen(s, board.occupancy);
                    break;
                }
                st.mobility += params.mobility_tables[p][(a - own).count()];
                st.attacked |= a;
                if (a & king_zone[e]) st.king_attackers[p] += 1;
            }
        }
        st.attacked |= king_zone[c] | pawn_info[c].attacks;
    }

    for (side c : {white, black}) {
        side const e = opponent(c);
        auto const& ps = pawn_info[c];
        plain const pawns = board.pieces(c, pawn);
        plain const open = ~ps.files;
        auto& n = t[c].terms;
        n[0] = ps.isolated.count();
        n[1] = (ps.backward - ps.isolated).count();
        n[2] = ps.doubled.count();
        n[3] = ps.passed.count();
        n[4] = (pawns & ps.attacks).count();
        n[5] = (board.pieces(c, knight) & ps.outposts).count();
        n[6] = (board.pieces(c, rook) & open).count();
        n[7] = (t[c].attacked - t[e].attacked).count();
        n[8] = (board.side_bitboards[e] & t[c].attacked).count();
    }

    std::array<weight_pair, 9> const weights{
        params.isolated_pawn,  params.backward_pawn,  params.doubled_pawn,
        params.passed_pawn,    params.protected_pawn, params.knight_outpost,
        params.rook_open_file, params.square_control, params.threatened_pieces};

    // King safety of side c: its attack on the enemy king and its own shelter.
    auto king_terms = [&](side c) {
        side const e = opponent(c);
        square const kc = board.king_squares[c];
        plain const pawns = board.pieces(c, pawn);
        plain const first = pawnshield_masks.first[c][kc];
        plain const second = pawnshield_masks.second[c][kc];
        unsigned const enemy_key = matkey[e];
        int const attack_key = int(extract_and_compute_material_factor_key(t[c].king_attackers));
        return (t[c].attacked & king_zone[e]).count() *
                   params.kingsquare_attacker_table[attack_key] +
               params.castling_index[board.castling_rights[c]] *
                   params.castling_rights_table[enemy_key] +
               (pawns & first).count() * params.primary_pawnshield_table[enemy_key] +
               (pawns & second).count() * params.secondary_pawnshield_table[enemy_key] +
               (first & ~pawn_info[c].files).count() * params.open_files_table[enemy_key];
    };

    side const s = board.side_to_move;
    side const o = opponent(s);
    int default_half = t[s].pst_default - t[o].pst_default;
    int endgame_half = t[s].pst_endgame - t[o].pst_endgame;
    for (std::size_t i = 0; i < weights.size(); ++i) {
        int const diff = t[s].terms[i] - t[o].terms[i];
        default_half += weights[i].first * diff;
        endgame_half += weights[i].second * diff;
    }
    int const unblended = t[s].mobility - t[o].mobility + king_terms(s) - king_terms(o);

    double const phase =
        double(params.phase_factor_table[extract_and_compute_material_factor_key(totals)]) /
        double(params.phase_factor_table[0]);
    return Score(blend_phases(default_half, endgame_half, unblended, phase));
}

template int default_evaluation<int, evaluation_parameters_t>(chessboard const&,
                                                              evaluation_parameters_t const&);

} // namespace varnel::eval
