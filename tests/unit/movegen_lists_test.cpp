#include "tests/support/test_boards.h"

#include <gtest/gtest.h>

namespace varnel {
namespace {

using testing::board_from;
using testing::texts;
using strings = std::vector<std::string>;

TEST(LegalMoves, StartPositionOrder) {
    EXPECT_EQ(
        texts(board_from(std::string(start_position_fen)).list_moves()),
        (strings{"b1a3", "b1c3", "g1f3", "g1h3", "a2a3", "b2b3", "c2c3", "d2d3", "e2e3", "f2f3",
                 "g2g3", "h2h3", "a2a4", "b2b4", "c2c4", "d2d4", "e2e4", "f2f4", "g2g4", "h2h4"}));
}

TEST(LegalMoves, PromotionsPushFirstThenHigherFileCapturesThenLower) {
    auto const moves = texts(board_from("n1n4k/1P6/8/8/8/8/8/7K w - - 0 1").list_moves());
    strings const pawn_moves(moves.begin(), moves.begin() + 12);
    EXPECT_EQ(pawn_moves, (strings{"b7b8q", "b7b8r", "b7b8n", "b7b8b", "b7c8q", "b7c8r", "b7c8n",
                                   "b7c8b", "b7a8q", "b7a8r", "b7a8n", "b7a8b"}));
}

TEST(LegalMoves, FixedOrderCases) {
    struct row {
        char const* fen;
        strings expected;
    };
    for (auto const& r : {
             // Double check: king moves only.
             row{"4k3/8/8/8/8/5n2/3N4/r3K3 w - - 0 1", {"e1e2", "e1f2"}},
             // A pinned knight has no moves; a rook pinned on a file moves along it, capturing
             // the pinner included; a bishop pinned on a file has none.
             row{"4r2k/8/8/8/8/8/4N3/4K3 w - - 0 1", {"e1d1", "e1f1", "e1d2", "e1f2"}},
             row{"4r2k/8/8/8/8/8/4R3/4K3 w - - 0 1",
                 {"e2e3", "e2e4", "e2e5", "e2e6", "e2e7", "e2e8", "e1d1", "e1f1", "e1d2", "e1f2"}},
             // En passant that would bare the king's rank is not listed.
             row{"7k/8/8/KPp4r/8/8/8/8 w - c6 0 2", {"b5b6", "a5a4", "a5a6", "a5b6"}},
             // In check by a knight: captures of it, then king steps; the pinned rook can't help.
             row{"4r2k/8/8/8/8/3n4/4R3/4K1N1 w - - 0 1", {"e1d1", "e1f1", "e1d2"}},
             // In check by a rook: capture, block, king steps (not along the rook's line).
             row{"4k3/8/8/8/8/8/1R6/r3K3 w - - 0 1", {"b2b1", "e1d2", "e1e2", "e1f2"}},
         }) {
        EXPECT_EQ(texts(board_from(r.fen).list_moves()), r.expected) << r.fen;
    }
}

TEST(LegalMoves, CastlingTests) {
    auto has = [](char const* fen, char const* word) {
        for (auto const& t : texts(board_from(fen).list_moves()))
            if (t == word) return true;
        return false;
    };
    EXPECT_TRUE(has("4k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1"));
    EXPECT_FALSE(has("4k3/8/8/8/2b5/8/8/4K2R w K - 0 1", "e1g1")); // f1 attacked
    EXPECT_FALSE(has("4k3/8/8/8/1b6/8/8/4K2R w K - 0 1", "e1g1")); // in check
    EXPECT_TRUE(has("1r2k3/8/8/8/8/8/8/R3K3 w Q - 0 1", "e1c1"));  // b1 attacked is fine
    EXPECT_FALSE(has("2r1k3/8/8/8/8/8/8/R3K3 w Q - 0 1", "e1c1")); // c1 attacked
    EXPECT_FALSE(has("4k3/8/8/8/8/8/6p1/4K2R w K - 0 1", "e1g1")); // pawn g2 hits f1
    EXPECT_FALSE(has("4k3/8/8/8/8/8/8/RN2K3 w Q - 0 1", "e1c1"));  // b1 occupied
    EXPECT_FALSE(has("4k3/8/8/8/8/4n3/8/4K2R w K - 0 1", "e1g1")); // knight hits g2... and f1
    EXPECT_TRUE(has("r3k3/8/8/8/8/8/8/4K3 b q - 0 1", "e8c8"));
}

TEST(NoisyMoves, Cases) {
    struct row {
        char const* fen;
        strings expected;
    };
    for (auto const& r : {
             row{start_position_fen.data(), {}},
             row{"1r5k/P7/8/8/8/8/8/7K w - - 0 1",
                 {"a7b8q", "a7b8r", "a7b8n", "a7b8b", "a7a8q", "a7a8r", "a7a8n", "a7a8b"}},
             // Only a block gets out of this check: nothing noisy.
             row{"4k3/8/8/8/8/8/1R6/r3K3 w - - 0 1", {}},
             // The king takes an undefended piece next to it although the check comes from
             // elsewhere.
             row{"4k3/8/8/8/b7/8/3n4/4K3 w - - 0 1", {"e1d2"}},
             // A rook pinned along a file: only the capture of the pinner.
             row{"4r2k/8/8/8/8/8/4R1p1/4K3 w - - 0 1", {"e2e8"}},
         }) {
        EXPECT_EQ(texts(board_from(r.fen).list_noisy_moves()), r.expected) << r.fen;
    }
}

// The noisy list is exactly the legal captures and promotions (out of check), in any order.
TEST(NoisyMoves, AreTheLegalCapturesAndPromotions) {
    for (auto const* fen :
         {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
          "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
          "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
          "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10"}) {
        auto const b = board_from(fen);
        ASSERT_FALSE(b.in_check());
        strings expected;
        for (move m : b.list_moves())
            if (b.mailbox[move_to(m)] != none || kind_of(m) != normal)
                expected.push_back(uci::move_text(m));
        auto got = texts(b.list_noisy_moves());
        std::sort(expected.begin(), expected.end());
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, expected) << fen;
    }
}

} // namespace
} // namespace varnel
