/*
 * Keeps one thread's search state in step between nodes and searches: it derives the reduction
 * table from the parameters, writes results to the shared cache, and joins principal variations
 * from child to parent as the recursion unwinds. Separate resets cover the lines, the learnt
 * tables and the counters, so each can be cleared without the others.
 */
#include "search/search_control.h"

#include <algorithm>
#include <cmath>

namespace varnel {
default_search_control::default_search_control() { make_late_move_reductions(); }

#if MORVATH_TUNE
void default_search_control::use_parameters(search_parameters const& values) {
    // Compared before the assignment below overwrites the old values.
    bool const reductions_changed =
        values.reduction_base_x100 != parameters.reduction_base_x100 ||
        values.reduction_divisor_x100 != parameters.reduction_divisor_x100;
    parameters = values;
    if (reductions_changed) make_late_move_reductions();
}
#endif

void default_search_control::make_late_move_reductions() {
    // Row and column 0 hold 0, which keeps log(0) out; other entries drop their fraction, so 2.9
    // becomes 2.
    for (int d = 0; d < 64; ++d)
        for (int k = 0; k < 64; ++k)
            late_move_reductions[d][k] =
                d == 0 || k == 0
                    ? 0
                    : std::uint8_t(std::max(0.0, parameters.reduction_base() +
                                                     std::log(d) * std::log(k) /
                                                         parameters.reduction_divisor()));
}

void default_search_control::store(chessboard const& board, int score, move best,
                                   std::uint8_t bound, unsigned depth, unsigned ply) {
    if (view.size == 0) return;
    // A mate at ply 7 scores 199993; stored from ply 3 it becomes 199996, four plies from this
    // node.
    view.store({board.key.key, to_cache_score(score, ply), best, bound, std::uint8_t(depth)});
}

void default_search_control::handle_new_best_move(move m, unsigned ply) {
    auto& row = pv_table[ply];
    auto& next = pv_table[ply + 1];
    row.clear();
    row.push_back(m);
    // A row never outgrows the table: the deepest node that writes one is two plies short of it.
    for (std::size_t i = 0; i < next.size() && row.size() < pv_line::capacity(); ++i)
        row.push_back(next[i]);
    // Otherwise a later sibling whose child writes no line would inherit this one.
    next.clear();
}

void default_search_control::reset_for_root_search() {
    for (auto& row : pv_table) row.clear();
}

void default_search_control::clear_history() {
    history.clear();
    continuations.clear();
    pawns.clear();
    captures.clear();
    corrections.clear();
    for (auto& c : officer_corrections) c.clear();
    move_corrections.clear();
    // Only the killers go; the entries' other fields stay.
    for (auto& entry : stack) entry.killers = {};
}

void default_search_control::reset_counters() {
    nodes.exchange(0);
    cache_hits.exchange(0);
    // From here reach_ply records a new maximum.
    seldepth.exchange(0);
    quiescent_nodes.exchange(0);
    traversed_nodes.exchange(0);
}

} // namespace varnel
