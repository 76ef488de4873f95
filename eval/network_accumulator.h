#pragma once
// The network's evaluation during a search, kept up to date cheaply.
//
// The hidden layer's input sums (the accumulators, one per perspective) are a sum of one weight
// row per piece, so a position's accumulators follow from any other position's by taking out the
// rows of the pieces that left a square and adding those of the pieces that came: a move changes
// two to four squares, all of which are applied in one pass over the sums. Each searching thread
// keeps a stack of positions with their accumulators, one entry per length of the game's move
// history (the ply of the line being searched), and fills an entry only when its position is
// evaluated: from the entry below it (the parent, or what is left there of an earlier line), or
// from the entry's own earlier position (a sibling). A position evaluated again costs nothing, a
// null move changes no square, and a position whose evaluation the search finds in its cache is
// never brought up to date at all.
//
// A perspective's inputs all change when its king moves to another bucket or to the other half of
// a mirrored board (eval/network_architecture.h), and a long jump between lines changes many
// squares: then that perspective's sums come from a per-thread table holding, for each king bucket
// and half, the sums of the last board seen with the king there. Bringing that entry up to the
// board costs the squares that differ from it, mostly far fewer than the 32 rows of a fresh sum.
// The result never depends on the way taken: the integer sums are the same in any order.
//
// The arithmetic has three forms that give the same integers: AVX2 where the build allows it,
// NEON on ARM64, and plain C++ otherwise.
#include "board/chessboard.h"
#include "eval/network_file.h"

#include <array>
#include <cstdint>
#include <vector>

namespace varnel::eval {

// A network laid out for the engine: the file's weights, of the build's shape.
using network = quantised_network;

// The side to move's evaluation from its two accumulators and the output bucket, in centipawns,
// as quantised_evaluation() defines it.
int network_output(network const& net, std::int16_t const* us, std::int16_t const* them,
                   int bucket);

// The squares whose piece or colour differs between a board's mailbox and side set and `board`.
std::uint64_t changed_squares(std::array<piece_type, 64> const& pieces, std::uint64_t white_squares,
                              chessboard const& board);

class network_accumulators {
  public:
    // The net must outlive the accumulators and have network_hidden neurons.
    explicit network_accumulators(network const& net);

    // The position's evaluation in centipawns, from the side to move's view.
    int evaluate(chessboard const& board);

    // The accumulators of the position last evaluated, by perspective (for tests).
    std::int16_t const* accumulator(side perspective) const;

    // How the last evaluation's perspectives were brought up to date (for tests and profiling).
    enum class source : std::uint8_t { same, parent, sibling, king_table };
    source last_source(side perspective) const { return last_sources[perspective]; }

  private:
    struct alignas(64) hidden_sums {
        std::array<std::int16_t, network_hidden> lanes;
    };
    // A board as the inputs see it: what stands on each square and whose it is.
    struct input_board {
        std::array<piece_type, 64> mailbox;
        std::uint64_t white_squares = 0;
    };
    static constexpr std::size_t depth = 256; // entries, indexed by history length
    struct entry {
        input_board board;
        std::array<king_view, 2> views{}; // each perspective's, which its sums were made for
        bool filled = false;
    };
    // Per perspective, one per king bucket and half of the board (two halves when mirrored).
    static constexpr int king_slots = network_king_buckets * (network_mirrored ? 2 : 1);
    struct king_entry {
        hidden_sums sums;
        input_board board; // starts empty, with sums b1
    };

    network const* net;
    std::vector<entry> entries;
    std::vector<hidden_sums> sums;      // [depth][2]
    std::vector<king_entry> king_table; // [2][king_slots]
    std::size_t last = 0;
    std::array<source, 2> last_sources{};

    hidden_sums& sums_of(std::size_t index, side perspective) {
        return sums[index * 2 + perspective];
    }
    king_entry& king_entry_of(side perspective, king_view view);
    // dst = src + the rows of `board`'s pieces on `changed` - those of `from`'s, for one
    // perspective.
    void apply(hidden_sums& dst, hidden_sums const& src, side perspective, king_view view,
               input_board const& from, chessboard const& board, std::uint64_t changed) const;
};

} // namespace varnel::eval
