// The main thread's search: it sets up the limits and the clock, starts the helper threads, runs
// the deepening loop (search/deepening.h) with the duties only it has (reporting each completed
// depth, weighing how settled the search is against the clock, ending the search on its limits)
// and returns the answer.
#include "search/engine.h"
#include "search/strength_limit.h"
#include "search/syzygy.h"
#include "search/tablebase_root.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace varnel::engine {
namespace {

using clock = std::chrono::steady_clock;

// Whether the score proves a mate for the side to move in at most `moves` moves.
constexpr bool mates_within(int score, std::uint32_t moves) {
    return score > 0 && is_mate_score(score) &&
           std::uint32_t((mate_score - score + 1) / 2) <= moves;
}

time_settings make_time_settings(search_settings const& settings, side side_to_move,
                                 std::int64_t move_overhead) {
    time_settings t{};
    for (int s = 0; s < 2; ++s) {
        t.time_left[s] = settings.time_left[s] ? settings.time_left[s]->count() : 0;
        t.increment[s] = settings.increment[s].count();
    }
    t.moves_to_go = settings.moves_to_go ? static_cast<int>(*settings.moves_to_go) : 0;
    t.clock = settings.time_left[side_to_move].has_value();
    t.move_time = settings.move_time ? settings.move_time->count() : -1;
    t.move_overhead = move_overhead;
    return t;
}

// The root moves to search: those of `wanted` that are legal here, or all when none is.
move_list allowed_root_moves(chessboard const& board, std::vector<move> const& wanted) {
    move_list allowed;
    for (move m : board.list_moves())
        if (std::find(wanted.begin(), wanted.end(), m) != wanted.end()) allowed.push_back(m);
    return allowed;
}

// What the main thread's duties are told of the search they serve, all of it set before the
// search starts.
struct duties_setup {
    search_sink& sink;
    default_search_control& control;
    transposition_cache const& cache;
    time_manager* timer = nullptr;
    std::atomic<bool> const* pondering = nullptr;
    clock::time_point start;
    visited_nodes visited;
    std::uint64_t& visited_before;
    std::optional<std::uint32_t> mate;
    bool numbered_lines = false;
    // How many of the lines are reported: a weakened search chooses among more than it shows.
    std::size_t reported_lines = 1;
    // With "UCI_ShowWDL": the root's material, from which the chances are read.
    std::optional<int> wdl_material;
    // With tables loaded: the root's verdicts (empty when the root is not in them), the hits of
    // the root probe, and how the fifty-move rule counts.
    bool tables_loaded = false;
    std::vector<syzygy::root_move> root_verdicts;
    std::uint64_t root_hits = 0;
    bool rule50 = true;
    thread_pool const* helpers = nullptr;
};

struct main_duties final : main_thread_duties, duties_setup {
    explicit main_duties(duties_setup setup) : duties_setup(std::move(setup)) {}

    // The tables' verdict on a line's first move, when they judged it and the search has not
    // proved a mate.
    std::optional<syzygy::wdl> root_verdict(root_line const& line) const {
        if (line.pv.empty() || is_mate_score(line.score)) return std::nullopt;
        for (auto const& v : root_verdicts)
            if (v.m == line.pv[0]) return v.verdict;
        return std::nullopt;
    }

    // What the tables say a line is worth, when they judged its first move: the search's own
    // score until it proves a mate.
    int reported_score(root_line const& line) const {
        auto const verdict = root_verdict(line);
        return verdict ? verdict_score(*verdict, rule50) : line.score;
    }

    // The chances of a line: the tables' verdict where there is one, else the model's.
    wdl_per_mille reported_wdl(root_line const& line, int score) const {
        if (auto const verdict = root_verdict(line)) {
            int const rank = verdict_rank(*verdict, rule50);
            if (rank == int(syzygy::wdl::win)) return {1000, 0, 0};
            if (rank == int(syzygy::wdl::loss)) return {0, 0, 1000};
            return {0, 1000, 0};
        }
        return wdl_of_score(score, *wdl_material);
    }

    bool still_pondering() const {
        return pondering != nullptr && pondering->load(std::memory_order_relaxed);
    }

    void window_opened(int last_score, int alpha, int beta) override {
        sink.window_opened(last_score, alpha, beta);
    }

    void window_failed(int score, bool low, bool) override { sink.window_failed(score, low); }

