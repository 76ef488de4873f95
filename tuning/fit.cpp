/*
 * Fits the parameter vector by gradient descent so that a sigmoid of the evaluation predicts a
 * blend of game result and search score. Positions are stored as sparse rows in shared flat
 * arrays, and evaluate turns one row into a score under any set of values. fit first chooses the
 * sigmoid scales, then builds the targets, and only then runs its epochs, each a threaded gradient
 * pass followed by a single-threaded update. Values stay real-valued during the descent and are
 * rounded at the end.
 */
#include "tuning/fit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <thread>

namespace varnel::tuning {
namespace {

// Runs body(begin, end, part) over [0, n) split into `threads` parts, and waits for all of them.
template <class Body>
void in_parallel(std::size_t n, unsigned threads, Body body) {
    // Zero threads count as one. Neighbouring parts share a boundary, so nothing is skipped or
    // repeated: n = 10 on 4 threads gives [0, 2), [2, 5), [5, 7), [7, 10).
    threads = std::max(1u, threads);
    std::vector<std::thread> workers;
    for (unsigned t = 1; t < threads; ++t)
        workers.emplace_back(body, n * t / threads, n * (t + 1) / threads, t);
    // The calling thread takes part 0 itself. The joins must come before returning, since the
    // bodies passed in capture the caller's locals by reference.
    body(std::size_t(0), n / threads, 0u);
    for (auto& w : workers) w.join();
}

std::vector<double> as_doubles(parameter_vector const& v) { return {v.begin(), v.end()}; }

// The K in [0.0001, 0.05] where error(K) is least, by golden-section search: the errors fitted
// here are unimodal in K over any sensible range.
template <class Error>
double minimum_of(Error error) {
    // Each round keeps about 0.618 of the bracket, so 40 rounds shrink it from 0.0499 to roughly
    // 2e-10.
    double lo = 0.0001, hi = 0.05;
    double const g = (std::sqrt(5.0) - 1) / 2;
    double a = hi - g * (hi - lo), b = lo + g * (hi - lo);
    double fa = error(a), fb = error(b);
    for (int i = 0; i < 40; ++i) {
        // The least error lies below b, so b becomes the upper end. The golden ratio makes the old
        // a fall where the new b belongs, so each round costs one call of error, which is a pass
        // over the data.
        if (fa < fb) {
            hi = b;
            b = a;
            fb = fa;
            a = hi - g * (hi - lo);
            fa = error(a);
        } else {
            lo = a;
            a = b;
            fa = fb;
            b = lo + g * (hi - lo);
            fb = error(b);
        }
    }
    return (lo + hi) / 2;
}

} // namespace

void training_set::add(linear_position const& p, double result_white, double score_white,
                       score_source from) {
    constant.push_back(p.constant);
    result.push_back(result_white);
    score.push_back(score_white);
    source.push_back(from);
    // A placement index is piece * 64 + square without a phase. Each entry is split over both
    // phase tables in shares that add up to n: phase 0.25 and n = 1 give 0.75 to the default cell
    // and 0.25 to the endgame one.
    for (auto const [i, n] : p.placement) {
        piece_type const piece = piece_type(i / 64);
        square const s = square(i % 64);
        index.push_back(std::uint16_t(piece_square_index(default_half, piece, s)));
        coefficient.push_back(float((1 - p.phase) * n));
        index.push_back(std::uint16_t(piece_square_index(endgame_half, piece, s)));
        coefficient.push_back(float(p.phase * n));
    }
    // These indices are already positions in the parameter vector and go in unchanged.
    for (auto const [i, n] : p.keyed) {
        index.push_back(i);
        coefficient.push_back(float(n));
    }
    // The end of this row is the start of the next. evaluate reads offsets[i] and offsets[i + 1],
    // so offsets must hold one entry more than there are positions, beginning with 0.
    offsets.push_back(std::uint32_t(index.size()));
}

double evaluate(training_set const& data, std::size_t i, std::vector<double> const& values) {
    double e = data.constant[i];
    for (std::uint32_t j = data.offsets[i]; j < data.offsets[i + 1]; ++j)
        e += double(data.coefficient[j]) * values[data.index[j]];
    return e;
}

// Maps a score to an expected result between 0 and 1: 0 gives 0.5, and 100 with k = 0.004 gives
// about 0.6.
double sigmoid(double k, double eval) { return 1 / (1 + std::exp(-k * eval)); }

double mean_error(training_set const& data, std::vector<double> const& targets,
                  std::vector<double> const& values, double k, unsigned threads) {
    // One slot per part, each written by its own thread, so no lock is needed. The size repeats
    // in_parallel's minimum of one.
    std::vector<double> sums(std::max(1u, threads));
    in_parallel(data.size(), threads, [&](std::size_t begin, std::size_t end, unsigned part) {
        double sum = 0;
        for (std::size_t i = begin; i < end; ++i) {
            double const d = sigmoid(k, evaluate(data, i, values)) - targets[i];
            sum += d * d;
        }
        sums[part] = sum;
    });
    double total = 0;
    for (double s : sums) total += s;
    return data.size() ? total / double(data.size()) : 0;
}

// Matches the evaluation under these values to the game results alone; the search scores play no
// part.
double fit_scale(training_set const& data, std::vector<double> const& values, unsigned threads) {
    return minimum_of([&](double k) { return mean_error(data, data.result, values, k, threads); });
}

double fit_score_scale(training_set const& data, score_source from) {
    std::size_t count = 0;
    for (auto const s : data.source) count += s == from;
    // Without positions from this source there is nothing to fit. fit can carry the 0 along, as no
    // target then uses it.
    if (count == 0) return 0;
    return minimum_of([&](double k) {
        double sum = 0;
        for (std::size_t i = 0; i < data.size(); ++i) {
            if (data.source[i] != from) continue;
            double const d = sigmoid(k, data.score[i]) - data.result[i];
            sum += d * d;
        }
        // The sum is left undivided, since a constant factor does not move the minimum.
        return sum;
    });
}

fit_result fit(training_set const& data, parameter_vector const& start, fit_settings const& s) {
    std::vector<double> values = as_doubles(start);
    double const k = fit_scale(data, values, s.threads);
    double const teacher_k = fit_score_scale(data, score_source::teacher);
    std::vector<double> targets(data.size());
    for (std::size_t i = 0; i < data.size(); ++i) {
        // A teacher's centipawns need not mean the same as the engine's, so each source goes
        // through its own scale.
        double const score_k = data.source[i] == score_source::teacher ? teacher_k : k;
        // With lambda 0.5, a win (1) whose score maps to 0.6 gets the target 0.8.
        targets[i] = s.lambda * data.result[i] + (1 - s.lambda) * sigmoid(score_k, data.score[i]);
    }

    // k and the targets stay as they are from here on, which keeps the errors before and after
    // comparable.
    fit_result out{k, teacher_k, mean_error(data, targets, values, k, s.threads), 0, start};

    // The cells the fit may move: free, and seen often enough.
    std::vector<std::size_t> seen(parameter_count);
    // A zero coefficient is not counted: at phase 0 the endgame cells have no influence and the
    // position says nothing about them.
    for (std::size_t i = 0; i < data.size(); ++i)
        for (std::uint32_t j = data.offsets[i]; j < data.offsets[i + 1]; ++j)
            seen[data.index[j]] += data.coefficient[j] != 0;
    std::vector<bool> movable(parameter_count);
    for (std::size_t j = 0; j < parameter_count; ++j)
        movable[j] = !is_fixed(j) && seen[j] >= s.min_positions;

    std::vector<double> m(parameter_count), v(parameter_count);
    double const beta1 = 0.9, beta2 = 0.999, epsilon = 1e-8;
    // Running powers of beta1 and beta2, which correct m and v for starting at zero. In the first
    // epoch the corrected ratio is about 1 in size, so a cell moves by roughly the learning rate
    // however small its gradient.
    double power1 = 1, power2 = 1;
    unsigned const parts = std::max(1u, s.threads);
    std::vector<std::vector<double>> gradients(parts, std::vector<double>(parameter_count));
    for (unsigned epoch = 1; epoch <= s.epochs; ++epoch) {
        // The threads only read values and write their own gradient buffer; values change after
        // all parts have been joined.
        in_parallel(data.size(), parts, [&](std::size_t begin, std::size_t end, unsigned part) {
            auto& g = gradients[part];
            std::fill(g.begin(), g.end(), 0.0);
            for (std::size_t i = begin; i < end; ++i) {
                double const p = sigmoid(k, evaluate(data, i, values));
                // Derivative of the squared error through the sigmoid, without the constant factor
                // 2 * k and the division by the number of positions, which are applied once per
                // cell below.
                double const d = (p - targets[i]) * p * (1 - p);
                for (std::uint32_t j = data.offsets[i]; j < data.offsets[i + 1]; ++j)
                    g[data.index[j]] += d * double(data.coefficient[j]);
            }
        });
        power1 *= beta1;
        power2 *= beta2;
        for (std::size_t j = 0; j < parameter_count; ++j) {
            // An unmovable cell still counts in evaluate, at its starting value.
            if (!movable[j]) continue;
            double g = 0;
            for (auto const& part : gradients) g += part[j];
            g *= 2 * k / double(std::max<std::size_t>(data.size(), 1));
            m[j] = beta1 * m[j] + (1 - beta1) * g;
            v[j] = beta2 * v[j] + (1 - beta2) * g * g;
            double const step = s.learning_rate * (m[j] / (1 - power1)) /
                                (std::sqrt(v[j] / (1 - power2)) + epsilon);
            auto const [low, high] = bound_of(j);
            // Clamping in every epoch lets the other cells adapt to a value held at its bound.
            values[j] = std::clamp(values[j] - step, double(low), double(high));
        }
        if (s.report && (epoch % 50 == 0 || epoch == s.epochs))
            std::fprintf(stderr, "epoch %u error %.8f\n", epoch,
                         mean_error(data, targets, values, k, s.threads));
    }

    for (std::size_t j = 0; j < parameter_count; ++j) {
        // Skipped cells keep the integer from start that out was initialised with.
        if (!movable[j]) continue;
        auto const [low, high] = bound_of(j);
        out.values[j] = std::clamp(int(std::lround(values[j])), low, high);
    }
    // Measured on the rounded values, so it describes the tables that are handed back rather than
    // the real-valued optimum.
    out.error_after = mean_error(data, targets, as_doubles(out.values), k, s.threads);
    return out;
}

} // namespace varnel::tuning
