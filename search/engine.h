#pragma once
// The engine object: the game position, the transposition cache every searching thread shares, the
// main thread's search control and the helper threads. It is owned by the protocol adapter and
// only touched by jobs holding the adapter's engine lock.
#include "board/chessboard.h"
#include "search/deepening.h"
#include "search/thread_pool.h"
#include "search/search_control.h"
#include "search/search_report.h"
#include "search/search_settings.h"
#include "search/strength_limit.h"
#include "search/transposition_cache.h"

#include <atomic>
#include <cstdint>
#include <random>

namespace varnel::engine {

// What a "go" job hands the search: the stop request, where the reports go, and for a pondering
// search that plays on after "ponderhit", the flag that is set until then.
struct go_control {
    stop_request stop;
    search_sink* sink;
    std::atomic<bool> const* pondering = nullptr;
};

class morvath {
  public:
    morvath() : strength_seed(std::random_device{}()) { control.use_cache(cache); }
    morvath(morvath const&) = delete;
    morvath& operator=(morvath const&) = delete;

    chessboard board;
    // The cache of every thread's search ("Hash"; cleared by "Clear Hash" and a new game). Each
    // search hands every thread's control its view at the start; resize (with resize_cache, which
    // also renews the main control's view for the probes between searches) and clear it only
    // between searches.
    transposition_cache cache;
    default_search_control control;
    // False until the first "position" or "ucinewgame", and again after a FEN that was rejected:
    // the board then holds nothing to search.
    bool has_position = false;

    // Milliseconds taken off the clock and off a fixed move time before the limits are set: the
    // lag of the interface and the line between us, which the engine cannot see.
    int move_overhead_ms = 0;

    // Throws std::bad_alloc, leaving the cache as it was, when the memory is not there.
    void resize_cache(int mb) {
        cache.resize(mb);
        control.use_cache(cache);
    }

    // The threads that search beside the one running search(): "Threads" minus one.
    thread_pool helpers;
    void set_threads(int threads) { helpers.resize(std::size_t(threads - 1)); }

    // A fresh start, as for a new game: the cache and what every thread's ordering learnt.
    // Between searches only.
    void forget() {
        cache.clear();
        control.clear_history();
        helpers.clear_history();
    }

    // How many best lines each iteration searches and reports ("MultiPV").
    unsigned multipv = 1;

    // The principal variation of the last answer (empty when there was none).
    pv_line answer_pv;

    // How the search uses the tablebases, once a path has loaded some (search/syzygy.h; the
    // tables themselves belong to the whole process): the least remaining depth at which a node
    // probes ("SyzygyProbeDepth"), whether the fifty-move rule spoils wins and losses
    // ("Syzygy50MoveRule"), and the most pieces of a position probed ("SyzygyProbeLimit").
    unsigned tablebase_depth = 1;
    bool tablebase_rule50 = true;
    unsigned tablebase_limit = 7;

    // Whether positions are set up under Chess960 rules ("UCI_Chess960"): castling rights may
    // name any rook, and castling is read and written as the king taking its own rook.
    bool chess960 = false;

    // Playing below full strength ("UCI_LimitStrength", at "UCI_Elo"; search/strength_limit.h).
    // Each weakened search draws its choice from the seed, the position and how many searches
    // came before, so that games differ from run to run and from move to move.
    bool limit_strength = false;
    int elo = default_elo;
    std::uint64_t strength_seed;
    std::uint64_t searches_done = 0;

    // Whether the reports give the chances of a win, a draw and a loss ("UCI_ShowWDL").
    bool show_wdl = false;

#if MORVATH_TUNE
    // The search's constants as the tune build's options set them; every thread takes them at
    // the start of each search (search/search_parameters.h).
    search_parameters parameters;
#endif

    // Searches the current board within the limits of `settings`, reporting to the control's
    // sink, and returns the move to play (the zero move when there is none). In search/driver.cpp.
    move search(go_control control, search_settings const& settings);

    // A legal reply to `best` to ponder on after the last search; the zero move only when `best`
    // ends the game. Uses the main control's quiescence search for its last resort.
    move ponder_move(move best);
};

} // namespace varnel::engine
