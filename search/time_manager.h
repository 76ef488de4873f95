#pragma once
// The clock of a timed search. From the side to move's remaining time, increment and moves to go
// it sets a hard budget for this move, after which its own thread raises `timed_out` (the tree
// search then aborts), and a soft limit after which the driver starts no new iteration. An
// unstable iteration may buy extra time from the headroom between the budget and what is
// available at most.
#include "board/types.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace varnel {

// The clock data of one "go", in milliseconds; 0 for a side without a clock.
struct time_settings_t {
    std::int64_t time_left[2];
    std::int64_t increment[2];
    int moves_to_go;                // 20 when "go" did not say
    bool clock = true;              // whether the side to move's clock limits this move
    std::int64_t move_time = -1;    // a fixed time for this move; negative when there is none
    std::int64_t move_overhead = 0; // lag between us and the interface, taken off both
};

// The limits of one move, apart from the thread, so that they can be checked on their own.
struct time_limits_t {
    std::int64_t available_ms;
    std::int64_t budget_ms;
    std::int64_t soft_limit_ms;
};

// A fixed time per move: all of it after the overhead, less a little for what happens after the
// deadline (the search unwinding, the last report and the answer), so that the answer arrives
// within the time. Nothing is kept in reserve for an extension.
constexpr time_limits_t compute_fixed_time_limits(std::int64_t move_time, std::int64_t overhead) {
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

template <class Settings>
constexpr time_limits_t compute_clock_limits(Settings const& settings, side side_to_move) {
    std::int64_t const t =
        std::max<std::int64_t>(settings.time_left[side_to_move] - settings.move_overhead, 0);
    std::int64_t const inc = settings.increment[side_to_move];
    std::int64_t const m = settings.moves_to_go;
    // 20 ms of overhead for each move still to play, less what the increment pays back, plus 40.
    std::int64_t const reserve = 20 - inc > 0 ? (20 - inc) * m + 40 : 40;
    std::int64_t const available = std::max<std::int64_t>(
        std::min(t > reserve ? t - reserve : t / 2, t - minimum_clock_reserve_ms), 0);
    std::int64_t const per_move = m != 0 ? (inc * m + t) / m : inc * m + t;
    std::int64_t const budget = std::min(available, per_move);
    return {available, budget, budget * 7 / 10};
}

// The clock's limits, the fixed time's, or, when "go" gave both, the tighter of each.
template <class Settings>
constexpr time_limits_t compute_time_limits(Settings const& settings, side side_to_move) {
    if (!settings.clock)
        return compute_fixed_time_limits(settings.move_time, settings.move_overhead);
    time_limits_t limits = compute_clock_limits(settings, side_to_move);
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
                 clock::time_point start_point = clock::now())
        : start(start_point), limits(compute_time_limits(settings, side_to_move)),
          pending_ms(limits.budget_ms) {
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

    bool soft_limit_passed() const { return elapsed_ms() >= limits.soft_limit_ms; }

    // After an aspiration failure: twice the time spent so far more, if the headroom allows it.
    // Returns whether the extension was granted.
    bool extend() {
        std::int64_t const e = elapsed_ms();
        if (limits.available_ms - limits.budget_ms <= 2 * e) return false;
        limits.budget_ms += 2 * e;
        limits.soft_limit_ms += e;
        std::lock_guard lock(mutex);
        pending_ms += 2 * e;
        return true;
    }

    time_limits_t const& current_limits() const { return limits; }

  private:
    // Sleeps the budget, counted from the start, then whatever extensions were granted
    // meanwhile, portion by portion.
    void wait_for_budget() {
        std::unique_lock lock(mutex);
        auto deadline = start;
        while (!stop_requested) {
            std::int64_t const w = pending_ms;
            if (w <= 0) break;
            pending_ms = 0;
            deadline += std::chrono::milliseconds(w);
            wakeup.wait_until(lock, deadline, [this] { return stop_requested; });
        }
        timed_out.exchange(true);
    }

    static constexpr unsigned clock_read_interval = 256;

    clock::time_point start;
    time_limits_t limits;
    mutable unsigned questions_since_clock_read = 0;
    std::condition_variable wakeup;
    std::mutex mutex;
    std::atomic<bool> timed_out{false};
    std::int64_t pending_ms;
    bool stop_requested = false;
    std::thread thread;
};

} // namespace varnel
