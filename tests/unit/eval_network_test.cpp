// The network's evaluation during a search: accumulators brought up to date from other positions,
// or from the king table after a king's move, give exactly the sums and the evaluation of a fresh
// computation.
#include "eval/network_accumulator.h"
#include "eval/network_file.h"
#include "tests/support/test_boards.h"

#include <gtest/gtest.h>

#include <random>

namespace varnel::eval {
namespace {

// A network of random weights within the bounds the trainer keeps, so that every sum is in range.
network random_network(unsigned seed) {
    std::mt19937 random(seed);
    auto const draw = [&](int limit) {
        return std::int16_t(int(random() % unsigned(2 * limit + 1)) - limit);
    };
    network net = zero_network();
    int const w1_limit = int(network_weight_limit * network_qa);
    for (auto& w : net.w1) w = draw(w1_limit);
    for (auto& b : net.b1) b = draw(w1_limit);
    for (auto& w : net.w2) w = draw(127);
    for (auto& b : net.b2) b = int(random() % 20001) - 10000;
    return net;
}

struct tree_walk {
    network const& net;
    network_accumulators& kept;
    std::mt19937& random;
    int nodes = 0;

    // Evaluates every node of a random tree below `board` and checks it against a fresh start.
    void visit(chessboard& board, int depth) {
        ++nodes;
        int const value = kept.evaluate(board);
        network_accumulators fresh(net);
        ASSERT_EQ(value, fresh.evaluate(board)) << depth;
        ASSERT_EQ(value, quantised_evaluation(net, board)) << depth;
        for (side p : {white, black})
            for (int h = 0; h < net.hidden; ++h)
                ASSERT_EQ(kept.accumulator(p)[h], fresh.accumulator(p)[h]) << h;
        if (depth == 0) return;
        move_list const moves = board.list_moves();
        if (moves.empty()) return;
        if (!board.in_check() && random() % 5 == 0) {
            auto const saved = board.do_nullmove();
            visit(board, depth - 1);
            board.undo_nullmove(saved);
        }
        for (int child = 0; child < 3; ++child) {
            // Captures first when there are some, so that lines change material.
            move m = moves[random() % moves.size()];
            for (move c : moves)
                if (board.is_capture(c) && random() % 2 == 0) m = c;
            auto const undo = board.do_move(m);
            visit(board, depth - 1);
            board.undo_move(undo);
            // A re-evaluation after the children costs nothing and changes nothing.
            ASSERT_EQ(kept.evaluate(board), value);
        }
    }
};

TEST(NetworkAccumulators, UpdatesAgreeWithAFreshComputation) {
    network const net = random_network(5);
    std::mt19937 random(11);
    network_accumulators kept(net);
    int nodes = 0;
    for (char const* fen : {
             "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
             "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
             "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
             "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
             "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
         }) {
        SCOPED_TRACE(fen);
        chessboard board = testing::board_from(fen);
        tree_walk walk{net, kept, random};
        walk.visit(board, 4);
        nodes += walk.nodes;
    }
    EXPECT_GT(nodes, 500);
}

struct changed_case {
    char const* fen;
    char const* move;
    std::vector<square> squares; // the squares the move changes
};

// The squares a move changes, found by comparing the boards before and after, in every part of
// the board (each of the mailbox's eight words) and for a capture by a piece of the same type.
TEST(NetworkAccumulators, ChangedSquaresAreThoseAMoveTouches) {
    std::vector<changed_case> const cases{
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "g1f3", {6, 21}},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
         "e1g1",
         {4, 5, 6, 7}},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1",
         "e8c8",
         {56, 58, 59, 60}},
        {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", "e5f6", {36, 37, 45}},
        {"4k3/8/8/3q4/8/8/8/3QK3 w - - 0 1", "d1d5", {3, 35}}, // a queen takes a queen
        {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8q", {49, 57}},
        {"7k/8/8/8/8/8/6p1/4K2R b - - 0 1", "g2h1n", {7, 14}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.fen);
        chessboard board = testing::board_from(c.fen);
        auto const pieces = board.mailbox;
        auto const white_squares = board.side_bitboards[white].word;
        EXPECT_EQ(changed_squares(pieces, white_squares, board), 0u);
        board.do_move(testing::legal_move(board, c.move));
        std::uint64_t expected = 0;
        for (square s : c.squares) expected |= std::uint64_t(1) << s;
        EXPECT_EQ(changed_squares(pieces, white_squares, board), expected) << c.move;
    }
}

struct king_walk_case {
    char const* fen;
    std::vector<char const*> moves; // king moves mostly, in order
};

// A king's move that changes its perspective's bucket or half of the board starts that
// perspective afresh from the king table, and the other perspective goes on from the parent; both
// agree with a fresh computation, also when the king comes back to a bucket it has left.
TEST(NetworkAccumulators, KingMovesAcrossBucketsComeFromTheKingTable) {
    network const net = random_network(7);
    std::vector<king_walk_case> const cases{
        {"r3k2r/pppq1ppp/2n2n2/3pp3/3PP3/2N2N2/PPPQ1PPP/R3K2R w KQkq - 0 1",
         {"e1d1", "e8f8", "d1e2", "f8e7", "e2f1", "e7d6", "f1g1", "d6e7", "g1f1"}},
        {"8/8/4k3/8/3K4/8/8/8 w - - 0 1",
         {"d4e4", "e6d6", "e4f5", "d6c7", "f5g6", "c7b8", "g6h7", "b8a8", "h7g8", "a8b8"}},
        {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", {"e1c1", "e8f8", "c1b2", "f8e8", "b2c3", "e8f7"}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.fen);
        chessboard board = testing::board_from(c.fen);
        network_accumulators kept(net);
        kept.evaluate(board);
        int table_starts = 0;
        for (char const* text : c.moves) {
            SCOPED_TRACE(text);
            move const m = testing::legal_move(board, text);
            side const mover = board.side_to_move;
            square const from = board.king_squares[mover];
            board.do_move(m);
            int const value = kept.evaluate(board);
            network_accumulators fresh(net);
            ASSERT_EQ(value, fresh.evaluate(board));
            ASSERT_EQ(value, quantised_evaluation(net, board));
            for (side p : {white, black})
                for (int h = 0; h < network_hidden; ++h)
                    ASSERT_EQ(kept.accumulator(p)[h], fresh.accumulator(p)[h]) << h;
            bool const crossed = network_king_view(mover, from) !=
                                 network_king_view(mover, board.king_squares[mover]);
            using source = network_accumulators::source;
            EXPECT_EQ(kept.last_source(mover), crossed ? source::king_table : source::parent);
            EXPECT_EQ(kept.last_source(opponent(mover)), source::parent);
            table_starts += crossed;
        }
        // A layout without buckets or mirroring never needs the table.
        if (network_king_buckets == 1 && !network_mirrored) {
            EXPECT_EQ(table_starts, 0);
        } else {
            EXPECT_GT(table_starts, 0);
        }
    }
}

} // namespace
} // namespace varnel::eval
