#pragma once
// The clock of a timed search. From the side to move's remaining time, increment and moves to go
// it sets a hard budget for this move, after which its own thread raises `timed_out` (the tree
// search then aborts), and a soft limit after which the driver starts no new iteration. On the
// clock the driver scales the soft limit after every iteration by how settled the search looks
// (time_scale below): a best move that keeps changing, that took a small share of the nodes, or
// whose score is falling buys time; a stable one gives time back. The hard budget is a few times
// the soft one, so that an iteration begun in time can usually finish.
#include "board/types.h"
#include "search/search_parameters.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace varnel {

// The clock data of one "go", in milliseconds; 0 for a side without a clock.
struct time_settings {
    std::int64_t time_left[2];
    std::int64_t increment[2];
    int moves_to_go;                // 0 when "go" did not say
    bool clock = true;              // whether the side to move's clock limits this move
    std::int64_t move_time = -1;    // a fixed time for this move; negative when there is none
    std::int64_t move_overhead = 0; // lag between us and the interface, taken off both
};

// The limits of one move, apart from the thread, so that they can be checked on their own.
struct time_limits {
    std::int64_t available_ms;
    std::int64_t budget_ms;
    std::int64_t soft_limit_ms;
};

// A fixed time per move: all of it after the overhead, less a little for what happens after the
// deadline (the search unwinding, the last report and the answer), so that the answer arrives
// within the time. Nothing is kept in reserve for an extension.
constexpr time_limits compute_fixed_time_limits(std::int64_t move_time, std::int64_t overhead) {
    std::int64_t const usable = move_time - overhead;
    std::int64_t const budget = usable - std::clamp<std::int64_t>(usable / 10, 0, 10);
    return {budget, budget, budget * 7 / 10};
}

// What a move on the clock never plans to leave less of. In a long game with an increment the
// budget settles where the clock holds just the reserve below plus the increment, and the reserve
// for an increment of 20 ms or more is only 40 ms; with little time left the rule halves what
// remains, which drains the clock towards twice the increment. Either way a loaded machine, which
// can delay an answer by a hundred milliseconds, then loses on time. Below this much the engine
// answers from its first, always complete iteration, and the increment refills the clock.
inline constexpr std::int64_t minimum_clock_reserve_ms = 100;

// Moves the clock is shared out over when "go" does not say (or says 0).
inline constexpr std::int64_t default_moves_to_go = 20;

// What the clock keeps for the lag of `moves` more answers: 20 ms each, less what the increment
// pays back, plus 40.
constexpr std::int64_t lag_reserve_ms(std::int64_t inc, std::int64_t moves) {
    return 20 - inc > 0 ? (20 - inc) * moves + 40 : 40;
}

// In sudden death (no increment, no moves to go) nothing refills the clock, and a game may go on
// for a hundred moves more, each of which, however quick, costs the lag between us and the
// interface. The clock keeps the lag of this many more moves and never plans into it: a long
// game then plays its last moves from the first iteration, a few milliseconds each, instead of
// running the clock down to where the lag alone flags it. A short clock keeps three quarters of
// itself instead, so that a second's game still searches.
inline constexpr std::int64_t sudden_death_moves_left = 40;
inline constexpr std::int64_t sudden_death_reserve_ms = lag_reserve_ms(0, sudden_death_moves_left);

// The shares below are the search_parameters' time_ constants (the soft limit 60% of a move's
// share, the hard budget 250%, three quarters of the increment counted).
template <class Settings>
constexpr time_limits compute_clock_limits(Settings const& settings, side side_to_move,
                                           search_parameters const& p = {}) {
    std::int64_t const t =
        std::max<std::int64_t>(settings.time_left[side_to_move] - settings.move_overhead, 0);
    std::int64_t const inc = settings.increment[side_to_move];
    if (inc <= 0 && settings.moves_to_go <= 0) {
        std::int64_t const reserve = std::min(sudden_death_reserve_ms, t * 3 / 4);
        std::int64_t const available =
            std::max<std::int64_t>(std::min(t - reserve, t - minimum_clock_reserve_ms), 0);
        std::int64_t const share = available / default_moves_to_go;
        return {available, std::min(available, share * p.time_hard_percent / 100),
                share * p.time_soft_percent / 100};
    }
    std::int64_t const m = settings.moves_to_go > 0 ? settings.moves_to_go : default_moves_to_go;
    std::int64_t const reserve = lag_reserve_ms(inc, m);
    std::int64_t const available = std::max<std::int64_t>(
        std::min(t > reserve ? t - reserve : t / 2, t - minimum_clock_reserve_ms), 0);
    // A move's share of the clock, and of the increment most of what it pays back.
    std::int64_t const share = std::min(available, t / m + inc * p.time_increment_percent / 100);
    // One iteration may run on to two and a half shares, but never past a third of the clock
    // (with the increment): with few moves to go the share itself is the bound.
    std::int64_t const hard = std::min(
        available, std::max(share, std::min(share * p.time_hard_percent / 100, t / 3 + inc)));
    return {available, hard, share * p.time_soft_percent / 100};
}

