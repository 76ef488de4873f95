/*
 * Packs a board into a 32-byte record, unpacks it, and mirrors a record without unpacking it
 * fully. All three functions walk the occupancy from its lowest set bit upwards while an index
 * counts the pieces, and that shared order alone ties each nibble to its square. A change to it in
 * one function must be made in the others.
 */
#include "training/training_record.h"

#include "board/bitboard.h"

#include <algorithm>

namespace varnel::training {

training_record encode_record(chessboard const& board, int score_white, std::uint8_t result_white,
                              std::uint16_t fullmove) {
    training_record r{};
    std::uint64_t const occupied = board.occupied().word;
    for (int i = 0; i < 8; ++i) r[std::size_t(i)] = std::uint8_t(occupied >> (8 * i));
    int index = 0;
    for (std::uint64_t rest = occupied; rest != 0; rest &= rest - 1, ++index) {
        auto const s = bitboard::lowest_square(rest);
        bool const is_black = (board.side_bitboards[black].word >> s) & 1;
        // Piece types stay below 8, which leaves bit 3 for the colour: a black knight is 1 | 8 =
        // 9. The sixth piece, index 5, goes to the high nibble of byte 10.
        auto const nibble = std::uint8_t(board.mailbox[s] | (is_black ? 8 : 0));
        r[std::size_t(8 + index / 2)] |= std::uint8_t(index % 2 ? nibble << 4 : nibble);
    }
    // Clamped before narrowing so that a large score cannot wrap round: 40000 becomes 32767. -300
    // is stored as the bytes 0xD4, 0xFE.
    auto const score = std::uint16_t(std::int16_t(std::clamp(score_white, -32767, 32767)));
    r[24] = std::uint8_t(score);
    r[25] = std::uint8_t(score >> 8);
    r[26] = result_white;
    r[27] = board.side_to_move == white ? 0 : 1;
    r[28] = board.halfmove_clock;
    r[29] = 0;
    r[30] = std::uint8_t(fullmove);
    r[31] = std::uint8_t(fullmove >> 8);
    return r;
}

std::optional<training_position> decode_record(training_record const& r) {
    training_position p;
    p.piece.fill(none);
    std::uint64_t occupied = 0;
    for (int i = 0; i < 8; ++i) occupied |= std::uint64_t(r[std::size_t(i)]) << (8 * i);
    // The piece count must be checked before the loop: a 33rd piece would be read from byte 24,
    // which belongs to the score.
    if (bitboard::popcount(occupied) > 32 || r[26] > 2 || r[27] > 1) return std::nullopt;
    int index = 0;
    for (std::uint64_t rest = occupied; rest != 0; rest &= rest - 1, ++index) {
        auto const s = std::size_t(bitboard::lowest_square(rest));
        std::uint8_t const byte = r[std::size_t(8 + index / 2)];
        std::uint8_t const nibble = index % 2 ? byte >> 4 : byte & 15;
        if ((nibble & 7) > king) return std::nullopt;
        p.piece[s] = piece_type(nibble & 7);
        p.colour[s] = nibble & 8 ? black : white;
    }
    // The cast through 16 bits brings back the sign: 0xD4, 0xFE is -300 again.
    p.score_white = std::int16_t(std::uint16_t(r[24] | r[25] << 8));
    p.result_white = r[26];
    p.side_to_move = r[27] ? black : white;
    p.halfmove_clock = r[28];
    p.fullmove = std::uint16_t(r[30] | r[31] << 8);
    return p;
}

training_record mirrored_record(training_record const& record) {
    // Each piece's nibble by square, then written again in the mirrored squares' order.
    std::array<std::uint8_t, 64> nibble_at{};
    std::uint64_t occupied = 0;
    for (int i = 0; i < 8; ++i) occupied |= std::uint64_t(record[std::size_t(i)]) << (8 * i);
    std::uint64_t mirrored = 0;
    int index = 0;
    // Nothing has validated the record here, so the bound keeps the reads within the 16 piece
    // bytes.
    for (std::uint64_t rest = occupied; rest != 0 && index < 32; rest &= rest - 1, ++index) {
        int const s = bitboard::lowest_square(rest);
        std::uint8_t const byte = record[std::size_t(8 + index / 2)];
        // s ^ 7 flips the file and keeps the rank: b1, square 1, becomes g1, square 6.
        nibble_at[std::size_t(s ^ 7)] = index % 2 ? byte >> 4 : byte & 15;
        mirrored |= std::uint64_t(1) << (s ^ 7);
    }
    training_record out = record;
    for (int i = 0; i < 24; ++i) out[std::size_t(i)] = 0;
    for (int i = 0; i < 8; ++i) out[std::size_t(i)] = std::uint8_t(mirrored >> (8 * i));
    index = 0;
    // Mirroring changes the order of pieces within a rank: those on squares 0 and 2 move to 7 and
    // 5, so the second now comes first.
    for (std::uint64_t rest = mirrored; rest != 0; rest &= rest - 1, ++index) {
        std::uint8_t const nibble = nibble_at[std::size_t(bitboard::lowest_square(rest))];
        out[std::size_t(8 + index / 2)] |= std::uint8_t(index % 2 ? nibble << 4 : nibble);
    }
    return out;
}

} // namespace varnel::training
