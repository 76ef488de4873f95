/*
 * Checks the number encodings the board code shares: squares, 16-bit moves and castling entries,
 * then the fixed-capacity move list and the text form of moves. Expected values are written as
 * literals, so a changed bit layout fails here even if packing and unpacking still agree with each
 * other.
 */
#include "board/types.h"
#include "dorn/fixed_capacity_vector.h"
#include "uci/move_text.h"

#include <gtest/gtest.h>

namespace varnel {
namespace {

TEST(Types, SquaresFilesAndRanks) {
    // A square is file + 8 * rank, both from zero: 4 + 8 * 3 = 28.
    EXPECT_EQ(make_square(4, 3), 28); // e4
    EXPECT_EQ(make_square(7, 7), 63); // h8
    EXPECT_EQ(file_of(63), 7);
    EXPECT_EQ(rank_of(63), 7);
    EXPECT_EQ(file_of(28), 4);
    EXPECT_EQ(rank_of(28), 3);
    EXPECT_EQ(opponent(white), black);
    EXPECT_EQ(opponent(black), white);
}

TEST(Types, MoveEncoding) {
    // From-square in the top six bits, to-square in the next six, kind and promotion piece in the
    // low four: 12 << 10 | 28 << 4 = 0x31C0.
    EXPECT_EQ(make_move(12, 28), 0x31C0);             // e2e4
    EXPECT_EQ(make_promotion(52, 60, queen), 0xD3C7); // e7e8q
    move const m = make_promotion(54, 62, knight);
    EXPECT_EQ(move_from(m), 54);
    EXPECT_EQ(move_to(m), 62);
    EXPECT_EQ(kind_of(m), promotion);
    EXPECT_EQ(promotion_piece(m), knight);
    EXPECT_TRUE(is_null_move(0));
    EXPECT_FALSE(is_null_move(0x31C0));
}

TEST(Types, CastlingTable) {
    // White's entries come first, king side before queen side: 4 to 6, 4 to 2, 60 to 62, 60 to 58.
    EXPECT_EQ(castling_table[0].king_move, 0x1060);
    EXPECT_EQ(castling_table[1].king_move, 0x1020);
    EXPECT_EQ(castling_table[2].king_move, 0xF3E0);
    EXPECT_EQ(castling_table[3].king_move, 0xF3A0);
    auto const* c = find_castling(60, 58);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->rook_from, 56);
    EXPECT_EQ(c->rook_to, 59);
    EXPECT_EQ(find_castling(4, 5), nullptr);
}

TEST(Containers, FixedCapacityVectorCopiesCountAndElements) {
    dorn::fixed_capacity_vector<move, 220> list;
    EXPECT_TRUE(list.empty());
    list.push_back(0x31C0);
    auto copy = list;
    EXPECT_EQ(copy.size(), 1u);
    EXPECT_EQ(copy[0], 0x31C0);
    copy.push_back(7);
    EXPECT_EQ(list.size(), 1u);
    // Two-byte alignment rounds 441 up to 442.
    EXPECT_LE(sizeof(list), 442u); // 440 bytes of moves, then the one-byte count
}

TEST(MoveText, ReadsAndPrints) {
    struct row {
        char const* word;
        move expected;
    };
    for (auto [word, expected] :
         {row{"e2e4", 0x31C0}, row{"e7e8q", 0xD3C7}, row{"g7g8n", make_promotion(54, 62, knight)},
          row{"e1g1", 0x1060}}) {
        auto const m = uci::read_move(word);
        ASSERT_TRUE(m.has_value()) << word;
        EXPECT_EQ(*m, expected) << word;
        EXPECT_EQ(uci::move_text(*m), word);
    }
    EXPECT_EQ(uci::move_text(0), "a1a1");
    EXPECT_EQ(uci::move_text(0x106C), "e1g1"); // a recorded castling prints as the king move
    // Promotion letters must be lower case and never a king; length must be four or five.
    for (char const* bad : {"e7e8Q", "e2e", "e2e4e5", "", "e7e8k"})
        EXPECT_FALSE(uci::read_move(bad).has_value()) << bad;
}

} // namespace
} // namespace varnel
