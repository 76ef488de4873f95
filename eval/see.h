#pragma once
// Static exchange evaluation: whether a move holds its ground once both sides have traded all
// their pieces bearing on the destination square, each recapturing with its cheapest attacker.
// Nothing is moved on the board; pins, checks and promotions are not modelled.
#include "board/chessboard.h"
#include "board/types.h"

#include <array>

namespace varnel::eval {

// The order in which a side's attackers join the exchange: cheapest first, knight before bishop.
inline constexpr std::array<piece_type, 6> attack_order{pawn, knight, bishop, rook, queen, king};

// True when the exchange started by the legal move m ends level or better for the
// side making it. Quiet moves are allowed: then it tells whether the piece stands safely on its
// destination.
bool see(chessboard const& board, move m);

} // namespace varnel::eval
