#pragma once
// Which squares a piece attacks, always by table lookup. Knight and king tables depend on the
// square only; each sliding lookup reads one occupancy byte of the line through the square from
// the board's rotated occupancy. Every table is a constant built by the compiler.
#include "board/bitboard.h"
#include "board/types.h"

#include <array>

namespace varnel {

using step_table = std::array<bitboard::plain, 64>;
// [square][occupancy byte of the line]: the squares reached along that line, first blocker
// included, whatever its colour.
using line_table = std::array<std::array<bitboard::plain, 256>, 64>;

namespace detail {
// Built at compile time (movegen/attacks.cpp), so that a lookup is a plain load with no check
// for a first-call initialisation.
extern step_table const knight_attacks;
extern step_table const king_attacks;
extern line_table const rook_rank_attacks;           // along the file; byte bit k = rank k
extern line_table const rook_file_attacks;           // along the rank; byte bit k = file k
extern line_table const bishop_diagonal_attacks;     // constant r - f (a1-h8); bit k = file k
extern line_table const bishop_antidiagonal_attacks; // constant r + f (a8-h1); bit k = file k
} // namespace detail

inline bitboard::plain attacked_by_knight(square s) { return detail::knight_attacks[s]; }

inline bitboard::plain attacked_by_king(square s) { return detail::king_attacks[s]; }

inline bitboard::plain attacked_by_rook_on_file(square s, bitboard::rotated const& occupancy) {
    return detail::rook_rank_attacks[s][occupancy.line<bitboard::file_index>(s)];
}

inline bitboard::plain attacked_by_rook_on_rank(square s, bitboard::rotated const& occupancy) {
    return detail::rook_file_attacks[s][occupancy.line<bitboard::rank_index>(s)];
}

inline bitboard::plain attacked_by_bishop_on_diagonal(square s,
                                                      bitboard::rotated const& occupancy) {
    return detail::bishop_antidiagonal_attacks[s][occupancy.line<bitboard::diagonal_index>(s)];
}

inline bitboard::plain attacked_by_bishop_on_antidiagonal(square s,
                                                          bitboard::rotated const& occupancy) {
    return detail::bishop_diagonal_attacks[s][occupancy.line<bitboard::antidiagonal_index>(s)];
}

// "Diagonal" lines have constant file + rank (a8-h1 direction), "antidiagonal" lines constant
// rank - file (a1-h8 direction).
inline bitboard::plain attacked_by_rook(square s, bitboard::rotated const& occupancy) {
    return attacked_by_rook_on_file(s, occupancy) | attacked_by_rook_on_rank(s, occupancy);
}

inline bitboard::plain attacked_by_bishop(square s, bitboard::rotated const& occupancy) {
    return attacked_by_bishop_on_diagonal(s, occupancy) |
           attacked_by_bishop_on_antidiagonal(s, occupancy);
}

inline bitboard::plain attacked_by_queen(square s, bitboard::rotated const& occupancy) {
    return attacked_by_rook(s, occupancy) | attacked_by_bishop(s, occupancy);
}

// Squares attacked by pawns of side c standing on the squares of `pawns`.
constexpr bitboard::plain pawn_attacks(bitboard::plain pawns, side c) {
    auto const sideways = pawns.east() | pawns.west();
    return c == white ? sideways.north() : sideways.south();
}

// Squares attacked by one pawn of side c on s. A pawn on its last rank attacks nothing.
constexpr bitboard::plain pawn_attacks(square s, side c) {
    return pawn_attacks(bitboard::plain::of(s), c);
}

} // namespace varnel
