#pragma once
// A from-scratch check that the board's redundant forms agree: mailbox, side and piece sets, the
// four rotated words, king squares, the key and the checkers. Debug builds assert it after every
// set-up, make and unmake; the tests call it directly.
#include "board/chessboard.h"

#include <string>

namespace varnel {

// An empty text when the board is consistent, otherwise what is wrong.
std::string check_consistency(chessboard const& board);

#ifdef NDEBUG
inline void debug_check_consistency(chessboard const&) {}
#else
void debug_check_consistency(chessboard const& board);
#endif

} // namespace varnel
