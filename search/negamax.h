#pragma once
// The tree search: fail-soft principal-variation search in negamax form, with draw detection,
// cache cut-offs away from the principal variation, tablebase probes, reverse futility, razoring
// and the null move, check and single-reply extensions, internal iterative reduction, late-move,
// futility, history and exchange pruning, and late-move reductions. Leaves go to the quiescence
// search.
#include "board/chessboard.h"
#include "eval/see.h"
#include "search/move_picker.h"
#include "search/search_control.h"
#include "search/syzygy.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>

namespace varnel::algorithm::detail {

// Thrown from a node when the search must stop; caught only by the driver.
class search_aborted_exception {};

// What one root search yields: the principal variation (row 0 of the PV table) and its score.
struct negamax_result {
    pv_line pv;
    int score = 0;
};

// The predicate of the one search that must always complete.
struct never_abort {
    constexpr bool operator()() const { return false; }
};

// Whether the position is drawn by repetition as the search counts it, `ply` plies from the root:
// a second occurrence is enough when the earlier one lies after the root (the line itself can go
// round again, so the first return settles it), but against the game's history before the root
// it takes a third, as the rules do: the opponent need not repeat. The reach is the plies since
// the last capture, pawn move, castling or null move; after a FEN with a clock the history holds
// fewer positions than that, and the ones it does hold are compared (an even distance back keeps
// the side to move the same).
template <class Board>
bool is_repetition(Board const& board, unsigned ply) {
    std::size_t const n = board.key_history.size();
    if (board.reversible_plies < 4 || n < 4) return false;
    std::size_t const reach = std::min<std::size_t>(board.reversible_plies, n);
    bool seen_before_root = false;
    for (std::size_t distance = 4; distance <= reach; distance += 2) {
        if (board.key_history[n - distance] != board.key) continue;
        if (distance < ply || seen_before_root) return true;
        seen_before_root = true;
    }
    return false;
}

// The tables' value of a position that may be in them, with its bound, counting the hit; nothing
// when the position is not theirs.
struct tablebase_value {
    int value;
    std::uint8_t bound;
};
template <class Board, class Control>
std::optional<tablebase_value> probe_tablebases(Board const& board, Control& control,
                                                unsigned ply) {
    if (!syzygy::within_tables(board, control.tablebases.pieces)) return std::nullopt;
    auto const verdict = syzygy::probe_wdl(board);
    if (!verdict) return std::nullopt;
    count_one(control.tablebase_hits);
    bool const rule50 = control.tablebases.rule50;
    int const win = tablebase_win - int(ply);
    switch (*verdict) {
    case syzygy::wdl::win:
        return tablebase_value{win, lower};
    case syzygy::wdl::cursed_win:
        return rule50 ? tablebase_value{1, exact} : tablebase_value{win, lower};
    case syzygy::wdl::draw:
        return tablebase_value{0, exact};
    case syzygy::wdl::blessed_loss:
        return rule50 ? tablebase_value{-1, exact} : tablebase_value{-win, upper};
    case syzygy::wdl::loss:
        return tablebase_value{-win, upper};
    }
    return std::nullopt;
}

// The values of a node that take the place of a static evaluation where there is none (in check).
inline constexpr int no_static_eval = -full_window;

// Whether the side to move has a piece other than pawns and king: without one, zugzwang is
// common and a null move proves nothing.
template <class Board>
bool has_officers(Board const& board, side s) {
    return (board.pieces(s, knight) | board.pieces(s, bishop) | board.pieces(s, rook) |
            board.pieces(s, queen))
               .any();
}

// The static evaluation the pruning uses: the corrected one, or the cache's value where its bound
// says more (an exact value, or a bound beyond the evaluation on its own side). Mate and
// tablebase values say nothing of the evaluation and are left out.
inline int refined_by_cache(int static_score, bool has_hit, cache_hit const& hit,
                            int cache_score) {
    if (has_hit && !is_mate_score(cache_score) && !is_tablebase_score(cache_score) &&
        (hit.bound == exact || (hit.bound == lower && cache_score > static_score) ||
         (hit.bound == upper && cache_score < static_score)))
        return cache_score;
    return static_score;
}

// How much a capture at `depth` plies may lose in the exchange before the pruning gives it up: the
// margin per ply, more for a capture whose history is good, less for one whose history is bad, but
// never more than twice the margin nor less than nothing.
template <class Parameters>
constexpr int capture_loss_allowed(Parameters const& p, int depth, int capture_history) {
    int const margin = p.see_capture_margin * depth;
    return margin + std::clamp(capture_history / p.see_capture_history_divisor, -margin, margin);
}

// A move that cuts off teaches the ordering tables: a quiet one gains history, the quiet moves
// tried before it at this node lose as much, and it becomes the ply's newer killer; a capture gains
// capture history. Either way the captures tried before it lose as much: they were put first and
// did not hold.
template <class Board, class Control>
inline void reward_cutoff(Board const& board, Control& control, side us, move m, bool quiet,
                          bool capture, move_list const& quiets_tried,
                          move_list const& captures_tried, std::array<move, 2>& killers,
                          unsigned ply, int store_depth) {
    int const bonus = history_bonus(unsigned(store_depth));
    if (quiet) {
        control.reward_quiet(us, board.mailbox[move_from(m)], move_to(m), ply, bonus);
        for (move q : quiets_tried)
            control.reward_quiet(us, board.mailbox[move_from(q)], move_to(q), ply, -bonus);
        if (killers[0] != m) {
            killers[1] = killers[0];
            killers[0] = m;
        }
    } else if (capture) {
        control.reward_capture(board, m, bonus);
    }
    for (move c : captures_tried) control.reward_capture(board, c, -bonus);
}

// One node of the tree search, fail-soft: the value returned may lie outside the window, and is
// then a bound on the position's value. `cut_node` marks a zero-window node expected to fail
// high. The ply's stack entry may name an excluded move, which the node leaves out (a
// singular-extension test: the node then neither reads a cut-off from the cache nor stores into
// it).
template <class Board, class Control, class Abort>
int search_node(Board& board, Control& control, int alpha, int beta, Abort abort, int depth,
                unsigned ply, bool cut_node) {
    bool const root = ply == 0;
    bool const pv_node = std::int64_t(beta) - std::int64_t(alpha) > 1;
    auto const& p = control.parameters;
    auto& stack = control.stack; // search/search_stack.h
    move const excluded = stack[ply].excluded;

    count_one(control.traversed_nodes);
    control.reach_ply(ply);

    // Step 1. Draws by rule, and mate distance: no line from here can beat a mate already found
    // nearer the root.
    if (!root) {
        // A mate delivered with the hundredth half-move stands: the count draws only a position
        // that is not mate.
        if (board.halfmove_clock > 99 && !(board.in_check() && board.list_moves().empty()))
            return 0;
        if (is_repetition(board, ply)) return 0;
        if (Control::is_dead_position(board)) return 0;
        alpha = std::max(alpha, int(ply) - mate_score);
        beta = std::min(beta, mate_score - int(ply) - 1);
        if (alpha >= beta) return alpha;
    }

    // Extensions could carry a line past what the per-ply tables hold; the last ply they can
    // serve (its PV row needs the row behind it) is scored statically.
    if (ply + 1 >= max_ply) return control.static_eval(board);

    // A root limited to some of its moves ("go searchmoves", the later lines of MultiPV) has a
    // value of its own, which the cache must neither answer nor keep.
    bool const restricted_root = root && !control.root_moves.empty();
    bool const keeps_cache = !restricted_root && excluded == 0;

    // Step 2. The cache: its move leads the ordering; away from the principal variation its value
    // settles the node when it was searched at least as deep. The root is never answered from
    // it: its move must come from a search that saw the game's repetitions.
    auto slot = control.read_slot(board);
    auto const found = excluded != 0 ? decltype(control.probe(slot, board, 0)){}
                                     : control.probe(slot, board, 0);
    bool const has_hit = found.has_value();
    cache_hit const hit = found.value_or(cache_hit{0, 255, 0, 0});
    move const cache_move = hit.best_move;
    int const cache_score = from_cache_score(hit.score, ply);
    if (has_hit && !pv_node && int(hit.depth) >= depth &&
        bound_settles(hit.bound, cache_score, alpha, beta))
        return cache_score;

    // Step 3. Leaves go to the quiescence search; an inner node first asks whether to stop.
    if (depth <= 0) return control.quiescent_search(board, {alpha, beta}, ply);

    if (abort()) throw search_aborted_exception{};

    // Step 4. Tablebases, right after a capture or a pawn move (the clock at 0 is what their
    // verdict assumes): a win or a loss bounds the node's value, a draw settles it.
    if (control.tablebases.pieces != 0 && !root && excluded == 0 && board.halfmove_clock == 0 &&
        depth >= int(control.tablebases.depth)) {
        if (auto const answer = probe_tablebases(board, control, ply)) {
            auto const [v, bound] = *answer;
            if (bound_settles(bound, v, alpha, beta)) {
                control.store(board, v, 0, bound, unsigned(std::min(depth + 6, 255)), ply);
                return v;
            }
        }
    }

    side const us = board.side_to_move;
    bool const in_check = board.in_check();
    stack[ply].move_count = 0;
    std::size_t const pawn_key = Control::pawn_index(board);
    stack[ply].pawn_slot = pawn_history::slot(pawn_key);
    stack[ply].reduction = 0;
    if (ply + 2 < max_ply) stack[ply + 2].killers = {};

    // Step 5. The static evaluation: the network's (raw_eval), moved by the correction history
    // (static_score), refined by the cache's bound where that says more (eval); none in check.
    int raw_eval = no_static_eval;
    int static_score = no_static_eval;
    int eval = no_static_eval;
    // The node's slots in the correction histories: read here, taught at the end.
    typename Control::correction_slots correction_slot{};
    if (!in_check) {
        raw_eval = control.static_eval(board);
        correction_slot = control.line_correction_slots(board, pawn_key, ply);
        static_score = control.corrected_eval(correction_slot, us, raw_eval);
        eval = refined_by_cache(static_score, has_hit, hit, cache_score);
    }
    stack[ply].static_eval = static_score;
    // Better than two plies ago, same side to move: the pruning below trusts such a node less.
    bool const improving = !in_check && ply >= 2 && stack[ply - 2].static_eval != no_static_eval &&
                           static_score > stack[ply - 2].static_eval;

    // Hindsight: the parent reduced this node as a late move. Where the evaluations say the
    // opponent's position did not get worse with its move, the reduction was likely too much and
    // a ply is given back; where both sides' evaluations stand high (the position is quiet and
    // both think well of it), a ply more is taken.
    if (ply >= 1 && excluded == 0 && !in_check && stack[ply - 1].static_eval != no_static_eval) {
        int const prior = stack[ply - 1].reduction;
        int const sum = static_score + stack[ply - 1].static_eval;
        if (prior >= p.hindsight_extension_reduction && sum <= 0)
            ++depth;
        else if (prior >= p.hindsight_reduction_reduction && depth >= 2 &&
                 sum > p.hindsight_margin)
            --depth;
    }

    // Without a piece besides pawns and king, zugzwang is common: no null move, and no move is
    // pruned.
    bool const has_pieces = has_officers(board, us);

    // Steps 6 to 8: pruning before any move is searched, away from the principal variation, out
    // of check and not in a singular-extension test.
    if (!pv_node && !in_check && excluded == 0) {
        // Step 6. Reverse futility: far enough above beta, the node is taken to hold.
        if (depth <= p.reverse_futility_depth && eval < mate_range_low / 2 &&
            std::int64_t(eval) - p.reverse_futility_margin * (depth - improving) >= beta)
            return eval;
        // Step 7. Razoring: far below alpha, a shallow node is settled by the quiescence search
        // when that agrees.
        if (depth <= p.razoring_depth &&
            std::int64_t(eval) + p.razoring_margin * depth < std::int64_t(alpha)) {
            int const v = control.quiescent_search(board, {alpha, alpha + 1}, ply);
            if (v <= alpha) return v;
        }
        // Step 8. The null move: when even passing keeps the node above beta in a reduced
        // search, it holds. Never twice in a row, nor without pieces, nor when beta is a mate.
        bool const after_null =
            !board.move_history.empty() && is_null_move(board.move_history.back());
        bool const deep_enough = depth >= p.null_move_depth;
        bool const above_beta =
            eval >= beta && static_score >= beta - p.null_move_static_margin * depth;
        bool const beta_not_mated = beta > -mate_range_low;
        if (deep_enough && !after_null && above_beta && has_pieces && beta_not_mated) {
            int const r = p.null_move_base_reduction + depth / p.null_move_depth_divisor +
                          std::min((eval - beta) / p.null_move_eval_divisor,
                                   p.null_move_eval_reduction_cap);
            stack[ply].played = continuation_history::no_move;
            auto const saved = board.do_nullmove();
            int const v = -search_node(board, control, -beta, -beta + 1, abort, depth - 1 - r,
                                       ply + 1, !cut_node);
            board.undo_nullmove(saved);
            // A mate found behind a pass is no proof of one.
            if (v >= beta) return v >= mate_range_low ? beta : v;
            slot = control.read_slot(board);
        }
    }

    // Step 9. The moves, in search order (search/move_picker.h): the legal moves, or a restricted
    // root's.
    auto picker = move_picker::main(board, control, ply, cache_move);
    if (picker.size() == 0) {
        count_one(control.nodes);
        return in_check ? int(ply) - mate_score : 0;
    }
    if (excluded != 0 && picker.size() == 1) return alpha;

    // Step 10. Extensions for a check or a single reply; a node the cache knows no move for, where
    // one matters, is searched a ply shallower (its ordering is a guess).
    int const store_depth = depth;
    if (in_check || picker.size() == 1) ++depth;
    if (depth >= p.iir_depth && cache_move == 0 && (pv_node || cut_node) && !restricted_root)
        --depth;

    auto& killers = stack[ply].killers;
    int best_score = -full_window;
    move best_move = 0;
    move_list quiets_tried;
    move_list captures_tried;
    // Futility: from here on, a quiet move is worth a search only when it gives check.
    bool skip_quiet_non_checks = false;

    // Step 11. The move loop. The picker starts loading each child's cache slot one move ahead,
    // while this node still weighs the move before and searches it.
    std::uint64_t root_nodes_before = root ? control.visited_nodes() : 0;
    for (move m; (m = picker.next()) != 0;) {
        if (m == excluded) continue;

        // Step 11a. What the move is, and what the pruning and the reduction read of it.
        bool const capture = board.is_capture(m);
        bool const quiet = !capture && kind_of(m) != promotion;
        bool const killer = m == killers[0] || m == killers[1];
        // Whether the move gives check, asked at most once, and only where a pruning step needs it.
        std::optional<bool> known_check;
        auto const checks = [&] {
            if (!known_check) known_check = board.would_check(m);
            return *known_check;
        };
        // The quiets that step 11b ruled out for the rest of the list (late-move pruning leaves
        // them to the picker).
        if (quiet && !killer && skip_quiet_non_checks && !checks()) continue;
        unsigned const k = stack[ply].move_count + 1;
        int const history =
            quiet ? control.quiet_score(us, board.mailbox[move_from(m)], move_to(m), ply) : 0;
        // A capture's own history: what this piece taking this victim here has done lately.
        int const capture_history = capture ? control.capture_history_of(board, m) : 0;
        int const base_reduction =
            control.late_move_reductions[std::min(depth, 63)][std::min(k, 63u)];

        // Step 11b. Moves not worth a search, once one line keeps the node from being lost: late
        // quiets, quiets that cannot lift a hopeless node, quiets the history condemns, and moves
        // that lose too much in the exchange.
        if (!root && best_score > -mate_range_low && has_pieces) {
            int const lmr_depth = std::max(depth - 1 - base_reduction, 0);
            if (quiet && !killer) {
                if (depth <= p.late_move_depth &&
                    k > unsigned((p.late_move_base + depth * depth) / (2 - improving))) {
                    // Late-move pruning: no later quiet is worth a search, but the killers.
                    picker.skip_quiets(killers);
                    continue;
                }
                // A check may be the start of an attack the evaluation cannot see.
                if (!checks()) {
                    if (!in_check && lmr_depth <= p.futility_depth &&
                        std::int64_t(eval) + p.futility_base + p.futility_margin * lmr_depth <=
                            alpha) {
                        skip_quiet_non_checks = true;
                        continue;
                    }
                    if (lmr_depth <= p.history_pruning_depth &&
                        history < -p.history_pruning_margin * depth)
                        continue;
                }
                if (lmr_depth <= p.see_quiet_depth &&
                    !eval::see_at_least(board, m, -p.see_quiet_margin * lmr_depth))
                    continue;
            } else if (capture && depth <= p.see_capture_depth &&
                       !eval::see_at_least(board, m,
                                           -capture_loss_allowed(p, depth, capture_history))) {
                continue;
            }
        }

        // Step 11c. Singular extension: when the cache's move is the only one that holds the
        // cache's value (every other falls clearly short of it in a shallower search that leaves it
        // out), it is searched a ply deeper. When another move holds as well and that is already
        // enough for beta, the node cuts off at once (multi-cut); when the cache's value alone
        // beats beta, the move is searched a ply shallower instead.
        int extension = 0;
        if (!root && m == cache_move && depth >= p.singular_depth && has_hit &&
            int(hit.depth) >= depth - p.singular_cache_depth_slack && hit.bound != upper &&
            !is_mate_score(cache_score) && !is_tablebase_score(cache_score)) {
            int const singular_beta = cache_score - p.singular_margin * depth;
            excluded_move_scope const leave_out(stack[ply], m);
            int const v = search_node(board, control, singular_beta - 1, singular_beta, abort,
                                      (depth - 1) / 2, ply, cut_node);
            if (v < singular_beta)
                extension = 1;
            else if (singular_beta >= beta)
                return singular_beta;
            else if (cache_score >= beta)
                extension = -1;
        }

        // Step 11d. The move is searched: made, its child searched (reduced, with a zero window,
        // or in full), and taken back.
        stack[ply].move_count = k;
        bool const losing_capture = picker.losing_capture();
        int const new_depth = depth - 1 + extension;
        auto const child = [&](int a, int b, int d, bool cut) {
            return -search_node(board, control, a, b, abort, d, ply + 1, cut);
        };

        control.pv_table[ply + 1].clear();
        stack[ply].played =
            continuation_history::index(us, board.mailbox[move_from(m)], move_to(m));
        auto const undo = board.do_move(m);
        bool const gives_check = board.in_check();
        int score = -full_window;
        // Late moves first with a zero window and, the quiet ones and losing captures, a
        // reduction by a log formula, smaller for what promises more; a move that beats alpha
        // anyway is searched again at full depth, and at a PV node then with the full window.
        if (depth >= 2 && k > 1 + unsigned(root) && (quiet || losing_capture)) {
            int r = base_reduction;
            r += !pv_node;
            r += cut_node;
            r -= improving;
            r -= killer;
            r -= gives_check;
            if (quiet) r -= history / p.history_reduction_divisor;
            if (losing_capture) r -= capture_history / p.capture_reduction_divisor;
            int const reduced = std::clamp(new_depth - r, 1, new_depth);
            stack[ply].reduction = new_depth - reduced;
            score = child(-alpha - 1, -alpha, reduced, true);
            stack[ply].reduction = 0;
            if (score > alpha && reduced < new_depth)
                score = child(-alpha - 1, -alpha, new_depth, !cut_node);
        } else if (!pv_node || k > 1) {
            score = child(-alpha - 1, -alpha, new_depth, !cut_node);
        }
        if (pv_node && (k == 1 || (score > alpha && (root || score < beta))))
            score = child(-beta, -alpha, new_depth, false);
        board.undo_move(undo);

        // Step 11e. The root counts each move's nodes, for the clock.
        if (root) {
            std::uint64_t const now = control.visited_nodes();
            control.root_move_nodes[move_from(m) * 64 + move_to(m)] += now - root_nodes_before;
            root_nodes_before = now;
        }

        // Step 11f. A better move: the node's best; past alpha, the principal variation; at beta,
        // a cut-off.
        if (score > best_score) {
            best_score = score;
            if (score > alpha) {
                best_move = m;
                if (pv_node) control.handle_new_best_move(m, ply);
                if (score >= beta) {
                    reward_cutoff(board, control, us, m, quiet, capture, quiets_tried,
                                  captures_tried, killers, ply, store_depth);
                    break;
                }
                alpha = score;
            }
        }
        if (quiet)
            quiets_tried.push_back(m);
        else if (capture)
            captures_tried.push_back(m);
    }

    // Every move was left out: the excluded one alone held the node.
    if (best_score == -full_window) return alpha;

    // Step 12. The node's value: a lower bound after a cut-off, exact where a move of a PV node
    // raised alpha, an upper bound otherwise.
    if (keeps_cache) {
        std::uint8_t const bound = best_score >= beta             ? lower
                                   : pv_node && best_move != 0 ? exact
                                                                : upper;
        control.store(board, best_score, best_move, bound, unsigned(store_depth), ply);
        // Step 13. What the search found teaches the correction history, where it says something
        // of the evaluation: not in check (there is none), not after a capture or promotion cut
        // (the material, not the position, decided), not at a mate or tablebase value, nor where
        // the bound lies on the side the evaluation already stood.
        bool const noisy_best = best_move != 0 && (board.is_capture(best_move) ||
                                                   kind_of(best_move) == promotion);
        bool const proven = is_mate_score(best_score) || is_tablebase_score(best_score);
        bool const bound_agrees = (bound == lower && best_score <= static_score) ||
                                  (bound == upper && best_score >= static_score);
        if (!in_check && !noisy_best && !proven && !bound_agrees)
            control.teach_corrections(correction_slot, us, best_score - static_score, store_depth);
    }
    return best_score;
}

// Searches `board` to the remaining `depth`; the node's ply is max_depth - depth. The board is
// restored on every normal return; after an abort it is left wherever the line stood.
template <class Board, class Control, class Window, class Abort>
int negamax(Board& board, Control& control, Window window, Abort abort, unsigned depth,
            unsigned max_depth) {
    return search_node(board, control, window.alpha, window.beta, abort, int(depth),
                       max_depth - depth, false);
}

} // namespace varnel::algorithm::detail
