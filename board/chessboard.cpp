/*
 * Edits the board square by square, computes its key and finds attacking pieces. set_piece and
 * unset_piece change the mailbox, the bitboards, the occupancy and the key together, but leave
 * king_squares and checkers to the caller. compute_checkers reads king_squares and side_to_move,
 * so both must be current before it runs.
 */
#include "board/chessboard.h"

#include "movegen/attacks.h"

namespace varnel {

chessboard::chessboard() {
    move_history.reserve(256);
    key_history.reserve(256);
}

chessboard& chessboard::set_piece(square s, piece_type p, side c) {
    piece_type const old = mailbox[s];
    // Read before the side sets change, since the key must drop the old piece under its old
    // colour; an empty square counts as black, as in compute_key.
    side const old_side = side_bitboards[white].test(s) ? white : black;
    mailbox[s] = p;
    if (p == none) {
        occupancy.unset(s);
        side_bitboards[old_side].unset(s);
    } else {
        occupancy.set(s);
        side_bitboards[c].set(s);
        side_bitboards[opponent(c)].unset(s);
    }
    // Clearing before setting matters when a piece replaces one of the same type: the other order
    // would leave the square out of its set.
    piece_bitboards[old].unset(s);
    piece_bitboards[p].set(s);
    key.toggle(zobrist::piece_slot(s, old_side, old));
    key.toggle(zobrist::piece_slot(s, c, p));
    return *this;
}

chessboard& chessboard::unset_piece(square s) {
    piece_type const old = mailbox[s];
    side const old_side = side_bitboards[white].test(s) ? white : black;
    mailbox[s] = none;
    occupancy.unset(s);
    side_bitboards[old_side].unset(s);
    piece_bitboards[old].unset(s);
    key.toggle(zobrist::piece_slot(s, old_side, old));
    return *this;
}

zobrist compute_key(chessboard const& board) {
    zobrist key;
    for (int s = 0; s < 64; ++s) {
        side const c = board.side_bitboards[white].test(square(s)) ? white : black;
        key.toggle(zobrist::piece_slot(square(s), c, board.mailbox[s]));
    }
    key.toggle(zobrist::castling_slot(white, board.castling_rights[white]));
    key.toggle(zobrist::castling_slot(black, board.castling_rights[black]));
    key.toggle(zobrist::en_passant_slot(board.en_passant_file));
    if (board.side_to_move == black) key.toggle(zobrist::side_slot);
    return key;
}

bitboard::plain chessboard::attackers_of(square s, side by) const {
    auto const queens = pieces(by, queen);
    // Pawn attacks are looked up in reverse: a white pawn hits e4 from d3 or f3, the squares a
    // black pawn on e4 attacks.
    return (pieces(by, pawn) & pawn_attacks(s, opponent(by))) |
           (pieces(by, knight) & attacked_by_knight(s)) | (pieces(by, king) & attacked_by_king(s)) |
           ((pieces(by, bishop) | queens) & attacked_by_bishop(s, occupancy)) |
           ((pieces(by, rook) | queens) & attacked_by_rook(s, occupancy));
}

// From scratch: the enemy pieces by type (pawns, knights, bishops, rooks, queens), each type in
// ascending square order.
void chessboard::compute_checkers() {
    checkers.clear();
    square const k = king_squares[side_to_move];
    side const enemy = opponent(side_to_move);
    auto add = [&](bitboard::plain attackers) {
        for (square s : attackers)
            if (checkers.size() < checkers.capacity()) checkers.push_back(s);
    };
    add(pieces(enemy, pawn) & pawn_attacks(k, side_to_move));
    add(pieces(enemy, knight) & attacked_by_knight(k));
    add(pieces(enemy, bishop) & attacked_by_bishop(k, occupancy));
    add(pieces(enemy, rook) & attacked_by_rook(k, occupancy));
    // The two lookups are joined before the mask, so that a queen is listed once.
    add(pieces(enemy, queen) & (attacked_by_bishop(k, occupancy) | attacked_by_rook(k, occupancy)));
}

} // namespace varnel
