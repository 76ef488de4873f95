#include "eval/insufficient_material.h"

namespace varnel::eval {

bool is_insufficient_material(chessboard const& board) {
    if (board.piece_bitboards[pawn] || board.piece_bitboards[rook] || board.piece_bitboards[queen])
        return false;

    int const white_knights = board.pieces(white, knight).count();
    int const white_bishops = board.pieces(white, bishop).count();
    int const black_knights = board.pieces(black, knight).count();
    int const black_bishops = board.pieces(black, bishop).count();

    // Bare kings, or one minor piece on the board.
    int const minors = white_knights + white_bishops + black_knights + black_bishops;
    if (minors <= 1) return true;
    // Two knights cannot force mate on a bare king (with a defender's piece they sometimes can):
    // with only two minors on the board, two knights of one side leave the other side bare.
    return minors == 2 && (white_knights == 2 || black_knights == 2);
}

bool is_dead_position(chessboard const& board) {
    if (board.piece_bitboards[pawn] || board.piece_bitboards[rook] || board.piece_bitboards[queen])
        return false;
    return (board.piece_bitboards[knight] | board.piece_bitboards[bishop]).count() <= 1;
}

} // namespace varnel::eval
