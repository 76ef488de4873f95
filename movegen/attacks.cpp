/*
 * Fills the attack tables at compile time. Knight and king entries come from fixed step lists;
 * sliding entries come from walking a line both ways from a square for each occupancy byte. The
 * bit numbering used here must match the bytes the rotated occupancy delivers, or lookups stop at
 * wrong squares.
 */
#include "movegen/attacks.h"

namespace varnel::detail {
namespace {

constexpr bool on_board(int file, int rank) {
    return file >= 0 && file < 8 && rank >= 0 && rank < 8;
}

// File and rank are tested separately, so a step over the edge is dropped instead of wrapping: a
// knight on h1 keeps only f2 and g3.
constexpr step_table compute_steps(std::array<std::array<int, 2>, 8> const& steps) {
    step_table table{};
    for (int s = 0; s < 64; ++s)
        for (auto [df, dr] : steps)
            if (on_board(file_of(square(s)) + df, rank_of(square(s)) + dr))
                table[s].set(make_square(file_of(square(s)) + df, rank_of(square(s)) + dr));
    return table;
}

// Follows the two rays of one line from every square for every occupancy byte. `bit_of` gives the
// occupancy-byte bit that stands for a square of the line.
template <class BitOf>
constexpr line_table compute_lines(int df, int dr, BitOf bit_of) {
    line_table table{};
    for (int s = 0; s < 64; ++s) {
        for (unsigned occupancy = 0; occupancy < 256; ++occupancy) {
            bitboard::plain reach;
            for (int direction : {1, -1}) {
                int f = file_of(square(s)) + df * direction;
                int r = rank_of(square(s)) + dr * direction;
                while (on_board(f, r)) {
                    reach.set(make_square(f, r));
                    // Tested after the square is added, so the blocker counts as reached. From a1
                    // along the rank, byte 8 (bit 3) gives b1, c1 and d1; byte 9 gives the same,
                    // since the starting square's bit is never read.
                    if (occupancy >> bit_of(f, r) & 1) break;
                    f += df * direction;
                    r += dr * direction;
                }
            }
            table[s][occupancy] = reach;
        }
    }
    return table;
}

constexpr std::array<std::array<int, 2>, 8> knight_steps{
    {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}}};
constexpr std::array<std::array<int, 2>, 8> king_steps{
    {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}}};
// Files do not vary along a file, so that line needs ranks as bits; ranks and diagonals can use
// files.
constexpr int rank_bit(int, int rank) { return rank; }
constexpr int file_bit(int file, int) { return file; }

} // namespace

constinit step_table const knight_attacks = compute_steps(knight_steps);
constinit step_table const king_attacks = compute_steps(king_steps);
constinit line_table const rook_rank_attacks = compute_lines(0, 1, rank_bit);
constinit line_table const rook_file_attacks = compute_lines(1, 0, file_bit);
constinit line_table const bishop_diagonal_attacks = compute_lines(1, 1, file_bit);
constinit line_table const bishop_antidiagonal_attacks = compute_lines(1, -1, file_bit);

} // namespace varnel::detail
