#pragma once
// The argument of "position": the position as FEN text and the moves to play from it.
#include "board/chessboard.h"
#include "board/types.h"

#include <istream>
#include <string>
#include <vector>

namespace varnel::uci {

struct board_position {
    std::string fen{start_position_fen};
    std::vector<move> moves;
};

// Reads "startpos" or "fen" with up to six FEN fields, then optionally "moves" and move words.
// The FEN ends before the word "moves", so a FEN without its clocks can be followed by moves.
// Any other first word fails the stream and leaves the start position without moves; a move word
// that cannot be read ends the list.
std::istream& operator>>(std::istream& in, board_position& position);

} // namespace varnel::uci
