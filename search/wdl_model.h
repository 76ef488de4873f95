#pragma once
// The chances of a win, a draw and a loss that a score stands for ("UCI_ShowWDL"), as GUIs show
// them next to the score. The model is the usual two-sigmoid one: from the side to move's view,
// with s the score in centipawns,
//     P(win)  = 1 / (1 + e^((a - s) / b)),   P(loss) = 1 / (1 + e^((a + s) / b)),
// and the rest a draw. a is the score at which a win is as likely as not, b how sharply the
// chance rises around it; both depend on the material left, as cubics in x = (m - 44) / 34 where m
// counts pawns 1, knights and bishops 3, rooks 5 and queens 9 for both sides, clamped to [10, 78]
// (so x runs from -1 to 1): the same score wins more often with little material left than with
// much. The coefficients are
// fitted to self-play games by `morvath-wdlfit` (see "Winning chances" in docs/training.md).
#include "board/chessboard.h"

#include <array>

namespace varnel::engine {

// Per mille, from the side to move's view, summing to 1000.
struct wdl_per_mille {
    int win = 0;
    int draw = 0;
    int loss = 0;
    friend bool operator==(wdl_per_mille const&, wdl_per_mille const&) = default;
};

struct wdl_cubics {
    std::array<double, 4> a; // highest power first
    std::array<double, 4> b;
};

extern wdl_cubics const wdl_coefficients;

// The material count the model reads: pawns 1, knights and bishops 3, rooks 5, queens 9.
int wdl_material(chessboard const& board);

// The variable of the cubics: the clamped material count mapped onto [-1, 1].
constexpr double wdl_material_scale(int material) {
    int const m = material < 10 ? 10 : material > 78 ? 78 : material;
    return (m - 44) / 34.0;
}

struct win_loss_chances {
    double win;
    double loss;
};

// The model's chances for a centipawn score, under the given coefficients.
win_loss_chances wdl_chances(int score, int material, wdl_cubics const& coefficients);

// The per-mille triple of a search score (search/scores.h): a mate or a tablebase win is a win,
// being mated or a tablebase loss a loss, anything else the model's chances at that material.
wdl_per_mille wdl_of_score(int score, int material);

} // namespace varnel::engine
