#pragma once
// The iterative-deepening driver: one full-window search of depth 1 that always completes, then
// one ply deeper per iteration inside an aspiration window around the last score, widened on
// failure. Every completed iteration is reported with one "info" line; the first move of the last
// completed principal variation is the answer.
#include "search/engine.h"
#include "search/negamax.h"
#include "search/time_manager.h"
#include "uci/debug_setting.h"
#include "uci/move_text.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace varnel::engine {

namespace detail {

inline constexpr int aspiration_margin = 30;

// " score cp 25" or " score mate 3": mates in moves, as the protocol counts them. A mate found
// at ply p is a mate in (p + 1) / 2 moves; being mated at ply p is mate -(p / 2).
struct score_text_t {
    char const* kind;
    long long value;
};

constexpr score_text_t score_text(int score) {
    if (!is_mate_score(score)) return {"cp ", score};
    if (score > 0) return {"mate ", (mate_score - score + 1) / 2};
    return {"mate ", -((mate_score + score) / 2)};
}

// Whether the score proves a mate for the side to move in at most `moves` moves.
constexpr bool mates_within(int score, std::uint32_t moves) {
    return score > 0 && is_mate_score(score) &&
           std::uint32_t((mate_score - score + 1) / 2) <= moves;
}

inline std::string pv_text(pv_line const& pv) {
    std::string text;
    for (move m : pv) {
        text += ' ';
        text += uci::move_text(m);
    }
    return text;
}

// Every node visited so far: tree and quiescence nodes, including those of earlier iterations
// whose counters were already reported and cleared, and those of the helper threads.
struct visited_nodes_t {
    default_search_control const* control;
    std::uint64_t const* before;
    search_helpers const* helpers;

    std::uint64_t operator()() const {
        return *before + control->visited_nodes() + helpers->visited();
    }
};

// Aborts the tree search once "stop" (or a new position, or quit) was read, the time ran out
// (not counted while pondering) or the node limit was reached.
struct abort_search_t {
    stop_request_t stop;
    std::atomic<uci::debug_setting> const* debug_state;
    time_manager const* timer;
    visited_nodes_t visited;
    std::uint64_t node_limit;
    // Set while a search that plays on after "ponderhit" still ponders: the clock waits.
    std::atomic<bool> const* pondering;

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

template <class Settings>
time_settings_t make_time_settings(Settings const& settings, side side_to_move,
                                   std::int64_t move_overhead) {
    time_settings_t t{};
    for (int s = 0; s < 2; ++s) {
        t.time_left[s] = settings.time_left[s] ? settings.time_left[s]->count() : 0;
        t.increment[s] = settings.increment[s].count();
    }
    t.moves_to_go = settings.moves_to_go ? static_cast<int>(*settings.moves_to_go) : 20;
    t.clock = settings.time_left[side_to_move].has_value();
    t.move_time = settings.move_time ? settings.move_time->count() : -1;
    t.move_overhead = move_overhead;
    return t;
}

// The root moves to search: those of `wanted` that are legal here, or all when none is.
inline move_list allowed_root_moves(chessboard const& board, std::vector<move> const& wanted) {
    move_list allowed;
    for (move m : board.list_moves())
        if (std::find(wanted.begin(), wanted.end(), m) != wanted.end()) allowed.push_back(m);
    return allowed;
}

} // namespace detail

} // namespace varnel::engine

// The two searches the driver runs are compiled once, in search/negamax_instances.cpp.
namespace varnel::algorithm::detail {
extern template int negamax(chessboard&, default_search_control&, alpha_beta_pruning<int>,
                            engine::detail::abort_search_t, unsigned, unsigned);
extern template int negamax(chessboard&, default_search_control&, alpha_beta_pruning<int>,
                            never_abort, unsigned, unsigned);
} // namespace varnel::algorithm::detail

