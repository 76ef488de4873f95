#include "movegen/attacks.h"

namespace varnel::detail {
namespace {

bool on_board(int file, int rank) { return file >= 0 && file < 8 && rank >= 0 && rank < 8; }

step_table compute_steps(std::array<std::array<int, 2>, 8> const& steps) {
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
line_table compute_lines(int df, int dr, BitOf bit_of) {
    line_table table{};
    for (int s = 0; s < 64; ++s) {
        for (unsigned occupancy = 0; occupancy < 256; ++occupancy) {
            bitboard::plain reach;
            for (int direction : {1, -1}) {
                int f = file_of(square(s)) + df * direction;
                int r = rank_of(square(s)) + dr * direction;
                while (on_board(f, r)) {
                    reach.set(make_square(f, r));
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

} // namespace

step_table compute_knight_attacks() {
    return compute_steps(
        {{{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}}});
}

step_table compute_king_attacks() {
    return compute_steps({{{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}}});
}

line_table compute_rook_rank_attacks() {
    return compute_lines(0, 1, [](int, int rank) { return rank; });
}

line_table compute_rook_file_attacks() {
    return compute_lines(1, 0, [](int file, int) { return file; });
}

line_table compute_bishop_diagonal_attacks() {
    return compute_lines(1, 1, [](int file, int) { return file; });
}

line_table compute_bishop_antidiagonal_attacks() {
    return compute_lines(1, -1, [](int file, int) { return file; });
}

} // namespace varnel::detail
