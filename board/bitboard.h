#pragma once
// Bitboards: sets of squares in 64-bit words.
//
// bitboard::composed<Index...> holds one word per index kind; each index kind numbers the squares
// in its own order so that one line of the board (a file, a rank or a diagonal) is one byte:
//
//   index kind          bit of square (file f, rank r)   line byte of square s
//   file_index          f * 8 + r                        s & 7
//   rank_index          r * 8 + f                        s >> 3
//   diagonal_index      ((r + f) & 7) * 8 + f            (s + (s >> 3)) & 7
//   antidiagonal_index  ((r - f + 7) & 7) * 8 + f        ((s >> 3) - s - 1) & 7
//
// A diagonal byte holds two short lines that wrap around the board edge; their files are
// complementary, so a lookup along one line only ever reads bits of its own files.
// composed<rank_index> is the plain bitboard (bit = square number); the board's occupancy is
// composed<file_index, rank_index, diagonal_index, antidiagonal_index>.
#include "board/cpu.h"
#include "board/types.h"

#include <array>
#include <cstdint>
#include <type_traits>
#if defined(__AVX2__)
#include <immintrin.h>
#endif

namespace varnel::bitboard {

// Population count and lowest set bit: single instructions where the build allows them, and in
// the baseline build an inline bit-parallel count (the compiler's own fallback is a call into its
// support library, a table walk a byte at a time) and a multiplication for the lowest bit.
constexpr int bit_parallel_popcount(std::uint64_t x) {
    x -= (x >> 1) & 0x5555555555555555ull;                                // pairs
    x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull); // nibbles
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;                           // bytes
    return int((x * 0x0101010101010101ull) >> 56);                        // sum of the bytes
}

// The lowest set bit of a non-zero word without a bit-scan instruction: the bit alone, times a
// de Bruijn sequence (each of its 64 six-bit windows is different), leaves that bit's window in
// the top six bits, and a table turns the window back into the bit's index. The baseline build
// needs it because GCC writes every form of its bit scan (__builtin_ctzll, std::countr_zero, even
// __builtin_ffsll of a word it knows is not zero) as "rep bsf", which processors with BMI run as
// tzcnt: the instruction the baseline build must not contain.
inline constexpr std::uint64_t de_bruijn_sequence = 0x03F79D71B4CB0A89ull;
inline constexpr std::array<std::uint8_t, 64> de_bruijn_bit_index = [] {
    std::array<std::uint8_t, 64> index{};
    for (int bit = 0; bit < 64; ++bit) index[(de_bruijn_sequence << bit) >> 58] = std::uint8_t(bit);
    return index;
}();

constexpr int de_bruijn_lowest_bit(std::uint64_t x) {
    return de_bruijn_bit_index[((x & (~x + 1)) * de_bruijn_sequence) >> 58];
}

inline int popcount(std::uint64_t x) {
    if constexpr (cpu::has_popcnt)
        return __builtin_popcountll(x);
    else
        return bit_parallel_popcount(x);
}

inline square lowest_square(std::uint64_t x) {
    if constexpr (cpu::has_tzcnt) {
        return square(__builtin_ctzll(x));
    } else {
        return square(de_bruijn_lowest_bit(x));
    }
}

struct file_index {
    static constexpr unsigned bit(square s) { return (s & 7) * 8 + (s >> 3); }
    static constexpr unsigned line(square s) { return s & 7; }
};
struct rank_index {
    static constexpr unsigned bit(square s) { return s; }
    static constexpr unsigned line(square s) { return s >> 3; }
};
struct diagonal_index {
    static constexpr unsigned bit(square s) { return line(s) * 8 + (s & 7); }
    static constexpr unsigned line(square s) { return (s + (s >> 3)) & 7; }
};
struct antidiagonal_index {
    static constexpr unsigned bit(square s) { return line(s) * 8 + (s & 7); }
    static constexpr unsigned line(square s) { return ((s >> 3) - s - 1) & 7; }
};

template <class... Index>
struct composed;

// The plain bitboard: bit number = square number.
template <>
struct composed<rank_index> {
    std::uint64_t word = 0;

    constexpr composed() = default;
    constexpr explicit composed(std::uint64_t w) : word(w) {}
    static constexpr composed of(square s) { return composed(std::uint64_t(1) << s); }

    constexpr bool test(square s) const { return (word >> s) & 1; }
    constexpr void set(square s) { word |= std::uint64_t(1) << s; }
    constexpr void unset(square s) { word &= ~(std::uint64_t(1) << s); }
    constexpr bool empty() const { return word == 0; }
    constexpr bool any() const { return word != 0; }
    constexpr explicit operator bool() const { return word != 0; }
    int count() const { return popcount(word); }
    square lowest() const { return lowest_square(word); }

