#include "eval/lone_king.h"

#include <algorithm>
#include <cstdlib>

namespace varnel::eval {

namespace {

constexpr int material_value[5] = {0, 300, 300, 500, 900}; // by piece type; no pawns here

// 0 on the four central squares, 6 in a corner: the steps from the centre by file and by rank.
int distance_from_centre(square s) {
    int const file = file_of(s);
    int const rank = rank_of(s);
    return std::max(3 - file, file - 4) + std::max(3 - rank, rank - 4);
}

int king_distance(square a, square b) {
    return std::max(std::abs(file_of(a) - file_of(b)), std::abs(rank_of(a) - rank_of(b)));
}

bool only_the_king(bitboard::plain pieces) { return (pieces.word & (pieces.word - 1)) == 0; }

} // namespace

std::optional<int> lone_king_score(chessboard const& board) {
    side strong;
    if (only_the_king(board.side_bitboards[black]))
        strong = white;
    else if (only_the_king(board.side_bitboards[white]))
        strong = black;
    else
        return std::nullopt;
    if (!board.pieces(strong, queen) && !board.pieces(strong, rook)) return std::nullopt;
    // With pawns still on the board the network knows its way (promotion, the mating nets of
    // many pieces) and a flat score here would only hide it.
    if (board.pieces(strong, pawn)) return std::nullopt;

    int score = lone_king_win;
    for (int p = knight; p <= queen; ++p)
        score += material_value[p] * board.pieces(strong, piece_type(p)).count();
    square const bare = board.king_squares[opponent(strong)];
    score += 20 * distance_from_centre(bare);
    score += 20 * (7 - king_distance(board.king_squares[strong], bare));
    return board.side_to_move == strong ? score : -score;
}

} // namespace varnel::eval
