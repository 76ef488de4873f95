#pragma once
// One training position in 32 bytes, the form self-play writes for the network's trainer.
//
//   bytes  0-7   occupancy: bit s set when square s (a1 = 0, h8 = 63) holds a piece
//   bytes  8-23  the pieces, one nibble each, in the order of the occupancy's set bits from the
//                lowest square up, the first in the low nibble of byte 8: bit 3 the colour
//                (0 White, 1 Black), bits 0-2 the piece type (0 pawn, 1 knight, 2 bishop,
//                3 rook, 4 queen, 5 king); unused nibbles 0
//   bytes 24-25  the search's score, from White's view, centipawns, little-endian signed
//   byte  26     the game's result from White's view: 0 lost, 1 drawn, 2 won
//   byte  27     the side to move: 0 White, 1 Black
//   byte  28     the halfmove clock
//   byte  29     reserved, 0
//   bytes 30-31  the fullmove number, little-endian
//
// Castling rights and the en passant file are not kept: the network does not see them. Every
// field is written byte by byte, so files read the same on every machine.
#include "board/chessboard.h"

#include <array>
#include <cstdint>
#include <optional>

namespace varnel::training {

inline constexpr std::size_t training_record_size = 32;
using training_record = std::array<std::uint8_t, training_record_size>;

// A decoded record: what the trainer needs of a position.
struct training_position {
    std::array<piece_type, 64> piece{}; // none where empty
    std::array<side, 64> colour{};      // meaningful where piece != none
    side side_to_move = white;
    int score_white = 0;
    std::uint8_t result_white = 1; // 0 lost, 1 drawn, 2 won
    std::uint8_t halfmove_clock = 0;
    std::uint16_t fullmove = 1;
};

// The record of `board` with its search score and game result (both from White's view; the result
// 0, 1 or 2 as above). The board holds at most 32 pieces, as every legal position does.
training_record encode_record(chessboard const& board, int score_white, std::uint8_t result_white,
                              std::uint16_t fullmove);

// The same record with the board turned left to right (the a-file becomes the h-file). Chess
// is the same game mirrored so but for castling, which the records do not keep, so the trainer
// may learn from both.
training_record mirrored_record(training_record const& record);

// The position of a record; nothing when the record cannot be one (more than 32 pieces, an
// unknown piece, a result above 2, a side above 1).
std::optional<training_position> decode_record(training_record const& record);

} // namespace varnel::training
