#pragma once
// The evaluation network in floating point, as the trainer holds it (eval/network_file.h has the
// layers and the integer form the engine runs), and what the trainer reads of a training record.
#include "eval/network_file.h"
#include "training/training_record.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace varnel::training {

// splitmix64: a small generator whose sequence is the same on every platform and library, for
// the trainer's initial weights and its shuffles.
struct splitmix_random {
    std::uint64_t state = 0;
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    // Uniform in [-limit, limit).
    float uniform(float limit) {
        double const unit = double(next() >> 11) * 0x1.0p-53;
        return float((2 * unit - 1) * limit);
    }
};

// With king buckets, the trainer adds to each bucket's inputs a shared one for the same piece on
// the same square whatever the bucket (a factoriser): what holds for every king position is then
// learnt from all positions, and a bucket's own rows learn only what differs there. Few positions
// reach some buckets; without it their rows would stay near their random start. The quantised
// file holds the sums, so the engine never sees the shared rows.
inline constexpr int network_factor_rows =
    eval::network_king_buckets > 1 ? eval::network_inputs_per_bucket : 0;

// The shared row of an input.
constexpr std::size_t factor_row(std::size_t feature) {
    return std::size_t(eval::network_inputs) + feature % eval::network_inputs_per_bucket;
}

// Every parameter in one array, so that the optimiser, the clipping and the checkpoints handle
// them alike: W1 [eval::network_inputs][hidden], the shared rows [network_factor_rows][hidden]
// (so that the shared row r is W1's row network_inputs + r), b1 [hidden], W2 [output
// buckets][2 * hidden] (per bucket the side to move's first), b2 [output buckets]. The inputs and
// the output buckets are the build's (eval/network_architecture.h), as the engine reads them; only
// the hidden size is free, for the trainer's tests (the engine loads eval::network_hidden only).
struct network_model {
    int hidden = 0;
    std::vector<float> values;

    std::size_t w1_offset() const { return 0; }
    std::size_t b1_offset() const {
        return std::size_t(eval::network_inputs + network_factor_rows) * std::size_t(hidden);
    }
    std::size_t w2_offset() const { return b1_offset() + std::size_t(hidden); }
    std::size_t b2_offset() const {
        return w2_offset() + std::size_t(eval::network_output_buckets) * 2 * std::size_t(hidden);
    }

    float const* w1() const { return values.data(); }
    float const* b1() const { return values.data() + b1_offset(); }
    // The output weights of `bucket`: the side to move's hidden, then the other side's.
    float const* w2(int bucket = 0) const {
        return values.data() + w2_offset() + std::size_t(bucket) * 2 * std::size_t(hidden);
    }
    float b2(int bucket = 0) const { return values[b2_offset() + std::size_t(bucket)]; }
};

inline std::size_t network_parameter_count(int hidden) {
    auto const n = std::size_t(hidden);
    auto const outputs = std::size_t(eval::network_output_buckets);
    return std::size_t(eval::network_inputs + network_factor_rows) * n + n + outputs * 2 * n +
           outputs;
}

// Whether the trainer and the file can take `hidden` neurons.
inline bool network_hidden_allowed(int hidden) {
    return hidden > 0 && hidden <= eval::network_max_hidden &&
           hidden % eval::network_hidden_step == 0;
}

// A fresh network: W1 and b1 uniform in +-1/sqrt(768) (a position lights one bucket's inputs),
// W2 uniform in +-1/sqrt(2 * hidden), b2 0; with shared rows, those are drawn and the buckets'
// own start at 0, so that every bucket starts as the same net. The same seed gives the same
// network.
network_model make_network(int hidden, std::uint64_t seed);

// Keeps every parameter within what the quantised file holds (eval::network_weight_limit).
void clip_network(network_model& model);

// The integer net: each input's row plus its shared one, clipped to the file's range (a sum of
// two clipped rows can exceed it).
eval::quantised_network quantise(network_model const& model);

// The active inputs of a record, the side to move's and the other side's (one per piece each),
// and the output bucket its material picks.
struct record_features {
    std::array<std::uint16_t, 32> us{};
    std::array<std::uint16_t, 32> them{};
    int count = 0;
    int bucket = 0;
};

// The record must be one decode_record accepts (the loader keeps only those), with both kings.
record_features features_of(training_record const& record);

// What the network is taught for a record, a win chance from the side to move's view:
// lambda * result + (1 - lambda) * sigmoid(score / scale).
float training_target(training_record const& record, float lambda);

inline float sigmoid(float x) { return 1.0f / (1.0f + std::exp(-x)); }

// The network's output for the inputs and output bucket, in units of eval::network_scale
// centipawns. `scratch` holds 2 * hidden floats and ends up with the accumulators clamped to
// [0, 1] (the side to move's first): what the activation squares.
float network_output(network_model const& model, std::span<std::uint16_t const> us,
                     std::span<std::uint16_t const> them, int bucket, float* scratch);
float network_output(network_model const& model, record_features const& features);

// to[j] += from[j] for j < n. The arrays must not overlap: told so, the compiler adds them a
// vector at a time without checking first (a check it made at run time took the scalar path).
inline void add_row(float* __restrict to, float const* __restrict from, std::size_t n) {
    for (std::size_t j = 0; j < n; ++j) to[j] += from[j];
}

} // namespace varnel::training
