#pragma once
// A game the engine program plays against itself on a clock, move by move as an interface sends
// it: every answer is checked against the board's own list of legal moves and the time it took
// is charged to the mover's clock.
#include "tests/support/protocol_harness.h"
#include "tests/support/test_boards.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace protocol_test {

// Plays up to `plies` moves from the start position with `ms` on each clock and `increment` a
// move, stopping early at a mate, a stalemate or the fifty-move rule. After each legal answer,
// `each_move(output, move_text)` sees the search's output up to its "bestmove".
inline void
play_on_clock(engine_session& engine, int plies, std::int64_t ms, std::int64_t increment,
              std::function<void(lines const&, std::string const&)> const& each_move = nullptr) {
    auto board = varnel::testing::board_from(std::string(varnel::start_position_fen));
    std::string moves;
    std::int64_t clock[2] = {ms, ms};
    std::string const increments =
        " winc " + std::to_string(increment) + " binc " + std::to_string(increment);
    for (int ply = 0; ply < plies; ++ply) {
        auto const legal = board.list_moves();
        if (legal.empty() || board.halfmove_clock >= 100) break;
        engine.send("position startpos" + (moves.empty() ? "" : " moves" + moves));
        engine.send("go wtime " + std::to_string(clock[0]) + " btime " + std::to_string(clock[1]) +
                    increments);
        auto const begin = steady::now();
        auto const output = engine.output_until_prefix("bestmove");
        auto const spent =
            std::chrono::duration_cast<std::chrono::milliseconds>(steady::now() - begin);
        ASSERT_NE(output.back(), timed_out);
        ASSERT_TRUE(output.back().starts_with("bestmove ")) << output.back();
        std::string const word = output.back().substr(9);
        auto const found = std::find_if(legal.begin(), legal.end(), [&](varnel::move m) {
            return varnel::uci::move_text(m) == word;
        });
        ASSERT_NE(found, legal.end()) << "illegal move " << word << " after" << moves;
        if (each_move) each_move(output, word);
        board.do_move(*found);
        moves += " " + word;
        auto& left = clock[ply % 2];
        left += increment - spent.count();
        if (!sanitized_build) {
            EXPECT_GT(left, 0) << "lost on time at ply " << ply;
        }
    }
}

} // namespace protocol_test