    // How settled the search looks after a pass, for the clock (time_scale): the best move's
    // run of passes, its share of the root's nodes, and the score's fall in the last pass.
    move last_best = 0;
    unsigned stable_passes = 0;
    std::optional<int> previous_score;
    double clock_scale(std::vector<root_line> const& lines) {
        move const best = lines[0].pv.empty() ? move(0) : lines[0].pv[0];
        stable_passes = best == last_best ? stable_passes + 1 : 0;
        last_best = best;
        std::uint64_t total = 0;
        for (auto n : control.root_move_nodes) total += n;
        double const share =
            total == 0 ? 0.5
                       : double(control.root_move_nodes[move_from(best) * 64 + move_to(best)]) /
                             double(total);
        int const drop = previous_score ? *previous_score - lines[0].score : 0;
        previous_score = lines[0].score;
        // Mate scores say nothing about a trend in centipawns.
        return time_scale(stable_passes, share, is_mate_score(lines[0].score) ? 0 : drop,
                          control.parameters);
    }

    bool pass_done(unsigned depth, std::vector<root_line> const& lines) override {
        auto const elapsed = clock::now() - start;
        auto const elapsed_us = std::max<long long>(
            std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count(), 1);
        depth_report report;
        report.depth = depth;
        report.nodes = visited();
        report.nps = static_cast<std::uint64_t>(double(report.nodes) * 1e6 / double(elapsed_us));
        report.milliseconds =
            std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
        // Taken once per pass: every line of it reports the same counts. Every line of the pass
        // reached its depth, whatever the deepest node it visited.
        report.seldepth = std::max(control.seldepth.load(), depth);
        report.hashfull = cache.hashfull();
        if (tables_loaded)
            report.tablebase_hits =
                root_hits + control.tablebase_hits.load() + helpers->tablebase_hits();
        for (std::size_t j = 0; j < std::min(lines.size(), reported_lines); ++j) {
            report.line = numbered_lines ? unsigned(j + 1) : 0;
            report.score = reported_score(lines[j]);
            if (wdl_material) report.wdl = reported_wdl(lines[j], report.score);
            report.pv = lines[j].pv;
            sink.depth_done(report);
        }
        last_report = report;
        sink.iteration_statistics({control.cache_hits.load(), control.quiescent_nodes.load(),
                                   control.traversed_nodes.load()});
        // The helpers' counters run on; only this thread's are folded into the base and cleared.
        visited_before += control.visited_nodes();
        control.reset_counters();
        double const scale = clock_scale(lines);
        return !(timer && !still_pondering() && timer->soft_limit_passed(scale)) &&
               !(mate && mates_within(lines[0].score, *mate));
    }

    // A weakened search that plays another line than the best reports it once more as its last
    // word, so that the last line shown starts with the move played.
    void report_choice(root_line const& line) {
        depth_report report = last_report;
        report.line = numbered_lines ? 1 : 0;
        report.score = reported_score(line);
        if (wdl_material) report.wdl = reported_wdl(line, report.score);
        report.pv = line.pv;
        sink.depth_done(report);
    }

    depth_report last_report;
};

} // namespace

