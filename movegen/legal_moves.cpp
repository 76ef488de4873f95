#include "movegen/generator.h"

namespace varnel {

// Every legal move, in a fixed order that move ordering starts from. Nothing is made and unmade:
// pinned pieces stay on their pin lines, the check state comes from `checkers`, and king steps,
// en passant captures and castlings go through adders that test the king's safety.
move_list chessboard::list_moves() const {
    move_list list;
    board_proxy const p(*this);
    move_generator<board_proxy> const gen{p};
    auto push = [&list](move m) { list.push_back(m); };
    auto const enpassant_adder = checked_enpassant_move_adder(list, p.them);

    auto const free_pawns = p.mine(pawn) - p.pinned;

    if (checkers.empty()) {
        auto const targets = ~p.own;
        gen.knight_moves(targets, push);

        gen.push_pawns(free_pawns, targets, push);
        gen.capture_pawnset_targets(free_pawns, p.us, p.enemy, push);
        gen.en_passant_candidates(free_pawns, enpassant_adder);

        // Pinned pawns move only along their pin line: pushes on the king's file, captures on
        // the king's diagonals.
        gen.push_pawns(p.mine(pawn) & p.pinned & bitboard::file_mask(file_of(p.k)), targets, push);
        gen.pinned_pawn_captures(p.enemy, push, enpassant_adder);
        gen.slider_moves(targets, push);

        if (chess960) {
            add_chess960_castlings(list);
        } else {
            auto const castle = checked_castle_adder(list, p.them);
            std::uint8_t const rights = castling_rights[p.us];
            auto const rank = bitboard::rank_mask(rank_of(p.k));
            auto const files = [&rank](std::initializer_list<int> fs) {
                bitboard::plain b;
                for (int f : fs) b |= bitboard::file_mask(f);
                return b & rank;
            };
            if ((rights & king_side) && (files({5, 6}) & p.empty) == files({5, 6}))
                castle(make_move(p.k, square(p.k + 2)));
            if ((rights & queen_side) && (files({1, 2, 3}) & p.empty) == files({1, 2, 3}))
                castle(make_move(p.k, square(p.k - 2)));
        }

        gen.king_steps(targets, push);
        return list;
    }

    if (checkers.size() == 1) {
        square const c = checkers[0];
        auto const checker = bitboard::plain::of(c);
        if (mailbox[c] == pawn || mailbox[c] == knight) {
            gen.capture_checker(c, push, enpassant_adder);
        } else {
            bool const straight_line = same_file(c, p.k) || same_rank(c, p.k);
            auto const between =
                straight_line
                    ? attacked_by_rook(p.k, occupancy) & attacked_by_rook(c, occupancy)
                    : attacked_by_bishop(p.k, occupancy) & attacked_by_bishop(c, occupancy);
            auto const targets = between | checker;
            gen.capture_pawnset_targets(free_pawns, p.us, checker, push);
            gen.push_pawns(free_pawns, between, push);
            // Only free pieces can block or capture: a pin line meets the check line only at the
            // king.
            gen.knight_moves(targets, push);
            auto const queens = p.mine(queen);
            for (square s : (p.mine(rook) | queens) - p.pinned)
                for (square t : attacked_by_rook(s, occupancy) & targets) push(make_move(s, t));
            for (square s : (p.mine(bishop) | queens) - p.pinned)
                for (square t : attacked_by_bishop(s, occupancy) & targets) push(make_move(s, t));
        }
    }
    gen.king_steps(~p.own, push);
    return list;
}

} // namespace varnel
