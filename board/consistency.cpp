/*
 * Compares the board's redundant forms with one another and gives the first disagreement as text.
 * The order matters: the set checks come first and later steps rely on them, such as rebuilding
 * the occupancy from the side sets and finding the checkers from piece sets and king squares. The
 * debug wrapper prints the text and aborts.
 */
#include "board/consistency.h"

#include "movegen/attacks.h"

#include <cstdio>
#include <cstdlib>

namespace varnel {

std::string check_consistency(chessboard const& board) {
    using bitboard::plain;
    if ((board.side_bitboards[white] & board.side_bitboards[black]).any())
        return "a square is in both side sets";
    plain all_pieces;
    for (int p = pawn; p <= king; ++p) {
        for (int q = p + 1; q <= king; ++q)
            if ((board.piece_bitboards[p] & board.piece_bitboards[q]).any())
                return "a square is in two piece sets";
        all_pieces |= board.piece_bitboards[p];
    }
    plain const occupied = board.occupied();
    if (all_pieces != occupied) return "piece sets and side sets differ";
    for (int s = 0; s < 64; ++s) {
        piece_type const p = board.mailbox[s];
        bool const in_set = p != none && board.piece_bitboards[p].test(square(s));
        // An empty square must be in neither side set, an occupied one in its own piece set and in
        // a side set; the piece sets are already known to be disjoint, so no other type can claim
        // it.
        if (p == none ? occupied.test(square(s)) : !in_set || !occupied.test(square(s)))
            return "mailbox disagrees with the bitboards on square " + std::to_string(s);
    }
    bitboard::rotated rebuilt;
    for (square s : occupied) rebuilt.set(s);
    if (!(rebuilt == board.occupancy)) return "rotated occupancy disagrees with the side sets";
    for (side c : {white, black}) {
        // Counting comes first because the lowest bit of an empty set has no meaning.
        if (board.pieces(c, king).count() != 1) return "a side has not exactly one king";
        if (board.pieces(c, king).lowest() != board.king_squares[c]) return "wrong king square";
    }
    if (!(compute_key(board) == board.key)) return "key differs from the key computed from scratch";
    if (board.move_history.size() != board.key_history.size()) return "histories differ in length";
    if (board.castling_rights[white] > 3 || board.castling_rights[black] > 3)
        return "castling rights out of range";
    if (board.en_passant_file > no_en_passant) return "en passant file out of range";

    square const k = board.king_squares[board.side_to_move];
    side const enemy = opponent(board.side_to_move);
    auto const& o = board.occupancy;
    plain const attackers =
        (board.pieces(enemy, pawn) & pawn_attacks(k, board.side_to_move)) |
        (board.pieces(enemy, knight) & attacked_by_knight(k)) |
        ((board.pieces(enemy, bishop) | board.pieces(enemy, queen)) & attacked_by_bishop(k, o)) |
        ((board.pieces(enemy, rook) | board.pieces(enemy, queen)) & attacked_by_rook(k, o));
    plain listed;
    for (square s : board.checkers) listed.set(s);
    // Comparing the sets alone would miss a duplicate: a list holding square 60 twice gives a set
    // of one, but its size is 2 against a count of 1.
    if (listed != attackers || std::size_t(attackers.count()) != board.checkers.size())
        return "checkers list is wrong";
    return {};
}

#ifndef NDEBUG
void debug_check_consistency(chessboard const& board) {
    if (auto const problem = check_consistency(board); !problem.empty()) {
        std::fprintf(stderr, "inconsistent board: %s\n", problem.c_str());
        std::abort();
    }
}
#endif

} // namespace varnel
