#pragma once
// The evaluation network's file, as the trainer writes it and the engine loads it, and the
// integer evaluation the engine computes from it. The shape (king buckets, mirroring, hidden
// size, output buckets) is the build's, eval/network_architecture.h; a file of another shape is
// refused with what it holds.
//
// The file, little-endian throughout:
//   header (48 bytes): "MVNN", u32 version (2), u32 inputs per king bucket (768), u32 king
//                      buckets K, u32 mirrored (0 or 1), u32 hidden (N), u32 output buckets B,
//                      u32 QA (255), u32 QB (64), u32 scale (400), u32 the layout's digest
//                      (network_layout_digest), u32 FNV-1a (32-bit) of the payload
//   payload:           int16 W1[K * 768][N]  round(w * QA), feature-major: feature 0's N first
//                      int16 b1[N]           round(b * QA)
//                      int16 W2[B][2N]       round(w * QB), per bucket the side to move's first
//                      int32 b2[B]           round(b * QA * QB)
// Version 1 was the same without buckets: a 32-byte header ("MVNN", 1, 768, N, QA, QB, scale,
// checksum) and one output.
//
// The trainer clips every float weight and bias to +-network_weight_limit (127/64), so that
//   - an accumulator, b1 plus at most 32 rows of W1, stays within 33 * 506 = 16698: int16 is safe;
//   - |W2| <= 127, so clamp(acc, 0, QA) * W2 <= 255 * 127 = 32385 fits an int16 lane as well.
#include "board/chessboard.h"
#include "board/types.h"
#include "eval/network_architecture.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace varnel::eval {

inline constexpr std::array<char, 4> network_magic{'M', 'V', 'N', 'N'};
inline constexpr std::uint32_t network_version = 2;
inline constexpr int network_qa = 255;
inline constexpr int network_qb = 64;
inline constexpr int network_scale = 400;
inline constexpr int network_hidden_step = 16;
inline constexpr int network_max_hidden = 2048;
inline constexpr std::size_t network_header_size = 48;
inline constexpr float network_weight_limit = 127.0f / 64.0f;
// The quantised limits the integer code relies on (see above), which the reader enforces: a file
// beyond them would overflow the 16-bit sums and evaluate wrongly without a sign.
inline constexpr int network_hidden_weight_limit = 506; // |W1|, |b1|: round(127/64 * QA)
inline constexpr int network_output_weight_limit = 127; // |W2|: round(127/64 * QB)
// Bytes after the header for `hidden` neurons.
constexpr std::size_t network_payload_size(int hidden) {
    auto const n = std::size_t(hidden);
    auto const outputs = std::size_t(network_output_buckets);
    return 2 * (std::size_t(network_inputs) * n + n + outputs * 2 * n) + 4 * outputs;
}

// The largest file the reader takes: the header and the payload of the build's shape.
inline constexpr std::size_t network_largest_file =
    network_header_size + network_payload_size(network_hidden);

// The header's fields after the magic, in file order.
struct network_header {
    std::uint32_t version = network_version;
    std::uint32_t inputs_per_bucket = network_inputs_per_bucket;
    std::uint32_t king_buckets = network_king_buckets;
    std::uint32_t mirrored = network_mirrored;
    std::uint32_t hidden = network_hidden;
    std::uint32_t output_buckets = network_output_buckets;
    std::uint32_t qa = network_qa;
    std::uint32_t qb = network_qb;
    std::uint32_t scale = network_scale;
    std::uint32_t layout = network_layout_digest();
    std::uint32_t checksum = 0;
};

// The weights of the build's shape. `hidden` is network_hidden in every net the engine loads;
// the trainer's tests quantise smaller ones, which the reference evaluation below takes too.
struct quantised_network {
    int hidden = network_hidden;
    std::vector<std::int16_t> w1; // [network_inputs][hidden]
    std::vector<std::int16_t> b1; // [hidden]
    // [network_output_buckets][2 * hidden]: per bucket the side to move's, then the other side's
    std::vector<std::int16_t> w2;
    std::vector<std::int32_t> b2; // [network_output_buckets]
};

// A network of `hidden` neurons with every weight 0, to be filled in.
quantised_network zero_network(int hidden = network_hidden);

// The active inputs of `board` from `perspective`, into `out`; their number (one per piece).
int network_features(chessboard const& board, side perspective, std::array<int, 32>& out);

std::uint32_t fnv1a32(std::span<std::uint8_t const> bytes);

// The whole file.
std::vector<std::uint8_t> write_network(quantised_network const& net);

// The network of a file's bytes, or why they are not one: a short reason naming the field. Only
// the build's shape is taken (network_architecture.h); a file of an older version says so.
std::variant<quantised_network, std::string> read_network(std::span<std::uint8_t const> bytes);

std::variant<quantised_network, std::string> load_network(std::string const& path);
bool save_network(std::string const& path, quantised_network const& net);

// The engine's evaluation in centipawns from the side to move's view, given the active inputs of
// the side to move and of the other side and the output bucket:
//   acc = b1 + sum of W1 rows (int16), v = clamp(acc, 0, QA), sum = sum of v * v * W2[bucket]
//   (int64), out = sum / QA + b2[bucket], cp = out * scale / (QA * QB), divisions truncating
//   towards zero.
int quantised_evaluation(quantised_network const& net, std::span<int const> us,
                         std::span<int const> them, int bucket);
int quantised_evaluation(quantised_network const& net, chessboard const& board);

} // namespace varnel::eval
