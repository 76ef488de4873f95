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

namespace varnel::engine {

namespace detail {

inline constexpr int aspiration_margin = 30;

// " score cp 25" or " score mate 3": mate distances in plies, negative when being mated.
struct score_text_t {
    char const* kind;
    long long value;
};

constexpr score_text_t score_text(int score) {
    if (!is_mate_score(score)) return {"cp ", score};
    return {"mate ", score > 0 ? mate_score - score : -(mate_score + score)};
}

inline std::string pv_text(pv_line const& pv) {
    std::string text;
    for (move m : pv) {
        text += ' ';
        text += uci::move_text(m);
    }
    return text;
}

// Aborts the tree search once "stop" (or a new position, or quit) was read or the clock ran out.
struct abort_search_t {
    std::atomic<bool> const* stop_flag;
    std::atomic<uci::debug_setting> const* debug_state;
    time_manager const* timer;

    bool operator()() const {
        return stop_flag->load(std::memory_order_relaxed) ||
               (timer != nullptr && timer->has_timed_out());
    }
};

template <class Settings>
time_settings_t make_time_settings(Settings const& settings) {
    time_settings_t t{};
    for (int s = 0; s < 2; ++s) {
        t.time_left[s] = settings.time_left[s] ? settings.time_left[s]->count() : 0;
        t.increment[s] = settings.increment[s].count();
    }
    t.moves_to_go = settings.moves_to_go ? static_cast<int>(*settings.moves_to_go) : 20;
    return t;
}

} // namespace detail

template <class Control, class Settings>
move morvath::search(Control ctl, Settings settings) {
    using namespace algorithm::detail;
    using result_t = negamax_result_t<default_search_control>;

    auto const debug_on = [&ctl] { return ctl.debug_state->load() == uci::debug_setting::on; };
    auto const stop_requested = [&ctl] { return ctl.stop_flag->load(); };

    std::uint32_t const last = std::min<std::uint32_t>(settings.depth - 1u, 41u);
    auto const start = std::chrono::system_clock::now();

    std::optional<time_manager> timer;
    if (settings.time_left[board.side_to_move])
        timer.emplace(detail::make_time_settings(settings), board.side_to_move);
    auto const timed_out = [&timer] { return timer && timer->has_timed_out(); };
    detail::abort_search_t const abort{ctl.stop_flag, ctl.debug_state, timer ? &*timer : nullptr};

    result_t result;
    {
        chessboard scratch = board;
        control.reset_for_root_search();
        result.score = negamax(scratch, control, alpha_beta_pruning<int>{-full_window, full_window},
                               never_abort{}, 1, 1);
        result.pv = control.pv_table[0];
    }

    // One attempt at depth i inside a window; throws when aborted.
    auto const attempt = [&](alpha_beta_pruning<int> window, unsigned i) {
        chessboard scratch = board;
        control.reset_for_root_search();
        return negamax(scratch, control, window, abort, i, i);
    };

    auto const iterate = [&](result_t const& previous, unsigned i) -> std::optional<result_t> {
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
            if (timer && (failed_low || v < 300)) timer->extend();
            if (stop_requested() || timed_out()) return std::nullopt;
        }
    };

    for (unsigned i = 0;;) {
        if (auto next = iterate(result, i)) {
            result = *next;
            ++i;
        }

        auto const elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::system_clock::now() - start)
                                 .count();
        auto const [kind, value] = detail::score_text(result.score);
        ctl.io.write_line("info depth ", i, " seldepth ", control.seldepth.load(), " ", " score ",
                          kind, value, " time ", static_cast<long long>(elapsed), " pv",
                          detail::pv_text(result.pv), " nodes ", control.nodes.load());
        if (debug_on()) {
            ctl.io.write_line("info string ", "number of cache hits: ", control.cache_hits.load());
            ctl.io.write_line("info string ",
                              "number of quiescent nodes: ", control.quiescent_nodes.load());
            ctl.io.write_line("info string ",
                              "number of travsered nodes: ", control.traversed_nodes.load());
        }
        control.nodes.exchange(0);
        control.cache_hits.exchange(0);
        control.seldepth.exchange(0);
        control.quiescent_nodes.exchange(0);
        control.traversed_nodes.exchange(0);

        // A timed-out clock aborts every further attempt at once, so it ends the search too.
        if (stop_requested() || (timer && (timer->soft_limit_passed() || timed_out())) || i > last)
            break;
    }

    timer.reset();
    return result.pv.empty() ? move(0) : result.pv[0];
}

} // namespace varnel::engine
