/*
 * Turns a search score and the material on the board into win, draw and loss per mille. Cubics in
 * the scaled material give the centre and the width of two logistic curves, one for winning and
 * one for losing. Mate and tablebase scores bypass the curves.
 */
#include "search/wdl_model.h"

#include "search/scores.h"

#include <algorithm>
#include <cmath>

namespace varnel::engine {

// Fitted by morvath-wdlfit (docs/training.md, "Winning chances").
wdl_cubics const wdl_coefficients{
    {8.271, 41.930, -144.819, 244.330},
    {22.936, -38.215, 31.163, 187.611},
};

int wdl_material(chessboard const& board) {
    auto const count = [&](piece_type p) {
        return board.pieces(white, p).count() + board.pieces(black, p).count();
    };
    return count(pawn) + 3 * (count(knight) + count(bishop)) + 5 * count(rook) + 9 * count(queen);
}

win_loss_chances wdl_chances(int score, int material, wdl_cubics const& c) {
    double const m = wdl_material_scale(material);
    auto const cubic = [m](std::array<double, 4> const& k) {
        return ((k[0] * m + k[1]) * m + k[2]) * m + k[3];
    };
    double const a = cubic(c.a);
    // The floor of 1 keeps the divisor positive; with the score clamp it also bounds the
    // exponents.
    double const b = std::max(cubic(c.b), 1.0);
    double const s = std::clamp(double(score), -4000.0, 4000.0);
    return {1.0 / (1.0 + std::exp((a - s) / b)), 1.0 / (1.0 + std::exp((a + s) / b))};
}

wdl_per_mille wdl_of_score(int score, int material) {
    if (is_mate_score(score) || is_tablebase_score(score))
        return score > 0 ? wdl_per_mille{1000, 0, 0} : wdl_per_mille{0, 0, 1000};
    auto const [win, loss] = wdl_chances(score, material, wdl_coefficients);
    int const w = int(std::lround(1000.0 * win));
    // Chances of 0.5005 each would round to 501 and 501; capping the loss at 499 keeps the draw
    // from going negative.
    int const l = std::min(int(std::lround(1000.0 * loss)), 1000 - w);
    return {w, 1000 - w - l, l};
}

} // namespace varnel::engine
