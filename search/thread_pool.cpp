#include "search/thread_pool.h"

#include "search/deepening.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace varnel::engine {

struct thread_pool::helper {
    unsigned index;
    std::unique_ptr<default_search_control> control = std::make_unique<default_search_control>();
    chessboard board;
    unsigned last_pass = 0;
    // Raised by stop_and_wait; a search ends once it has moved past the count start() saw, so
    // a stop that comes before the helper wakes up still ends its search.
    std::atomic<std::uint64_t> stops{0};
    std::uint64_t issued_at = 0; // under mutex

    std::mutex mutex;
    std::condition_variable changed;
    bool searching = false; // under mutex: set by start, cleared by the helper when it is done
    bool quit = false;      // under mutex
    std::thread thread;     // last: it starts once everything above is built

    explicit helper(unsigned i) : index(i) { thread = std::thread([this] { run(); }); }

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
            std::uint64_t issued;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [this] { return searching || quit; });
                if (quit) return;
                issued = issued_at;
            }
            // The main search's loop without its duties: this thread only searches, and its
            // search ends when the main search says so. After the depth-one search the
            // odd-numbered helpers start one pass ahead of the others, and every helper may go one
            // pass beyond the main search's last.
            deepening const search{
                .root = &board,
                .control = control.get(),
                .abort = {.stop = {.stops = &stops, .issued_at = issued}},
                .allowed = control->root_moves,
                .searched = control->root_moves,
                .line_count = 1,
                .first_pass = 2 + index % 2,
                .last_pass = last_pass + 1,
            };
            deepen(search, nullptr);
            {
                std::lock_guard lock(mutex);
                searching = false;
            }
            changed.notify_all();
        }
    }
};

thread_pool::thread_pool() = default;
thread_pool::~thread_pool() = default;

void thread_pool::resize(std::size_t count) {
    helpers.clear();
    for (std::size_t i = 0; i < count; ++i)
        helpers.push_back(std::make_unique<helper>(unsigned(i + 1)));
}

void thread_pool::start(chessboard const& board, move_list const& root_moves, unsigned last_pass,
                        transposition_cache& cache,
                        default_search_control::tablebase_use const& tablebases) {
    for (auto& h : helpers) {
        {
            std::lock_guard lock(h->mutex);
            h->board = board;
            h->control->use_cache(cache); // it may have been resized since the last search
            h->control->root_moves = root_moves;
            h->control->reset_counters();
            h->control->tablebases = tablebases;
            h->control->tablebase_hits.store(0);
            h->last_pass = last_pass;
            h->issued_at = h->stops.load();
            h->searching = true;
        }
        h->changed.notify_all();
    }
}

#if MORVATH_TUNE
void thread_pool::use_parameters(search_parameters const& values) {
    for (auto& h : helpers) {
        std::lock_guard lock(h->mutex);
        h->control->use_parameters(values);
    }
}
#endif

void thread_pool::clear_history() {
    for (auto& h : helpers) {
        std::lock_guard lock(h->mutex);
        h->control->clear_history();
    }
}

void thread_pool::reset_counters() {
    for (auto& h : helpers) {
        std::lock_guard lock(h->mutex);
        h->control->reset_counters();
        h->control->tablebase_hits.store(0);
    }
}

void thread_pool::stop_and_wait() {
    for (auto& h : helpers) h->stops.fetch_add(1);
    for (auto& h : helpers) {
        std::unique_lock lock(h->mutex);
        h->changed.wait(lock, [&] { return !h->searching; });
    }
}

std::uint64_t thread_pool::visited() const {
    std::uint64_t total = 0;
    for (auto const& h : helpers) total += h->control->visited_nodes();
    return total;
}

std::uint64_t thread_pool::tablebase_hits() const {
    std::uint64_t total = 0;
    for (auto const& h : helpers) total += h->control->tablebase_hits.load();
    return total;
}

} // namespace varnel::engine
