/*
 * Reads expected node counts from a text file and counts the same trees by playing out the board's
 * move lists, so a test can compare the two.
 */
#pragma once
// The reference perft rows: FEN;depth;nodes.
#include "board/fen.h"

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace varnel::testing {

struct perft_row {
    std::string fen;
    int depth;
    std::uint64_t nodes;
};

inline std::vector<perft_row> perft_rows() {
    std::vector<perft_row> rows;
    std::ifstream in(MORVATH_SHARED_DIR "/perft.epd");
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        perft_row row;
        std::string depth, nodes;
        std::getline(fields, row.fen, ';');
        std::getline(fields, depth, ';');
        std::getline(fields, nodes, ';');
        // A row whose depth or node field holds no number throws here instead of being skipped.
        row.depth = std::stoi(depth);
        row.nodes = std::stoull(nodes);
        rows.push_back(row);
    }
    return rows;
}

inline std::uint64_t perft(chessboard& board, int depth) {
    auto const moves = board.list_moves();
    // The last ply is counted, not played: depth 2 from the start position adds 20 replies for
    // each of 20 moves, 400. Depth 0 counts the position itself.
    if (depth <= 1) return depth == 1 ? moves.size() : 1;
    std::uint64_t nodes = 0;
    for (move m : moves) {
        auto const undo = board.do_move(m);
        nodes += perft(board, depth - 1);
        // The whole recursion shares one board, so each move is taken back before the next.
        board.undo_move(undo);
    }
    return nodes;
}

// Rows up to this many nodes run with the unit tests; the deeper ones carry the "slow" label.
inline constexpr std::uint64_t quick_perft_limit = 5'000'000;

} // namespace varnel::testing
