#pragma once
// Reading positions from FEN text.
//
// chessboard::setup (board/chessboard.h) is the fast, trusting reader for text the engine writes
// itself. read_fen is the reader for text from outside: it rejects what is not a position and
// returns the board or a short reason.
#include "board/chessboard.h"

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace varnel {

// Either the board set up from the text, or why the text is not a position. Accepts four to six
// fields (missing clocks default to 0 and 1) and only material a game can reach (at most 8 pawns
// a side, and no more promoted pieces than missing pawns). Castling rights are KQkq (the
// outermost rook on that side of the king) or rook files (Shredder style: HAha); a right whose
// king is off its first rank, or without its rook, is dropped. Rights that need Chess960 rules
// (king off the e-file, rook off the corner) are kept only with `chess960`, and otherwise dropped
// with a note in `notes`. An en passant file with no enemy pawn that can have just made the double
// step is cleared.
std::variant<chessboard, std::string> read_fen(std::string_view text, bool chess960 = false,
                                               std::vector<std::string>* notes = nullptr);

// The board as FEN text, with the given move number (the board does not keep one). The en passant
// square is written only when the board holds an en passant file.
std::string write_fen(chessboard const& board, unsigned fullmove_number = 1);

} // namespace varnel
