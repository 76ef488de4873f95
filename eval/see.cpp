#include "eval/see.h"

#include "movegen/attacks.h"

namespace varnel::eval {

namespace {

// Squares holding a piece of type p and side c that attack `to` over the working occupancy.
bitboard::plain attackers_of(piece_type p, side c, square to, bitboard::rotated const& occupancy,
                             std::array<bitboard::plain, 7> const& pieces, bitboard::plain own) {
    bitboard::plain const candidates = pieces[p] & own;
    if (!candidates) return {};
    switch (p) {
    case pawn:
        // A pawn of c attacks `to` from where a pawn of the other side on `to` would attack.
        return candidates & pawn_attacks(to, opponent(c));
    case knight:
        return candidates & attacked_by_knight(to);
    case bishop:
        return candidates & attacked_by_bishop(to, occupancy);
    case rook:
        return candidates & attacked_by_rook(to, occupancy);
    case queen:
        return candidates & attacked_by_queen(to, occupancy);
    case king:
        return candidates & attacked_by_king(to);
    default:
        return {};
    }
}

} // namespace

bool see(chessboard const& board, move m) {
    // A Chess960 castling lands its king on a square no enemy attacks and takes nothing, as a
    // standard castling does: it holds its ground.
    if (board.is_chess960_castling(m)) return true;
    auto const& values = plain_values;
    square const from = move_from(m);
    square const to = move_to(m);

    side const mover = board.side_bitboards[white].test(from) ? white : black;
    std::array<int, 2> sign{};
    sign[mover] = 1;
    sign[opponent(mover)] = -1;

    // Pieces leave these copies as they capture, uncovering whatever stands behind them.
    bitboard::rotated occupancy = board.occupancy;
    std::array<bitboard::plain, 7> pieces = board.piece_bitboards;

    // The pawn taken en passant is not on the destination square but is still worth a pawn.
    int balance = kind_of(m) == en_passant ? values[pawn] : values[board.mailbox[to]];
    int on_square = values[board.mailbox[from]];
    occupancy.unset(from);
    pieces[board.mailbox[from]].unset(from);

    side c = opponent(mover);
    for (;;) {
        piece_type attacker_type = none;
        bitboard::plain found{};
        for (piece_type p : attack_order) {
            found = attackers_of(p, c, to, occupancy, pieces, board.side_bitboards[c]);
            if (found) {
                attacker_type = p;
                break;
            }
        }
        if (attacker_type == none) return balance >= 0;

        square const a = found.lowest();
        occupancy.unset(a);
        pieces[attacker_type].unset(a);
        balance += on_square * sign[c];
        on_square = values[attacker_type];
        side const next = opponent(c);

        // The side to capture next is behind: it goes on.
        if (balance * sign[next] < 0) {
            c = next;
            continue;
        }
        // It is ahead and simply stops capturing.
        if (balance != 0) return balance >= 0;
        // Level: the mover is content; the opponent may still try to win something.
        if (next == mover) return true;
        c = next;
    }
}

bool see_at_least(chessboard const& board, move m, int threshold) {
    if (board.is_chess960_castling(m)) return threshold <= 0;
    square const from = move_from(m);
    square const to = move_to(m);
    // The swap list kept as one running number: what the side to answer must win back.
    int swap = captured_value(board, m) - threshold;
    if (swap < 0) return false;
    swap = exchange_values[board.mailbox[from]] - swap;
    if (swap <= 0) return true;

    bitboard::rotated occupancy = board.occupancy;
    std::array<bitboard::plain, 7> pieces = board.piece_bitboards;
    occupancy.unset(from);
    pieces[board.mailbox[from]].unset(from);
    side c = board.side_bitboards[white].test(from) ? white : black;
    bool result = true;
    auto const cheapest = [&](side s, piece_type& type) -> bitboard::plain {
        for (piece_type p : attack_order) {
            auto const found = attackers_of(p, s, to, occupancy, pieces, board.side_bitboards[s]);
            if (found) {
                type = p;
                return found;
            }
        }
        type = none;
        return {};
    };
    for (;;) {
        c = opponent(c);
        piece_type type;
        auto const found = cheapest(c, type);
        if (type == none) break;
        result = !result;
        if (type == king) {
            // The king may take only where nothing of the other side's recaptures.
            piece_type other;
            cheapest(opponent(c), other);
            return other != none ? !result : result;
        }
        swap = exchange_values[type] - swap;
        if (swap < int(result)) break;
        square const a = found.lowest();
        occupancy.unset(a);
        pieces[type].unset(a);
    }
    return result;
}

} // namespace varnel::eval
