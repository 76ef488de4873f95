#pragma once
// The tree search's per-ply record, one entry for each ply of the line being searched. A node
// writes its own entry and reads those of the plies above it: the move each earlier node played
// (the continuation history's rows) and the static evaluation two plies up (whether the side to
// move is improving).
//
// Contract:
//   - played, static_eval and move_count are written by the node at that ply before anything
//     reads them: a node writes played before each child is searched, and static_eval before any
//     child;
//   - a singular test searches the same ply again, so it rewrites the entry's played,
//     static_eval and move_count; the node that started the test sets its own again before it
//     reads them;
//   - pawn_slot and reduction are written by the node at that ply on entry (reduction also
//     around each reduced child, and back to 0 after it), before any child reads them;
//   - killers belong to the ply, not to one node: every node at the ply shares them, they last
//     from one search to the next, and a node clears those of the ply two below it (its
//     grandchildren's) before its first child;
//   - excluded is set only for the lifetime of one singular test (excluded_move_scope) and is
//     zero otherwise, also after an abort unwinds the test.
#include "board/types.h"
#include "search/history.h"

#include <array>
#include <cstddef>

namespace varnel {

struct search_stack_entry {
    // The move played from this ply, as a continuation_history row index (no_move for a null
    // move).
    int played = continuation_history::no_move;
    // The node's corrected static evaluation (no_static_eval in check).
    int static_eval = 0;
    // The node's slot in the pawn history (search/history.h).
    std::size_t pawn_slot = 0;
    // The moves the node has searched so far.
    unsigned move_count = 0;
    // The plies the late-move reduction took from the child being searched (0 when it was not
    // reduced): the child weighs, in hindsight, whether that was right.
    int reduction = 0;
    // The two quiet moves that last cut off at this ply, the newer first.
    std::array<move, 2> killers{};
    // The move a singular test leaves out of the node at this ply; zero for a normal node.
    move excluded = 0;
};

// Leaves `m` out of the node searched at this entry's ply for as long as the scope lives.
class excluded_move_scope {
  public:
    excluded_move_scope(search_stack_entry& of, move m) : entry(of) { entry.excluded = m; }
    ~excluded_move_scope() { entry.excluded = 0; }
    excluded_move_scope(excluded_move_scope const&) = delete;
    excluded_move_scope& operator=(excluded_move_scope const&) = delete;

  private:
    search_stack_entry& entry;
};

} // namespace varnel
