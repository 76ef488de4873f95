#include "search/deepening.h"

#include "search/thread_pool.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace varnel::engine {
namespace {

using namespace algorithm::detail;

void best_first(std::vector<root_line>& lines) {
    std::stable_sort(lines.begin(), lines.end(),
                     [](root_line const& a, root_line const& b) { return a.score > b.score; });
}

} // namespace

aspiration_window first_window(int s, search_parameters const& p) {
    int const margin = p.aspiration_margin;
    // Mate and tablebase scores jump too far for a window around them.
    if (is_mate_score(s) || is_tablebase_score(s)) return {{-full_window, full_window}, margin};
    return {{s - margin, s + margin}, margin};
}

aspiration_window widen(aspiration_window a, int v, search_parameters const& p) {
    auto const clamped = [](std::int64_t x) {
        return int(std::clamp<std::int64_t>(x, -full_window, full_window));
    };
    a.delta += std::max(a.delta * p.aspiration_growth_percent / 100, 1);
    bool const wide = a.delta > p.aspiration_limit || is_mate_score(v) || is_tablebase_score(v);
    if (v <= a.window.alpha) {
        a.window.beta = clamped((std::int64_t(a.window.alpha) + a.window.beta) / 2);
        a.window.alpha = wide ? -full_window : clamped(std::int64_t(v) - a.delta);
    } else {
        a.window.beta = wide ? full_window : clamped(std::int64_t(v) + a.delta);
    }
    return a;
}

std::uint64_t visited_nodes::operator()() const {
    return *before + control->visited_nodes() + helpers->visited();
}

std::vector<root_line> deepen(deepening const& search, main_thread_duties* duties) {
    chessboard const& board = *search.root;
    default_search_control& control = *search.control;
    abort_search const& abort = search.abort;

    // Sets the root moves of the line that follows `earlier`. Line 0 searches the allowed moves
    // (all of them when the list is empty), with the root's cache entry; the others search a
    // restricted root, which neither reads nor writes that entry (an exact hit there would bring
    // back an excluded move).
    auto const set_root_for_line_after = [&](std::vector<root_line> const& earlier) {
        control.root_moves = search.allowed;
        if (earlier.empty()) return;
        move_list remaining;
        for (move m : search.searched)
            if (std::none_of(earlier.begin(), earlier.end(),
                             [m](root_line const& line) { return line.pv[0] == m; }))
                remaining.push_back(m);
        control.root_moves = remaining;
    };

    std::vector<root_line> lines;
    lines.reserve(search.line_count);
    while (lines.size() < search.line_count) {
        set_root_for_line_after(lines);
        chessboard scratch = board;
        control.reset_for_root_search();
        root_line line;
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

    // The next depth of one line, or nothing when the search was stopped first.
    auto const iterate = [&](root_line const& previous, unsigned i,
                             bool first_line) -> std::optional<root_line> {
        aspiration_window aspiration = first_window(previous.score, control.parameters);
        auto& window = aspiration.window;
        if (duties) duties->window_opened(previous.score, window.alpha, window.beta);
        for (;;) {
            int v;
            try {
                v = attempt(window, i);
            } catch (search_aborted_exception const&) {
                return std::nullopt;
            }
            if (window.alpha < v && v < window.beta) {
                // Inside the window some root move raised alpha and left its line; only a root
                // without moves has none.
                return root_line{control.pv_table[0], v};
            }
            bool const failed_low = v <= window.alpha;
            if (duties) duties->window_failed(v, failed_low, first_line);
            aspiration = widen(aspiration, v, control.parameters);
            if (abort()) return std::nullopt;
        }
    };

    // The depth-one search above is the first pass: it always completes, so there is always a
    // move to play, and it is reported like any other.
    if (duties != nullptr && !duties->pass_done(1, lines)) {
        control.root_moves.clear();
        return lines;
    }
    std::vector<root_line> next_lines;
    next_lines.reserve(lines.size());
    for (unsigned depth = std::max(search.first_pass, 2u); depth <= search.last_pass; ++depth) {
        // Whatever would abort the next attempt at its first node ends the search here instead.
        if (abort()) break;
        // A pass counts only once every line is done: a stopped one reports nothing of its own,
        // and the answer stays the last complete pass's.
        next_lines.clear();
        for (std::size_t j = 0; j < lines.size(); ++j) {
            set_root_for_line_after(next_lines);
            auto next = iterate(lines[j], depth, j == 0);
            if (!next) break;
            next_lines.push_back(*next);
        }
        bool const completed = next_lines.size() == lines.size();
        if (completed) {
            best_first(next_lines);
            lines.swap(next_lines);
        }
        bool const goes_on = duties == nullptr || duties->pass_done(completed ? depth : depth - 1, lines);
        if (!completed || !goes_on) break;
    }
    control.root_moves.clear();
    return lines;
}

} // namespace varnel::engine
