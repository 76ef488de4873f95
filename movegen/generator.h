#pragma once
// The pieces shared by legal and noisy move generation: a view of the board with the sets every
// step needs, pawn capture enumeration, and the adders that test king-safety-dependent moves
// (castling, en passant, king steps) before pushing them.
#include "board/chessboard.h"
#include "movegen/attacks.h"
#include "movegen/lines.h"

#include <algorithm>

namespace varnel {

struct chessboard::board_proxy {
    chessboard const& board;
    side us;
    side them;
    square k;
    bitboard::plain own;
    bitboard::plain enemy;
    bitboard::plain empty;
    bitboard::plain pinned;

    explicit board_proxy(chessboard const& b)
        : board(b), us(b.side_to_move), them(opponent(b.side_to_move)), k(b.king_squares[us]),
          own(b.side_bitboards[us]), enemy(b.side_bitboards[them]), empty(~b.occupied()),
          pinned(b.generate_pinmap() & own) {}

    bitboard::plain mine(piece_type p) const { return board.pieces(us, p); }
    bitboard::plain theirs(piece_type p) const { return board.pieces(them, p); }
    int forward() const { return us == white ? 8 : -8; }
    int last_rank() const { return us == white ? 7 : 0; }
    bitboard::plain ahead(bitboard::plain b) const { return us == white ? b.north() : b.south(); }
};

// Pushes a pawn move, expanding a move onto the last rank into its four promotions in the order
// queen, rook, knight, bishop.
template <class Adder>
inline void add_pawn_move(square from, square to, int last_rank, Adder&& adder) {
    if (rank_of(to) == last_rank) {
        adder(make_promotion(from, to, queen));
        adder(make_promotion(from, to, rook));
        adder(make_promotion(from, to, knight));
        adder(make_promotion(from, to, bishop));
    } else {
        adder(make_move(from, to));
    }
}

template <class Proxy>
struct move_generator {
    Proxy const& proxy;

    // Every capture by a pawn of `pawns` onto a square of `targets`: first those towards the
    // higher file, ascending by target, then those towards the lower file.
    template <class Adder>
    void capture_pawnset_targets(bitboard::plain pawns, side s, bitboard::plain targets,
                                 Adder&& adder) const {
        int const up = s == white ? 8 : -8;
        int const last = s == white ? 7 : 0;
        auto const forward = s == white ? pawns.north() : pawns.south();
        for (square to : forward.east() & targets)
            add_pawn_move(square(to - up - 1), to, last, adder);
        for (square to : forward.west() & targets)
            add_pawn_move(square(to - up + 1), to, last, adder);
    }

    // Single pushes, then double pushes, of `pawns` onto `targets`, by target square.
    template <class Adder>
    void push_pawns(bitboard::plain pawns, bitboard::plain targets, Adder&& adder) const {
        auto const& p = proxy;
        auto const single = p.ahead(pawns) & p.empty;
        for (square to : single& targets)
            add_pawn_move(square(to - p.forward()), to, p.last_rank(), adder);
        auto const double_rank = bitboard::rank_mask(p.us == white ? 3 : 4);
        for (square to : p.ahead(single) & p.empty & double_rank & targets)
            adder(make_move(square(to - 2 * p.forward()), to));
    }

    // En passant candidates of `pawns`: the pawn on the lower file first, then the higher.
    template <class Adder>
    void en_passant_candidates(bitboard::plain pawns, Adder&& adder) const {
        auto const& b = proxy.board;
        if (b.en_passant_file == no_en_passant) return;
        int const file = b.en_passant_file;
        square const to = make_square(file, proxy.us == white ? 5 : 2);
        int const rank = proxy.us == white ? 4 : 3;
        if (file > 0 && pawns.test(make_square(file - 1, rank)))
            adder(make_move(make_square(file - 1, rank), to, en_passant));
        if (file < 7 && pawns.test(make_square(file + 1, rank)))
            adder(make_move(make_square(file + 1, rank), to, en_passant));
    }

    // Knight moves of the free knights onto `targets`; a pinned knight never has a legal move.
    template <class Adder>
    void knight_moves(bitboard::plain targets, Adder&& adder) const {
        for (square s : proxy.mine(knight) - proxy.pinned)
            for (square t : attacked_by_knight(s) & targets) adder(make_move(s, t));
    }

