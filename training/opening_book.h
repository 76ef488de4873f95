#pragma once
// Opening books as self-play and test matches use them: a text file of positions, one a line, as
// FEN or EPD (the first four fields are the position; clocks and operations after them are
// ignored, so a position starts with the clocks at 0 and 1).
#include "board/chessboard.h"

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace varnel::training {

// The position of one book line, or nothing when its first four fields are no position.
std::optional<chessboard> book_position(std::string_view line);

// The book's lines that are not blank, or why the file cannot be read.
std::variant<std::vector<std::string>, std::string> read_book_lines(std::string const& path);

// Every position of the book, in its order, lines that are none left out; or why there is none.
std::variant<std::vector<chessboard>, std::string> read_book(std::string const& path);

} // namespace varnel::training
