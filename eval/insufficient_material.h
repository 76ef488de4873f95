#pragma once
// Material with which neither side can force mate.
#include "board/chessboard.h"

namespace varnel::eval {

// True for bare kings, a single minor piece, or two knights against a bare king; any pawn, rook
// or queen makes it false.
bool is_insufficient_material(chessboard const& board);

// True where no sequence of moves can end in mate: bare kings, or a single minor piece. Two
// knights cannot force mate, but a defender who helps can be mated, so such a position is no
// draw by rule and a line through it must still be searched.
bool is_dead_position(chessboard const& board);

} // namespace varnel::eval
