#pragma once
// Move text: the protocol's long algebraic form, from and to squares and, for a promotion, the
// piece letter (e2e4, e7e8q). Castling is the king's two-square move and an en passant capture
// the pawn's diagonal move; neither carries a mark, in either direction.
#include "board/types.h"

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace varnel::uci {

// Any 16-bit value prints; the value 0 prints as a1a1.
void print_move(std::ostream& out, move m);
std::string move_text(move m);

// Reads a four- or five-character move word into a move of kind normal or promotion. The square
// characters are not validated (each square is reduced to its low six bits); a word of another
// length or with a promotion letter other than n, b, r, q gives nothing.
std::optional<move> read_move(std::string_view word);

} // namespace varnel::uci
