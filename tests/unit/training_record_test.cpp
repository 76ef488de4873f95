#include "board/fen.h"
#include "tests/support/test_boards.h"
#include "training/training_record.h"

#include <gtest/gtest.h>

namespace varnel::training {
namespace {

// Every position comes back from its record with the same pieces, side to move, clocks, score
// and result, including the extremes of each field.
TEST(TrainingRecord, PositionsComeBackAsTheyWent) {
    struct row {
        char const* fen;
        int score;
        std::uint8_t result;
        std::uint16_t fullmove;
        int expected_score; // the score as a record holds it
    };
    for (auto const& r : {
             row{"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0, 1, 1, 0},
             row{"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 3 17", -731, 0,
                 17, -731},
             row{"8/8/4k3/8/8/3NK3/8/8 w - - 99 300", 32767, 2, 300, 32767},
             row{"7k/8/8/8/8/8/8/K7 b - - 0 1", -40000, 1, 65535, -32767},
             row{"K7/8/8/8/8/8/8/7k w - - 255 2", 40000, 0, 2, 32767},
         }) {
        SCOPED_TRACE(r.fen);
        chessboard const board = testing::board_from(r.fen);
        auto const decoded = decode_record(encode_record(board, r.score, r.result, r.fullmove));
        ASSERT_TRUE(decoded);
        for (square s = 0; s < 64; ++s) {
            EXPECT_EQ(decoded->piece[s], board.mailbox[s]) << int(s);
            if (board.mailbox[s] == none) continue;
            side const owner = (board.side_bitboards[black].word >> s) & 1 ? black : white;
            EXPECT_EQ(decoded->colour[s], owner) << int(s);
        }
        EXPECT_EQ(decoded->side_to_move, board.side_to_move);
        EXPECT_EQ(decoded->score_white, r.expected_score);
        EXPECT_EQ(decoded->result_white, r.result);
        EXPECT_EQ(decoded->halfmove_clock, board.halfmove_clock);
        EXPECT_EQ(decoded->fullmove, r.fullmove);
    }
}

// A record turned left to right is the record of the position turned so (set up from its own
// FEN, each rank written backwards), score, result and clocks unchanged; turned twice it is the
// record it was.
TEST(TrainingRecord, AMirroredRecordIsTheMirroredPositionsRecord) {
    struct row {
        char const* fen;
        char const* mirrored_fen;
    };
    for (auto const& r : {
             row{"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b - - 3 17",
                 "r2k3r/1bpqpp1p/1pnp2nb/3NP3/3P2p1/p1Q2N2/PPPBBPPP/R2K3R b - - 3 17"},
             row{"8/8/4k3/8/8/3NK3/8/8 w - - 99 300", "8/8/3k4/8/8/3KN3/8/8 w - - 99 300"},
             row{"7k/8/8/8/8/8/8/K7 b - - 0 1", "k7/8/8/8/8/8/8/7K b - - 0 1"},
         }) {
        SCOPED_TRACE(r.fen);
        auto const record = encode_record(testing::board_from(r.fen), -123, 2, 17);
        auto const expected = encode_record(testing::board_from(r.mirrored_fen), -123, 2, 17);
        EXPECT_EQ(mirrored_record(record), expected);
        EXPECT_EQ(mirrored_record(mirrored_record(record)), record);
    }
}

// The bytes themselves are fixed, so that files read the same everywhere.
TEST(TrainingRecord, LayoutIsFixed) {
    auto const r = encode_record(testing::board_from("8/8/8/8/8/8/8/K6k b - - 7 9"), -2, 2, 258);
    training_record expected{};
    expected[0] = 0x81;           // a1 and h1
    expected[8] = 0x5 | 0xD << 4; // a white king, then a black one
    expected[24] = 0xFE;          // -2
    expected[25] = 0xFF;
    expected[26] = 2;
    expected[27] = 1;
    expected[28] = 7;
    expected[30] = 2; // 258
    expected[31] = 1;
    EXPECT_EQ(r, expected);
}

TEST(TrainingRecord, RecordsThatAreNoPositionAreRefused) {
    auto const good = encode_record(testing::board_from("8/8/8/8/8/8/8/K6k w - - 0 1"), 0, 1, 1);
    ASSERT_TRUE(decode_record(good));
    struct row {
        char const* what;
        std::size_t byte;
        std::uint8_t value;
    };
    for (auto const& r : {row{"more than 32 pieces", 2, 0xFF}, row{"piece type 6", 8, 0x6},
                          row{"piece type 7", 8, 0xF7}, row{"result 3", 26, 3},
                          row{"side 2", 27, 2}}) {
        auto broken = good;
        broken[r.byte] = r.value;
        if (r.byte == 2) broken[3] = broken[4] = broken[5] = 0xFF; // 33 squares
        EXPECT_FALSE(decode_record(broken)) << r.what;
    }
}

} // namespace
} // namespace varnel::training
