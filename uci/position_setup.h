#pragma once
// Setting a board from the argument of "position": the FEN through the validating reader, then
// the moves, each checked against the legal moves of the position reached.
#include "board/chessboard.h"
#include "uci/board_position.h"

#include <optional>
#include <string>
#include <vector>

namespace varnel::uci {

// The generated legal move with the same from and to squares and the same promotion piece as
// `wanted`, or nothing. Castling and en passant written as plain moves find their generated moves.
std::optional<move> find_legal_move(chessboard const& board, move wanted);

struct position_outcome {
    bool has_position = false;            // false when the FEN was rejected
    std::optional<std::string> complaint; // the diagnostic to report, if any
    std::vector<std::string> notes;       // castling rights dropped for want of Chess960 rules
    unsigned fullmove_number = 1;         // the FEN's, before the moves
};

// A rejected FEN leaves `board` as it was and plays nothing. The first move that is not legal
// ends the list: the moves before it stay made. Under Chess960 rules castling rights may name any
// rook and castling is written as the king taking its own rook.
position_outcome set_position(chessboard& board, board_position const& position,
                              bool chess960 = false);

} // namespace varnel::uci
