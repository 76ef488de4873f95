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
        return table[us][board.mailbox[move_from(a)]][move_from(a)] <
               table[us][board.mailbox[move_from(b)]][move_from(b)];
    }
};

} // namespace

int default_search_control::quiescent_search(chessboard& board, alpha_beta_pruning<int> window,
                                             unsigned ply) {
    static eval::piece_square_table const* const piece_square_tables =
        &eval::get_endgame_piece_square_table();
    auto [alpha, beta] = window;

    count_one(quiescent_nodes);
    if (is_insufficient_material(board)) return 0;
    if (ply > seldepth.load(std::memory_order_relaxed))
        seldepth.store(ply, std::memory_order_relaxed);

    if (auto const hit = cached_eval(board, 0)) {
        int const v = from_cache_score(hit->score, ply);
        switch (hit->bound) {
        case lower:
            if (v >= beta) return beta;
            alpha = std::max(alpha, v);
            break;
        case upper:
            if (v < beta && v <= alpha) return alpha;
            break;
        case exact:
            return v;
        default:
            break;
        }
    }

    int const stand_pat = static_eval(board);
    bool const in_check = board.in_check();
    if (!in_check) {
        if (stand_pat >= beta) return beta;
        alpha = std::max(alpha, stand_pat);
        // Hopeless even if the best capture came for free: known before listing any move.
        if (stand_pat + quiescence_delta_margin < alpha) return stand_pat;
    }

    move_list moves = board.list_noisy_moves();
    if (moves.empty() && in_check) {
        // No capture answers the check: every evasion is searched, unsorted, so that a mate is
        // seen.
        moves = board.list_moves();
        if (moves.empty()) {
            count_one(nodes);
            return int(ply) - mate_score;
        }
    } else {
        // In check, captures that answer it are held to the same test.
        if (stand_pat + quiescence_delta_margin < alpha) return stand_pat;
        std::sort(moves.begin(), moves.end(), quiescence_order{board, *piece_square_tables});
    }

    // Each child's cache slot starts loading one move ahead, so that the wait for memory
    // overlaps with the exchange tests and the search of the move before.
    if (!moves.empty()) prefetch(board.likely_key_after(moves[0]));
    for (std::size_t i = 0; i < moves.size(); ++i) {
        move const m = moves[i];
        if (i + 1 < moves.size()) prefetch(board.likely_key_after(moves[i + 1]));
        if (!in_check && !eval::see(board, m)) continue;
        auto const undo = board.do_move(m);
        int const v = -quiescent_search(board, {-beta, -alpha}, ply + 1);
        board.undo_move(undo);
        if (v >= beta) return beta;
        alpha = std::max(alpha, v);
    }
    return alpha;
}

} // namespace varnel
