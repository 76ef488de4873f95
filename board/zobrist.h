#pragma once
// Zobrist keys: the XOR of one fixed random key per fact about the position.
//
// table layout (916 slots):
//   0..895    square * 14 + side * 7 + piece_type   (the piece_type none slots are 0)
//   896..903  896 + side * 4 + castling rights      (all non-zero, rights 0 included)
//   904..912  904 + en passant file                  (912, no en passant, is 0)
//   913       side to move, present when Black is to move
//   914..915  0, unused
#include "board/types.h"

#include <array>
#include <cstdint>

namespace varnel {

namespace detail {
constexpr std::array<std::uint64_t, 916> compute_zobrist_table() {
    std::array<std::uint64_t, 916> table{};
    std::uint64_t state = 0x6d6f72766174685full; // splitmix64
    auto next = [&state] {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    };
    for (int i = 0; i < 914; ++i) {
        bool const zero = (i < 896 && i % 7 == 6) || i == 912;
        table[i] = zero ? 0 : next();
    }
    return table;
}
} // namespace detail

struct zobrist {
    std::uint64_t key = 0;

    static constexpr std::array<std::uint64_t, 916> table = detail::compute_zobrist_table();

    static constexpr std::size_t piece_slot(square s, side c, piece_type p) {
        return std::size_t(s) * 14 + c * 7 + p;
    }
    static constexpr std::size_t castling_slot(side c, std::uint8_t rights) {
        return 896 + c * 4 + rights;
    }
    static constexpr std::size_t en_passant_slot(std::uint8_t file) { return 904 + file; }
    static constexpr std::size_t side_slot = 913;

    constexpr void toggle(std::size_t slot) { key ^= table[slot]; }
    friend constexpr bool operator==(zobrist, zobrist) = default;
};

} // namespace varnel
