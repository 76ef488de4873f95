/*
 * Holds the float side of the network: its starting values, its forward pass, and its conversion
 * to the engine's integers. A record becomes two feature lists, one per perspective with the side
 * to move first, and network_output sums their rows into two halves of a scratch buffer, clamps
 * them and weighs their squares. Where factor rows exist, a feature's weights are its own row plus
 * a shared one; the forward pass adds both and quantise folds them into one, so the two must stay
 * in step.
 */
#include "training/network_model.h"

#include "board/bitboard.h"

#include <algorithm>
#include <cmath>

namespace varnel::training {

namespace {

// The products of the clamped activations squared with the weights, summed in sixteen running
// sums so that the compiler can keep them in vector registers (one float sum would have to be
// added up in order). The clamping is a loop of its own: inside this one it stops the
// vectorisation.
float squared_dot(float const* __restrict c, float const* __restrict w, std::size_t n) {
    float part[16] = {};
    // Steps by whole blocks of sixteen, so n, the hidden size, must be a multiple of 16; otherwise
    // the last block reads past both arrays.
    for (std::size_t j = 0; j < n; j += 16)
        for (std::size_t k = 0; k < 16; ++k) part[k] += c[j + k] * c[j + k] * w[j + k];
    float sum = 0;
    for (float p : part) sum += p;
    return sum;
}

void accumulate(float* acc, float const* bias, float const* w1,
                std::span<std::uint16_t const> features, std::size_t n) {
    std::copy(bias, bias + n, acc);
    for (std::uint16_t f : features) {
        add_row(acc, w1 + std::size_t(f) * n, n);
        if constexpr (network_factor_rows > 0) add_row(acc, w1 + factor_row(f) * n, n);
    }
}

} // namespace

network_model make_network(int hidden, std::uint64_t seed) {
    network_model m;
    m.hidden = hidden;
    m.values.assign(network_parameter_count(hidden), 0.0f);
    splitmix_random rng{seed};
    float const first = 1.0f / std::sqrt(float(eval::network_inputs_per_bucket));
    float const second = 1.0f / std::sqrt(2.0f * float(hidden));
    // Everything before the output weights gets the first scale. The output biases, from b2_offset
    // on, stay zero.
    for (std::size_t i = 0; i < m.w2_offset(); ++i) m.values[i] = rng.uniform(first);
    for (std::size_t i = m.w2_offset(); i < m.b2_offset(); ++i) m.values[i] = rng.uniform(second);
    // The inputs' own rows start at zero, so that at first the factor rows alone tell features
    // apart.
    if constexpr (network_factor_rows > 0)
        std::fill_n(m.values.begin(), std::size_t(eval::network_inputs) * std::size_t(hidden),
                    0.0f);
    return m;
}

void clip_network(network_model& model) {
    for (float& v : model.values)
        v = std::min(std::max(v, -eval::network_weight_limit), eval::network_weight_limit);
}

eval::quantised_network quantise(network_model const& model) {
    auto const to_int16 = [](float v, int q) {
        // Rounds to nearest and keeps the range symmetric: -32768 never occurs.
        return std::int16_t(std::clamp<long>(std::lround(double(v) * q), -32767, 32767));
    };
    eval::quantised_network net;
    net.hidden = model.hidden;
    auto const n = std::size_t(model.hidden);
    net.w1.resize(std::size_t(eval::network_inputs) * n);
    net.b1.resize(n);
    net.w2.resize(std::size_t(eval::network_output_buckets) * 2 * n);
    net.b2.resize(std::size_t(eval::network_output_buckets));
    float const limit = eval::network_weight_limit;
    for (std::size_t i = 0; i < net.w1.size(); ++i) {
        float w = model.w1()[i];
        // i / n is the input and i % n the hidden unit: with n = 16, i = 35 is input 2, unit 3.
        // Two clipped weights can add up to twice the limit, hence the clamp after the sum.
        if constexpr (network_factor_rows > 0) w += model.w1()[factor_row(i / n) * n + i % n];
        net.w1[i] = to_int16(std::clamp(w, -limit, limit), eval::network_qa);
    }
    for (std::size_t i = 0; i < n; ++i) net.b1[i] = to_int16(model.b1()[i], eval::network_qa);
    for (std::size_t i = 0; i < net.w2.size(); ++i)
        net.w2[i] = to_int16(model.w2()[i], eval::network_qb);
    for (int b = 0; b < eval::network_output_buckets; ++b)
        net.b2[std::size_t(b)] =
            std::int32_t(std::lround(double(model.b2(b)) * eval::network_qa * eval::network_qb));
    return net;
}

record_features features_of(training_record const& r) {
    record_features f;
    std::uint64_t occupied = 0;
    for (int i = 0; i < 8; ++i) occupied |= std::uint64_t(r[std::size_t(i)]) << (8 * i);
    bool const black_to_move = r[27] != 0;
    // The pieces first: every input depends on where its perspective's king stands.
    std::array<std::uint8_t, 32> nibbles{};
    std::array<square, 32> squares{};
    std::array<square, 2> kings{};
    int count = 0;
    // Pieces are taken from the lowest square up, in the order their nibbles are packed, low half
    // first: piece 5 is the high half of byte 10. The bound of 32 keeps the arrays from
    // overflowing.
    for (; occupied != 0 && count < 32; occupied &= occupied - 1, ++count) {
        auto const s = bitboard::lowest_square(occupied);
        std::uint8_t const byte = r[std::size_t(8 + count / 2)];
        std::uint8_t const nibble = count % 2 ? byte >> 4 : byte & 15;
        nibbles[std::size_t(count)] = nibble;
        squares[std::size_t(count)] = s;
        if ((nibble & 7) == king) kings[nibble & 8 ? black : white] = s;
    }
    side const us = black_to_move ? black : white;
    eval::king_view const mine = eval::network_king_view(us, kings[us]);
    eval::king_view const theirs = eval::network_king_view(opponent(us), kings[opponent(us)]);
    for (int k = 0; k < count; ++k) {
        std::uint8_t const nibble = nibbles[std::size_t(k)];
        auto const type = piece_type(nibble & 7);
        side const colour = nibble & 8 ? black : white;
        auto const s = squares[std::size_t(k)];
        // Slot k describes the same piece in both lists, seen from each side's king.
        f.us[std::size_t(k)] = std::uint16_t(eval::network_feature(mine, us, colour, type, s));
        f.them[std::size_t(k)] =
            std::uint16_t(eval::network_feature(theirs, opponent(us), colour, type, s));
    }
    f.count = count;
    f.bucket = eval::network_output_bucket(count);
    return f;
}

// The target is from the side to move's view. With black to move, a white win (byte 26 = 2), score
// 0 and lambda 0.5, it is 0.5 * 0 + 0.5 * 0.5 = 0.25.
float training_target(training_record const& r, float lambda) {
    bool const black_to_move = r[27] != 0;
    // Signed and low byte first: 0x9C, 0xFF gives -100.
    int const score_white = std::int16_t(std::uint16_t(r[24] | r[25] << 8));
    float const result_white = float(r[26]) * 0.5f;
    float const result = black_to_move ? 1.0f - result_white : result_white;
    float const score = float(black_to_move ? -score_white : score_white);
    return lambda * result + (1.0f - lambda) * sigmoid(score / float(eval::network_scale));
}

// scratch must hold twice the hidden size; on return it contains the clamped activations, the side
// to move's half first. Swapping us and them changes the result, as each half has its own output
// weights.
float network_output(network_model const& model, std::span<std::uint16_t const> us,
                     std::span<std::uint16_t const> them, int bucket, float* scratch) {
    auto const n = std::size_t(model.hidden);
    accumulate(scratch, model.b1(), model.w1(), us, n);
    accumulate(scratch + n, model.b1(), model.w1(), them, n);
    for (std::size_t j = 0; j < 2 * n; ++j) scratch[j] = std::clamp(scratch[j], 0.0f, 1.0f);
    float const* w2 = model.w2(bucket);
    return squared_dot(scratch, w2, n) + squared_dot(scratch + n, w2 + n, n) + model.b2(bucket);
}

float network_output(network_model const& model, record_features const& f) {
    std::vector<float> scratch(2 * std::size_t(model.hidden));
    auto const count = std::size_t(f.count);
    return network_output(model, std::span(f.us.data(), count), std::span(f.them.data(), count),
                          f.bucket, scratch.data());
}

} // namespace varnel::training
