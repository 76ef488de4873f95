/*
 * Checks both directions between move words such as "e7e8q" and packed moves, mostly with tables.
 * Reading knows no board, so it yields only plain moves and promotions, and printing drops the
 * marks for castling and en passant.
 */
#include "uci/move_text.h"

#include <gtest/gtest.h>

namespace varnel::uci {
namespace {

TEST(MoveText, ReadsWordsIntoMoves) {
    struct row {
        std::string word;
        std::optional<move> expected;
    };
    // A move packs the from square shifted left by 10, the to square by 4, and its kind in the low
    // bits: e2 is 12 and e4 is 28, so 0x3000 + 0x1C0 gives 0x31C0.
    std::vector<row> const rows{
        {"e2e4", move(0x31C0)},
        {"a1h8", make_move(0, 63)},
        {"e1g1", make_move(4, 6)},   // castling reads as a plain king move
        {"e5d6", make_move(36, 43)}, // so does en passant
        {"e7e8q", make_promotion(52, 60, queen)},
        {"g7g8n", make_promotion(54, 62, knight)},
        {"b2b1b", make_promotion(9, 1, bishop)},
        {"h2h1r", make_promotion(15, 7, rook)},
        {"e7e8Q", std::nullopt},
        {"e7e8k", std::nullopt},
        {"e2e", std::nullopt},
        {"e2e4qq", std::nullopt},
        {"", std::nullopt},
        {"xx", std::nullopt},
    };
    for (auto const& r : rows) {
        SCOPED_TRACE(r.word);
        EXPECT_EQ(read_move(r.word), r.expected);
    }
}

TEST(MoveText, SquareCharactersOutsideTheBoardStayOnIt) {
    // Such a word is read, not refused, so a successful read says nothing about legality; it only
    // keeps both squares usable as board indexes.
    auto const m = read_move("i9z0");
    ASSERT_TRUE(m);
    EXPECT_LT(move_from(*m), 64);
    EXPECT_LT(move_to(*m), 64);
    EXPECT_EQ(kind_of(*m), normal);
}

TEST(MoveText, PrintsMoves) {
    struct row {
        move m;
        std::string text;
    };
    std::vector<row> const rows{
        {0x31C0, "e2e4"},
        {0, "a1a1"},
        {make_promotion(54, 62, knight), "g7g8n"},
        {make_promotion(52, 60, queen), "e7e8q"},
        {make_promotion(9, 0, rook), "b2a1r"},
        {0x106C, "e1g1"},                        // a recorded castling: no mark
        {make_move(36, 43, en_passant), "e5d6"}, // a recorded en passant capture: no mark
        {make_move(63, 0), "h8a1"},
    };
    for (auto const& r : rows) EXPECT_EQ(move_text(r.m), r.text);
}

TEST(MoveText, EveryReadableWordPrintsBack) {
    for (std::string word : {"a1a2", "h7h8", "e7e8q", "a2a1n", "c7b8r", "f2g1b"})
        EXPECT_EQ(move_text(*read_move(word)), word);
}

} // namespace
} // namespace varnel::uci
