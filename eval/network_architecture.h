#pragma once
// The evaluation network's shape, in one place: the engine's inference is compiled for it and the
// trainer (training/network_model.h) trains it, so the two cannot disagree on what an input means.
// A net file states the shape it was trained for and the engine loads only its own
// (eval/network_file.h).
//
// Inputs. Each perspective sees 768 inputs per king bucket: (bucket of its own king, piece of
// either colour, of six types, on 64 squares), its own pieces first, Black seeing the board turned
// over so that both sides read it alike. With network_mirrored, the board is also turned left to
// right, for that perspective, whenever its king stands on the e-h files: the king is then always
// on the a-d files, chess being the same game mirrored so but for castling (which the net does not
// see), and each weight learns from twice the positions. The king's square picks the bucket from
// network_king_bucket_of, indexed by the king's square as the perspective sees it (a1 its own
// corner). Kings near their own corner get buckets of their own: where the king shelters decides
// most of what the other pieces are worth.
//
// Layers. One hidden layer of network_hidden neurons per perspective, whose weights both
// perspectives share, SCReLU (clamp(x, 0, 1)^2), and network_output_buckets outputs of which the
// material picks one: the pieces on the board (kings included), (pieces - 2) / divisor, so that
// an endgame is judged by weights of its own.
#include "board/types.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace varnel::eval {

inline constexpr int network_inputs_per_bucket = 768;

// The king's bucket by its square from its own side, rank 1 first. Mirrored layouts use files a-d
// only; the table is written out whole all the same, as the board looks.
inline constexpr std::array<std::uint8_t, 64> network_king_bucket_of{
    0, 0, 0, 0, 0, 0, 0, 0, // rank 1
    0, 0, 0, 0, 0, 0, 0, 0, //
    0, 0, 0, 0, 0, 0, 0, 0, //
    0, 0, 0, 0, 0, 0, 0, 0, //
    0, 0, 0, 0, 0, 0, 0, 0, //
    0, 0, 0, 0, 0, 0, 0, 0, //
    0, 0, 0, 0, 0, 0, 0, 0, //
    0, 0, 0, 0, 0, 0, 0, 0, // rank 8
};
inline constexpr bool network_mirrored = false;
inline constexpr int network_hidden = 512;
inline constexpr int network_output_buckets = 8;

inline constexpr int network_king_buckets =
    1 + *std::max_element(network_king_bucket_of.begin(), network_king_bucket_of.end());
inline constexpr int network_inputs = network_king_buckets * network_inputs_per_bucket;

// The pieces that share an output bucket: 32 pieces in network_output_buckets equal steps.
inline constexpr int network_output_divisor =
    (32 + network_output_buckets - 1) / network_output_buckets;

static_assert(network_hidden > 0 && network_hidden % 16 == 0 && network_hidden <= 2048,
              "the vector code takes 16 lanes a step, and the output sums fit 2048 lanes");
static_assert(network_output_buckets >= 1 && network_output_buckets <= 16);
static_assert((32 - 2) / network_output_divisor < network_output_buckets);
// A table whose bucket on a square differs from its mirror's would be read in half only.
static_assert([] {
    if (!network_mirrored) return true;
    for (int s = 0; s < 64; ++s)
        if (network_king_bucket_of[std::size_t(s)] != network_king_bucket_of[std::size_t(s ^ 7)])
            return false;
    return true;
}());

// The output bucket of a position with `pieces` pieces, both kings included (2 to 32).
constexpr int network_output_bucket(int pieces) {
    return std::clamp((pieces - 2) / network_output_divisor, 0, network_output_buckets - 1);
}

// What a perspective's king decides of its inputs: the bucket's first input and the squares'
// orientation (xor with the square: 56 turns the board over, 7 left to right).
struct king_view {
    int base = 0;
    int flip = 0;
    friend constexpr bool operator==(king_view, king_view) = default;
};

constexpr king_view network_king_view(side perspective, square king) {
    int const own = perspective == white ? king : king ^ 56;
    int const mirror = network_mirrored && (own & 7) >= 4 ? 7 : 0;
    return {network_king_bucket_of[std::size_t(own ^ mirror)] * network_inputs_per_bucket,
            (perspective == white ? 0 : 56) ^ mirror};
}

// The input of a piece of `colour` and `type` on `s`, seen by `perspective` whose king view is
// `view`.
constexpr int network_feature(king_view view, side perspective, side colour, piece_type type,
                              square s) {
    return view.base + (colour == perspective ? 0 : 384) + type * 64 + (s ^ view.flip);
}

// The same from the perspective's king square.
constexpr int network_feature(side perspective, square king, side colour, piece_type type,
                              square s) {
    return network_feature(network_king_view(perspective, king), perspective, colour, type, s);
}

// A digest of the layout (the bucket of every king square and side of the board, the output
// bucket of every piece count), which a net file carries so that a net trained for another table
// of the same sizes is refused rather than misread.
constexpr std::uint32_t network_layout_digest() {
    std::uint32_t h = 2166136261u;
    auto const mix = [&h](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) h = (h ^ ((v >> (8 * i)) & 0xFF)) * 16777619u;
    };
    for (int s = 0; s < 64; ++s) {
        auto const view = network_king_view(white, square(s));
        mix(std::uint32_t(view.base));
        mix(std::uint32_t(view.flip));
    }
    for (int pieces = 2; pieces <= 32; ++pieces) mix(std::uint32_t(network_output_bucket(pieces)));
    return h;
}

} // namespace varnel::eval
