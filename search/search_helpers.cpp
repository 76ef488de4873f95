/*
 * Runs threads that search one root position side by side and leave their findings in the main
 * control's cache, since a helper's own score is dropped. Each helper sleeps on its condition
 * variable until start hands it a board, root moves and depth limit under its mutex and sets
 * searching. It then searches once without the lock and clears the flag, which is what
 * stop_and_wait waits for after raising the stop flags.
 */
#include "search/search_helpers.h"

#include "search/negamax.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace varnel::engine {
namespace {

// A helper's search ends when the main search says so, nothing else.
struct helper_abort {
    std::atomic<bool> const* stop;
    // Relaxed order is enough because the flag publishes no other data; the mutex orders the
    // handover.
    bool operator()() const { return stop->load(std::memory_order_relaxed); }
};

} // namespace

struct search_helpers::helper {
    unsigned index;
    default_search_control const& main; // whose cache this helper shares
    std::unique_ptr<default_search_control> control = std::make_unique<default_search_control>();
    chessboard board;
    unsigned last_depth = 0;
    std::atomic<bool> stop{false};

    std::mutex mutex;
    std::condition_variable changed;
    bool searching = false; // under mutex: set by start, cleared by the helper when it is done
    bool quit = false;      // under mutex
    std::thread thread;     // last: it starts once everything above is built

    helper(unsigned i, default_search_control const& main_control) : index(i), main(main_control) {
        control->resize_cache(0); // its own would stay unused
        thread = std::thread([this] { run(); });
    }

    ~helper() {
        {
            std::lock_guard lock(mutex);
            quit = true;
        }
        changed.notify_all();
        thread.join();
    }

    void run() {
        for (;;) {
            {
                std::unique_lock lock(mutex);
                // The predicate covers spurious wakeups and a start that notified before this
                // thread began to wait.
                changed.wait(lock, [this] { return searching || quit; });
                if (quit) return;
            }
            search();
            {
                std::lock_guard lock(mutex);
                searching = false;
            }
            changed.notify_all();
        }
    }

    // Iterative deepening with aspiration windows, as the main search does, without reports.
    void search() {
        using namespace algorithm::detail;
        helper_abort const abort{&stop};
        int score = 0;
        try {
            // Helper 1 begins at depth 2 and helper 2 at depth 1; with last_depth 10 both may go
            // on through 11.
            for (unsigned depth = 1 + index % 2; depth <= last_depth + 1; ++depth) {
                auto attempt = [&](alpha_beta_pruning<int> window) {
                    // A fresh copy per attempt keeps board at the root even when an abort unwinds
                    // negamax halfway down a line.
                    chessboard scratch = board;
                    control->reset_for_root_search();
                    return negamax(scratch, *control, window, abort, depth, depth);
                };
                alpha_beta_pruning<int> const full{-full_window, full_window};
                if (depth <= 2) {
                    score = attempt(full);
                    continue;
                }
                alpha_beta_pruning<int> const window{score - 30, score + 30};
                int const v = attempt(window);
                // A value on or outside the window is only a bound: after a score of 40 the window
                // is 10 to 70, and a result of 70 is searched again fully.
                score = v > window.alpha && v < window.beta ? v : attempt(full);
            }
        } catch (search_aborted_exception const&) {
        }
    }
};

// Defined here, where helper is complete, as unique_ptr needs to delete it.
search_helpers::search_helpers() = default;
search_helpers::~search_helpers() = default;

void search_helpers::resize(std::size_t count, default_search_control& main) {
    helpers.clear();
    for (std::size_t i = 0; i < count; ++i)
        helpers.push_back(std::make_unique<helper>(unsigned(i + 1), main));
}

void search_helpers::start(chessboard const& board, move_list const& root_moves,
                           unsigned last_depth) {
    for (auto& h : helpers) {
        {
            std::lock_guard lock(h->mutex);
            h->board = board;
            h->control->share_cache_of(h->main); // the main cache may have been resized since
            h->control->root_moves = root_moves;
            h->control->reset_counters();
            h->last_depth = last_depth;
            // The previous stop_and_wait left this true, so it must be cleared before searching
            // wakes the helper.
            h->stop.store(false);
            h->searching = true;
        }
        h->changed.notify_all();
    }
}

void search_helpers::stop_and_wait() {
    // All flags go up before the first wait, so the helpers wind down together.
    for (auto& h : helpers) h->stop.store(true);
    for (auto& h : helpers) {
        std::unique_lock lock(h->mutex);
        h->changed.wait(lock, [&] { return !h->searching; });
    }
}

std::uint64_t search_helpers::visited() const {
    std::uint64_t total = 0;
    for (auto const& h : helpers) total += h->control->visited_nodes();
    return total;
}

} // namespace varnel::engine
