/*
 * Checks bit layouts and bit operations on sets of squares, with each test building its own
 * values, so none depends on another having run. The rotated tests hold one set of squares in four
 * words, one for each line direction, and compare them with fixed indexes, then set and unset
 * squares. The count and lowest-bit tests run the portable functions beside the compiler builtins
 * on chosen and generated words. The last tests cover shifts at the board's edge and the order in
 * which a set yields its squares.
 */
#include "board/bitboard.h"

#include <gtest/gtest.h>

namespace varnel {
namespace {

using bitboard::rotated;

TEST(Rotated, SetPlacesTheSquareInEveryOrder) {
    struct row {
        square s;
        std::array<unsigned, 4> bits; // file, rank, diagonal, antidiagonal index
    };
    // Each index is line * 8 plus the place on that line. Square 28 has file 4 and rank 3: 4 * 8 +
    // 3 = 35, 3 * 8 + 4 = 28, diagonal (4 + 3) % 8 = 7 gives 60, antidiagonal (3 - 4 + 7) % 8 = 6
    // gives 52.
    for (auto const& [s, bits] :
         {row{0, {0, 0, 0, 56}}, row{7, {56, 7, 63, 7}}, row{56, {7, 56, 56, 48}},
          row{63, {63, 63, 55, 63}}, row{28, {35, 28, 60, 52}}, row{35, {28, 35, 59, 3}}}) {
        rotated occupancy;
        occupancy.set(s);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(occupancy.words[i], std::uint64_t(1) << bits[i]) << int(s) << " word " << i;
    }
}

TEST(Rotated, EverySquareHasItsOwnBitAndUnsetRestores) {
    rotated occupancy;
    for (int s = 0; s < 64; s += 3) occupancy.set(square(s));
    auto const before = occupancy;
    for (int s = 0; s < 64; ++s) {
        rotated single;
        single.set(square(s));
        for (int i = 0; i < 4; ++i) EXPECT_EQ(bitboard::popcount(single.words[i]), 1);
        // Occupied squares are passed over, since unsetting one would remove a square the saved
        // copy holds.
        if (!before.squares().test(square(s))) {
            occupancy.set(square(s));
            occupancy.unset(square(s));
            EXPECT_EQ(occupancy, before);
        }
    }
    // The squares 0, 3, ... 63 number 22, so 22 bits in a word mean no two of them share one.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(bitboard::popcount(occupancy.words[i]), 22);
}

// Fifteen parallel diagonals must fit in eight bytes, so shorter ones pair up to eight squares,
// here 1 + 7.
TEST(Rotated, DiagonalBytesShareTwoWrappedLines) {
    // h1 shares the antidiagonal byte 0 with a2-g8; a8 shares byte 6 with b1-h7.
    EXPECT_EQ(bitboard::antidiagonal_index::line(7), 0u);
    for (square s : {8, 17, 26, 35, 44, 53, 62})
        EXPECT_EQ(bitboard::antidiagonal_index::line(s), 0u);
    EXPECT_EQ(bitboard::antidiagonal_index::line(56), 6u);
    for (square s : {1, 10, 19, 28, 37, 46, 55})
        EXPECT_EQ(bitboard::antidiagonal_index::line(s), 6u);
}

// The baseline build counts bits without the instruction; the count must agree with it on
// sparse, dense and edge words.
TEST(Popcount, BitParallelCountMatchesTheInstruction) {
    for (std::uint64_t x : {0ull, 1ull, 0x8000000000000000ull, ~0ull, 0x5555555555555555ull,
                            0xAAAAAAAAAAAAAAAAull, 0x00FF00FF00FF00FFull, 0x0123456789ABCDEFull,
                            0xFFFFFFFF00000000ull, 0x8100000000000081ull, 0x7FFFFFFFFFFFFFFEull})
        EXPECT_EQ(bitboard::bit_parallel_popcount(x), __builtin_popcountll(x)) << std::hex << x;
    std::uint64_t x = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < 1000; ++i) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        ASSERT_EQ(bitboard::bit_parallel_popcount(x), __builtin_popcountll(x)) << std::hex << x;
    }
}

// The baseline build finds the lowest bit by multiplication; it must name every bit alone, and
// the lowest one under any higher bits.
TEST(LowestBit, DeBruijnMultiplicationMatchesTheInstruction) {
    for (int bit = 0; bit < 64; ++bit) {
        std::uint64_t const alone = std::uint64_t(1) << bit;
        EXPECT_EQ(bitboard::de_bruijn_lowest_bit(alone), bit);
        EXPECT_EQ(bitboard::de_bruijn_lowest_bit(~0ull << bit), bit);
    }
    // The seed must not be zero: xorshift turns a nonzero word into another nonzero one, and
    // __builtin_ctzll is undefined for zero.
    std::uint64_t x = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < 1000; ++i) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        ASSERT_EQ(bitboard::de_bruijn_lowest_bit(x), __builtin_ctzll(x)) << std::hex << x;
    }
}

TEST(Plain, FileShiftsDoNotWrap) {
    auto const edges = bitboard::file_a | bitboard::file_h;
    EXPECT_EQ(bitboard::file_h.east(), bitboard::plain());
    EXPECT_EQ(bitboard::file_a.west(), bitboard::plain());
    // File a moves to file b while file h drops off; a wrap would leave bits on file a.
    EXPECT_EQ(edges.east(), bitboard::file_mask(1));
    EXPECT_EQ(bitboard::rank_mask(7).north(), bitboard::plain());
}

TEST(Plain, IteratesInAscendingOrderAndCounts) {
    bitboard::plain b;
    for (square s : {63, 0, 28, 7}) b.set(s);
    std::vector<int> seen;
    for (square s : b) seen.push_back(s);
    EXPECT_EQ(seen, (std::vector<int>{0, 7, 28, 63}));
    EXPECT_EQ(b.count(), 4);
    EXPECT_EQ(b.lowest(), 0);
    EXPECT_EQ(bitboard::lowest_square(std::uint64_t(1) << 63), 63);
}

} // namespace
} // namespace varnel
