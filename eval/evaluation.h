#pragma once
// The static evaluation: piece-square values with material folded in, pawn structure and activity
// terms, each with a middle-game and an endgame weight, blended by a material-keyed phase; then
// mobility and king safety added unblended. Scores are from the side to move's view.
#include "board/chessboard.h"
#include "eval/tables.h"

#include <array>
#include <cstdint>
#include <utility>

namespace varnel::eval {

// One term's weights: first for the default (middle-game) half, second for the endgame half.
using weight_pair = std::pair<int, int>;

// Everything the evaluation weighs, gathered in one record.
struct evaluation_parameters_t {
    piece_square_table const& default_piece_square_tables;
    piece_square_table const& endgame_piece_square_tables;
    mobility_table const& mobility_tables;
    std::array<int, 4> castling_index; // by a side's castling rights value
    weight_pair isolated_pawn;
    weight_pair backward_pawn;
    weight_pair doubled_pawn;
    weight_pair passed_pawn;
    weight_pair protected_pawn;
    weight_pair knight_outpost;
    weight_pair rook_open_file;
    weight_pair square_control;
    weight_pair threatened_pieces;
    material_keyed_table const& castling_rights_table;
    material_keyed_table const& kingsquare_attacker_table;
    material_keyed_table const& primary_pawnshield_table;
    material_keyed_table const& secondary_pawnshield_table;
    material_keyed_table const& open_files_table;
    material_keyed_table const& phase_factor_table;
};

// The nine terms' weight pairs, in the order of `term` below.
inline std::array<weight_pair, 9> term_weights(evaluation_parameters_t const& params) {
    return {params.isolated_pawn,  params.backward_pawn,  params.doubled_pawn,
            params.passed_pawn,    params.protected_pawn, params.knight_outpost,
            params.rook_open_file, params.square_control, params.threatened_pieces};
}

// The engine's one weight set, read from the table getters.
evaluation_parameters_t make_evaluation_parameters();

// The nine counted terms, in the order of their weight pairs above.
enum class term : std::uint8_t {
    isolated_pawns,
    backward_pawns,
    doubled_pawns,
    passed_pawns,
    protected_pawns,
    knight_outposts,
    rooks_on_open_files,
    controlled_squares,
    threatened_pieces,
};
inline constexpr std::size_t term_count = 9;

// What the evaluation gathers for one side before the two sides are set against each other.
struct side_terms_t {
    int pst_default = 0; // piece-square sum over the default table
    int pst_endgame = 0; // piece-square sum over the endgame table
    int mobility = 0;
    int king_safety = 0; // attack on the enemy king, castling rights and own shelter
    std::array<int, term_count> counts{};

    int count(term t) const { return counts[static_cast<std::size_t>(t)]; }
};

// Both sides' terms, indexed by side. Defined for the engine's weight set.
std::array<side_terms_t, 2> collect_side_terms(chessboard const& board,
                                               evaluation_parameters_t const& params);

// Rook against one or two minor pieces and nothing else but kings: the evaluation scores it 0
// whatever the tables say.
bool is_drawn_material(chessboard const& board);

// The score of the position for the side to move. Defined for <int, evaluation_parameters_t>.
template <class Score, class Params>
Score default_evaluation(chessboard const& board, Params const& params);

extern template int
default_evaluation<int, evaluation_parameters_t>(chessboard const&, evaluation_parameters_t const&);

// The last step of the evaluation: x E + (1 - x) D + U, computed in double in a fixed order so
// that every build gets the same bits, and truncated towards zero so that a score and its
// colour-mirrored twin stay exact negatives.
inline int blend_phases(int default_half, int endgame_half, int unblended, double phase) {
    double const blended = ((1.0 - phase) * default_half + unblended) + phase * endgame_half;
    return static_cast<int>(blended);
}

} // namespace varnel::eval
