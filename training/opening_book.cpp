/*
 * Reads an opening book with one position per line: the non-blank lines are kept as text, then
 * each is parsed into a board.
 */
#include "training/opening_book.h"

#include "board/fen.h"

#include <fstream>
#include <sstream>

namespace varnel::training {

std::optional<chessboard> book_position(std::string_view line) {
    std::istringstream words{std::string(line)};
    std::string fen, word;
    // Only the first four words reach read_fen; anything after them on the line is ignored.
    for (int i = 0; i < 4 && words >> word; ++i) fen += (i ? " " : "") + word;
    auto parsed = read_fen(fen);
    if (auto* board = std::get_if<chessboard>(&parsed)) return std::move(*board);
    return std::nullopt;
}

std::variant<std::vector<std::string>, std::string> read_book_lines(std::string const& path) {
    std::ifstream in(path);
    if (!in) return "cannot read " + path;
    std::vector<std::string> lines;
    // A lone carriage return counts as blank, so empty lines with Windows endings are dropped too.
    for (std::string line; std::getline(in, line);)
        if (line.find_first_not_of(" \t\r") != std::string::npos) lines.push_back(line);
    return lines;
}

std::variant<std::vector<chessboard>, std::string> read_book(std::string const& path) {
    auto lines = read_book_lines(path);
    if (auto const* why = std::get_if<std::string>(&lines)) return *why;
    std::vector<chessboard> positions;
    // Lines that do not parse are skipped; only a book without one usable position is an error.
    for (auto const& line : std::get<std::vector<std::string>>(lines))
        if (auto board = book_position(line)) positions.push_back(std::move(*board));
    if (positions.empty()) return "no position in " + path;
    return positions;
}

} // namespace varnel::training
