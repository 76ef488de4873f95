/*
 * Trains the network in a repeated cycle: an epoch's positions are drawn as indices and cut into
 * batches, and each batch's gradient drives one optimiser step. Parameters, moments and gradients
 * are flat arrays with one layout, so an index means the same weight in all of them. Threads share
 * the work by slices computed from sizes alone, and each writes only its own buffer, slot or
 * slice, so no locks are needed. The training state carries the step count, epochs done and seed,
 * from which a resumed run finds its next positions.
 */
#include "training/network_training.h"

#include "dorn/file_bytes.h"

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cmath>
#include <limits>
#include <numeric>
#include <thread>

namespace varnel::training {

namespace {

// Runs body(t) for t in [0, threads), t = 0 on the calling thread, and waits for all of them.
template <class Body>
void in_parallel(unsigned threads, Body const& body) {
    // The workers hold `body` by reference, which lasts because they are joined before the return;
    // `t` is copied because the loop goes on changing it. With `threads` 0 or 1 no worker starts
    // and body(0) runs alone.
    std::vector<std::thread> workers;
    for (unsigned t = 1; t < threads; ++t) workers.emplace_back([&body, t] { body(t); });
    body(0u);
    for (auto& w : workers) w.join();
}

// The t-th of `parts` nearly equal slices of [0, n).
std::size_t slice_begin(std::size_t n, unsigned t, unsigned parts) { return n * t / parts; }

// Adds one position's share of the batch's gradient (`scale` = 1 / batch size) to `grad`, and
// returns its squared error. `scratch` holds 4 * hidden floats.
double add_position_gradient(network_model const& model, training_record const& record,
                             float lambda, float scale, float* __restrict grad,
                             float* __restrict scratch) {
    auto const n = std::size_t(model.hidden);
    record_features const f = features_of(record);
    auto const count = std::size_t(f.count);
    float* __restrict clamped = scratch;
    float* __restrict delta = scratch + 2 * n;
    // The forward pass leaves its clamped accumulators in the first 2 * n floats of `scratch`, and
    // the backward pass below reads them there; `delta` takes the other 2 * n.
    float const out = network_output(model, std::span(f.us.data(), count),
                                     std::span(f.them.data(), count), f.bucket, clamped);
    float const s = sigmoid(out);
    float const error = s - training_target(record, lambda);
    // With out = 0 and target = 1, s is 0.5 and error -0.5, so g = -0.25 * scale: negative, and a
    // step against it raises the output.
    float const g = 2 * error * s * (1 - s) * scale; // d loss / d out

    // Only the output bucket of the record's material takes part.
    float const* __restrict w2 = model.w2(f.bucket);
    float* __restrict gw2 = grad + model.w2_offset() + std::size_t(f.bucket) * 2 * n;
    for (std::size_t j = 0; j < 2 * n; ++j) {
        float const c = clamped[j];
        // The output weight multiplies the squared activation, so its slope is c * c.
        gw2[j] += g * c * c;
        // SCReLU's slope: 2x inside (0, 1), flat outside (c is 0 below, 1 above).
        delta[j] = (c < 1.0f ? c : 0.0f) * (2 * g) * w2[j];
    }
    grad[model.b2_offset() + std::size_t(f.bucket)] += g;

    // Both sides' accumulators start from the same b1, so each bias collects the deltas of both
    // halves.
    float* __restrict gb1 = grad + model.b1_offset();
    for (std::size_t j = 0; j < n; ++j) gb1[j] += delta[j] + delta[n + j];
    // Only the rows of the active inputs get a gradient: about 30 of the 768 per side.
    for (std::size_t k = 0; k < count; ++k) add_row(grad + std::size_t(f.us[k]) * n, delta, n);
    // The other side's inputs pick rows of the same W1, but with the second half of `delta`; a row
    // active for both sides gathers both.
    for (std::size_t k = 0; k < count; ++k)
        add_row(grad + std::size_t(f.them[k]) * n, delta + n, n);
    // A shared row takes the same delta as the bucket's own row, because the two are summed. With
    // 768 inputs per bucket, input 800 goes to shared row 32. Without shared rows, this index
    // would run into b1 and beyond, so the block must then drop out.
    if constexpr (network_factor_rows > 0) {
        for (std::size_t k = 0; k < count; ++k) add_row(grad + factor_row(f.us[k]) * n, delta, n);
        for (std::size_t k = 0; k < count; ++k)
            add_row(grad + factor_row(f.them[k]) * n, delta + n, n);
    }
    // The error is returned without `scale`, unlike the gradient; batch_gradient divides the sum
    // by the batch size itself.
    return double(error) * error;
}

// Shuffles from the back: slot i - 1 swaps with one of the slots 0 to i - 1, so each index stays
// in the order exactly once. Indices are 32 bits wide, which bounds `count`.
std::vector<std::uint32_t> pass_order(std::size_t count, std::uint64_t seed, std::uint64_t pass) {
    std::vector<std::uint32_t> order(count);
    std::iota(order.begin(), order.end(), 0u);
    // The multiplication binds before the xor, and pass + 1 keeps the first pass from using the
    // bare seed.
    splitmix_random rng{seed ^ (pass + 1) * 0xd1b54a32d192ed03ull};
    for (std::size_t i = count; i > 1; --i) std::swap(order[i - 1], order[rng.next() % i]);
    return order;
}

// Checkpoint: "MVNC", u32 version, u32 hidden, u32 king buckets, u32 output buckets, u32 the
// layout's digest (eval::network_layout_digest), u32 epochs done, u64 steps, u64 seed, then the
// parameters, the first and the second moments (float bits, little-endian), then the FNV-1a of
// everything before it. The shape is the build's but for the hidden size: a checkpoint of another
// layout is refused, not resumed into a net that reads its inputs otherwise.
constexpr std::array<char, 4> checkpoint_magic{'M', 'V', 'N', 'C'};
// The reader accepts this number only, so a change to the order or width of the fields needs a new
// one.
constexpr std::uint32_t checkpoint_version = 2;
// The magic, six u32 and two u64: 4 + 24 + 16 = 44 bytes.
constexpr std::size_t checkpoint_header_size = 4 + 4 * 6 + 8 * 2;

// Writes the low byte first whatever the machine's own order: 0x0102 in 4 bytes becomes 02 01 00
// 00.
void put(std::vector<std::uint8_t>& out, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}

// Moves `p` past what it read, so calls must follow the order of the fields. It checks no bound;
// the caller makes sure that the bytes are there.
std::uint64_t get(std::uint8_t const*& p, int bytes) {
    std::uint64_t v = 0;
    // The byte is widened before the shift, since an int could not hold shifts of 32 and more.
    for (int i = 0; i < bytes; ++i) v |= std::uint64_t(*p++) << (8 * i);
    return v;
}

} // namespace

float epoch_learning_rate(network_training_settings const& settings, int epoch) {
    if (settings.schedule == rate_schedule::cosine) {
        // From the full rate at the first epoch down to the final one at the last.
        double const progress =
            settings.epochs > 1 ? double(epoch - 1) / double(settings.epochs - 1) : 1.0;
        // With five epochs, epoch 3 has progress 0.5 and gets the midpoint of the two rates. A
        // single epoch counts as the last and runs at the final rate.
        double const low = settings.final_learning_rate, high = settings.learning_rate;
        return float(low + (high - low) * 0.5 * (1 + std::cos(3.14159265358979323846 * progress)));
    }
    // With 10 epochs the default drop is 10 - 2 + 1 = 9, so epochs 9 and 10 run at the lower rate.
    // With 3 it is epoch 4, which the run never reaches.
    int drop = settings.drop_epoch;
    if (drop <= 0)
        drop =
            settings.epochs >= 4 ? settings.epochs - settings.epochs / 4 + 1 : settings.epochs + 1;
    return epoch >= drop ? settings.learning_rate * settings.drop_factor : settings.learning_rate;
}

float epoch_lambda(network_training_settings const& settings, int epoch) {
    float const end = settings.final_lambda < 0 ? settings.lambda : settings.final_lambda;
    // Returning here also avoids a division by zero below.
    if (settings.epochs <= 1) return end;
    float const progress = float(epoch - 1) / float(settings.epochs - 1);
    // From 0.3 to 0.7 over five epochs, epoch 2 has progress 0.25 and gets 0.4.
    return settings.lambda + (end - settings.lambda) * std::clamp(progress, 0.0f, 1.0f);
}

float held_out_lambda(network_training_settings const& settings) {
    // Zero is a share in its own right (scores only), so only a negative value falls back to the
    // last epoch's.
    if (settings.held_out_lambda >= 0) return settings.held_out_lambda;
    return settings.final_lambda < 0 ? settings.lambda : settings.final_lambda;
}

training_state start_training(int hidden, std::uint64_t seed) {
    training_state state;
    state.model = make_network(hidden, seed);
    // The moments must match the parameters in length, as adamw_step walks all three by one index.
    // Starting them at zero is what its bias correction assumes.
    state.first_moment.assign(state.model.values.size(), 0.0f);
    state.second_moment.assign(state.model.values.size(), 0.0f);
    state.seed = seed;
    return state;
}

std::vector<std::uint8_t> write_checkpoint(training_state const& state) {
    std::vector<std::uint8_t> out;
    // Each parameter takes 12 bytes: its value and two moments, 4 each. The last 4 are the
    // checksum.
    out.reserve(checkpoint_header_size + 12 * state.model.values.size() + 4);
    for (char c : checkpoint_magic) out.push_back(std::uint8_t(c));
    put(out, checkpoint_version, 4);
    put(out, std::uint32_t(state.model.hidden), 4);
    put(out, std::uint32_t(eval::network_king_buckets), 4);
    put(out, std::uint32_t(eval::network_output_buckets), 4);
    put(out, eval::network_layout_digest(), 4);
    put(out, std::uint32_t(state.epochs_done), 4);
    put(out, state.steps, 8);
    put(out, state.seed, 8);
    for (auto const* part : {&state.model.values, &state.first_moment, &state.second_moment})
        for (float v : *part) put(out, std::bit_cast<std::uint32_t>(v), 4);
    // The checksum is computed before `put` appends anything, so it covers exactly the bytes
    // already written.
    put(out, eval::fnv1a32(out), 4);
    return out;
}

std::variant<training_state, std::string> read_checkpoint(std::span<std::uint8_t const> bytes) {
    // This length covers every fixed field, so the header reads below stay inside the buffer.
    if (bytes.size() < checkpoint_header_size + 4 ||
        !std::equal(checkpoint_magic.begin(), checkpoint_magic.end(), bytes.begin()))
        return std::string("not a training checkpoint");
    std::uint8_t const* p = bytes.data() + 4;
    if (get(p, 4) != checkpoint_version) return std::string("checkpoint version unknown");
    // A stored value too large for int turns negative here and is refused by the next check,
    // before any size is computed from it.
    auto const hidden = int(get(p, 4));
    if (!network_hidden_allowed(hidden)) return "checkpoint hidden size " + std::to_string(hidden);
    auto const king_buckets = get(p, 4), output_buckets = get(p, 4), layout = get(p, 4);
    if (king_buckets != std::uint64_t(eval::network_king_buckets) ||
        output_buckets != std::uint64_t(eval::network_output_buckets) ||
        layout != eval::network_layout_digest())
        return "checkpoint of " + std::to_string(king_buckets) + " king and " +
               std::to_string(output_buckets) + " output buckets laid out otherwise than this " +
               "trainer's " + std::to_string(eval::network_king_buckets) + " and " +
               std::to_string(eval::network_output_buckets);
    training_state state;
    state.epochs_done = int(get(p, 4));
    state.steps = get(p, 8);
    state.seed = get(p, 8);
    std::size_t const count = network_parameter_count(hidden);
    // The parameter reads check no bounds, so the exact length has to be settled first.
    if (bytes.size() != checkpoint_header_size + 12 * count + 4)
        return std::string("checkpoint size");
    // A separate pointer reads the checksum, leaving `p` at the first parameter.
    std::uint8_t const* end = bytes.data() + bytes.size() - 4;
    if (eval::fnv1a32(bytes.first(bytes.size() - 4)) != std::uint32_t(get(end, 4)))
        return std::string("checkpoint checksum mismatch");
    state.model.hidden = hidden;
    for (auto* part : {&state.model.values, &state.first_moment, &state.second_moment}) {
        part->resize(count);
        for (float& v : *part) v = std::bit_cast<float>(std::uint32_t(get(p, 4)));
    }
    return state;
}

std::variant<training_state, std::string> load_checkpoint(std::string const& path) {
    auto bytes = dorn::read_file_bytes(path);
    if (auto const* reason = std::get_if<std::string>(&bytes)) return *reason;
    return read_checkpoint(std::get<std::vector<std::uint8_t>>(bytes));
}

bool save_checkpoint(std::string const& path, training_state const& state) {
    return dorn::write_file_bytes(path, write_checkpoint(state));
}

std::vector<std::uint32_t> epoch_positions(std::size_t count, std::size_t epoch_size,
                                           std::uint64_t seed, int epoch) {
    // An empty set has no passes, and the division by `count` below needs at least one position.
    if (count == 0) return {};
    std::size_t const size = epoch_size ? epoch_size : count;
    std::vector<std::uint32_t> out;
    out.reserve(size);
    // With 10 positions and epochs of 4, epoch 2 starts at 8: it takes the last two of pass 0,
    // then the first two of pass 1.
    std::uint64_t position = std::uint64_t(epoch) * size;
    std::vector<std::uint32_t> order;
    // No pass has this number here, so the first turn of the loop always shuffles.
    std::uint64_t order_pass = std::numeric_limits<std::uint64_t>::max();
    while (out.size() < size) {
        std::uint64_t const pass = position / count;
        if (pass != order_pass) {
            order = pass_order(count, seed, pass);
            order_pass = pass;
        }
        auto const from = std::size_t(position % count);
        std::size_t const take = std::min(count - from, size - out.size());
        out.insert(out.end(), order.begin() + std::ptrdiff_t(from),
                   order.begin() + std::ptrdiff_t(from + take));
        position += take;
    }
    return out;
}

gradient_workspace::gradient_workspace(int hidden, unsigned threads) {
    // At least one buffer must exist, because the summed gradient is left in the first.
    threads = std::max(1u, threads);
    gradients.assign(threads, std::vector<float>(network_parameter_count(hidden)));
    scratch.assign(threads, std::vector<float>(4 * std::size_t(hidden)));
}

double batch_gradient(network_model const& model, std::span<training_record const> records,
                      std::span<std::uint32_t const> batch, float lambda,
                      gradient_workspace& workspace) {
    auto const threads = unsigned(workspace.gradients.size());
    // Each position's gradient is already divided by the batch size, so adding the buffers gives
    // the mean.
    float const scale = batch.empty() ? 0.0f : 1.0f / float(batch.size());
    std::vector<double> losses(threads);
    in_parallel(threads, [&](unsigned t) {
        auto& grad = workspace.gradients[t];
        // The buffers still hold the last batch, and the positions only add to them.
        std::fill(grad.begin(), grad.end(), 0.0f);
        double loss = 0;
        // Ten positions over 4 threads start at 0, 2, 5 and 7: slices of 2, 3, 2 and 3, with no
        // gap or overlap.
        for (std::size_t i = slice_begin(batch.size(), t, threads);
             i < slice_begin(batch.size(), t + 1, threads); ++i)
            loss += add_position_gradient(model, records[batch[i]], lambda, scale, grad.data(),
                                          workspace.scratch[t].data());
        losses[t] = loss;
    });
    // Each thread sums its own slice of the parameters over the buffers, in buffer order, so that
    // the sum does not depend on which thread finished first.
    std::size_t const count = workspace.gradients[0].size();
    // The first call has joined its threads, so every buffer is complete. Float sums depend on
    // their grouping, so another thread count may change the last bits.
    in_parallel(threads, [&](unsigned t) {
        float* __restrict sum = workspace.gradients[0].data();
        for (unsigned other = 1; other < threads; ++other) {
            float const* __restrict part = workspace.gradients[other].data();
            for (std::size_t i = slice_begin(count, t, threads);
                 i < slice_begin(count, t + 1, threads); ++i)
                sum[i] += part[i];
        }
    });
    double loss = 0;
    for (double l : losses) loss += l;
    return batch.empty() ? 0.0 : loss / double(batch.size());
}

void adamw_step(training_state& state, std::span<float const> gradient, float learning_rate,
                network_training_settings const& settings) {
    // Counted before use: at step 0 both corrections would be 1 - 1 = 0 and divide by zero.
    ++state.steps;
    float const b1 = settings.beta1, b2 = settings.beta2;
    auto const correction1 = float(1 - std::pow(double(b1), double(state.steps)));
    auto const correction2 = float(1 - std::pow(double(b2), double(state.steps)));
    float const decay = learning_rate * settings.weight_decay;
    float const limit = eval::network_weight_limit;
    std::size_t const count = state.model.values.size();
    // Small networks get fewer threads: 10000 parameters allow at most 10000 / 4096 + 1 = 3.
    unsigned const threads = std::max(1u, std::min(settings.threads, unsigned(count / 4096 + 1)));
    in_parallel(threads, [&](unsigned t) {
        float* __restrict w = state.model.values.data();
        float* __restrict m = state.first_moment.data();
        float* __restrict v = state.second_moment.data();
        float const* __restrict g = gradient.data();
        for (std::size_t i = slice_begin(count, t, threads); i < slice_begin(count, t + 1, threads);
             ++i) {
            m[i] = b1 * m[i] + (1 - b1) * g[i];
            v[i] = b2 * v[i] + (1 - b2) * g[i] * g[i];
            // On the first step with the default betas and g = 2, m is 0.2 and v 0.004; corrected
            // they are 2 and 4, so the step is about 1 whatever the gradient's size. Epsilon keeps
            // a weight that has had no gradient at 0 rather than 0 / 0.
            float const step =
                (m[i] / correction1) / (std::sqrt(v[i] / correction2) + settings.epsilon);
            float const next = w[i] - learning_rate * step - decay * w[i];
            w[i] = std::min(std::max(next, -limit), limit);
        }
    });
}

double network_loss(network_model const& model, std::span<training_record const> records,
                    float lambda, unsigned threads) {
    if (records.empty()) return 0;
    threads = std::max(1u, threads);
    std::vector<double> losses(threads);
    in_parallel(threads, [&](unsigned t) {
        // Only the forward pass runs, so 2 * hidden floats are enough, and each thread has its
        // own.
        std::vector<float> scratch(2 * std::size_t(model.hidden));
        double loss = 0;
        for (std::size_t i = slice_begin(records.size(), t, threads);
             i < slice_begin(records.size(), t + 1, threads); ++i) {
            record_features const f = features_of(records[i]);
            auto const count = std::size_t(f.count);
            float const out =
                network_output(model, std::span(f.us.data(), count),
                               std::span(f.them.data(), count), f.bucket, scratch.data());
            double const error = double(sigmoid(out)) - training_target(records[i], lambda);
            loss += error * error;
        }
        losses[t] = loss;
    });
    double loss = 0;
    for (double l : losses) loss += l;
    return loss / double(records.size());
}

void train_network(training_state& state, std::span<training_record const> train,
                   std::span<training_record const> held_out,
                   network_training_settings const& settings, training_callbacks const& callbacks) {
    if (train.empty()) return;
    gradient_workspace workspace(state.model.hidden, settings.threads);
    // A batch of 0 would never advance the loop below.
    std::size_t const batch_size = std::max<std::size_t>(1, settings.batch);
    for (int epoch = state.epochs_done + 1; epoch <= settings.epochs; ++epoch) {
        auto const start = std::chrono::steady_clock::now();
        float const rate = epoch_learning_rate(settings, epoch);
        float const lambda = epoch_lambda(settings, epoch);
        // Epochs count from 1 here but from 0 in epoch_positions.
        auto const order =
            epoch_positions(train.size(), settings.epoch_size, state.seed, epoch - 1);
        double loss_sum = 0;
        for (std::size_t done = 0; done < order.size();) {
            // The last batch may be short: 100000 positions in batches of 16384 give six full ones
            // and one of 1696.
            std::size_t const size = std::min(batch_size, order.size() - done);
            auto const batch = std::span(order).subspan(done, size);
            // Weighting the mean by the batch's size makes a short batch count by its positions.
            // Each loss is taken before that batch's step, so the epoch's figure mixes many states
            // of the network.
            loss_sum += batch_gradient(state.model, train, batch, lambda, workspace) * double(size);
            adamw_step(state, workspace.gradients[0], rate, settings);
            done += size;
            if (callbacks.progress) callbacks.progress(done, order.size());
        }
        // Set before the callback, so that a checkpoint saved there resumes at the next epoch.
        state.epochs_done = epoch;
        epoch_report report;
        report.epoch = epoch;
        report.train_loss = loss_sum / double(order.size());
        // NaN marks a loss that was not measured, where 0 would read as a perfect one.
        report.held_out_loss =
            held_out.empty()
                ? std::nan("")
                : network_loss(state.model, held_out, held_out_lambda(settings), settings.threads);
        report.learning_rate = rate;
        report.lambda = lambda;
        report.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (callbacks.epoch_done && !callbacks.epoch_done(report, state)) return;
    }
}

} // namespace varnel::training
