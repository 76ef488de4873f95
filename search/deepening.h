#pragma once
// Iterative deepening, as every searching thread runs it: a full-window search of depth 1 that
// always completes, then one ply deeper per pass inside an aspiration window around the last
// score, moved towards the value that fell outside it and widened a little at each failure. With
// several lines (MultiPV) each pass searches the root once per line, each time without the first
// moves of the lines before it, and counts only once every line is done.
//
// The main thread and the helper threads of a parallel search run this one loop, and so the one
// compiled tree search. What only the main thread does (report, watch the clock, decide when the
// search ends) it does through the duties it hands in; a helper hands in none and deepens until
// it is stopped or has done its last pass.
#include "board/chessboard.h"
#include "search/negamax.h"
#include "search/search_control.h"
#include "search/time_manager.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace varnel::engine {

// The stop request of one search. The protocol adapter counts every "stop" and everything that
// implies one (a new position, a new game, quit); a search ends once the count has moved past the
// value it was queued under. A count rather than a flag that "go" clears: an interface that sends
// "stop", "position" and "go" without waiting for "bestmove" must not have the next "go" take
// back the stop before the search it was meant for has seen it. Helper threads are stopped the
// same way, by a count of their own.
struct stop_request {
    std::atomic<std::uint64_t> const* stops;
    std::uint64_t issued_at;

    bool requested() const { return stops->load(std::memory_order_relaxed) != issued_at; }
};

class thread_pool;

// Every node visited so far: tree and quiescence nodes, including those of earlier iterations
// whose counters were already reported and cleared, and those of the helper threads.
struct visited_nodes {
    default_search_control const* control = nullptr;
    std::uint64_t const* before = nullptr;
    thread_pool const* helpers = nullptr;

    std::uint64_t operator()() const;
};

// Aborts the tree search once the search is stopped, the time ran out (not counted while
// pondering) or the node limit was reached. A helper's has only the stop.
struct abort_search {
    stop_request stop;
    time_manager const* timer = nullptr;
    visited_nodes visited{};
    std::uint64_t node_limit = no_node_limit;
    // Set while a search that plays on after "ponderhit" still ponders: the clock waits.
    std::atomic<bool> const* pondering = nullptr;

    // Without a node limit the count is not taken: with helpers it would read every thread's
    // counters at every node.
    bool operator()() const {
        return stop.requested() ||
               (timer != nullptr &&
                (pondering == nullptr || !pondering->load(std::memory_order_relaxed)) &&
                timer->has_timed_out()) ||
               (node_limit != no_node_limit && visited() >= node_limit);
    }
    static constexpr std::uint64_t no_node_limit = ~std::uint64_t(0);
};

using root_line = algorithm::detail::negamax_result;

// What the main thread does in the loop, besides searching.
class main_thread_duties {
  public:
    virtual ~main_thread_duties() = default;
    // An aspiration window opens around the last score of a line.
    virtual void window_opened(int last_score, int alpha, int beta) = 0;
    // An attempt fell outside its window; `first_line` tells whether it was the best line's.
    virtual void window_failed(int score, bool low, bool first_line) = 0;
    // After every pass, completed or stopped: `depth` is the depth of the last complete pass
    // (the first, of depth one, always completes) and `lines` are what it found, best first.
    // Returns whether the search goes on.
    virtual bool pass_done(unsigned depth, std::vector<root_line> const& lines) = 0;
};

struct deepening {
    chessboard const* root;
    default_search_control* control;
    abort_search abort;
    // The root moves "searchmoves" allows (empty: all), and, with several lines, the moves the
    // lines are drawn from.
    move_list allowed;
    move_list searched;
    std::size_t line_count = 1;
    // The depth of the first pass after the depth-one search (2 or more), and of the last.
    unsigned first_pass = 2;
    unsigned last_pass = 1;
};

// Runs the loop and returns the lines of the last complete pass, best first (one line, with an
// empty principal variation, when the root has no move).
std::vector<root_line> deepen(deepening const& search, main_thread_duties* duties);

// An aspiration window and the half-width it was last widened to.
struct aspiration_window {
    alpha_beta_pruning<int> window;
    int delta;
};
// The first window of a pass around the last score `s`, p.aspiration_margin either side: the full
// window around a mate or tablebase score.
aspiration_window first_window(int s, search_parameters const& p);
// The window after a search of `a` returned `v` outside it. The half-width grows by
// p.aspiration_growth_percent of itself (by half, by default); the window moves to `v` on the
// side that failed (and after a failure low draws its upper edge in to the middle of the old
// window); past a half-width of p.aspiration_limit, or at a mate or tablebase value, that side
// opens fully.
aspiration_window widen(aspiration_window a, int v, search_parameters const& p);

} // namespace varnel::engine

// The two tree searches the loop runs, compiled once in search/negamax_instances.cpp.
namespace varnel::algorithm::detail {
extern template int negamax(chessboard&, default_search_control&, alpha_beta_pruning<int>,
                            engine::abort_search, unsigned, unsigned);
extern template int negamax(chessboard&, default_search_control&, alpha_beta_pruning<int>,
                            never_abort, unsigned, unsigned);
} // namespace varnel::algorithm::detail
