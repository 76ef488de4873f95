#pragma once
// Material with which neither side can force mate.
#include "board/chessboard.h"

namespace varnel::eval {

// True for bare kings, a single minor piece, or two knights against a bare king; any pawn, rook
// or queen makes it false.
bool is_insufficient_material(chessboard const& board);

} // namespace varnel::eval
