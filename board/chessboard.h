#pragma once
// The engine's chess position. It keeps the same facts in several forms, each for the reader that
// needs it: a mailbox, bitboards by side and by piece type, the rotated occupancy for sliding
// attacks, king squares, the Zobrist key with its history, and the pieces giving check.
//
// Invariants after set-up and after every completed make and unmake:
//   - mailbox[s] == p != none exactly when s is in piece_bitboards[p] and in one side set;
//   - the four occupancy words describe the union of the two side sets;
//   - king_squares[c] is where c's king stands;
//   - key equals the key computed from scratch;
//   - checkers lists exactly the pieces checking the side to move (at most two);
//   - move_history and key_history have the same length.
//
// Under Chess960 rules (`chess960`) each castling right names its rook's square in
// castling_rooks, and a castling is the king moving onto that rook; otherwise the rooks are the
// corners and a castling is the king's two-file step.
#include "board/bitboard.h"
#include "board/types.h"
#include "board/zobrist.h"
#include "dorn/fixed_capacity_vector.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace varnel {

using move_list = dorn::fixed_capacity_vector<move, 220>;
using checker_list = dorn::fixed_capacity_vector<square, 2>;

inline constexpr std::string_view start_position_fen =
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

class chessboard {
  public:
    // Everything a move destroys, so that undo_move can restore it by copy.
    struct undoable_move {
        varnel::move move;
        piece_type captured;
        std::array<std::uint8_t, 2> castling_rights;
        std::uint8_t en_passant_file;
        std::uint8_t halfmove_clock;
        std::uint8_t reversible_plies;
        checker_list checkers;
    };

    struct nullmove_data {
        std::uint8_t en_passant_file;
        std::uint8_t halfmove_clock;
        std::uint8_t reversible_plies;
        checker_list checkers;
    };

    // A default-constructed board holds no position until setup() is called.
    chessboard();

    std::array<piece_type, 64> mailbox{};
    side side_to_move = white;
    std::array<std::uint8_t, 2> castling_rights{3, 3};
    std::uint8_t en_passant_file = no_en_passant;
    zobrist key{};
    bitboard::rotated occupancy{};
    std::array<bitboard::plain, 2> side_bitboards{};
    std::array<bitboard::plain, 7> piece_bitboards{};
    std::array<square, 2> king_squares{};
    std::vector<move> move_history;
    std::vector<zobrist> key_history;
    // The fifty-move count: plies since the last capture or pawn move, stopped at 255 (past 100
    // only "drawn" matters).
    std::uint8_t halfmove_clock = 0;
    // Plies since the last move that no later position can repeat across: a capture, a pawn
    // move, a castling (the rights are gone) or a null move (a line through a pass is no game's).
    // The reach of the repetition test; never more than the halfmove clock.
    std::uint8_t reversible_plies = 0;
    checker_list checkers{};
    bool chess960 = false;
    // The rook of each castling right: [side][0] king side, [side][1] queen side.
    std::array<std::array<square, 2>, 2> castling_rooks{{{7, 0}, {63, 56}}};

    bitboard::plain pieces(side c, piece_type p) const {
        return side_bitboards[c] & piece_bitboards[p];
    }
    bitboard::plain occupied() const { return side_bitboards[white] | side_bitboards[black]; }
    bool in_check() const { return !checkers.empty(); }

    // The pieces of side `by` that attack square s over the current occupancy.
    bitboard::plain attackers_of(square s, side by) const;

    // Whether a legal move of the side to move takes an enemy piece standing on its target (en
    // passant, whose target is empty, does not count). A Chess960 castling lands on its own rook:
    // it is a quiet king move.
    bool is_capture(move m) const {
        return side_bitboards[opponent(side_to_move)].test(move_to(m));
    }
    // Whether a legal move of the side to move is a Chess960 castling.
    bool is_chess960_castling(move m) const {
        return chess960 && side_bitboards[side_to_move].test(move_to(m));
    }
    // The castling right a rook on `s` stands for, or 0.
    std::uint8_t right_of_rook(square s, side c) const {
        if (s == castling_rooks[c][0]) return king_side;
        if (s == castling_rooks[c][1]) return queen_side;
        return 0;
    }

    // Placing a piece replaces the square's occupant completely (piece_type none empties it).
    chessboard& set_piece(square s, piece_type p, side c);
    chessboard& unset_piece(square s);

    undoable_move do_move(move m);
    void undo_move(undoable_move const& u);
    nullmove_data do_nullmove();
    void undo_nullmove(nullmove_data const& n);

    // Trusts its input: a FEN with the six fields. Outside text goes through read_fen
    // (board/fen.h). Castling rights are KQkq for the corner rooks or the rooks' file letters
    // (A-H for White, a-h for Black; the side of the king the file lies on tells the wing).
    void setup(std::string_view fen, bool chess960_rules = false);

    // Pieces standing alone between the king to move and an enemy slider of their line, plus the
    // empty squares between a checking slider and the king.
    bitboard::plain generate_pinmap() const;
    // The key after m as far as the moving, promoted and captured pieces, the side to move and
    // the lapse of an en passant chance change it; castling's rook, en passant captures and lost
    // castling rights are left out. Good enough to start loading a cache slot early, never to
    // look one up.
    std::uint64_t likely_key_after(move m) const {
        square const from = move_from(m), to = move_to(m);
        side const us = side_to_move;
        piece_type const moving = mailbox[from];
        piece_type const placed = kind_of(m) == promotion ? promotion_piece(m) : moving;
        return key.key ^ zobrist::table[zobrist::piece_slot(from, us, moving)] ^
               zobrist::table[zobrist::piece_slot(to, us, placed)] ^
               zobrist::table[zobrist::piece_slot(to, opponent(us), mailbox[to])] ^
               zobrist::table[zobrist::en_passant_slot(en_passant_file)] ^
               zobrist::table[zobrist::side_slot];
    }
    // Whether a legal move of the side to move would give check.
    bool would_check(move m) const;

    move_list list_moves() const;
    move_list list_noisy_moves() const;

    template <class List>
    auto checked_castle_adder(List& list, side enemy) const;
    template <class List>
    void add_chess960_castlings(List& list) const;
    template <class List>
    auto checked_enpassant_move_adder(List& list, side enemy) const;

    struct board_proxy;

  private:
    void compute_checkers();
};

// The key of a board computed from scratch, for set-up and consistency checks.
zobrist compute_key(chessboard const& board);

} // namespace varnel