namespace varnel::engine {

template <class Control, class Settings>
move morvath::search(Control ctl, Settings settings) {
    using namespace algorithm::detail;
    using result_t = negamax_result_t<default_search_control>;
    using clock = std::chrono::steady_clock;

    auto const debug_on = [&ctl] { return ctl.debug_state->load() == uci::debug_setting::on; };

    std::uint32_t const last = std::min<std::uint32_t>(settings.depth - 1u, 41u);
    auto const start = clock::now();

    control.reset_counters();
    answer_pv.clear();
    move_list const allowed = detail::allowed_root_moves(board, settings.search_moves);

    // A pondering search that plays on after "ponderhit" keeps the clock of its "go" from the
    // start, but the clock only counts against it once the guess is confirmed. One that does not
    // play on, and an infinite search, run until "stop", whatever the clock says.
    std::atomic<bool> const* const pondering = settings.ponder ? ctl.pondering : nullptr;
    auto const still_pondering = [pondering] {
        return pondering != nullptr && pondering->load(std::memory_order_relaxed);
    };
    std::optional<time_manager> timer;
    if (!settings.infinite && (!settings.ponder || pondering != nullptr) &&
        (settings.time_left[board.side_to_move] || settings.move_time))
        timer.emplace(detail::make_time_settings(settings, board.side_to_move, move_overhead_ms),
                      board.side_to_move, settings.received.value_or(start));

    // The helper threads search while this function runs and are idle again before it returns,
    // however it returns. With several lines they search the position as for one.
    struct helpers_running {
        search_helpers& helpers;
        ~helpers_running() { helpers.stop_and_wait(); }
    };
    helpers.start(board, allowed, last);
    helpers_running const running{helpers};

    std::uint64_t visited_before = 0;
    detail::visited_nodes_t const visited{&control, &visited_before, &helpers};
    std::uint64_t const node_limit = settings.nodes.value_or(detail::abort_search_t::no_node_limit);
    detail::abort_search_t const abort{ctl.stop, ctl.debug_state, timer ? &*timer : nullptr,
                                       visited,  node_limit,      pondering};

    // MultiPV: line j searches the root without the first moves of lines 0..j-1, so there are
    // never more lines than moves to search.
    move_list const searched = multipv > 1 && allowed.empty() ? board.list_moves() : allowed;
    std::size_t const line_count =
        multipv <= 1 ? 1 : std::clamp<std::size_t>(searched.size(), 1, multipv);
    bool const numbered_lines = multipv > 1;
    // Sets the root moves of the line that follows `earlier`. Line 0 searches the allowed moves
    // (all of them when the list is empty), with the root's cache entry; the others search a
    // restricted root, which neither reads nor writes that entry (an exact hit there would bring
    // back an excluded move).
    auto const set_root_for_line_after = [&](std::vector<result_t> const& earlier) {
        control.root_moves = allowed;
        if (earlier.empty()) return;
        move_list remaining;
        for (move m : searched)
            if (std::none_of(earlier.begin(), earlier.end(),
                             [m](result_t const& line) { return line.pv[0] == m; }))
                remaining.push_back(m);
        control.root_moves = remaining;
    };
    auto const best_first = [](std::vector<result_t>& lines) {
        std::stable_sort(lines.begin(), lines.end(),
                         [](result_t const& a, result_t const& b) { return a.score > b.score; });
    };

    std::vector<result_t> lines;
    lines.reserve(line_count);
    while (lines.size() < line_count) {
        set_root_for_line_after(lines);
        chessboard scratch = board;
        control.reset_for_root_search();
        result_t line;
        line.score = negamax(scratch, control, alpha_beta_pruning<int>{-full_window, full_window},
                             never_abort{}, 1, 1);
        line.pv = control.pv_table[0];
        // Only a root without moves yields no line, and then there is just this one.
        if (line.pv.empty() && !lines.empty()) break;
        lines.push_back(line);
    }
    best_first(lines);

    // One attempt at depth i inside a window; throws when aborted.
    auto const attempt = [&](alpha_beta_pruning<int> window, unsigned i) {
        chessboard scratch = board;
        control.reset_for_root_search();
        return negamax(scratch, control, window, abort, i, i);
    };

    // The next depth of one line. Only the first line's instability buys time: the others do
    // not decide the move.
    auto const iterate = [&](result_t const& previous, unsigned i,
                             bool first_line) -> std::optional<result_t> {
        int const s = previous.score;
        if (debug_on())
            ctl.io.write_line("info string ", "lastEval ", s, " min ",
                              s - detail::aspiration_margin, " max ",
                              s + detail::aspiration_margin);
        alpha_beta_pruning<int> window{s - detail::aspiration_margin,
                                       s + detail::aspiration_margin};
        for (;;) {
            int v;
            try {
                v = attempt(window, i);
            } catch (search_aborted_exception const&) {
                return std::nullopt;
            }
            if (window.alpha < v && v < window.beta) {
                result_t next{control.pv_table[0], v};
                // A pass that settles in the quiescence search (depth 0 without a cache entry,
                // as with an empty cache) finds no line; the last one found still stands.
                if (next.pv.empty() && !previous.pv.empty()) next = previous;
                return next;
            }
            bool const failed_low = v <= window.alpha;
            if (debug_on())
                ctl.io.write_line("info string ", "eval ", v, " failed ",
                                  failed_low ? "low" : "high");
            if (failed_low)
                window.alpha = -full_window;
            else
                window.beta = full_window;
            if (timer && first_line && !still_pondering() && (failed_low || v < 300))
                timer->extend();
            if (abort()) return std::nullopt;
        }
    };

    std::vector<result_t> next_lines;
    next_lines.reserve(lines.size());
    for (unsigned i = 0;;) {
        // An iteration counts only once every line is done: a stopped one reports nothing of its
        // own, and the answer stays the last complete iteration's. The first pass only settles in
        // the quiescence search or answers from the cache; with several lines its answers could
        // repeat a first move, so the depth-one lines just found stand for it.
        next_lines.clear();
        if (i == 0 && lines.size() > 1) next_lines = lines;
        for (std::size_t j = next_lines.size(); j < lines.size(); ++j) {
            set_root_for_line_after(next_lines);
            auto next = iterate(lines[j], i, j == 0);
            if (!next) break;
            next_lines.push_back(*next);
        }
        if (next_lines.size() == lines.size()) {
            best_first(next_lines);
            lines.swap(next_lines);
            ++i;
        }

        auto const elapsed = clock::now() - start;
        auto const elapsed_ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
        auto const elapsed_us = std::max<long long>(
            std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count(), 1);
        std::uint64_t const nodes = visited();
        auto const nps = static_cast<std::uint64_t>(double(nodes) * 1e6 / double(elapsed_us));
        for (std::size_t j = 0; j < lines.size(); ++j) {
            auto const [kind, value] = detail::score_text(lines[j].score);
            // With one line the field is left out, so such output reads as it always has.
            std::string const number =
                numbered_lines ? " multipv " + std::to_string(j + 1) : std::string();
            ctl.io.write_line("info depth ", i, " seldepth ", control.seldepth.load(), number,
                              " score ", kind, value, " nodes ", nodes, " nps ", nps, " hashfull ",
                              control.hashfull(), " time ", static_cast<long long>(elapsed_ms),
                              " pv", detail::pv_text(lines[j].pv));
        }
        if (debug_on()) {
            ctl.io.write_line("info string ", "number of cache hits: ", control.cache_hits.load());
            ctl.io.write_line("info string ",
                              "number of quiescent nodes: ", control.quiescent_nodes.load());
            ctl.io.write_line("info string ",
                              "number of travsered nodes: ", control.traversed_nodes.load());
        }
        // The helpers' counters run on; only this thread's are folded into the base and cleared.
        visited_before += control.visited_nodes();
        control.reset_counters();

        // Whatever would abort the next attempt at its first node (stop, time-out, node limit)
        // ends the search here instead.
        if (abort() || (timer && !still_pondering() && timer->soft_limit_passed()) || i > last ||
            (settings.mate && detail::mates_within(lines[0].score, *settings.mate)))
            break;
    }

    timer.reset();
    control.root_moves.clear();
    answer_pv = lines[0].pv;
    return answer_pv.empty() ? move(0) : answer_pv[0];
}

// The reply to expect after `best`: the answer's principal variation's second move, or else the
// cache's move for the position after it; zero when neither is a legal reply. A line's later
// moves come from the cache and another thread may have written it, so the move is checked.
inline move morvath::ponder_move(move best) const {
    if (best == 0) return 0;
    chessboard after = board;
    [[maybe_unused]] auto const undo = after.do_move(best);
    move_list const replies = after.list_moves();
    auto const legal = [&replies](move m) {
        return m != 0 && std::find(replies.begin(), replies.end(), m) != replies.end();
    };
    if (answer_pv.size() >= 2 && answer_pv[0] == best && legal(answer_pv[1])) return answer_pv[1];
    if (auto const hit = control.cached_eval(after, 0); hit && legal(hit->best_move))
        return hit->best_move;
    return 0;
}

} // namespace varnel::engine
