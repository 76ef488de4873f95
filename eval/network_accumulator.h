#pragma once
// The network's evaluation during a search, kept up to date cheaply.
//
// The hidden layer's input sums (the accumulators, one per perspective) are a sum of one weight
// row per piece, so a position's accumulators follow from any other position's by taking out the
// rows of the pieces that left a square and adding those of the pieces that came: a move changes
// two to four squares. Each searching thread keeps a stack of positions with their accumulators,
// one entry per length of the game's move history (the ply of the line being searched), and
// fills an entry only when its position is evaluated: from the entry below it (the parent, or
// what is left there of an earlier line), from the entry's own earlier position (a sibling), or
// from scratch when both differ in too many squares. A position evaluated again costs nothing,
// a null move changes no square, and a position whose evaluation the search finds in its cache
// is never brought up to date at all. The result does not depend on the way taken: the integer
// sums are the same in any order.
//
// The arithmetic has two forms that give the same integers: AVX2 where the build allows it, and
// plain C++ otherwise.
#include "board/chessboard.h"
#include "eval/network_file.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace varnel::eval {

// A network laid out for the engine: the file's weights, with its hidden size.
using network = quantised_network;

// The side to move's evaluation from its two accumulators, in centipawns, as
// quantised_evaluation() defines it.
int network_output(network const& net, std::int16_t const* us, std::int16_t const* them);

class network_accumulators {
  public:
    explicit network_accumulators(network const& net);

    // The position's evaluation in centipawns, from the side to move's view.
    int evaluate(chessboard const& board);

    // The accumulators of the position last evaluated, by perspective (for tests).
    std::int16_t const* accumulator(side perspective) const;

  private:
    static constexpr std::size_t depth = 256; // entries, indexed by history length
    struct entry {
        std::array<piece_type, 64> pieces; // the mailbox
        std::uint64_t white_squares = 0;    // which of them are White's
        bool filled = false;
    };

    network const* net;
    std::size_t hidden;
    std::vector<entry> entries;
    std::vector<std::int16_t> sums; // [depth][2][hidden]
    std::size_t last = 0;

    std::int16_t* sums_of(std::size_t index, side perspective) {
        return sums.data() + (index * 2 + perspective) * hidden;
    }
    void refresh(std::size_t index, chessboard const& board);
    void update(std::size_t index, std::size_t from, chessboard const& board,
                std::uint64_t changed);
};

// The squares whose piece or colour differs between an entry's position and the board.
std::uint64_t changed_squares(std::array<piece_type, 64> const& pieces, std::uint64_t white_squares,
                              chessboard const& board);

} // namespace varnel::eval
