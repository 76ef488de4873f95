#include "movegen/generator.h"

namespace varnel {

// The moves the quiescence search looks at: captures, en passant captures and promotions; in
// check, only the captures that can end the check (blocks are left out).
move_list chessboard::list_noisy_moves() const {
    move_list list;
    board_proxy_t const p(*this);
    move_generator<board_proxy_t> const gen{p};
    auto push = [&list](move m) { list.push_back(m); };
    auto const enpassant_adder = checked_enpassant_move_adder(list, p.them);

    auto const free_knights = p.mine(knight) - p.pinned;
    auto const free_pawns = p.mine(pawn) - p.pinned;
    auto const queens = p.mine(queen);
    auto const straight = p.mine(rook) | queens;
    auto const diagonal = p.mine(bishop) | queens;

    if (checkers.empty()) {
        auto const targets = p.enemy;
        for (square s : free_knights)
            for (square t : attacked_by_knight(s) & targets) push(make_move(s, t));
        for (square s : straight - p.pinned)
            for (square t : attacked_by_rook(s, occupancy) & targets) push(make_move(s, t));
        for (square s : straight& p.pinned) {
            bitboard::plain reach;
            if (same_rank(s, p.k))
                reach = attacked_by_rook_on_rank(s, occupancy);
            else if (same_file(s, p.k))
                reach = attacked_by_rook_on_file(s, occupancy);
            for (square t : reach& targets) push(make_move(s, t));
        }
        for (square s : diagonal - p.pinned)
            for (square t : attacked_by_bishop(s, occupancy) & targets) push(make_move(s, t));
        for (square s : diagonal& p.pinned) {
            bitboard::plain reach;
            if (same_diagonal(s, p.k))
                reach = attacked_by_bishop_on_diagonal(s, occupancy);
            else if (same_antidiagonal(s, p.k))
                reach = attacked_by_bishop_on_antidiagonal(s, occupancy);
            for (square t : reach& targets) push(make_move(s, t));
        }
        gen.capture_pawnset_targets(free_pawns, p.us, targets, push);
        gen.en_passant_candidates(free_pawns, enpassant_adder);
        auto const promotion_squares =
            p.ahead(free_pawns) & p.empty & bitboard::rank_mask(p.last_rank());
        for (square to : promotion_squares)
            add_pawn_move(square(to - p.forward()), to, p.last_rank(), push);

        auto const pinned_pawns = p.mine(pawn) & p.pinned;
        if (pinned_pawns) {
            auto on_king_diagonal = [&p](move m) {
                square const from = move_from(m), to = move_to(m);
                return (same_diagonal(from, p.k) && same_diagonal(to, p.k)) ||
                       (same_antidiagonal(from, p.k) && same_antidiagonal(to, p.k));
            };
            gen.capture_pawnset_targets(pinned_pawns, p.us, targets, [&](move m) {
                if (on_king_diagonal(m)) push(m);
            });
            gen.en_passant_candidates(pinned_pawns, [&](move m) {
                if (on_king_diagonal(m)) enpassant_adder(m);
            });
        }
        gen.king_steps(targets, push);
        return list;
    }

    if (checkers.size() == 1) {
        square const c = checkers[0];
        for (square s : free_knights& attacked_by_knight(c)) push(make_move(s, c));
        for (square s : straight& attacked_by_rook(c, occupancy) & ~p.pinned) push(make_move(s, c));
        for (square s : diagonal& attacked_by_bishop(c, occupancy) & ~p.pinned)
            push(make_move(s, c));
        gen.capture_pawnset_targets(free_pawns, p.us, bitboard::plain::of(c), push);
        if (file_of(c) == en_passant_file && rank_of(c) == (p.us == white ? 4 : 3))
            gen.en_passant_candidates(free_pawns, enpassant_adder);
    }
    gen.king_steps(p.enemy, push);
    return list;
}

} // namespace varnel
