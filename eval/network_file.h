#pragma once
// The evaluation network's file, as the trainer writes it and the engine loads it, and the
// integer evaluation the engine computes from it.
//
// The network: 768 inputs per perspective, one hidden layer of N neurons whose weights both
// perspectives share, SCReLU (clamp(x, 0, 1)^2), and one output read from the side to move's
// neurons and then the other side's. The output is in units of network_scale centipawns.
//
// The file, little-endian throughout:
//   header (32 bytes): "MVNN", u32 version (1), u32 inputs (768), u32 hidden (N), u32 QA (255),
//                      u32 QB (64), u32 scale (400), u32 FNV-1a (32-bit) of the payload
//   payload:           int16 W1[768][N]  round(w * QA), feature-major: feature 0's N weights first
//                      int16 b1[N]       round(b * QA)
//                      int16 W2[2N]      round(w * QB), the side to move's N weights first
//                      int32 b2          round(b * QA * QB)
//
// The trainer clips every float weight and bias to +-network_weight_limit (127/64), so that
//   - an accumulator, b1 plus at most 32 rows of W1, stays within 33 * 506 = 16698: int16 is safe;
//   - |W2| <= 127, so clamp(acc, 0, QA) * W2 <= 255 * 127 = 32385 fits an int16 lane as well.
#include "board/chessboard.h"
#include "board/types.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace varnel::eval {

inline constexpr std::array<char, 4> network_magic{'M', 'V', 'N', 'N'};
inline constexpr std::uint32_t network_version = 1;
inline constexpr int network_inputs = 768;
inline constexpr int network_qa = 255;
inline constexpr int network_qb = 64;
inline constexpr int network_scale = 400;
inline constexpr int network_hidden_step = 16;
inline constexpr int network_max_hidden = 2048;
inline constexpr std::size_t network_header_size = 32;
inline constexpr float network_weight_limit = 127.0f / 64.0f;
// The quantised limits the integer code relies on (see above), which the reader enforces: a file
// beyond them would overflow the 16-bit sums and evaluate wrongly without a sign.
inline constexpr int network_hidden_weight_limit = 506; // |W1|, |b1|: round(127/64 * QA)
inline constexpr int network_output_weight_limit = 127; // |W2|: round(127/64 * QB)
// The largest file the reader takes: the header and the payload of the widest hidden layer.
inline constexpr std::size_t network_largest_file =
    std::size_t(network_header_size) +
    2 * (std::size_t(network_inputs) * network_max_hidden + 3 * std::size_t(network_max_hidden)) +
    4;

// The header's fields after the magic, in file order.
struct network_header {
    std::uint32_t version = network_version;
    std::uint32_t inputs = network_inputs;
    std::uint32_t hidden = 0;
    std::uint32_t qa = network_qa;
    std::uint32_t qb = network_qb;
    std::uint32_t scale = network_scale;
    std::uint32_t checksum = 0;
};

struct quantised_network {
    int hidden = 0;
    std::vector<std::int16_t> w1; // [network_inputs][hidden]
    std::vector<std::int16_t> b1; // [hidden]
    std::vector<std::int16_t> w2; // [2 * hidden]: the side to move's, then the other side's
    std::int32_t b2 = 0;
};

// The input of a piece of `colour` and `type` on `s`, seen by `perspective`: its own pieces first,
// and Black sees the board turned over (a8 becomes a1) so that both sides read it alike.
constexpr int network_feature(side perspective, side colour, piece_type type, square s) {
    return (colour == perspective ? 0 : 384) + type * 64 + (perspective == white ? s : s ^ 56);
}

// The active inputs of `board` from `perspective`, into `out`; their number (one per piece).
int network_features(chessboard const& board, side perspective, std::array<int, 32>& out);

std::uint32_t fnv1a32(std::span<std::uint8_t const> bytes);

// Bytes after the header for `hidden` neurons.
std::size_t network_payload_size(int hidden);

// The whole file. The network must have a hidden size the reader accepts.
std::vector<std::uint8_t> write_network(quantised_network const& net);

// The network of a file's bytes, or why they are not one: a short reason naming the field.
std::variant<quantised_network, std::string> read_network(std::span<std::uint8_t const> bytes);

std::variant<quantised_network, std::string> load_network(std::string const& path);
bool save_network(std::string const& path, quantised_network const& net);

// The engine's evaluation in centipawns from the side to move's view, given the active inputs of
// the side to move and of the other side:
//   acc = b1 + sum of W1 rows (int16), v = clamp(acc, 0, QA), sum = sum of v * v * W2 (int64),
//   out = sum / QA + b2, cp = out * scale / (QA * QB), divisions truncating towards zero.
int quantised_evaluation(quantised_network const& net, std::span<int const> us,
                         std::span<int const> them);
int quantised_evaluation(quantised_network const& net, chessboard const& board);

} // namespace varnel::eval
