#include "board/chessboard.h"
#include "movegen/attacks.h"
#include "movegen/lines.h"

namespace varnel {

bitboard::plain chessboard::generate_pinmap() const {
    using bitboard::plain;
    square const k = king_squares[side_to_move];
    side const enemy = opponent(side_to_move);
    plain const queens = pieces(enemy, queen);
    plain diagonal, antidiagonal, file, rank;
    for (square s : pieces(enemy, bishop) | queens) {
        if (same_diagonal(s, k))
            diagonal |= attacked_by_bishop_on_diagonal(s, occupancy);
        else if (same_antidiagonal(s, k))
            antidiagonal |= attacked_by_bishop_on_antidiagonal(s, occupancy);
    }
    for (square s : pieces(enemy, rook) | queens) {
        if (same_file(s, k))
            file |= attacked_by_rook_on_file(s, occupancy);
        else if (same_rank(s, k))
            rank |= attacked_by_rook_on_rank(s, occupancy);
    }
    // A slider's ray and the king's ray meet only on a lone piece between them, or on the empty
    // squares between them when the slider gives check.
    plain pins;
    if (diagonal) pins |= diagonal & attacked_by_bishop_on_diagonal(k, occupancy);
    if (antidiagonal) pins |= antidiagonal & attacked_by_bishop_on_antidiagonal(k, occupancy);
    if (file) pins |= file & attacked_by_rook_on_file(k, occupancy);
    if (rank) pins |= rank & attacked_by_rook_on_rank(k, occupancy);
    return pins;
}

bool chessboard::would_check(move m) const {
    using bitboard::plain;
    square const from = move_from(m);
    side const us = side_to_move;
    // A Chess960 castling is tested as the king's move to where it lands, as a standard castling
    // is: the check its rook may give is not looked for.
    square const to = is_chess960_castling(m) ? castled_king_square(us, move_to(m) > from)
                                               : move_to(m);
    side const them = opponent(us);
    square const k = king_squares[them];
    plain const queens = pieces(us, queen);
    plain const rooks = pieces(us, rook) | queens;
    plain const bishops = pieces(us, bishop) | queens;

    if (kind_of(m) == en_passant) {
        if (pawn_attacks(to, us).test(k)) return true;
        bitboard::rotated after = occupancy;
        after.unset(from);
        after.set(to);
        after.unset(make_square(en_passant_file, rank_of(to) == 2 ? 3 : 4));
        return (attacked_by_rook(k, after) & rooks).any() ||
               (attacked_by_bishop(k, after) & bishops).any();
    }

    switch (mailbox[from]) {
    case pawn:
        if (pawn_attacks(to, us).test(k)) return true;
        break;
    case knight:
        if (attacked_by_knight(to).test(k)) return true;
        break;
    case bishop:
        if (attacked_by_bishop(to, occupancy).test(k)) return true;
        break;
    case rook:
        if (attacked_by_rook(to, occupancy).test(k)) return true;
        break;
    case queen:
        if (attacked_by_queen(to, occupancy).test(k)) return true;
        break;
    default:
        break;
    }

    if (kind_of(m) == promotion) {
        bitboard::rotated after = occupancy;
        after.unset(from);
        plain reach;
        switch (promotion_piece(m)) {
        case knight:
            reach = attacked_by_knight(k);
            break;
        case bishop:
            reach = attacked_by_bishop(k, after);
            break;
        case rook:
            reach = attacked_by_rook(k, after);
            break;
        default:
            reach = attacked_by_queen(k, after);
            break;
        }
        if (reach.test(to)) return true;
    }

    // Discovered check: vacating `from` opens the line it shares with the enemy king, unless the
    // piece stays on that line. Only the first shared line is examined.
    plain line;
    plain sliders;
    if (same_rank(from, k)) {
        if (same_rank(to, k)) return false;
        line = attacked_by_rook_on_rank(from, occupancy);
        sliders = rooks;
    } else if (same_file(from, k)) {
        if (same_file(to, k)) return false;
        line = attacked_by_rook_on_file(from, occupancy);
        sliders = rooks;
    } else if (same_diagonal(from, k)) {
        if (same_diagonal(to, k)) return false;
        line = attacked_by_bishop_on_diagonal(from, occupancy);
        sliders = bishops;
    } else if (same_antidiagonal(from, k)) {
        if (same_antidiagonal(to, k)) return false;
        line = attacked_by_bishop_on_antidiagonal(from, occupancy);
        sliders = bishops;
    } else {
        return false;
    }
    return (line & sliders).any() && line.test(k);
}

} // namespace varnel