    // Rook, bishop and queen moves onto `targets`: free pieces along all their lines, pinned ones
    // only along the pin line. Rooks and queens first (free, then pinned), then bishops and queens.
    template <class Adder>
    void slider_moves(bitboard::plain targets, Adder&& adder) const {
        auto const& p = proxy;
        auto const& occupancy = p.board.occupancy;
        auto const queens = p.mine(queen);
        auto const straight = p.mine(rook) | queens;
        auto const diagonal = p.mine(bishop) | queens;
        for (square s : straight - p.pinned)
            for (square t : attacked_by_rook(s, occupancy) & targets) adder(make_move(s, t));
        for (square s : straight& p.pinned) {
            bitboard::plain reach;
            if (same_rank(s, p.k))
                reach = attacked_by_rook_on_rank(s, occupancy);
            else if (same_file(s, p.k))
                reach = attacked_by_rook_on_file(s, occupancy);
            for (square t : reach& targets) adder(make_move(s, t));
        }
        for (square s : diagonal - p.pinned)
            for (square t : attacked_by_bishop(s, occupancy) & targets) adder(make_move(s, t));
        for (square s : diagonal& p.pinned) {
            bitboard::plain reach;
            if (same_diagonal(s, p.k))
                reach = attacked_by_bishop_on_diagonal(s, occupancy);
            else if (same_antidiagonal(s, p.k))
                reach = attacked_by_bishop_on_antidiagonal(s, occupancy);
            for (square t : reach& targets) adder(make_move(s, t));
        }
    }

    // Captures of a lone checking piece on c by free pieces: knights, then rooks and queens, then
    // bishops and queens, then pawns (with promotions), then en passant when c is the pawn that
    // has just made its double step. A pinned piece can never take a lone checker legally.
    template <class Adder, class EnPassantAdder>
    void capture_checker(square c, Adder&& adder, EnPassantAdder&& enpassant_adder) const {
        auto const& p = proxy;
        auto const& occupancy = p.board.occupancy;
        auto const queens = p.mine(queen);
        auto const free_pawns = p.mine(pawn) - p.pinned;
        for (square s : (p.mine(knight) & attacked_by_knight(c)) - p.pinned) adder(make_move(s, c));
        for (square s : ((p.mine(rook) | queens) & attacked_by_rook(c, occupancy)) - p.pinned)
            adder(make_move(s, c));
        for (square s : ((p.mine(bishop) | queens) & attacked_by_bishop(c, occupancy)) - p.pinned)
            adder(make_move(s, c));
        capture_pawnset_targets(free_pawns, p.us, bitboard::plain::of(c), adder);
        if (file_of(c) == p.board.en_passant_file && rank_of(c) == (p.us == white ? 4 : 3))
            en_passant_candidates(free_pawns, enpassant_adder);
    }

    // Captures of pinned pawns onto `targets`, then their en passant candidates: a pinned pawn
    // can only capture along the king's diagonal or antidiagonal that pins it.
    template <class Adder, class EnPassantAdder>
    void pinned_pawn_captures(bitboard::plain targets, Adder&& adder,
                              EnPassantAdder&& enpassant_adder) const {
        auto const& p = proxy;
        auto const pinned_pawns = p.mine(pawn) & p.pinned;
        if (!pinned_pawns) return;
        auto on_king_diagonal = [&p](move m) {
            square const from = move_from(m), to = move_to(m);
            return (same_diagonal(from, p.k) && same_diagonal(to, p.k)) ||
                   (same_antidiagonal(from, p.k) && same_antidiagonal(to, p.k));
        };
        capture_pawnset_targets(pinned_pawns, p.us, targets, [&](move m) {
            if (on_king_diagonal(m)) adder(m);
        });
        en_passant_candidates(pinned_pawns, [&](move m) {
            if (on_king_diagonal(m)) enpassant_adder(m);
        });
    }

