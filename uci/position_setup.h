#pragma once
// Setting a board from the argument of "position": the FEN through the validating reader, then
// the moves, each checked against the legal moves of the position reached.
#include "board/chessboard.h"
#include "uci/board_position.h"

#include <optional>
#include <string>

namespace varnel::uci {

// The generated legal move with the same from and to squares and the same promotion piece as
// `wanted`, or nothing. Castling and en passant written as plain moves find their generated moves.
std::optional<move> find_legal_move(chessboard const& board, move wanted);

struct position_outcome {
    bool has_position = false;            // false when the FEN was rejected
    std::optional<std::string> complaint; // the diagnostic to report, if any
};

// A rejected FEN leaves `board` as it was and plays nothing. The first move that is not legal
// ends the list: the moves before it stay made.
position_outcome set_position(chessboard& board, board_position const& position);

} // namespace varnel::uci