move morvath::search(go_control ctl, search_settings const& settings) {
    // Depth 0 asks for no limit of its own: the deepest pass there is.
    std::uint32_t const last = settings.depth == 0
                                   ? max_search_depth
                                   : std::min<std::uint32_t>(settings.depth, max_search_depth);
    auto const start = clock::now();

    control.reset_counters();
    control.root_move_nodes.fill(0);
    answer_pv.clear();
    cache.new_search();
    control.use_cache(cache); // it may have been resized since the last search
#if MORVATH_TUNE
    control.use_parameters(parameters);
    helpers.use_parameters(parameters);
#endif
    move_list allowed = allowed_root_moves(board, settings.search_moves);

    // Tablebases: the nodes probe them within the limit, and a root they hold searches only the
    // moves that keep its verdict.
    unsigned const largest_table = syzygy::largest();
    control.tablebases = {std::min(largest_table, tablebase_limit), tablebase_depth,
                          tablebase_rule50};
    control.tablebase_hits.store(0);
    std::vector<syzygy::root_move> root_verdicts;
    if (control.tablebases.pieces != 0 && syzygy::within_tables(board, control.tablebases.pieces)) {
        if (auto const verdicts = syzygy::probe_root(board, tablebase_rule50)) {
            root_verdicts = best_by_tables(*verdicts, allowed, tablebase_rule50);
            if (!root_verdicts.empty()) {
                allowed.clear();
                for (auto const& v : root_verdicts) allowed.push_back(v.m);
            }
        }
    }

    // A pondering search that plays on after "ponderhit" keeps the clock of its "go" from the
    // start, but the clock only counts against it once the guess is confirmed. One that does not
    // play on, and an infinite search, run until "stop", whatever the clock says.
    std::atomic<bool> const* const pondering = settings.ponder ? ctl.pondering : nullptr;
    std::optional<time_manager> timer;
    if (!settings.infinite && (!settings.ponder || pondering != nullptr) &&
        (settings.time_left[board.side_to_move] || settings.move_time))
        timer.emplace(make_time_settings(settings, board.side_to_move, move_overhead_ms),
                      board.side_to_move, settings.received.value_or(start), control.parameters);

    // The helper threads search while this function runs and are idle again before it returns,
    // however it returns.
    struct helpers_running {
        thread_pool& helpers;
        ~helpers_running() { helpers.stop_and_wait(); }
    };
    // Below full strength the search has a node budget and looks at several lines to choose
    // from; "go nodes" and the clock still bound it. It runs on this thread alone, so that a
    // level plays the same whatever "Threads" says (helpers would eat its budget).
    std::optional<strength_knobs> const weakened =
        limit_strength ? std::optional(knobs_for_elo(elo)) : std::nullopt;
    if (weakened)
        helpers.reset_counters();
    else
        helpers.start(board, allowed, last, cache, control.tablebases);
    helpers_running const running{helpers};
    std::uint64_t node_limit = settings.nodes.value_or(abort_search::no_node_limit);
    if (weakened) node_limit = std::min(node_limit, weakened->nodes);

    std::uint64_t visited_before = 0;
    visited_nodes const visited{
        .control = &control, .before = &visited_before, .helpers = &helpers};
    abort_search const abort{
        .stop = ctl.stop,
        .timer = timer ? &*timer : nullptr,
        .visited = visited,
        .node_limit = node_limit,
        .pondering = pondering,
    };

    // MultiPV: line j searches the root without the first moves of lines 0..j-1, so there are
    // never more lines than moves to search.
    std::size_t const wanted_lines = std::max<std::size_t>(multipv, weakened ? weakened->lines : 1);
    move_list const searched = wanted_lines > 1 && allowed.empty() ? board.list_moves() : allowed;
    std::size_t const line_count =
        wanted_lines <= 1 ? 1 : std::clamp<std::size_t>(searched.size(), 1, wanted_lines);

    // The root probe answered for every root move when it gave verdicts.
    std::uint64_t const root_hits = root_verdicts.empty() ? 0 : board.list_moves().size();
    main_duties duties({
        .sink = *ctl.sink,
        .control = control,
        .cache = cache,
        .timer = timer ? &*timer : nullptr,
        .pondering = pondering,
        .start = start,
        .visited = visited,
        .visited_before = visited_before,
        .mate = settings.mate,
        .numbered_lines = multipv > 1,
        .reported_lines = std::max(multipv, 1u),
        .wdl_material = show_wdl ? std::optional(engine::wdl_material(board)) : std::nullopt,
        .tables_loaded = largest_table != 0,
        .root_verdicts = std::move(root_verdicts),
        .root_hits = root_hits,
        .rule50 = tablebase_rule50,
        .helpers = &helpers,
    });
    auto const lines = deepen(
        {
            .root = &board,
            .control = &control,
            .abort = abort,
            .allowed = allowed,
            .searched = searched,
            .line_count = line_count,
            .first_pass = 2,
            .last_pass = last,
        },
        &duties);

    timer.reset();
    std::size_t chosen = 0;
    if (weakened)
        chosen = choose_line(board, lines, *weakened,
                             mix_seed(strength_seed ^ mix_seed(board.key.key ^ searches_done)));
    ++searches_done;
    if (chosen != 0) duties.report_choice(lines[chosen]);
    answer_pv = lines[chosen].pv;
    return answer_pv.empty() ? move(0) : answer_pv[0];
}

// The reply to expect after `best`: the answer's principal variation's second move, or else the
// cache's move for the position after it, or else the reply that leaves us least once its captures
// are resolved; zero when `best` leaves no reply. A line's later moves come from the cache and
// another thread may have written it, so the move is checked. The line is one move long when the
// last pass was stopped after a new best move failed high, and the position after it then has no
// cached move either: the last resort keeps a pondering GUI from going without a guess.
move morvath::ponder_move(move best) {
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
    move guess = 0;
    int least = full_window;
    for (move const m : replies) {
        auto const reply_undo = after.do_move(m);
        int const left = control.quiescent_search(after, {-full_window, full_window}, 2);
        after.undo_move(reply_undo);
        if (guess == 0 || left < least) {
            guess = m;
            least = left;
        }
    }
    return guess;
}

} // namespace varnel::engine
