// The network's evaluation during a search: accumulators brought up to date from other positions
// give exactly the sums and the evaluation of a fresh computation.
#include "eval/network_accumulator.h"
#include "eval/network_file.h"
#include "test_boards.h"

#include <gtest/gtest.h>

#include <random>

namespace varnel::eval {
namespace {

// A network of random weights within the bounds the trainer keeps, so that every sum is in range.
network random_network(int hidden, unsigned seed) {
    std::mt19937 random(seed);
    auto const draw = [&](int limit) { return std::int16_t(int(random() % unsigned(2 * limit + 1)) - limit); };
    network net;
    net.hidden = hidden;
    int const w1_limit = int(network_weight_limit * network_qa);
    for (int i = 0; i < network_inputs * hidden; ++i) net.w1.push_back(draw(w1_limit));
    for (int i = 0; i < hidden; ++i) net.b1.push_back(draw(w1_limit));
    for (int i = 0; i < 2 * hidden; ++i) net.w2.push_back(draw(127));
    net.b2 = int(random() % 20001) - 10000;
    return net;
}

struct walk_t {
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
    network const net = random_network(32, 5);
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
        walk_t walk{net, kept, random};
        walk.visit(board, 4);
        nodes += walk.nodes;
    }
    EXPECT_GT(nodes, 500);
}

} // namespace
} // namespace varnel::eval
