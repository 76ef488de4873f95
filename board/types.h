#pragma once
// The small value types every part of the engine passes around.
//
// square: 0..63, square = rank * 8 + file; a1 = 0, h1 = 7, a8 = 56, h8 = 63.
// move (16 bits):
//   15-10 from square | 9-4 to square | 3-2 kind | 1-0 promotion piece (piece_type - 1)
//   kind: 0 normal, 1 promotion, 2 en passant, 3 castling. The value 0 is the null move.
//   Generation yields normal (castling as the king's two-file step), promotion and en_passant;
//   making a move ORs in the castling / en passant kind bits of the copy it records.
//   Under Chess960 rules a castling is generated as the king moving onto its own rook's square
//   (a king already on its destination would otherwise move from a square to itself).
#include <array>
#include <cstdint>

namespace varnel {

using square = std::uint8_t;

enum side : std::uint8_t { white = 0, black = 1 };

enum piece_type : std::uint8_t { pawn = 0, knight, bishop, rook, queen, king, none };

using move = std::uint16_t;

enum move_kind : std::uint8_t { normal = 0, promotion = 1, en_passant = 2, castling = 3 };

// Castling rights of one side (one byte): bit 0 king side, bit 1 queen side.
inline constexpr std::uint8_t king_side = 1;
inline constexpr std::uint8_t queen_side = 2;

// En passant file (one byte): 0..7 the file of a pawn that has just advanced two squares, 8 none.
inline constexpr std::uint8_t no_en_passant = 8;

constexpr side opponent(side s) { return side((s + 1) & 1); }

constexpr square make_square(int file, int rank) { return square(rank * 8 + file); }
constexpr int file_of(square s) { return s & 7; }
constexpr int rank_of(square s) { return s >> 3; }

constexpr move make_move(square from, square to, move_kind kind = normal, int promotion_bits = 0) {
    return move(from << 10 | to << 4 | kind << 2 | promotion_bits);
}
constexpr move make_promotion(square from, square to, piece_type piece) {
    return make_move(from, to, promotion, piece - 1);
}
constexpr square move_from(move m) { return square(m >> 10); }
constexpr square move_to(move m) { return square((m >> 4) & 63); }
constexpr move_kind kind_of(move m) { return move_kind((m >> 2) & 3); }
constexpr piece_type promotion_piece(move m) { return piece_type((m & 3) + 1); }
constexpr bool is_null_move(move m) { return move_from(m) == move_to(m); }

struct castling_move {
    move king_move;
    square rook_from;
    square rook_to;
};

// The four castlings, looked up by the king's from and to squares.
inline constexpr std::array<castling_move, 4> castling_table{{
    {make_move(4, 6), 7, 5},
    {make_move(4, 2), 0, 3},
    {make_move(60, 62), 63, 61},
    {make_move(60, 58), 56, 59},
}};

// Where the king and the rook of a castling land, whatever squares they started from.
constexpr square castled_king_square(side c, bool king_side_castling) {
    return make_square(king_side_castling ? 6 : 2, c == white ? 0 : 7);
}
constexpr square castled_rook_square(side c, bool king_side_castling) {
    return make_square(king_side_castling ? 5 : 3, c == white ? 0 : 7);
}

// The castling record of a king move, or nullptr when the move is not a castling.
constexpr castling_move const* find_castling(square from, square to) {
    for (auto const& c : castling_table)
        if (move_from(c.king_move) == from && move_to(c.king_move) == to) return &c;
    return nullptr;
}

} // namespace varnel