    // King steps onto `targets` that no enemy piece attacks. The king is lifted off the
    // occupancy so that a checking slider also covers the square behind it.
    template <class Adder>
    void king_steps(bitboard::plain targets, Adder&& adder) const {
        auto const& p = proxy;
        auto const& b = p.board;
        bitboard::rotated without_king = b.occupancy;
        without_king.unset(p.k);
        auto const pawns = p.theirs(pawn);
        auto const knights = p.theirs(knight);
        auto const queens = p.theirs(queen);
        auto const diagonal_sliders = p.theirs(bishop) | queens;
        auto const straight_sliders = p.theirs(rook) | queens;
        square const enemy_king = b.king_squares[p.them];
        for (square t : attacked_by_king(p.k) & targets) {
            if ((pawns & pawn_attacks(t, p.us)).any()) continue;
            if ((knights & attacked_by_knight(t)).any()) continue;
            if (attacked_by_king(t).test(enemy_king)) continue;
            if ((attacked_by_bishop(t, without_king) & diagonal_sliders).any()) continue;
            if ((attacked_by_rook(t, without_king) & straight_sliders).any()) continue;
            adder(make_move(p.k, t));
        }
    }
};

template <class List>
auto chessboard::checked_enpassant_move_adder(List& list, side enemy) const {
    return [this, &list, enemy](move m) {
        square const k = king_squares[opponent(enemy)];
        square const to = move_to(m);
        bitboard::rotated after = occupancy;
        after.unset(move_from(m));
        after.set(to);
        after.unset(make_square(en_passant_file, rank_of(to) == 2 ? 3 : 4));
        auto const queens = pieces(enemy, queen);
        if ((attacked_by_bishop(k, after) & (pieces(enemy, bishop) | queens)).any()) return;
        if ((attacked_by_rook_on_rank(k, after) & (pieces(enemy, rook) | queens)).any()) return;
        list.push_back(m);
    };
}

template <class List>
auto chessboard::checked_castle_adder(List& list, side enemy) const {
    return [this, &list, enemy](move m) {
        square const g = move_to(m);
        auto const* castle = find_castling(move_from(m), g);
        if (castle == nullptr) return; // rights without a king at home: nothing to castle
        square const r = castle->rook_to;
        auto const queens = pieces(enemy, queen);
        auto const knights = pieces(enemy, knight);
        if (((attacked_by_knight(r) | attacked_by_knight(g)) & knights).any()) return;
        auto const straight = pieces(enemy, rook) | queens;
        if ((attacked_by_rook_on_file(r, occupancy) & straight).any() ||
            (attacked_by_rook_on_file(g, occupancy) & straight).any())
            return;
        auto const diagonal = pieces(enemy, bishop) | queens;
        if ((attacked_by_bishop(r, occupancy) & diagonal).any() ||
            (attacked_by_bishop(g, occupancy) & diagonal).any())
            return;
        // Pawns and the king on the rank in front attack the two squares from a file away.
        int const front = enemy == black ? 1 : 6;
        int const low = std::min(file_of(r), file_of(g)) - 1;
        int const high = std::max(file_of(r), file_of(g)) + 1;
        for (int file = low; file <= high; ++file) {
            square const s = make_square(file, front);
            if (side_bitboards[enemy].test(s) && (mailbox[s] == pawn || mailbox[s] == king)) return;
        }
        list.push_back(m);
    };
}

// Chess960 castlings, as the king moving onto its rook: every square the king or the rook
// crosses or lands on is empty but for the two of them; no square the king crosses or lands on is
// attacked; and the king does not land in check from a rook or queen on the first rank that only
// the castling rook held off (a rook on b1 between the king's c1 and a queen on a1). The king is
// not in check when this is called.
template <class List>
void chessboard::add_chess960_castlings(List& list) const {
    side const us = side_to_move;
    side const them = opponent(us);
    square const k = king_squares[us];
    auto const straight = pieces(them, rook) | pieces(them, queen);
    // The squares from a to b on their rank, both included.
    auto const span = [](square a, square b) {
        bitboard::plain squares;
        for (square s = std::min(a, b); s <= std::max(a, b); ++s) squares.set(s);
        return squares;
    };
    for (int wing = 0; wing < 2; ++wing) {
        if (!(castling_rights[us] & (wing == 0 ? king_side : queen_side))) continue;
        square const r = castling_rooks[us][wing];
        square const king_to = castled_king_square(us, wing == 0);
        square const rook_to = castled_rook_square(us, wing == 0);
        auto const must_be_empty =
            (span(k, king_to) | span(r, rook_to)) - bitboard::plain::of(k) - bitboard::plain::of(r);
        if ((must_be_empty & occupied()).any()) continue;
        bool safe = true;
        for (square s : span(k, king_to) - bitboard::plain::of(k))
            safe = safe && !attackers_of(s, them).any();
        if (!safe) continue;
        bitboard::rotated after = occupancy;
        after.unset(k);
        after.unset(r);
        after.set(rook_to);
        if ((attacked_by_rook_on_rank(king_to, after) & straight).any()) continue;
        list.push_back(make_move(k, r));
    }
}

} // namespace varnel
