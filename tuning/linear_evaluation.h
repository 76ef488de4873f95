#pragma once
// The static evaluation as an affine function of the fitted tables. Once the material on the
// board fixes the phase blend x, every piece-square cell enters the score with the factor
// (1 - x) (default table) or x (endgame table) times how many pieces stand on it, and every
// material-keyed king-safety cell with an integer count; the rest (the weighted terms and
// mobility) is a constant of the position. So a position becomes a short sparse vector over the
// parameters (tuning/evaluation_parameters.h) plus a constant, and the evaluation under any tables
// is that vector times their values.
//
// The value is the evaluation before its final truncation to an integer, from White's view.
#include "board/chessboard.h"
#include "eval/evaluation.h"
#include "tuning/evaluation_parameters.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace varnel::tuning {

struct linear_term {
    std::uint16_t index;
    std::int16_t coefficient;
};

struct linear_position {
    double phase = 1;    // x of the blend
    double constant = 0; // everything that is not a fitted table, blended
    // Pieces: index piece * 64 + square in White's half (Black's pieces mirrored), coefficient
    // White's pieces there minus Black's. Each enters as (1 - x) default + x endgame.
    std::vector<linear_term> placement;
    // King-safety cells: index into the parameter vector, coefficient from White's view.
    std::vector<linear_term> keyed;
};

// The linear form of the position, or nothing when the drawn-material rule scores it 0 whatever
// the tables hold. The constant uses the weights and mobility of `params`; the coefficients
// depend on the board alone.
std::optional<linear_position> linearise(chessboard const& board,
                                         eval::evaluation_parameters_t const& params);

// The evaluation from White's view under `values` (any indexable container of numbers laid out as
// parameter_vector), before truncation.
template <class Values>
double linear_value(linear_position const& p, Values const& values) {
    double placed_default = 0, placed_endgame = 0, keyed = 0;
    for (auto const [index, n] : p.placement) {
        std::size_t const piece = index / 64, sq = index % 64;
        placed_default +=
            n * double(values[piece_square_index(default_half, piece_type(piece), square(sq))]);
        placed_endgame +=
            n * double(values[piece_square_index(endgame_half, piece_type(piece), square(sq))]);
    }
    for (auto const [index, n] : p.keyed) keyed += n * double(values[index]);
    return p.constant + (1 - p.phase) * placed_default + p.phase * placed_endgame + keyed;
}

} // namespace varnel::tuning

namespace varnel::tuning {

// Whether the evaluation's integer is the linear value `v` (side to move's view) truncated
// towards zero; within 1e-6 of an integer, rounding in the sum may land on either side of it.
inline bool agrees_with_evaluation(int evaluated, double v) {
    return evaluated == int(v) ||
           (std::abs(v - std::round(v)) < 1e-6 && std::abs(evaluated - v) < 1 + 1e-6);
}

// Positions met along random games from the start position, every kind of material included, for
// checking the linear form. The same count and seed give the same positions.
std::vector<chessboard> sample_positions(std::size_t count, std::uint64_t seed);

// Compares the linear form with the evaluation on every board, under the engine's tables and under
// random tables: the evaluation must be the linear value truncated towards zero (or, within 1e-6
// of an integer, the integer next to it). Returns one line per disagreement.
std::vector<std::string> check_linear_form(std::vector<chessboard> const& boards,
                                           std::uint64_t seed);

} // namespace varnel::tuning
