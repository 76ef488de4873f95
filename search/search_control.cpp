#include "search/search_control.h"


namespace varnel {
namespace {

// Late-move reductions by depth row and move number: each row is a step function, given as
// (first move number, reduction) steps.
constexpr std::array<std::array<std::uint8_t, 32>, 32> compute_late_move_reductions() {
    struct step {
        int from_move;
        std::uint8_t reduction;
    };
    auto row = [](std::initializer_list<step> steps) {
        std::array<std::uint8_t, 32> r{};
        for (int k = 0; k < 32; ++k)
            for (auto s : steps)
                if (k >= s.from_move) r[k] = s.reduction;
        return r;
    };
    std::array<std::array<std::uint8_t, 32>, 32> t{};
    for (int d = 0; d < 32; ++d) {
        if (d <= 1)
            t[d] = row({});
        else if (d == 2)
            t[d] = row({{5, 1}});
        else if (d == 3)
            t[d] = row({{3, 1}, {15, 2}});
        else if (d <= 6)
            t[d] = row({{3, 1}, {10, 2}});
        else if (d == 7)
            t[d] = row({{3, 1}, {5, 2}});
        else if (d <= 9)
            t[d] = row({{1, 1}, {5, 2}});
        else if (d <= 19)
            t[d] = row({{1, 1}, {3, 2}});
        else if (d <= 24)
            t[d] = row({{1, 1}, {3, 2}, {13, 3}});
        else if (d <= 27)
            t[d] = row({{1, 1}, {3, 2}, {6, 3}});
        else if (d == 28)
            t[d] = row({{1, 1}, {3, 2}, {6, 3}, {13, 4}});
        else if (d == 29)
            t[d] = row({{1, 2}, {4, 3}, {9, 4}});
        else
            t[d] = row({{1, 2}, {4, 3}, {9, 4}, {25, 5}});
    }
    return t;
}

constexpr std::array<std::uint8_t, 32> compute_null_move_reductions() {
    std::array<std::uint8_t, 32> t{};
    for (int d = 3; d <= 27; ++d) t[d] = 2;
    t[28] = t[29] = 3;
    t[30] = t[31] = 4;
    return t;
}

} // namespace

default_search_control::default_search_control()
    : late_move_reductions(compute_late_move_reductions()),
      null_move_reductions(compute_null_move_reductions()) {}

void default_search_control::store(chessboard const& board, int score, move best,
                                   std::uint8_t bound, unsigned depth, unsigned ply) {
    if (view.size == 0) return;
    view.slot(board.key.key)
        ->save({board.key.key, to_cache_score(score, ply), best, bound, std::uint8_t(depth)});
}

void default_search_control::handle_new_best_move(move m, unsigned ply) {
    auto& row = pv_table[ply];
    auto& next = pv_table[ply + 1];
    row.clear();
    row.push_back(m);
    // A row never outgrows the table: the deepest node that writes one is two plies short of it.
    for (std::size_t i = 0; i < next.size() && row.size() < pv_line::capacity(); ++i)
        row.push_back(next[i]);
    next.clear();
}

void default_search_control::reset_for_root_search() {
    for (auto& row : pv_table) row.clear();
}

void default_search_control::clear_history() {
    history.clear();
    for (auto& pair : killer_moves) pair = {};
}

void default_search_control::reset_counters() {
    nodes.exchange(0);
    cache_hits.exchange(0);
    seldepth.exchange(0);
    quiescent_nodes.exchange(0);
    traversed_nodes.exchange(0);
}

} // namespace varnel
