#pragma once
// A king left alone against a queen or a rook: a won ending that the network barely knows (its
// training games are adjudicated long before one side is stripped bare), so it is scored here by
// how far the mating side has got instead.
#include "board/chessboard.h"

#include <optional>

namespace varnel::eval {

// The base of every such score: far above any middlegame evaluation, far below the proven
// results (tablebase and mate scores), so a proven mate still counts for more.
inline constexpr int lone_king_win = 10000;

// From the side to move's view, when one side has nothing but its king and the other has no
// pawns and at least a queen or a rook: lone_king_win, plus the mating side's material, plus a pull
// of the bare king towards the edge and of the two kings together (what every mate against a bare
// king needs), negated when the bare king is to move. Nothing otherwise.
std::optional<int> lone_king_score(chessboard const& board);

} // namespace varnel::eval
