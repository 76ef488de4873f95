#pragma once
// The reference perft rows: FEN;depth;nodes, for standard chess and for Chess960.
#include "board/fen.h"
#include "movegen/perft.h"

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

// The standard table, or the Chess960 one ("perft960.epd").
inline std::vector<perft_row> perft_rows(std::string const& file = "perft.epd") {
    std::vector<perft_row> rows;
    std::ifstream in(std::string(MORVATH_DATA_DIR) + "/" + file);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        perft_row row;
        std::string depth, nodes;
        std::getline(fields, row.fen, ';');
        std::getline(fields, depth, ';');
        std::getline(fields, nodes, ';');
        row.depth = std::stoi(depth);
        row.nodes = std::stoull(nodes);
        rows.push_back(row);
    }
    return rows;
}

using varnel::perft;

// Rows up to this many nodes run with the unit tests; the deeper ones carry the "slow" label.
inline constexpr std::uint64_t quick_perft_limit = 5'000'000;

} // namespace varnel::testing
