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

// The plies the per-ply tables hold (the search stack, the principal variations): every one of
// them is sized from this. A line that reaches the last ply is scored there statically. Lines run
// far past the depth of their pass: a check, a single reply or a singular move adds a ply, so a
// long forced line (checks and single replies, a perpetual) can reach twice the depth and more.
inline constexpr unsigned max_ply = 128;
// The deepest pass of the iterative deepening: "go depth" beyond it, and a search without a depth
// limit, stop there. Three times this still fits the per-ply tables.
inline constexpr unsigned max_search_depth = 41;
static_assert(3 * max_search_depth < max_ply);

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
