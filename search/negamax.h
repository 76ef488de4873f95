#pragma once
// The tree search: fail-hard alpha-beta in negamax form, with draw detection, cache cut-offs,
// tablebase probes, razoring, static and real null moves, check and single-reply extensions, futility, late-move
// reductions and principal-variation probes. Leaves go to the quiescence search.
#include "board/chessboard.h"
#include "eval/see.h"
#include "search/search_control.h"
#include "search/syzygy.h"

#include <algorithm>
#include <cstddef>
#include <optional>

namespace varnel::algorithm::detail {

// Thrown from a node when the search must stop; caught only by the driver.
class search_aborted_exception {};

// What one root search yields: the principal variation (row 0 of the PV table) and its score.
struct negamax_result_t {
    pv_line pv;
    int score = 0;
};

// The predicate of the one search that must always complete.
struct never_abort {
    constexpr bool operator()() const { return false; }
};

// Whether the position repeats an earlier one with the same side to move, within the reach of the
// halfmove clock (no capture or pawn move lies in between). One earlier occurrence is enough.
// After a FEN with a clock the history holds fewer positions than the clock counts: the ones it
// does hold are compared (an even distance back keeps the side to move the same).
template <class Board>
bool is_repetition(Board const& board) {
    std::size_t const n = board.key_history.size();
    if (board.halfmove_clock < 2 || n < 2) return false;
    std::size_t const reach = std::min<std::size_t>(board.halfmove_clock, n) & ~std::size_t(1);
    for (std::size_t i = n - reach; i < n; i += 2)
        if (board.key_history[i] == board.key) return true;
    return false;
}

// The tables' value of a position that may be in them, with its bound, counting the hit; nothing
// when the position is not theirs.
struct tablebase_value_t {
    int value;
    std::uint8_t bound;
};
template <class Board, class Control>
std::optional<tablebase_value_t> probe_tablebases(Board const& board, Control& control,
                                                  unsigned ply) {
    if (!syzygy::within_tables(board, control.tablebases.pieces)) return std::nullopt;
    auto const verdict = syzygy::probe_wdl(board);
    if (!verdict) return std::nullopt;
    count_one(control.tablebase_hits);
    bool const rule50 = control.tablebases.rule50;
    int const win = tablebase_win - int(ply);
    switch (*verdict) {
    case syzygy::wdl::win:
        return tablebase_value_t{win, lower};
    case syzygy::wdl::cursed_win:
        return rule50 ? tablebase_value_t{1, exact} : tablebase_value_t{win, lower};
    case syzygy::wdl::draw:
        return tablebase_value_t{0, exact};
    case syzygy::wdl::blessed_loss:
        return rule50 ? tablebase_value_t{-1, exact} : tablebase_value_t{-win, upper};
    case syzygy::wdl::loss:
        return tablebase_value_t{-win, upper};
    }
    return std::nullopt;
}

// Searches `board` to the remaining `depth`; the node's ply is max_depth - depth. The board is
// restored on every normal return; after an abort it is left wherever the line stood.
template <class Board, class Control, class Window, class Abort>
int negamax(Board& board, Control& control, Window window, Abort abort, unsigned depth,
            unsigned max_depth) {
    auto [alpha, beta] = window;
    unsigned const ply = max_depth - depth;
    bool const root = depth == max_depth;

    count_one(control.traversed_nodes);

    // 1. Draws by rule.
    if (!root) {
        if (board.halfmove_clock > 99) return 0;
        if (is_repetition(board)) return 0;
        if (Control::is_insufficient_material(board)) return 0;
    }

    // Extensions could carry a line past what the per-ply tables hold; the last ply they can
    // serve (its PV row needs the row behind it) is scored statically.
    if (ply + 1 >= max_ply) return control.static_eval(board);

    // A root limited to some of its moves ("go searchmoves") has a value of its own, which the
    // cache must neither answer nor keep.
    bool const restricted_root = root && !control.root_moves.empty();

    // 2. Cache cut-offs. The slot is read once here; the later probes (move ordering, the
    // reduction of unknown positions) answer from this copy, read again only after the null-move
    // search, the one search in between that can store into it.
    auto slot = control.read_slot(board);
    move best_move = 0;
    auto hit = restricted_root ? decltype(control.probe(slot, board, 0)){}
                               : control.probe(slot, board, static_cast<unsigned char>(depth));
    // At the root a cached move can become the answer, so it must be legal here: with several
    // threads writing the cache, and with key collisions, an entry is only as good as its key.
    if (root && hit && hit->bound != upper) {
        move_list const legal = board.list_moves();
        if (std::find(legal.begin(), legal.end(), hit->best_move) == legal.end()) hit.reset();
    }
    if (hit) {
        int const v = from_cache_score(hit->score, ply);
        switch (hit->bound) {
        case lower:
            if (v >= beta) return beta;
            if (v > alpha) {
                best_move = hit->best_move;
                // A tablebase bound carries no move, and a line must not end in the null move.
                if (hit->best_move != 0) control.handle_new_best_move(hit->best_move, ply);
                alpha = v;
            }
            break;
        case upper:
            if (v < beta && v <= alpha) return alpha;
            break;
        case exact:
            if (alpha < v && v < beta && hit->best_move != 0)
                control.handle_new_best_move(hit->best_move, ply);
            return v;
        default:
            break;
        }
    }

    // 3. Leaves go to the quiescence search.
    if (depth == 0) return control.quiescent_search(board, {alpha, beta}, ply);

    if (abort()) throw search_aborted_exception{};

    // Tablebases, right after a capture or a pawn move (the clock at 0 is what their verdict
    // assumes): a win or a loss bounds the node's value, a draw settles it.
    if (control.tablebases.pieces != 0 && !root && board.halfmove_clock == 0 &&
        depth >= control.tablebases.depth) {
        if (auto const answer = probe_tablebases(board, control, ply)) {
            auto const [v, bound] = *answer;
            if (bound == exact || (bound == lower ? v >= beta : v <= alpha)) {
                control.store(board, v, 0, bound, std::min(depth + 6, 255u), ply);
                return bound == exact ? v : bound == lower ? beta : alpha;
            }
        }
    }

    control.move_counts[ply] = 0;
    int const static_score = control.static_eval(board);
    control.static_evals[ply] = static_score;

    side const us = board.side_to_move;
    bool const in_check = board.in_check();
    bool const pv_node = std::int64_t(beta) - std::int64_t(alpha) > 1;

    // 4. Pruning before any move is searched: razoring, the static null move and the null move.
    if (!pv_node) {
        if (depth <= 4 && static_score + control.razoring_margins[depth] <= alpha) {
            int const t = alpha - control.razoring_margins[depth];
            if (control.quiescent_search(board, {t, t + 1}, ply) <= t) return alpha;
        }
        auto const officers = (board.pieces(us, knight) | board.pieces(us, bishop) |
                               board.pieces(us, rook) | board.pieces(us, queen))
                                  .count();
        if (officers > 1) {
            if (depth <= 4 && !in_check &&
                static_score - control.static_null_margins[depth] > alpha)
                return alpha + 1;
            unsigned const r = control.null_move_reductions[std::min(depth, 31u)];
            bool const after_null =
                !board.move_history.empty() && is_null_move(board.move_history.back());
            if (r > 0 && depth > r && ply > 0 && !after_null && !in_check && static_score >= beta) {
                auto const saved = board.do_nullmove();
                int const v = -negamax(board, control, Window{-beta, -beta + 1}, abort,
                                       depth - 1 - r, max_depth - r);
                board.undo_nullmove(saved);
                if (v >= beta) return beta;
                slot = control.read_slot(board);
            }
        }
    }

    // 5. The moves, in search order. A restricted root's list is already the legal moves it may
    // search, in generation order.
    move_list moves = restricted_root ? control.root_moves : board.list_moves();
    if (moves.empty()) {
        count_one(control.nodes);
        return in_check ? int(ply) - mate_score : 0;
    }
    typename Control::deferred_quiet_sort quiets;
    typename Control::ordered_moves_t ordered{};
    if (moves.size() > 1) {
        auto const known = control.probe(slot, board, 0);
        ordered =
            control.order_moves(moves, board, ply, known ? known->best_move : move(0), quiets);
    }

    // 6. Extensions for a check or a single reply; a position the cache has never seen is
    // searched one ply shallower.
    unsigned const store_depth = depth;
    if (in_check || moves.size() == 1) {
        ++depth;
        ++max_depth;
    }
    if (!restricted_root && moves.size() > 1 && depth > 1 && !control.probe(slot, board, 0)) {
        --depth;
        --max_depth;
    }

    auto& pv_row = control.pv_table[ply];
    auto& child_row = control.pv_table[ply + 1];
    auto const& killers = control.killer_moves[ply];
    std::uint8_t bound = upper;
    move_list quiets_tried;

    // 7. The move loop: futility, late-move reductions and principal-variation probes. Each
    // child's cache slot starts loading one move ahead, while this node still weighs the move
    // before and searches it.
    quiets.settle(moves, 0);
    control.prefetch(board.likely_key_after(moves[0]));
    std::uint64_t root_nodes_before = root ? control.visited_nodes() : 0;
    for (std::size_t i = 0; i < moves.size(); ++i) {
        move const m = moves[i];
        if (i + 1 < moves.size()) {
            quiets.settle(moves, i + 1);
            control.prefetch(board.likely_key_after(moves[i + 1]));
        }
        child_row.clear();
        unsigned const k = ++control.move_counts[ply];
        bool const has_pv = !pv_row.empty();
        bool const killer = m == killers[0] || m == killers[1];

        // Whether the move holds its ground in the exchange: known from ordering for captures,
        // otherwise tested the first time it matters.
        bool const capture = board.is_capture(m);
        std::optional<bool> known_safe;
        if (capture && i >= ordered.safe_begin) known_safe = i < ordered.safe_end;
        auto const safe = [&] {
            if (!known_safe) known_safe = eval::see(board, m);
            return *known_safe;
        };
        bool const tactical =
            (kind_of(m) == promotion || capture || board.would_check(m)) && safe();

        int score;
        bool settled = false; // by futility, unsearched, or by a search below
        if (depth <= 3 && !pv_node) {
            if (static_score + control.futility_margins[depth] < alpha && !tactical && !killer) {
                score = alpha;
                settled = true;
            } else if (static_score - control.futility_cutoff_margins[depth] > alpha && !in_check &&
                       safe()) {
                score = alpha + 1;
                settled = true;
            }
        }

        bool const searched = !settled;
        if (!settled && k > 1 && !in_check && !tactical) {
            unsigned const r = control.late_move_reductions[std::min(depth, 31u)][std::min(k, 31u)];
            if (r > 0) {
                auto const undo = board.do_move(m);
                score = -negamax(board, control, Window{-alpha - 1, -alpha}, abort, depth - 1 - r,
                                 max_depth - r);
                board.undo_move(undo);
                settled = score <= alpha;
            }
        }
        if (!settled && depth > 2 && has_pv && pv_node) {
            auto const undo = board.do_move(m);
            score =
                -negamax(board, control, Window{-alpha - 1, -alpha}, abort, depth - 1, max_depth);
            board.undo_move(undo);
            settled = score <= alpha;
        }
        if (!settled) {
            auto const undo = board.do_move(m);
            score = -negamax(board, control, Window{-beta, -alpha}, abort, depth - 1, max_depth);
            board.undo_move(undo);
        }
        if (root) {
            std::uint64_t const now = control.visited_nodes();
            control.root_move_nodes[move_from(m) * 64 + move_to(m)] += now - root_nodes_before;
            root_nodes_before = now;
        }

        // 8. A cut-off teaches the ordering tables and is stored as a lower bound: a quiet move
        // that cuts gains history, the quiet moves tried before it lose as much.
        // Only a move that was searched teaches the history.
        bool const quiet = !capture && kind_of(m) != promotion && searched;
        if (score >= beta) {
            child_row.clear();
            if (quiet) {
                int const bonus = history_bonus(store_depth);
                control.history.update(us, board.mailbox[move_from(m)], move_to(m), bonus);
                for (move q : quiets_tried)
                    control.history.update(us, board.mailbox[move_from(q)], move_to(q), -bonus);
                auto& pair = control.killer_moves[ply];
                pair[1] = pair[0];
                pair[0] = m;
            }
            if (!restricted_root) control.store(board, beta, m, lower, store_depth, ply);
            return beta;
        }
        if (quiet) quiets_tried.push_back(m);
        if (score > alpha) {
            control.handle_new_best_move(m, ply);
            alpha = score;
            best_move = m;
            bound = exact;
        } else {
            child_row.clear();
        }
    }

    // 9. No cut-off: the node's value is exact if a move raised alpha, an upper bound otherwise.
    if (!restricted_root) control.store(board, alpha, best_move, bound, store_depth, ply);
    return alpha;
}

} // namespace varnel::algorithm::detail
