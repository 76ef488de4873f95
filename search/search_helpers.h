#pragma once
// The helper threads of a parallel search ("lazy" parallel search, as strong engines do it). Each
// helper searches the main search's root at the same time, with its own board and its own
// ordering tables, per-ply stack, counters and evaluation cache; all of them share the main
// search's transposition cache, which is how their work reaches it. Helpers deepen one ply at a
// time like the main search, the odd-numbered ones one ply ahead, so that they fill the cache in
// front of the main search. They only search; the main search alone reports and answers.
//
// Helpers are made when the thread count changes and wait idle between searches. start() and
// stop_and_wait() come in pairs from the one thread that runs searches; in between, the cache must
// not be resized or cleared (the protocol's jobs run one at a time, so a search job that waits for
// its helpers before it ends guarantees this).
#include "board/chessboard.h"
#include "search/search_control.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace varnel::engine {

class search_helpers {
  public:
    search_helpers();
    ~search_helpers();
    search_helpers(search_helpers const&) = delete;
    search_helpers& operator=(search_helpers const&) = delete;

    // Replaces the helpers by `count` idle ones that share `main`'s cache.
    void resize(std::size_t count, default_search_control& main);
    std::size_t size() const { return helpers.size(); }

    // Sets every helper searching `board` (only `root_moves` at the root, unless that is empty),
    // one ply deeper at a time up to `last_depth` + 1, until stop_and_wait().
    void start(chessboard const& board, move_list const& root_moves, unsigned last_depth);
    // Tells every helper to stop and returns once all of them are idle.
    void stop_and_wait();
    // The nodes the helpers have visited since start().
    std::uint64_t visited() const;

  private:
    struct helper;
    std::vector<std::unique_ptr<helper>> helpers;
};

} // namespace varnel::engine
