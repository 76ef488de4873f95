#pragma once
// What a search tells the world while it runs, as values: each completed depth (one report per
// line when it searches several), and, when the listener asks for them, the aspiration windows and
// the counters of each iteration. The protocol side turns these into "info" text; the tools read
// the numbers directly.
#include "search/search_control.h"
#include "search/wdl_model.h"

#include <cstdint>
#include <optional>

namespace varnel::engine {

struct depth_report {
    unsigned depth = 0;
    unsigned seldepth = 0;
    // The line's number, 1 for the best, when the search was asked for several lines; 0 when it
    // was asked for one, whose report carries no number.
    unsigned line = 0;
    int score = 0; // on the search's scale, mates included (search/scores.h)
    // The chances the score stands for, when they were asked for.
    std::optional<wdl_per_mille> wdl;
    std::uint64_t nodes = 0; // every thread's, since the search began
    std::uint64_t nps = 0;
    unsigned hashfull = 0; // per mille
    // Positions the tablebases answered, every thread's; only while tables are loaded.
    std::optional<std::uint64_t> tablebase_hits;
    std::int64_t milliseconds = 0;
    pv_line pv;
};

// The counters of the main thread for the iteration just reported.
struct search_statistics {
    unsigned cache_hits = 0;
    std::uint64_t quiescent_nodes = 0;
    std::uint64_t traversed_nodes = 0;
};

// The listener of one search, called on the searching thread. Only depth_done must be answered;
// the rest describes the search's inner workings, for a listener that wants them.
class search_sink {
  public:
    virtual ~search_sink() = default;
    virtual void depth_done(depth_report const& report) = 0;

    // An aspiration window opens around the last score.
    virtual void window_opened(int /*last_score*/, int /*alpha*/, int /*beta*/) {}
    // An attempt's score fell outside its window: below it when `low`, else above.
    virtual void window_failed(int /*score*/, bool /*low*/) {}
    // After the reports of each iteration.
    virtual void iteration_statistics(search_statistics const& /*statistics*/) {}
};

} // namespace varnel::engine
