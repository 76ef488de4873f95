// The quiescence search: only captures and promotions until the position is quiet, so that the
// tree search never scores a position in the middle of an exchange.
#include "eval/see.h"
#include "eval/tables.h"
#include "search/search_control.h"

#include <algorithm>

namespace varnel {
namespace {

// The capture order of move ordering, over the endgame values: leaves are mostly late positions.
struct quiescence_order {
    chessboard const& board;
    eval::piece_square_table const& table;

    bool operator()(move a, move b) const {
        side const us = board.side_to_move, them = opponent(us);
        int const va = table[them][board.mailbox[move_to(a)]][move_to(a)];
        int const vb = table[them][board.mailbox[move_to(b)]][move_to(b)];
        if (va != vb) return va > vb;
        int const aa = table[us][board.mailbox[move_from(a)]][move_from(a)];
        int const ab = table[us][board.mailbox[move_from(b)]][move_from(b)];
        if (aa != ab) return aa < ab;
        return a < b; // ties by the move: the order is the library's sort's in no case
    }
};

} // namespace

int default_search_control::quiescent_search(chessboard& board, alpha_beta_pruning<int> window,
                                             unsigned ply) {
    static eval::piece_square_table const* const piece_square_tables =
        &eval::get_endgame_piece_square_table();
    auto [alpha, beta] = window;
    int const alpha_in = alpha;

    count_one(quiescent_nodes);
    if (is_dead_position(board)) return 0;
    if (ply > seldepth.load(std::memory_order_relaxed))
        seldepth.store(ply, std::memory_order_relaxed);
    if (ply + 1 >= max_ply) return static_eval(board);

    if (auto const hit = cached_eval(board, 0)) {
        int const v = from_cache_score(hit->score, ply);
        if (hit->bound == exact || (hit->bound == lower && v >= beta) ||
            (hit->bound == upper && v <= alpha))
            return v;
    }

    // Out of check the side to move may stand on its evaluation instead of capturing; in check it
    // must answer with any of its moves, and has none when mated.
    bool const in_check = board.in_check();
    int best = int(ply) - mate_score;
    int stand_pat = 0;
    move_list moves;
    if (in_check) {
        moves = board.list_moves();
        if (moves.empty()) {
            count_one(nodes);
            return best;
        }
        // Captures first, then the quiet escapes, each in generation order.
        std::stable_partition(moves.begin(), moves.end(),
                              [&board](move m) { return board.is_capture(m); });
    } else {
        stand_pat = corrected_eval(correction_index(board), board.side_to_move, static_eval(board));
        if (stand_pat >= beta) {
            if (ply > 0) store(board, stand_pat, 0, lower, 0, ply);
            return stand_pat;
        }
        alpha = std::max(alpha, stand_pat);
        best = stand_pat;
        moves = board.list_noisy_moves();
        std::sort(moves.begin(), moves.end(), quiescence_order{board, *piece_square_tables});
    }

    // Each child's cache slot starts loading one move ahead, so that the wait for memory
    // overlaps with the exchange tests and the search of the move before.
    if (!moves.empty()) prefetch(board.likely_key_after(moves[0]));
    move best_move = 0;
    for (std::size_t i = 0; i < moves.size(); ++i) {
        move const m = moves[i];
        if (i + 1 < moves.size()) prefetch(board.likely_key_after(moves[i + 1]));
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
