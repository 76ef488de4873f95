#pragma once
// The engine object: the game position and the search control with every table the search uses.
// It is owned by the protocol adapter and only touched by jobs holding the adapter's engine lock.
#include "board/chessboard.h"
#include "search/search_control.h"
#include "search/search_helpers.h"
#include "uci/debug_setting.h"
#include "uci/option_description.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace varnel::engine {

// The stop request of one search. The adapter counts every "stop" and everything that implies
// one (a new position, a new game, quit); a search ends once the count has moved past the value
// it was queued under. A count rather than a flag that "go" clears: an interface that sends
// "stop", "position" and "go" without waiting for "bestmove" must not have the next "go" take
// back the stop before the search it was meant for has seen it.
struct stop_request_t {
    std::atomic<std::uint64_t> const* stops;
    std::uint64_t issued_at;

    bool requested() const { return stops->load(std::memory_order_relaxed) != issued_at; }
};

// What a "go" job hands the search: the stop request, the console and the debug setting, and for
// a pondering search that plays on after "ponderhit", the flag that is set until then.
template <class IO>
struct control_t {
    stop_request_t stop;
    IO io;
    std::atomic<uci::debug_setting>* debug_state;
    std::atomic<bool> const* pondering = nullptr;
};

class morvath {
  public:
    chessboard board;
    default_search_control control;
    // False until the first "position" or "ucinewgame", and again after a FEN that was rejected:
    // the board then holds nothing to search.
    bool has_position = false;

    // Milliseconds taken off the clock and off a fixed move time before the limits are set: the
    // lag of the interface and the line between us, which the engine cannot see.
    int move_overhead_ms = 0;

    // The threads that search beside the one running search(): "Threads" minus one.
    search_helpers helpers;
    void set_threads(int threads) { helpers.resize(std::size_t(threads - 1), control); }

    // How many best lines each iteration searches and reports ("MultiPV").
    unsigned multipv = 1;

    // The principal variation of the last answer (empty when there was none).
    pv_line answer_pv;

    // Whether positions are set up under Chess960 rules ("UCI_Chess960"): castling rights may
    // name any rook, and castling is read and written as the king taking its own rook.
    bool chess960 = false;

    // The options "uci" lists and "setoption" changes; an option's place in the list is its
    // index. Hash is the cache size in MiB, Move Overhead the lag above in milliseconds, and
    // Clear Hash empties the cache as a new game does, Threads is the number of threads that
    // search, MultiPV the number of lines, Ponder, which the protocol adapter keeps, whether
    // the answer names a move to ponder on and a pondering search plays on after "ponderhit", and
    // UCI_Chess960 whether the following positions follow Chess960 rules.
    inline static std::array<uci::option_description, 7> const option_list{{
        {"Hash", uci::option_value<uci::option_type::spin>{32, 0, 4096}},
        {"Move Overhead", uci::option_value<uci::option_type::spin>{0, 0, 5000}},
        {"Clear Hash", uci::option_value<uci::option_type::button>{}},
        {"Threads", uci::option_value<uci::option_type::spin>{1, 1, 256}},
        {"MultiPV", uci::option_value<uci::option_type::spin>{1, 1, 256}},
        {"Ponder", uci::option_value<uci::option_type::check>{false}},
        {"UCI_Chess960", uci::option_value<uci::option_type::check>{false}},
    }};

    // Searches the current board within the limits of `settings` and returns the move to play
    // (the zero move when there is none). Defined in search/driver.h.
    template <class Control, class Settings>
    move search(Control control, Settings settings);

    // A legal reply to `best` to ponder on after the last search, or the zero move. Defined in
    // search/driver.h.
    move ponder_move(move best) const;
};

} // namespace varnel::engine

#include "search/driver.h"