    friend constexpr composed operator|(composed a, composed b) {
        return composed(a.word | b.word);
    }
    friend constexpr composed operator&(composed a, composed b) {
        return composed(a.word & b.word);
    }
    friend constexpr composed operator^(composed a, composed b) {
        return composed(a.word ^ b.word);
    }
    friend constexpr composed operator-(composed a, composed b) {
        return composed(a.word & ~b.word);
    }
    constexpr composed operator~() const { return composed(~word); }
    constexpr composed& operator|=(composed b) {
        word |= b.word;
        return *this;
    }
    constexpr composed& operator&=(composed b) {
        word &= b.word;
        return *this;
    }
    constexpr composed& operator^=(composed b) {
        word ^= b.word;
        return *this;
    }
    constexpr composed& operator-=(composed b) {
        word &= ~b.word;
        return *this;
    }
    friend constexpr bool operator==(composed, composed) = default;

    // Shifts by whole ranks; "north" is towards rank 8.
    constexpr composed north(int ranks = 1) const { return composed(word << (8 * ranks)); }
    constexpr composed south(int ranks = 1) const { return composed(word >> (8 * ranks)); }
    // Shifts by one file, with the square that would wrap onto the next rank cleared.
    constexpr composed east() const { return composed((word << 1) & ~0x0101010101010101ull); }
    constexpr composed west() const { return composed((word >> 1) & ~0x8080808080808080ull); }

    // Visits the squares in ascending order.
    struct iterator {
        std::uint64_t rest;
        square operator*() const { return lowest_square(rest); }
        iterator& operator++() {
            rest &= rest - 1;
            return *this;
        }
        bool operator!=(iterator const& other) const { return rest != other.rest; }
    };
    iterator begin() const { return {word}; }
    iterator end() const { return {0}; }
};

using plain = composed<rank_index>;

inline constexpr plain file_a{0x0101010101010101ull};
inline constexpr plain file_h{0x8080808080808080ull};
constexpr plain rank_mask(int rank) { return plain(0xFFull << (8 * rank)); }
constexpr plain file_mask(int file) { return plain(0x0101010101010101ull << file); }

namespace detail {
template <class... Index>
struct rotated_masks {
    alignas(32) std::array<std::array<std::uint64_t, sizeof...(Index)>, 64> masks{};
    constexpr rotated_masks() {
        for (unsigned s = 0; s < 64; ++s)
            masks[s] = {(std::uint64_t(1) << Index::bit(square(s)))...};
    }
};
} // namespace detail

// The rotated occupancy: the same set of squares in every index order.
template <class... Index>
struct composed {
    static constexpr std::size_t size = sizeof...(Index);
    alignas(32) std::array<std::uint64_t, size> words{};

    static constexpr detail::rotated_masks<Index...> table{};

    void set(square s) {
        if constexpr (cpu::has_avx2 && size == 4) {
#if defined(__AVX2__)
            auto* w = reinterpret_cast<__m256i*>(words.data());
            auto const m =
                _mm256_load_si256(reinterpret_cast<__m256i const*>(table.masks[s].data()));
            _mm256_store_si256(w, _mm256_or_si256(_mm256_load_si256(w), m));
#endif
        } else {
            for (std::size_t i = 0; i < size; ++i) words[i] |= table.masks[s][i];
        }
    }
    void unset(square s) {
        if constexpr (cpu::has_avx2 && size == 4) {
#if defined(__AVX2__)
            auto* w = reinterpret_cast<__m256i*>(words.data());
            auto const m =
                _mm256_load_si256(reinterpret_cast<__m256i const*>(table.masks[s].data()));
            _mm256_store_si256(w, _mm256_andnot_si256(m, _mm256_load_si256(w)));
#endif
        } else {
            for (std::size_t i = 0; i < size; ++i) words[i] &= ~table.masks[s][i];
        }
    }

    // The word of one index kind and the occupancy byte of the line through a square.
    template <class I>
    static constexpr std::size_t position() {
        std::size_t i = 0;
        bool found = false;
        ((found = found || std::is_same_v<I, Index>, i += found ? 0 : 1), ...);
        return i;
    }
    template <class I>
    std::uint64_t word() const {
        return words[position<I>()];
    }
    template <class I>
    unsigned line(square s) const {
        return (words[position<I>()] >> (I::line(s) * 8)) & 0xFF;
    }

    plain squares() const { return plain(word<rank_index>()); }
    friend bool operator==(composed const&, composed const&) = default;
};

using rotated = composed<file_index, rank_index, diagonal_index, antidiagonal_index>;

} // namespace varnel::bitboard
