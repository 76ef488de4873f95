// The quiescence search: only captures and promotions until the position is quiet, so that the
// tree search never scores a position in the middle of an exchange.
#include "eval/see.h"
#include "search/move_picker.h"
#include "search/search_control.h"

#include <algorithm>

namespace varnel {

int default_search_control::quiescent_search(chessboard& board, alpha_beta_pruning<int> window,
                                             unsigned ply) {
    auto [alpha, beta] = window;
    int const alpha_in = alpha;

    count_one(quiescent_nodes);
    if (is_dead_position(board)) return 0;
    reach_ply(ply);
    if (ply + 1 >= max_ply) return static_eval(board);

    if (auto const hit = cached_eval(board, 0)) {
        int const v = from_cache_score(hit->score, ply);
        if (bound_settles(hit->bound, v, alpha, beta)) return v;
    }

    // Out of check the side to move may stand on its evaluation instead of capturing; in check it
    // must answer with any of its moves, and has none when mated.
    bool const in_check = board.in_check();
    int best = int(ply) - mate_score;
    int stand_pat = 0;
    if (!in_check) {
        stand_pat =
            corrected_eval(position_correction_slots(board, pawn_index(board)),
                           board.side_to_move, static_eval(board));
        if (stand_pat >= beta) {
            if (ply > 0) store(board, stand_pat, 0, lower, 0, ply);
            return stand_pat;
        }
        alpha = std::max(alpha, stand_pat);
        best = stand_pat;
    }
    // The captures and promotions, or in check every evasion (search/move_picker.h), which
    // starts loading each child's cache slot one move ahead, so that the wait for memory overlaps
    // with the exchange tests and the search of the move before.
    auto picker = move_picker::quiescence(board, *this);
    if (in_check && picker.size() == 0) {
        count_one(nodes);
        return best;
    }

    move best_move = 0;
    for (move m; (m = picker.next()) != 0;) {
        if (!in_check) {
            // A capture that loses material, or one that even won outright would leave the side
            // short of alpha, is not searched. The second test is the cheaper: a hopeless
            // capture is tested in the exchange only where its hope would raise the best value.
            if (kind_of(m) != promotion) {
                int const hope = stand_pat + parameters.quiescence_futility_margin +
                                 eval::captured_value(board, m);
                if (hope <= alpha) {
                    if (hope > best && eval::see(board, m)) best = hope;
                    continue;
                }
            }
            if (!eval::see(board, m)) continue;
        }
        auto const undo = board.do_move(m);
        int const v = -quiescent_search(board, {-beta, -alpha}, ply + 1);
        board.undo_move(undo);
        if (v > best) {
            best = v;
            if (v > alpha) best_move = m;
            if (v >= beta) break;
            alpha = std::max(alpha, v);
        }
    }
    // The result is kept for the next visit, at depth 0 (any search deeper than a leaf does
    // better); a root's value is the caller's to keep.
    if (ply > 0) {
        std::uint8_t const bound = best >= beta ? lower : best > alpha_in ? exact : upper;
        store(board, best, best_move, bound, 0, ply);
    }
    return best;
}

} // namespace varnel
