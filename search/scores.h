#pragma once
// The search's scale of scores and its window: centipawns from the side to move's view, with
// mates counted in plies from the root at the top and bottom of the range.
#include <cstdint>

namespace varnel {

// The search window, passed by value.
template <class Score>
struct alpha_beta_pruning {
    Score alpha;
    Score beta;
};

inline constexpr int full_window = 2147483647;
inline constexpr int mate_score = 200000;     // p - 200000: the side to move is mated at ply p
inline constexpr int mate_range_low = 100000; // 100000 <= |score| <= 200000 are mate scores
inline constexpr unsigned max_ply = 64;       // the per-ply tables hold 64 plies

// A tablebase win found at ply p scores tablebase_win - p, a loss p - tablebase_win: a band of
// its own below the mates, so that a mate the search proves still counts for more.
inline constexpr int tablebase_win = 90000;
inline constexpr int tablebase_band_low = tablebase_win - 1000;

constexpr bool is_tablebase_score(int score) {
    return (score >= tablebase_band_low && score <= tablebase_win) ||
           (score <= -tablebase_band_low && score >= -tablebase_win);
}

constexpr bool is_mate_score(int score) {
    return (score >= mate_range_low && score <= mate_score) ||
           (score <= -mate_range_low && score >= -mate_score);
}

} // namespace varnel