// How much of the soft limit the search should use, from the iterations so far: `stable` passes
// in a row with the same best move, the share of the root's nodes that went to that move (0 to 1),
// and how far the score fell in the last pass (centipawns, negative when it rose).
constexpr double time_scale(unsigned stable, double best_move_share, int score_drop,
                            search_parameters const& p = {}) {
    constexpr double by_stability[] = {2.0, 1.4, 1.15, 1.0, 0.9, 0.85, 0.8};
    double const stability = by_stability[stable < 6 ? stable : 6];
    double const effort = std::clamp((p.time_effort_base_x100 / 100.0 - best_move_share) *
                                         (p.time_effort_scale_x100 / 100.0),
                                     0.5, 1.75);
    double const trend = std::clamp(1.0 + double(score_drop) / 100.0, 0.85, 1.5);
    return stability * effort * trend;
}

// The clock's limits, the fixed time's, or, when "go" gave both, the tighter of each.
template <class Settings>
constexpr time_limits compute_time_limits(Settings const& settings, side side_to_move,
                                          search_parameters const& p = {}) {
    if (!settings.clock)
        return compute_fixed_time_limits(settings.move_time, settings.move_overhead);
    time_limits limits = compute_clock_limits(settings, side_to_move, p);
    if (settings.move_time >= 0) {
        auto const fixed = compute_fixed_time_limits(settings.move_time, settings.move_overhead);
        limits = {std::min(limits.available_ms, fixed.available_ms),
                  std::min(limits.budget_ms, fixed.budget_ms),
                  std::min(limits.soft_limit_ms, fixed.soft_limit_ms)};
    }
    return limits;
}

class time_manager {
  public:
    using clock = std::chrono::steady_clock;

    // The time counts from `start`: when "go" was read, which may be a little before the search
    // begins.
    template <class Settings>
    time_manager(Settings const& settings, side side_to_move,
                 clock::time_point start_point = clock::now(), search_parameters const& p = {})
        : start(start_point), limits(compute_time_limits(settings, side_to_move, p)),
          on_clock(settings.clock), pending_ms(limits.budget_ms) {
        thread = std::thread([this] { wait_for_budget(); });
    }

    time_manager(time_manager const&) = delete;
    time_manager& operator=(time_manager const&) = delete;

    ~time_manager() {
        {
            std::lock_guard lock(mutex);
            stop_requested = true;
        }
        wakeup.notify_all();
        thread.join();
    }

    // Whether the budget is spent. The thread raises the flag at the deadline, but on a loaded
    // machine it may be woken tens of milliseconds late; so the searching thread, which asks at
    // every node, also reads the clock itself every few hundred questions. Only the searching
    // thread may ask.
    bool has_timed_out() const {
        if (timed_out.load(std::memory_order_relaxed)) return true;
        if (++questions_since_clock_read < clock_read_interval) return false;
        questions_since_clock_read = 0;
        return elapsed_ms() >= limits.budget_ms;
    }

    std::int64_t elapsed_ms() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(clock::now() - start).count();
    }

    // Whether the soft limit, scaled by `scale` (time_scale) and never beyond the budget, is
    // passed. A fixed move time is not scaled: it is meant to be used as given.
    bool soft_limit_passed(double scale = 1.0) const {
        if (!on_clock) scale = 1.0;
        double const limit =
            std::min(double(limits.soft_limit_ms) * scale, double(limits.budget_ms));
        return double(elapsed_ms()) >= limit;
    }

    time_limits const& current_limits() const { return limits; }

  private:
    // Sleeps the budget, counted from the start.
    void wait_for_budget() {
        std::unique_lock lock(mutex);
        if (pending_ms > 0)
            wakeup.wait_until(lock, start + std::chrono::milliseconds(pending_ms),
                              [this] { return stop_requested; });
        timed_out.exchange(true);
    }

    static constexpr unsigned clock_read_interval = 256;

    clock::time_point start;
    time_limits limits;
    bool on_clock;
    mutable unsigned questions_since_clock_read = 0;
    std::condition_variable wakeup;
    std::mutex mutex;
    std::atomic<bool> timed_out{false};
    std::int64_t pending_ms;
    bool stop_requested = false;
    std::thread thread;
};

} // namespace varnel
