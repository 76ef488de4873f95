#pragma once
// The limits of one search, as the "go" command gives them. The protocol's reader of the go line
// is uci/go_reader.h; the search, the bench and the tools build these limits without it.
#include "board/types.h"
#include "search/scores.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace varnel {

// The longest clock, increment or move time the go reader passes on: 2^32 - 1 ms, nearly 50 days.
// No game is played on a longer clock, and up to it the time manager's arithmetic stays within 64
// bits even where a time is multiplied by a move count as large as an int holds.
inline constexpr std::chrono::milliseconds longest_time{4294967295};

struct search_settings {
    // Remaining clock time per side, white first; empty when "go" gave none for that side.
    std::array<std::optional<std::chrono::milliseconds>, 2> time_left{};
    std::array<std::chrono::milliseconds, 2> increment{};
    std::optional<std::uint32_t> moves_to_go{};
    std::uint32_t depth = max_search_depth;
    // Stop once this many tree and quiescence nodes were visited.
    std::optional<std::uint64_t> nodes{};
    // Stop once a mate in at most this many moves is proven.
    std::optional<std::uint32_t> mate{};
    // Fixed time for this move.
    std::optional<std::chrono::milliseconds> move_time{};
    // Search until "stop"; never answer before it, even when a limit ends the search earlier.
    bool infinite = false;
    // Search on the opponent's time: like infinite, until "stop" or "ponderhit".
    bool ponder = false;
    // "go perft N": no search, but the count of the legal move tree's leaves N plies down, for
    // each root move and in all.
    std::optional<std::uint32_t> perft{};
    // The root moves to consider, as read; the search job matches them against the legal moves.
    std::vector<move> search_moves{};
    // When "go" was read: fixed and clock times count from here, not from when the job starts.
    std::optional<std::chrono::steady_clock::time_point> received{};
    // What the reader skipped: a keyword and the word in place of its number ("depth x"), or a
    // keyword alone when no number followed it. The adapter reports each.
    std::vector<std::string> unreadable{};
};

} // namespace varnel
