#pragma once
// The move picker: hands a node its moves one at a time, in search order, and builds each stage
// of that order only when the search reaches it, so that a node that cuts off on its cache move
// never pays for the exchange tests and sort of its captures, and one that cuts off on a capture
// or a killer never sorts its quiet moves.
//
// The order of a tree node (main): the cache move; the captures that do not lose material, by
// the victim's value and the capture history (default_search_control::capture_score), then the
// cheaper attacker; the ply's killers, the newer first; promotions, then the other quiet moves by
// history (search/history.h); last the captures that lose material, in the captures' order again.
// The order of a quiescence node (quiescence): captures and promotions in the captures' order, or
// in check every evasion, the captures first, each group in generation order.
//
// Contract:
//   - next() returns every move of the list once, then the zero move; only skip_quiets leaves
//     some out;
//   - the order is a function of the position, the history tables and the ply's killers as they
//     stand when the picker is made: neither the list's own order nor a search in between (the
//     singular test of the cache move, which may teach the tables and the killers) changes it;
//   - after skip_quiets(keep), next() passes over every quiet move that is neither a promotion
//     nor one of `keep`; captures and promotions still come, in their places;
//   - each move's cache slots (the transposition and the evaluation slot) start loading one move
//     ahead, when next() hands out the move before it; only the cache move's successor waits,
//     as the captures behind it are not ordered until the cache move has failed to cut off;
//   - a tree node's list of one move is not ordered, and its move is no losing capture; a
//     quiescence node names no losing capture either (it tests the exchanges itself).
#include "board/chessboard.h"
#include "board/types.h"
#include "search/search_control.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace varnel {

class move_picker {
  public:
    // A tree node's legal moves at `ply`, or a restricted root's (the control's root_moves, in
    // the order above like any other list). `cache_move` is the best move of the position's cache
    // entry, or the zero move when there is none.
    static move_picker main(chessboard const& board, default_search_control const& control,
                            unsigned ply, move cache_move) {
        return move_picker(board, control, ply, cache_move);
    }

    // A quiescence node's captures and promotions, or in check its legal moves.
    static move_picker quiescence(chessboard const& board, default_search_control const& control) {
        return move_picker(board, control);
    }

    // How many moves the list holds: zero is mate or stalemate, one a single reply.
    std::size_t size() const { return moves.size(); }

    // The next move in order, or the zero move when none is left.
    move next() {
        while (next_position < moves.size()) {
            // Every keyed move left would be skipped: on to the captures that lose material.
            if (skipping && next_position >= keyed_from && next_position < quiets_end &&
                only_skipped_quiets_from(next_position)) {
                next_position = quiets_end;
                if (next_position < moves.size()) prefetch(next_position);
                continue;
            }
            // The move handed out now, and the one after it: that one is put in place and its
            // slots start loading while the node weighs and searches this one. The captures wait
            // until the cache move has failed to cut off.
            std::size_t const i = next_position++;
            if (i == 0 || pending(i)) {
                settle(i);
                prefetch(i);
            }
            if (i + 1 < moves.size() && !captures_pending(i + 1)) {
                settle(i + 1);
                prefetch(i + 1);
            }
            current = i;
            if (skipping && skipped(moves[i])) continue;
            return moves[i];
        }
        return 0;
    }

    // Whether the move next() returned last is a capture that loses material (from the last
    // stage of a tree node's order).
    bool losing_capture() const { return current >= losing_from; }

    // From here on, leaves out the quiet moves that are neither promotions nor one of `keep`
    // (late-move pruning: the node's killers are still searched).
    void skip_quiets(std::array<move, 2> const& keep) {
        skipping = true;
        kept = keep;
    }

  private:
    static constexpr std::size_t done = ~std::size_t(0);
    // The quiet moves are placed one at a time, best first, for this many; the rest are sorted
    // at once. A node that cuts off or prunes its late quiets seldom needs more.
    static constexpr std::size_t picked_one_by_one = 6;

    move_picker(chessboard const& position, default_search_control const& searcher, unsigned ply,
                move cache_move);
    move_picker(chessboard const& position, default_search_control const& searcher);

    // The list is laid out as the stages are built: the cache move, the safe captures, the
    // killers, the keyed quiet moves (placed from keyed_from, the first unplaced at quiets_from),
    // and the captures that lose material, from losing_from to the end. Whether position i
    // awaits a stage (settle puts it in place):
    bool pending(std::size_t i) const {
        return i >= captures_from || (i >= quiets_from && i < quiets_end);
    }
    bool captures_pending(std::size_t i) const { return i >= captures_from; }
    // Builds every stage the list's first i + 1 positions still await.
    void settle(std::size_t i);
    // Whether skip_quiets leaves the move out.
    bool skipped(move m) const {
        return !board.is_capture(m) && kind_of(m) != promotion && m != kept[0] && m != kept[1];
    }
    // Whether skip_quiets leaves out every keyed move from position i on, placed or not.
    bool only_skipped_quiets_from(std::size_t i) const;
    // Starts loading the cache slots of the position after the move at i. Always inlined, as the
    // control's prefetch is: GCC takes a function that only prefetches for one without effects
    // and deletes its calls.
    [[gnu::always_inline]] void prefetch(std::size_t i) const {
        control.prefetch(board.likely_key_after(moves[i]));
    }

    chessboard const& board;
    default_search_control const& control;
    move_list moves;
    std::size_t next_position = 0; // the position next() looks at first
    std::size_t current = done;    // the position of the move next() returned last

    std::size_t captures_from = done; // where the captures are still to be ordered
    std::size_t keyed_from = done;    // where the keyed quiet moves start, once placed
    std::size_t quiets_from = done;   // the first quiet position still to be filled
    // Where the captures that lose material start: keyed_from + quiet_count once the quiet moves
    // have a place, and 0 before, so that pending() needs one comparison either way.
    std::size_t quiets_end = 0;
    std::size_t quiet_count = 0;   // how many are keyed (known before their place)
    std::size_t capture_count = 0; // how many captures are keyed, behind the quiet moves' keys
    // The first capture that loses material, once the captures are ordered; before, none does.
    std::size_t losing_from = done;
    // The ply's killers when the picker was made: a search of the same ply in between (the
    // singular test of the cache move) may change the table's.
    std::array<move, 2> killers{};
    // Which of them are among the moves behind the cache move, as quiet moves.
    std::array<bool, 2> killer_present{};
    bool skipping = false;
    std::array<move, 2> kept{};
    // The keyed quiet moves, each packed with its ordering key (move_picker.cpp), and behind them
    // the keyed captures. Left uninitialised: only the first quiet_count + capture_count are
    // written.
    std::uint64_t keys[220];
};

} // namespace varnel
