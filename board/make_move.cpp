#include "board/chessboard.h"
#include "board/consistency.h"
#include "movegen/attacks.h"

namespace varnel {
namespace {

// A ply count one ply on, stopped at 255 rather than wrapping round.
constexpr std::uint8_t next_clock(std::uint8_t plies) {
    return plies == 255 ? plies : std::uint8_t(plies + 1);
}

} // namespace

chessboard::undoable_move chessboard::do_move(move m) {
    square const from = move_from(m);
    square const to = move_to(m);
    side const mover = side_to_move;
    side const enemy = opponent(mover);
    bool const chess960_castling = is_chess960_castling(m);
    undoable_move undo{m,
                       chess960_castling ? none : mailbox[to],
                       castling_rights,
                       en_passant_file,
                       halfmove_clock,
                       reversible_plies,
                       checkers};
    zobrist const old_key = key;
    piece_type const moving = mailbox[from];

    auto change_rights = [this](side c, std::uint8_t rights) {
        key.toggle(zobrist::castling_slot(c, castling_rights[c]));
        castling_rights[c] = rights;
        key.toggle(zobrist::castling_slot(c, rights));
    };

    if (chess960_castling) {
        // The king takes its own rook: both leave before either lands, since either may land
        // where the other stood.
        bool const king_side_castling = to > from;
        square const king_to = castled_king_square(mover, king_side_castling);
        unset_piece(from);
        unset_piece(to);
        set_piece(king_to, king, mover);
        set_piece(castled_rook_square(mover, king_side_castling), rook, mover);
        halfmove_clock = next_clock(halfmove_clock);
        reversible_plies = 0;
        m |= castling << 2;
        change_rights(mover, 0);
        king_squares[mover] = king_to;
    } else {
        halfmove_clock = undo.captured != none ? 0 : next_clock(halfmove_clock);
        reversible_plies = undo.captured != none ? 0 : next_clock(reversible_plies);
        unset_piece(from);
        set_piece(to, kind_of(m) == promotion ? promotion_piece(m) : moving, mover);
        if (moving == king) {
            if (auto const* c = find_castling(from, to)) {
                unset_piece(c->rook_from);
                set_piece(c->rook_to, rook, mover);
                // Castling is no capture or pawn move: the fifty-move count goes on.
                reversible_plies = 0;
                m |= castling << 2;
            }
            change_rights(mover, 0);
            king_squares[mover] = to;
        } else if (moving == rook) {
            change_rights(mover, castling_rights[mover] & ~right_of_rook(from, mover));
        }
    }
    if (undo.captured == rook)
        change_rights(enemy, castling_rights[enemy] & ~right_of_rook(to, enemy));

    key.toggle(zobrist::en_passant_slot(en_passant_file));
    en_passant_file = no_en_passant;

    if (moving == pawn) {
        halfmove_clock = 0;
        reversible_plies = 0;
        // A double step opens an en passant chance only where an enemy pawn stands to take it:
        // otherwise the position is the same as one without the step's right (the rules count
        // it so for repetitions), and so is its key.
        if (rank_of(from) - rank_of(to) == 2 || rank_of(to) - rank_of(from) == 2) {
            square const passed = make_square(file_of(to), (rank_of(from) + rank_of(to)) / 2);
            if ((pawn_attacks(passed, mover) & pieces(enemy, pawn)).any()) {
                en_passant_file = std::uint8_t(file_of(to));
                key.toggle(zobrist::en_passant_slot(en_passant_file));
            }
        }
        if (undo.en_passant_file == file_of(to) && rank_of(to) == (mover == white ? 5 : 2)) {
            square const victim = make_square(file_of(to), mover == white ? 4 : 3);
            undo.captured = mailbox[victim];
            unset_piece(victim);
            m |= en_passant << 2;
        }
    }

    side_to_move = enemy;
    key.toggle(zobrist::side_slot);
    move_history.push_back(m);
    key_history.push_back(old_key);
    undo.move = m;

    // Checks on the new side to move: directly by the piece on `to`, then by sliders (which also
    // covers discovered checks, including those opened by castling, en passant and promotion).
    checkers.clear();
    square const k = king_squares[enemy];
    piece_type const arrived = mailbox[to];
    if ((arrived == pawn && pawn_attacks(to, mover).test(k)) ||
        (arrived == knight && attacked_by_knight(to).test(k)))
        checkers.push_back(to);
    auto const queens = pieces(mover, queen);
    for (square s : attacked_by_rook(k, occupancy) & (pieces(mover, rook) | queens))
        checkers.push_back(s);
    for (square s : attacked_by_bishop(k, occupancy) & (pieces(mover, bishop) | queens))
        checkers.push_back(s);

    debug_check_consistency(*this);
    return undo;
}

void chessboard::undo_move(undoable_move const& u) {
    square const from = move_from(u.move);
    square const to = move_to(u.move);
    move_kind const kind = kind_of(u.move);
    side const mover = opponent(side_to_move);

    if (kind == castling && chess960) {
        // Both leave before either returns: either may return to where the other stands.
        bool const king_side_castling = to > from;
        unset_piece(castled_king_square(mover, king_side_castling));
        unset_piece(castled_rook_square(mover, king_side_castling));
        set_piece(from, king, mover);
        set_piece(to, rook, mover);
        king_squares[mover] = from;
    } else {
        piece_type const moved = kind == promotion ? pawn : mailbox[to];
        side const enemy = opponent(mover);
        set_piece(to, u.captured, enemy);
        set_piece(from, moved, mover);
        if (moved == king) king_squares[mover] = from;
        if (kind == en_passant) {
            unset_piece(to);
            set_piece(make_square(u.en_passant_file, rank_of(to) == 2 ? 3 : 4), u.captured, enemy);
        } else if (kind == castling) {
            auto const* c = find_castling(from, to);
            unset_piece(c->rook_to);
            set_piece(c->rook_from, rook, mover);
        }
    }
    side_to_move = mover;
    castling_rights = u.castling_rights;
    en_passant_file = u.en_passant_file;
    key = key_history.back();
    halfmove_clock = u.halfmove_clock;
    reversible_plies = u.reversible_plies;
    checkers = u.checkers;
    move_history.pop_back();
    key_history.pop_back();

    debug_check_consistency(*this);
}

chessboard::nullmove_data chessboard::do_nullmove() {
    nullmove_data const saved{en_passant_file, halfmove_clock, reversible_plies, checkers};
    zobrist const old_key = key;
    // A pass is a ply of the fifty-move count like any other, but nothing repeats across it.
    halfmove_clock = next_clock(halfmove_clock);
    reversible_plies = 0;
    key.toggle(zobrist::en_passant_slot(en_passant_file));
    en_passant_file = no_en_passant;
    side_to_move = opponent(side_to_move);
    key.toggle(zobrist::side_slot);
    move_history.push_back(0);
    key_history.push_back(old_key);
    checkers.clear();
    return saved;
}

void chessboard::undo_nullmove(nullmove_data const& n) {
    side_to_move = opponent(side_to_move);
    en_passant_file = n.en_passant_file;
    key = key_history.back();
    halfmove_clock = n.halfmove_clock;
    reversible_plies = n.reversible_plies;
    checkers = n.checkers;
    move_history.pop_back();
    key_history.pop_back();
}

} // namespace varnel
