#pragma once
// Which squares a piece attacks, always by table lookup. Knight and king tables depend on the
// square only; each sliding lookup reads one occupancy byte of the line through the square from
// the board's rotated occupancy. Every table is built on the first call of its lookup function
// (a function-local static, so a concurrent first call waits for the build) and kept for the run.
#include "board/bitboard.h"
#include "board/types.h"

#include <array>

namespace varnel {

using step_table = std::array<bitboard::plain, 64>;
// [square][occupancy byte of the line]: the squares reached along that line, first blocker
// included, whatever its colour.
using line_table = std::array<std::array<bitboard::plain, 256>, 64>;

namespace detail {
step_table compute_knight_attacks();
step_table compute_king_attacks();
line_table compute_rook_rank_attacks();           // along the file; byte bit k = rank k
line_table compute_rook_file_attacks();           // along the rank; byte bit k = file k
line_table compute_bishop_diagonal_attacks();     // constant r - f (a1-h8); bit k = file k
line_table compute_bishop_antidiagonal_attacks(); // constant r + f (a8-h1); bit k = file k
} // namespace detail

inline bitboard::plain attacked_by_knight(square s) {
    static step_table const map = detail::compute_knight_attacks();
    return map[s];
}

inline bitboard::plain attacked_by_king(square s) {
    static step_table const map = detail::compute_king_attacks();
    return map[s];
}

inline bitboard::plain attacked_by_rook_on_file(square s, bitboard::rotated const& occupancy) {
    static line_table const rank_map = detail::compute_rook_rank_attacks();
    return rank_map[s][occupancy.line<bitboard::file_index>(s)];
}

inline bitboard::plain attacked_by_rook_on_rank(square s, bitboard::rotated const& occupancy) {
    static line_table const file_map = detail::compute_rook_file_attacks();
    return file_map[s][occupancy.line<bitboard::rank_index>(s)];
}

inline bitboard::plain attacked_by_bishop_on_diagonal(square s,
                                                      bitboard::rotated const& occupancy) {
    static line_table const antidiagonal_map = detail::compute_bishop_antidiagonal_attacks();
    return antidiagonal_map[s][occupancy.line<bitboard::diagonal_index>(s)];
}

inline bitboard::plain attacked_by_bishop_on_antidiagonal(square s,
                                                          bitboard::rotated const& occupancy) {
    static line_table const diagonal_map = detail::compute_bishop_diagonal_attacks();
    return diagonal_map[s][occupancy.line<bitboard::antidiagonal_index>(s)];
}

// "Diagonal" lines have constant file + rank (a8-h1 direction), "antidiagonal" lines constant
// rank - file (a1-h8 direction).
// The single-line lookups own the tables; the union lookups read them through those functions.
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
