/*
 * Turns a position into a sparse vector over the fitted tables plus a constant, and checks that
 * form against the real evaluation. linearise settles the phase from the material, folds the
 * weighted terms and mobility into the constant, then sums piece placement and king-safety counts
 * in two maps, White's share positive and Black's negative, which terms_of flattens.
 * check_linear_form prices the result with linear_value and compares it with
 * eval::default_evaluation, on boards such as those sample_positions plays out.
 */
#include "tuning/linear_evaluation.h"

#include "eval/pawn_structure.h"
#include "movegen/attacks.h"

#include <cmath>
#include <map>
#include <random>

namespace varnel::tuning {
namespace {

using counts_t = dorn::enum_map<piece_type, unsigned, 7>;
using bitboard::plain;

// Entries outside these five, the king's among them, stay zero.
counts_t material_counts(chessboard const& board, side c) {
    counts_t counts{};
    for (piece_type p : {pawn, knight, bishop, rook, queen})
        counts[p] = unsigned(board.pieces(c, p).count());
    return counts;
}

// The default case is the queen, taken as bishop plus rook. A pawn or king passed here would get
// queen attacks too, so callers pass knight to queen only.
plain attacks_of(piece_type p, square s, bitboard::rotated const& occupancy) {
    switch (p) {
    case knight:
        return attacked_by_knight(s);
    case bishop:
        return attacked_by_bishop(s, occupancy);
    case rook:
        return attacked_by_rook(s, occupancy);
    default:
        return attacked_by_bishop(s, occupancy) | attacked_by_rook(s, occupancy);
    }
}

// Flattens the sums in ascending index order, since the map is ordered. Zero sums are dropped:
// they arise when the two sides cancel, or when a king-safety count was 0 but its += still created
// the entry.
std::vector<linear_term> terms_of(std::map<std::size_t, int> const& sums) {
    std::vector<linear_term> terms;
    for (auto const& [index, n] : sums)
        if (n != 0) terms.push_back({std::uint16_t(index), std::int16_t(n)});
    return terms;
}

} // namespace

std::optional<linear_position> linearise(chessboard const& board,
                                         eval::evaluation_parameters_t const& params) {
    // Must come first: here the score is 0 under any tables, so no vector could express it.
    // check_linear_form relies on an empty result meaning exactly that.
    if (eval::is_drawn_material(board)) return std::nullopt;
    std::array<counts_t, 2> const counts{material_counts(board, white),
                                         material_counts(board, black)};
    // Both sides' pieces together; the pawn entry is left at zero, unlike in counts.
    counts_t totals{};
    for (piece_type p : {knight, bishop, rook, queen})
        totals[p] = counts[white][p] + counts[black][p];

    linear_position lp;
    // The phase is this material's table entry as a fraction of entry 0. An entry a quarter of
    // entry 0 gives 0.25, so the default tables weigh 0.75 and the endgame tables 0.25. Both casts
    // are needed to keep the fraction.
    lp.phase =
        double(params.phase_factor_table[eval::extract_and_compute_material_factor_key(totals)]) /
        double(params.phase_factor_table[0]);

    // The weighted terms and mobility, as the evaluation counts them.
    auto const t = eval::collect_side_terms(board, params);
    auto const weights = eval::term_weights(params);
    int fixed_default = 0, fixed_endgame = 0;
    // Each term has a default and an endgame weight. If White has two more of a term weighted {10,
    // 20}, the sums grow by 20 and 40, which at phase 0.25 adds 15 + 10 = 25 to the constant.
    for (std::size_t i = 0; i < eval::term_count; ++i) {
        int const diff = t[white].counts[i] - t[black].counts[i];
        fixed_default += weights[i].first * diff;
        fixed_endgame += weights[i].second * diff;
    }
    // Mobility stands outside the blend, so it counts in full at every phase.
    lp.constant = (1 - lp.phase) * fixed_default + (t[white].mobility - t[black].mobility) +
                  lp.phase * fixed_endgame;

    // Black's squares are mirrored by s ^ 56, which flips the rank: 52 becomes 12. A black pawn on
    // 52 therefore cancels a white pawn on 12, and that cell drops out of the vector.
    std::map<std::size_t, int> placement, keyed;
    for (side c : {white, black})
        for (piece_type p : {pawn, knight, bishop, rook, queen, king})
            for (square s : board.pieces(c, p))
                placement[p * 64 + (c == white ? s : s ^ 56)] += c == white ? 1 : -1;

    // King safety, cell by cell.
    static constexpr eval::pawnshield_mask_set masks = eval::compute_pawnshield_masks();
    auto const pawn_info =
        eval::compute_pawn_sets(board.pieces(white, pawn), board.pieces(black, pawn));
    std::array<plain, 2> const zone{attacked_by_king(board.king_squares[white]),
                                    attacked_by_king(board.king_squares[black])};
    std::array<plain, 2> attacked{};
    std::array<counts_t, 2> attackers{};
    // attacked[c] starts from the king's and pawns' attacks, so those squares count towards
    // pressure on the enemy zone, while attackers[c] counts only knights to queens.
    for (side c : {white, black}) {
        side const e = opponent(c);
        attacked[c] = zone[c] | pawn_info[c].attacks;
        for (piece_type p : {knight, bishop, rook, queen})
            for (square s : board.pieces(c, p)) {
                plain const a = attacks_of(p, s, board.occupancy);
                attacked[c] |= a;
                // Adds one per piece, however many zone squares it hits: a queen reaching three of
                // them raises the queen count by 1, and the three squares are counted later
                // through attacked.
                attackers[c][p] += (a & zone[e]).any();
            }
    }
    // Both sides add into the same cells with opposite signs, so equal counts under equal keys
    // cancel.
    for (side c : {white, black}) {
        side const e = opponent(c);
        int const sign = c == white ? 1 : -1;
        // The shelter cells are chosen by the enemy's whole material, the attack cell by which of
        // c's own pieces reach the enemy zone.
        unsigned const enemy_key = eval::extract_and_compute_material_factor_key(counts[e]);
        unsigned const attack_key = eval::extract_and_compute_material_factor_key(attackers[c]);
        square const k = board.king_squares[c];
        plain const pawns = board.pieces(c, pawn);
        plain const first = masks.first[c][k];
        plain const second = masks.second[c][k];
        plain const open = ~pawn_info[c].files;
        // The coefficient is the number of distinct zone squares attacked. If a white knight and
        // rook are the attackers and three squares are covered in all, the cell for that pair gets
        // +3, even where both hit the same square.
        keyed[keyed_index(keyed_table::kingsquare_attacker, attack_key)] +=
            sign * int((attacked[c] & zone[e]).count());
        // Here the multiplier comes from params.castling_index, not from a count on the board; the
        // fitted table supplies only the factor for the enemy's material.
        keyed[keyed_index(keyed_table::castling_rights, enemy_key)] +=
            sign * params.castling_index[board.castling_rights[c]];
        keyed[keyed_index(keyed_table::primary_pawnshield, enemy_key)] +=
            sign * int((pawns & first).count());
        keyed[keyed_index(keyed_table::secondary_pawnshield, enemy_key)] +=
            sign * int((pawns & second).count());
        // Counts the squares of the first shield mask that lie outside the pawn file set of c.
        keyed[keyed_index(keyed_table::open_files, enemy_key)] +=
            sign * int((first & open).count());
    }
    lp.placement = terms_of(placement);
    lp.keyed = terms_of(keyed);
    return lp;
}

// Boards are stored after each move, so the start position itself is not stored at the outset. A
// game ends after 300 plies, without legal moves or at a halfmove clock of 100, and the next one
// continues the same random sequence. Plain % is used because the standard fixes the output of
// mt19937_64 but not that of its distributions.
std::vector<chessboard> sample_positions(std::size_t count, std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::vector<chessboard> boards;
    while (boards.size() < count) {
        chessboard board;
        board.setup(start_position_fen);
        // Captures are taken twice as often as other moves, so that games reach the endings.
        for (int ply = 0; ply < 300 && boards.size() < count; ++ply) {
            move_list const moves = board.list_moves();
            if (moves.empty() || board.halfmove_clock >= 100) break;
            move m = moves[std::size_t(rng() % moves.size())];
            // A quiet first draw is replaced by a second one, which may be quiet again. If a fifth
            // of the moves are captures, one is played with chance 0.2 + 0.8 × 0.2 = 0.36.
            if (board.mailbox[move_to(m)] == none) m = moves[std::size_t(rng() % moves.size())];
            board.do_move(m);
            boards.push_back(board);
        }
    }
    return boards;
}

std::vector<std::string> check_linear_form(std::vector<chessboard> const& boards,
                                           std::uint64_t seed) {
    eval::evaluation_parameters_t const engine = eval::make_evaluation_parameters();
    parameter_vector const current = current_parameters();

    // Random tables, far from the engine's, so that a wrong coefficient cannot hide.
    std::mt19937_64 rng(seed);
    parameter_vector random{};
    // Values run from -1000 to 1000 inclusive.
    for (auto& v : random) v = int(rng() % 2001) - 1000;
    table_set const random_tables = tables_of(random);
    // Only the fitted tables are replaced. Weights, mobility and the phase table stay the
    // engine's, because linearise reads them from params and not from the parameter vector. The
    // keyed[0] to keyed[4] assignments must follow the order tables_of uses.
    eval::evaluation_parameters_t const shuffled{
        .default_piece_square_tables = random_tables.default_piece_square,
        .endgame_piece_square_tables = random_tables.endgame_piece_square,
        .mobility_tables = engine.mobility_tables,
        .castling_index = engine.castling_index,
        .isolated_pawn = engine.isolated_pawn,
        .backward_pawn = engine.backward_pawn,
        .doubled_pawn = engine.doubled_pawn,
        .passed_pawn = engine.passed_pawn,
        .protected_pawn = engine.protected_pawn,
        .knight_outpost = engine.knight_outpost,
        .rook_open_file = engine.rook_open_file,
        .square_control = engine.square_control,
        .threatened_pieces = engine.threatened_pieces,
        .castling_rights_table = random_tables.keyed[0],
        .kingsquare_attacker_table = random_tables.keyed[1],
        .primary_pawnshield_table = random_tables.keyed[2],
        .secondary_pawnshield_table = random_tables.keyed[3],
        .open_files_table = random_tables.keyed[4],
        .phase_factor_table = engine.phase_factor_table,
    };

    std::vector<std::string> problems;
    // params and values must describe the same tables, since one feeds the evaluation and the
    // other the linear form.
    auto compare = [&](chessboard const& board, eval::evaluation_parameters_t const& params,
                       parameter_vector const& values, char const* tables) {
        int const evaluated = eval::default_evaluation<int>(board, params);
        auto const lp = linearise(board, params);
        if (!lp) {
            if (evaluated != 0)
                problems.push_back(std::string(tables) + ": drawn material scored " +
                                   std::to_string(evaluated));
            return;
        }
        double const white_view = linear_value(*lp, values);
        // The evaluation speaks for the side to move, the linear form for White. A linear value of
        // 37.6 with Black to move becomes -37.6, and the evaluation must then be -37.
        double const v = board.side_to_move == white ? white_view : -white_view;
        if (!agrees_with_evaluation(evaluated, v))
            problems.push_back(std::string(tables) + ": evaluation " + std::to_string(evaluated) +
                               ", linear form " + std::to_string(v));
    };
    for (chessboard const& board : boards) {
        compare(board, engine, current, "engine tables");
        compare(board, shuffled, random, "random tables");
    }
    return problems;
}

} // namespace varnel::tuning
