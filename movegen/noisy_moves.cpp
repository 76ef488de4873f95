#include "movegen/generator.h"

namespace varnel {

// The moves the quiescence search looks at: captures, en passant captures and promotions; in
// check, only the captures that can end the check (blocks are left out).
move_list chessboard::list_noisy_moves() const {
    move_list list;
    board_proxy const p(*this);
    move_generator<board_proxy> const gen{p};
    auto push = [&list](move m) { list.push_back(m); };
    auto const enpassant_adder = checked_enpassant_move_adder(list, p.them);

    auto const free_pawns = p.mine(pawn) - p.pinned;

    if (checkers.empty()) {
        auto const targets = p.enemy;
        gen.knight_moves(targets, push);
        gen.slider_moves(targets, push);
        gen.capture_pawnset_targets(free_pawns, p.us, targets, push);
        gen.en_passant_candidates(free_pawns, enpassant_adder);
        gen.push_pawns(free_pawns, bitboard::rank_mask(p.last_rank()), push); // promotions

        gen.pinned_pawn_captures(targets, push, enpassant_adder);
        gen.king_steps(targets, push);
        return list;
    }

    if (checkers.size() == 1) {
        gen.capture_checker(checkers[0], push, enpassant_adder);
    }
    gen.king_steps(p.enemy, push);
    return list;
}

} // namespace varnel
