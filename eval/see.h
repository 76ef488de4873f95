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

// The plain piece values `see` counts in: pawn 1, minor 3, rook 5, queen 9, and the king worth
// more than everything else together, so that no exchange ever gives it up.
inline constexpr std::array<int, 7> plain_values{1, 3, 3, 5, 9, 10000, 0};

// The values the threshold form of the exchange counts in, on the evaluation's scale.
inline constexpr std::array<int, 7> exchange_values{140, 440, 460, 680, 1320, 0, 0};

// What the move m takes, in exchange_values: nothing for a quiet move, a pawn en passant.
inline int captured_value(chessboard const& board, move m) {
    return kind_of(m) == en_passant ? exchange_values[pawn] : exchange_values[board.mailbox[move_to(m)]];
}

// True when the exchange started by the legal move m gains at least `threshold` for the side
// making it, in exchange_values (a negative threshold allows a loss of that much). The king never
// captures into a defended square.
bool see_at_least(chessboard const& board, move m, int threshold);

} // namespace varnel::eval
