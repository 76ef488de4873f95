#pragma once
// The pool of helper threads of a parallel search ("lazy" parallel search, as strong engines do
// it). Each helper searches the main search's root at the same time, with its own board and its own
// ordering tables, per-ply stack, counters and evaluation cache; all of them share the engine's
// transposition cache, which is how their work reaches the main search. Helpers run the same
// deepening loop as the main search (search/deepening.h), the odd-numbered ones one pass ahead,
// so that they fill the cache in front of it. They only search; the main search alone reports,
// watches the clock and answers, and with several lines they search the position as for one.
//
// Helpers are made when the thread count changes and wait idle between searches. start() and
// stop_and_wait() come in pairs from the one thread that runs searches; in between, the cache must
// not be resized or cleared (the protocol's jobs run one at a time, so a search job that waits for
// its helpers before it ends guarantees this).
#include "board/chessboard.h"
#include "search/search_control.h"
#include "search/transposition_cache.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace varnel::engine {

class thread_pool {
  public:
    thread_pool();
    ~thread_pool();
    thread_pool(thread_pool const&) = delete;
    thread_pool& operator=(thread_pool const&) = delete;

    // Replaces the helpers by `count` idle ones.
    void resize(std::size_t count);
    std::size_t size() const { return helpers.size(); }

    // Sets every helper searching `board` (only `root_moves` at the root, unless that is empty)
    // through `cache`, probing the tablebases as `tablebases` says, up to the pass after
    // `last_pass`, until stop_and_wait().
    void start(chessboard const& board, move_list const& root_moves, unsigned last_pass,
               transposition_cache& cache, default_search_control::tablebase_use const& tablebases);
#if MORVATH_TUNE
    // Hands the tune build's values to every helper (search_control::use_parameters). Idle
    // helpers only: between searches.
    void use_parameters(search_parameters const& values);
#endif
    // Forgets what every helper's ordering learnt (search_control::clear_history). Idle helpers
    // only: between searches.
    void clear_history();
    // Zeroes what visited() and tablebase_hits() count, for a search the helpers sit out.
    void reset_counters();
    // Tells every helper to stop and returns once all of them are idle.
    void stop_and_wait();
    // The nodes the helpers have visited since start().
    std::uint64_t visited() const;
    // The positions the tablebases answered for the helpers since start().
    std::uint64_t tablebase_hits() const;

  private:
    struct helper;
    std::vector<std::unique_ptr<helper>> helpers;
};

} // namespace varnel::engine
