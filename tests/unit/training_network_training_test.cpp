// The network trainer (training/network_model.h, network_training.h, network_data.h): what it reads
// of a record, its gradient against finite differences of a plain double-precision loss, the loss
// falling, the epochs' order and learning rate, and resuming from a checkpoint.
#include "eval/network_file.h"
#include "tests/support/random_positions.h"
#include "tests/support/test_boards.h"
#include "training/network_data.h"
#include "training/network_training.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <numeric>
#include <set>
#include <string>
#include <vector>

namespace varnel::training {
namespace {

// Positions from random games with a score that a network can learn: the material balance.
std::vector<training_record> sample_records(std::size_t count, std::uint64_t seed) {
    // The seed fixes the games, so a test gets the same records on each run and can hold its
    // results to exact numbers.
    std::vector<training_record> records;
    std::size_t i = 0;
    for (auto const& board : testing::random_game_positions(count, seed)) {
        int const balance = testing::material_balance(board);
        // The result goes with the score: a balance of 200 gives 2, one of -200 gives 0, and 150
        // itself still gives 1.
        auto const result = std::uint8_t(balance > 150 ? 2 : balance < -150 ? 0 : 1);
        // The last argument runs from 1 to 80 and then starts over: the 80th record gets 80, the
        // 81st gets 1.
        records.push_back(encode_record(board, balance, result, std::uint16_t(1 + i++ % 80)));
    }
    return records;
}

TEST(NetworkRecord, FeaturesAreTheBoardsFromTheSideToMove) {
    for (char const* fen : {testing::kiwipete, "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 b - - 0 1",
                            "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1"}) {
        auto const board = testing::board_from(fen);
        auto const f = features_of(encode_record(board, 0, 1, 1));
        std::array<int, 32> us{}, them{};
        int const n = eval::network_features(board, board.side_to_move, us);
        eval::network_features(board, opponent(board.side_to_move), them);
        // Ends the test on a mismatch, because the loop below reads n entries of both lists.
        ASSERT_EQ(f.count, n) << fen;
        for (std::size_t k = 0; k < std::size_t(n); ++k) {
            // Compared slot by slot, so the record has to keep the pieces in the order
            // network_features lists them, not merely the same set.
            EXPECT_EQ(f.us[k], us[k]) << fen << ' ' << k;
            EXPECT_EQ(f.them[k], them[k]) << fen << ' ' << k;
        }
    }
}

// Score and result are given from White's side, while the expected target is the side to move's.
// The same row with Black to move therefore negates the score and turns the result round.
struct target_case {
    char const* fen;
    int score_white;
    std::uint8_t result_white;
    float lambda;
    double expected;
};

// Turns a score in units of 400 centipawns into an expected result between 0 and 1: 0 gives 0.5, 1
// gives about 0.731 and -1 about 0.269. The target cases and plain_loss both use it.
double logistic(double x) { return 1 / (1 + std::exp(-x)); }

TEST(NetworkRecord, TargetIsFromTheSideToMove) {
    // Each target is lambda * result + (1 - lambda) * logistic(score / 400). The first row, a
    // White win with an even score, gives 0.3 * 1 + 0.7 * 0.5 = 0.65 for White; the second gives
    // Black 0.35. In the last row the score's part is practically 1 and the lost game's part 0, so
    // half of each makes 0.5.
    std::vector<target_case> const cases{
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", 0, 2, 0.3f, 0.3 + 0.7 * 0.5},
        {"4k3/8/8/8/8/8/8/4K2R b K - 0 1", 0, 2, 0.3f, 0.7 * 0.5},
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", 400, 1, 0.3f, 0.3 * 0.5 + 0.7 * logistic(1)},
        {"4k3/8/8/8/8/8/8/4K2R b K - 0 1", 400, 0, 0.3f, 0.3 + 0.7 * logistic(-1)},
        {"4k3/8/8/8/8/8/8/4K2R b K - 0 1", -800, 2, 0.0f, logistic(2)},
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", -800, 2, 1.0f, 1.0},
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", 32767, 0, 0.5f, 0.5},
    };
    for (auto const& c : cases) {
        auto const record =
            encode_record(testing::board_from(c.fen), c.score_white, c.result_white, 1);
        EXPECT_NEAR(training_target(record, c.lambda), c.expected, 1e-6)
            << c.fen << ' ' << c.score_white;
    }
}

TEST(NetworkData, LoadsWholeRecordsAndLeavesOutUnreadableOnes) {
    auto records = sample_records(5, 1);
    records[2][26] = 3; // no such result
    std::vector<std::uint8_t> bytes;
    for (auto const& r : records) bytes.insert(bytes.end(), r.begin(), r.end());
    std::string const path = ::testing::TempDir() + "network_data_test.bin";
    {
        // The block ends the stream's life, which flushes and closes the file before the loader
        // opens it.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<char const*>(bytes.data()), std::streamsize(bytes.size()));
    }
    auto const loaded = load_training_records(path);
    ASSERT_TRUE(std::holds_alternative<loaded_records>(loaded)) << std::get<std::string>(loaded);
    auto const& l = std::get<loaded_records>(loaded);
    EXPECT_EQ(l.dropped, 1u);
    ASSERT_EQ(l.records.size(), 4u);
    // The records after the dropped one move up and keep their order, so the fourth written is now
    // the third.
    EXPECT_EQ(l.records[2], records[3]);
    {
        std::ofstream out(path, std::ios::binary | std::ios::app);
        // Five records of 32 bytes make 160; the extra byte makes 161. The loader has to refuse
        // the whole file then, not ignore the tail.
        out.put(0);
    }
    auto const cut = load_training_records(path);
    std::remove(path.c_str());
    ASSERT_TRUE(std::holds_alternative<std::string>(cut));
    EXPECT_NE(std::get<std::string>(cut).find("multiple of 32"), std::string::npos);
}

// The loss written out plainly in double precision, from the definitions: the trainer's gradient
// is checked against its finite differences.
double plain_loss(std::vector<double> const& v, int hidden,
                  std::vector<training_record> const& records, double lambda) {
    auto const n = std::size_t(hidden);
    auto const inputs = std::size_t(eval::network_inputs);
    auto const buckets = std::size_t(eval::network_output_buckets);
    // With several king buckets, 768 extra rows follow the inputs' own, one for each piece, colour
    // and square whatever the king's bucket. With a single bucket there are none.
    std::size_t const shared = eval::network_king_buckets > 1 ? 768 : 0;
    // The flat parameter order is input rows, shared rows, b1, w2, b2, with n weights to a row. It
    // has to match network_model's offsets, since the gradient test passes the model's values
    // straight in and compares by index.
    std::size_t const b1 = (inputs + shared) * n, w2 = b1 + n, b2 = w2 + buckets * 2 * n;
    double total = 0;
    for (auto const& r : records) {
        // Every record passed in must decode, as the result is dereferenced at once.
        auto const p = *decode_record(r);
        side const stm = p.side_to_move;
        int pieces = 0;
        std::array<int, 2> kings{};
        for (int s = 0; s < 64; ++s)
            if (p.piece[std::size_t(s)] != none) {
                ++pieces;
                if (p.piece[std::size_t(s)] == king) kings[p.colour[std::size_t(s)]] = s;
            }
        // Two bare kings give bucket 0. The cap keeps a full board inside the last bucket when the
        // division would go past it.
        auto const bucket =
            std::size_t(std::min((pieces - 2) / eval::network_output_divisor, int(buckets) - 1));
        double out = v[b2 + bucket];
        for (int which = 0; which < 2; ++which) {
            // The side to move comes first. Its accumulator meets the first n weights of the
            // bucket's w2 block and the opponent's the second n, so swapping the two would change
            // the output.
            side const perspective = which == 0 ? stm : opponent(stm);
            // The board from the perspective's side, turned left to right too when mirrored
            // inputs have its king on the e-h files.
            int const own_king =
                perspective == white ? kings[perspective] : kings[perspective] ^ 56;
            // XOR with 7 flips the file and leaves the rank: a king on g1 (6) becomes b1 (1). The
            // same mask is applied to each piece's square below, so the whole board turns with the
            // king.
            int const mirror = eval::network_mirrored && own_king % 8 >= 4 ? 7 : 0;
            int const base = eval::network_king_bucket_of[std::size_t(own_king ^ mirror)] * 768;
            for (std::size_t j = 0; j < n; ++j) {
                double acc = v[b1 + j];
                for (int s = 0; s < 64; ++s) {
                    if (p.piece[std::size_t(s)] == none) continue;
                    // An input is the bucket's base, then 384 for an enemy piece, 64 for each
                    // piece type and the square as this side sees it. For White, a black king on
                    // e8 gives 384 + 5 * 64 + 60 = 764, still inside the bucket's 768 when no
                    // mirroring applies.
                    int const f = base + (p.colour[std::size_t(s)] == perspective ? 0 : 384) +
                                  p.piece[std::size_t(s)] * 64 +
                                  ((perspective == white ? s : s ^ 56) ^ mirror);
                    acc += v[std::size_t(f) * n + j];
                    // With king buckets, the shared row of the piece on its square.
                    if (eval::network_king_buckets > 1)
                        acc += v[(inputs + std::size_t(f % 768)) * n + j];
                }
                // The activation is the accumulator clamped to [0, 1] and then squared. Outside
                // that range its slope is 0, so a clamped neuron passes no gradient back to its
                // inputs or its bias.
                double const c = std::clamp(acc, 0.0, 1.0);
                out += c * c * v[w2 + (bucket * 2 + std::size_t(which)) * n + j];
            }
        }
        // Results 0, 1 and 2 become 0, 0.5 and 1 for White; Black gets 1 minus that.
        double const result = stm == white ? p.result_white / 2.0 : 1 - p.result_white / 2.0;
        double const score = stm == white ? p.score_white : -p.score_white;
        double const target = lambda * result + (1 - lambda) * logistic(score / 400);
        // The output is already in units of 400 centipawns, so it goes into logistic undivided,
        // unlike the record's score.
        double const e = logistic(out) - target;
        total += e * e;
    }
    // The mean over the records, not the sum: batch_gradient's loss and gradient have to be scaled
    // the same way to match.
    return total / double(records.size());
}

TEST(NetworkTraining, GradientMatchesFiniteDifferences) {
    int const hidden = 16;
    auto const records = sample_records(6, 4);
    auto model = make_network(hidden, 9);
    // Larger weights than a fresh network's, so that accumulators fall below 0, inside (0, 1) and
    // above 1, and each part of the activation is checked.
    splitmix_random rng{17};
    // (Half as large with shared rows, which each input adds as well.)
    float const row_range = network_factor_rows > 0 ? 0.15f : 0.3f;
    for (std::size_t i = 0; i < model.w2_offset(); ++i)
        model.values[i] =
            i >= model.b1_offset() ? rng.uniform(0.3f) + 0.4f : rng.uniform(row_range);
    for (std::size_t i = model.w2_offset(); i < model.values.size(); ++i)
        model.values[i] = rng.uniform(1.5f);

    // A batch is a list of indices into the records; here it names each record once, in order.
    std::vector<std::uint32_t> batch(records.size());
    std::iota(batch.begin(), batch.end(), 0u);
    gradient_workspace workspace(hidden, 1);
    // Returns the batch's mean loss and leaves the gradient in the workspace, where it is read
    // further down.
    double const loss = batch_gradient(model, records, batch, 0.3f, workspace);
    // The differences are taken in double precision. Near 1 a float's steps are about 1e-7, so a
    // shift of 1e-5 would be badly rounded and the tiny change in the loss lost altogether.
    std::vector<double> v(model.values.begin(), model.values.end());
    EXPECT_NEAR(loss, plain_loss(v, hidden, records, 0.3), 1e-6);

    // Every parameter except the rows of inputs no position lights.
    std::set<std::size_t> rows;
    for (auto const& r : records) {
        auto const f = features_of(r);
        for (int k = 0; k < f.count; ++k) {
            // Both perspectives light rows of their own, and positions share many of them; the set
            // keeps each row once.
            rows.insert(f.us[std::size_t(k)]), rows.insert(f.them[std::size_t(k)]);
            if (network_factor_rows > 0)
                rows.insert(factor_row(f.us[std::size_t(k)])),
                    rows.insert(factor_row(f.them[std::size_t(k)]));
        }
    }
    std::vector<std::size_t> checked;
    for (std::size_t row : rows)
        for (std::size_t j = 0; j < std::size_t(hidden); ++j)
            checked.push_back(row * std::size_t(hidden) + j);
    // Biases and output weights are all checked, also those of output buckets that no record falls
    // in, where both gradients are 0.
    for (std::size_t i = model.b1_offset(); i < model.values.size(); ++i) checked.push_back(i);

    // With one thread there is one gradient buffer, and it holds the whole batch's sum.
    auto const& gradient = workspace.gradients[0];
    double const h = 1e-5;
    int saturated_inputs = 0;
    for (std::size_t i : checked) {
        auto up = v, down = v;
        up[i] += h;
        down[i] -= h;
        // The central difference: its error shrinks with the square of h, where a one-sided one's
        // would shrink only with h.
        double const numeric =
            (plain_loss(up, hidden, records, 0.3) - plain_loss(down, hidden, records, 0.3)) /
            (2 * h);
        // The allowance has a fixed part for gradients near 0 and a relative one for the rest: a
        // numeric value of 0.1 may be missed by 2e-5 + 1e-4 = 1.2e-4.
        EXPECT_NEAR(gradient[i], numeric, 2e-5 + 1e-3 * std::abs(numeric)) << "parameter " << i;
        // Comparing with exactly 0 works here: if a weight reaches only clamped neurons, shifting
        // it changes no output, and both losses come out bit for bit the same.
        saturated_inputs += i < model.b1_offset() && numeric == 0;
    }
    // Rows of active inputs that come out flat: their neurons are clamped in every position.
    EXPECT_GT(saturated_inputs, 0);
    // If half or more of these weights were flat, the test would mostly be comparing zeros.
    EXPECT_LT(saturated_inputs, int(rows.size()) * hidden / 2);
    // The rows of inputs no position lights get nothing.
    for (std::size_t row = 0; row < std::size_t(eval::network_inputs + network_factor_rows);
         ++row) {
        // Lit rows were compared above. The others must be exactly 0, without tolerance, as
        // nothing may be added to them.
        if (rows.count(row)) continue;
        for (std::size_t j = 0; j < std::size_t(hidden); ++j)
            ASSERT_EQ(gradient[row * std::size_t(hidden) + j], 0.0f) << row;
    }
}

TEST(NetworkTraining, ThreadsSumTheSameGradient) {
    auto const records = sample_records(200, 5);
    auto const model = make_network(32, 2);
    std::vector<std::uint32_t> batch(records.size());
    std::iota(batch.begin(), batch.end(), 0u);
    gradient_workspace one(32, 1), three(32, 3);
    double const loss1 = batch_gradient(model, records, batch, 0.3f, one);
    double const loss3 = batch_gradient(model, records, batch, 0.3f, three);
    // Three threads add the floats up in another order than one does, so the results agree closely
    // but need not be identical.
    EXPECT_NEAR(loss1, loss3, 1e-9);
    double largest = 0;
    for (std::size_t i = 0; i < one.gradients[0].size(); ++i) {
        ASSERT_NEAR(one.gradients[0][i], three.gradients[0][i],
                    1e-7 + 1e-4 * std::abs(one.gradients[0][i]))
            << i;
        largest = std::max(largest, double(std::abs(one.gradients[0][i])));
    }
    // Gradients all close to 0 would pass the comparison above through its fixed allowance alone.
    EXPECT_GT(largest, 1e-4);
}

// Sets no lambda, so training runs with the default; the 0.3f that LossFallsOnASmallSet measures
// with has to agree with the default's held-out share.
network_training_settings small_settings() {
    network_training_settings s;
    s.batch = 64;
    s.epochs = 6;
    s.learning_rate = 0.01f;
    s.threads = 2;
    return s;
}

TEST(NetworkTraining, LossFallsOnASmallSet) {
    // Every eighth position held out: the few random games behind the set differ too much from
    // one another for a net trained on some of them to judge the others better.
    std::vector<training_record> train, held_out;
    auto const records = sample_records(2048, 6);
    for (std::size_t i = 0; i < records.size(); ++i)
        (i % 8 == 7 ? held_out : train).push_back(records[i]);
    // 2048 records less every eighth (256) leave 1792, which is 28 batches of 64 with none left
    // over.
    ASSERT_EQ(train.size(), 1792u);
    auto state = start_training(32, 3);
    double const before = network_loss(state.model, train, 0.3f, 2);
    double const held_before = network_loss(state.model, held_out, 0.3f, 2);
    std::vector<epoch_report> reports;
    training_callbacks callbacks;
    std::size_t last_done = 0;
    callbacks.progress = [&](std::size_t done, std::size_t total) {
        EXPECT_EQ(total, train.size());
        last_done = done;
    };
    callbacks.epoch_done = [&](epoch_report const& r, training_state const& s) {
        // The state handed over already counts the reported epoch as done. EXPECT is needed in
        // this callback, since ASSERT returns without a value and the lambda returns bool.
        EXPECT_EQ(s.epochs_done, r.epoch);
        reports.push_back(r);
        return true;
    };
    train_network(state, train, held_out, small_settings(), callbacks);
    ASSERT_EQ(reports.size(), 6u);
    EXPECT_EQ(last_done, train.size());
    // Six epochs of 1792 / 64 = 28 steps: one optimiser step for each batch.
    EXPECT_EQ(state.steps, 6u * 28u);
    double const after = network_loss(state.model, train, 0.3f, 2);
    EXPECT_LT(after, 0.5 * before) << before << " -> " << after;
    EXPECT_LT(reports.back().train_loss, reports.front().train_loss);
    EXPECT_LT(reports.back().held_out_loss, held_before);
    // The last report has to describe the final weights, and measuring with one thread instead of
    // two must not change the loss.
    EXPECT_NEAR(reports.back().held_out_loss, network_loss(state.model, held_out, 0.3f, 1), 1e-9);
    // Every weight stays within what the quantised file can hold.
    for (float v : state.model.values) ASSERT_LE(std::abs(v), eval::network_weight_limit);
}

TEST(NetworkTraining, WeightsAreClippedToTheFilesRange) {
    auto state = start_training(16, 1);
    std::vector<float> gradient(state.model.values.size());
    for (std::size_t i = 0; i < gradient.size(); ++i) gradient[i] = i % 2 ? 1.0f : -1.0f;
    auto settings = small_settings();
    // Under a constant gradient each Adam step moves a weight by about the learning rate, so 30
    // steps of 0.2 go about 6 unclipped, against the gradient's sign. Exact equality with the
    // limit also needs the clipping to come last in a step.
    for (int step = 0; step < 30; ++step) adamw_step(state, gradient, 0.2f, settings);
    for (std::size_t i = 0; i < gradient.size(); ++i)
        ASSERT_EQ(state.model.values[i],
                  i % 2 ? -eval::network_weight_limit : eval::network_weight_limit)
            << i;
}

// A drop_epoch of 0 leaves the choice to the schedule; any other value names the first epoch at
// the lower rate.
struct rate_case {
    int epochs;
    int drop_epoch;
    std::vector<int> dropped; // the epochs at the lower rate
};

TEST(NetworkTraining, LearningRateDropsLate) {
    // The rows with 0 drop the last quarter of the epochs, rounded down: 10 / 4 = 2 gives epochs 9
    // and 10, while 3 / 4 = 0 leaves no drop. The lower rate is a tenth of the first.
    std::vector<rate_case> const cases{
        {10, 0, {9, 10}}, {12, 0, {10, 11, 12}},
        {4, 0, {4}},      {3, 0, {}},
        {1, 0, {}},       {10, 3, {3, 4, 5, 6, 7, 8, 9, 10}},
    };
    for (auto const& c : cases) {
        network_training_settings s;
        s.epochs = c.epochs;
        s.drop_epoch = c.drop_epoch;
        s.learning_rate = 0.002f;
        for (int e = 1; e <= c.epochs; ++e) {
            bool const dropped =
                std::find(c.dropped.begin(), c.dropped.end(), e) != c.dropped.end();
            EXPECT_FLOAT_EQ(epoch_learning_rate(s, e), dropped ? 0.0002f : 0.002f)
                << c.epochs << ' ' << e;
        }
    }
}

TEST(NetworkTraining, CosineRateFallsFromTheFirstEpochToTheLast) {
    network_training_settings s;
    s.schedule = rate_schedule::cosine;
    s.learning_rate = 0.001f;
    s.final_learning_rate = 0.00001f;
    for (int epochs : {2, 5, 30}) {
        s.epochs = epochs;
        EXPECT_FLOAT_EQ(epoch_learning_rate(s, 1), 0.001f) << epochs;
        EXPECT_FLOAT_EQ(epoch_learning_rate(s, epochs), 0.00001f) << epochs;
        for (int e = 2; e <= epochs; ++e)
            EXPECT_LT(epoch_learning_rate(s, e), epoch_learning_rate(s, e - 1))
                << epochs << ' ' << e;
    }
    // Half way, half way between; a quarter of the way, most of the rate is left (cos 45 deg).
    s.epochs = 5;
    // Epoch 3 of 5 is 2 of 4 steps along, where the cosine is 0: 0.00001 + 0.00099 / 2 = 0.000505.
    EXPECT_FLOAT_EQ(epoch_learning_rate(s, 3), 0.000505f);
    EXPECT_NEAR(epoch_learning_rate(s, 2), 0.00001 + 0.00099 * (1 + std::sqrt(0.5)) / 2, 1e-9);
    // A single epoch has no distance between first and last, so (e - 1) / (epochs - 1) would be 0
    // / 0; the final rate is expected instead.
    s.epochs = 1;
    EXPECT_FLOAT_EQ(epoch_learning_rate(s, 1), 0.00001f);
}

// A final_lambda of -1 keeps lambda unchanged throughout, and a held_out of -1 takes the last
// epoch's share.
struct lambda_case {
    float lambda, final_lambda, held_out;
    int epochs;
    std::vector<float> by_epoch;
    float expected_held_out;
};

TEST(NetworkTraining, ResultShareMovesInEqualStepsAndTheHeldOutLossKeepsOne) {
    // From 0.2 to 0.4 in 5 epochs there are 4 steps of 0.05. With a single epoch the final share
    // applies at once, as the last row shows.
    std::vector<lambda_case> const cases{
        {0.3f, -1.0f, -1.0f, 3, {0.3f, 0.3f, 0.3f}, 0.3f},
        {0.2f, 0.4f, -1.0f, 5, {0.2f, 0.25f, 0.3f, 0.35f, 0.4f}, 0.4f},
        {0.2f, 0.4f, 0.3f, 3, {0.2f, 0.3f, 0.4f}, 0.3f},
        {0.5f, 0.1f, -1.0f, 2, {0.5f, 0.1f}, 0.1f},
        {0.2f, 0.4f, -1.0f, 1, {0.4f}, 0.4f},
    };
    for (auto const& c : cases) {
        network_training_settings s;
        s.lambda = c.lambda;
        s.final_lambda = c.final_lambda;
        s.held_out_lambda = c.held_out;
        s.epochs = c.epochs;
        for (int e = 1; e <= c.epochs; ++e)
            EXPECT_FLOAT_EQ(epoch_lambda(s, e), c.by_epoch[std::size_t(e - 1)])
                << c.lambda << ' ' << c.final_lambda << ' ' << e;
        EXPECT_FLOAT_EQ(held_out_lambda(s), c.expected_held_out);
    }
}

TEST(NetworkTraining, EpochsReadShuffledPassesOverThePositions) {
    // Epochs of 7 over 10 positions: epoch 0 is the first pass's first 7, epoch 1 its last 3 and
    // the second pass's first 4.
    auto const e0 = epoch_positions(10, 7, 42, 0), e1 = epoch_positions(10, 7, 42, 1);
    // An epoch size of 0 means one whole pass, so these are the passes that the epochs of 7 are
    // cut from.
    auto const p0 = epoch_positions(10, 0, 42, 0), p1 = epoch_positions(10, 0, 42, 1);
    ASSERT_EQ(e0.size(), 7u);
    ASSERT_EQ(p0.size(), 10u);
    EXPECT_EQ(std::set<std::uint32_t>(p0.begin(), p0.end()).size(), 10u);
    EXPECT_EQ(std::set<std::uint32_t>(p1.begin(), p1.end()).size(), 10u);
    EXPECT_TRUE(std::equal(e0.begin(), e0.end(), p0.begin()));
    EXPECT_TRUE(std::equal(e1.begin(), e1.begin() + 3, p0.begin() + 7));
    EXPECT_TRUE(std::equal(e1.begin() + 3, e1.end(), p1.begin()));
    EXPECT_NE(p0, p1);
    EXPECT_NE(p0, epoch_positions(10, 0, 43, 0));
    // The same arguments give the same order again, even after a call with another seed. A resumed
    // run depends on this to find its place.
    EXPECT_EQ(p1, epoch_positions(10, 0, 42, 1));
    auto identity = p0;
    std::sort(identity.begin(), identity.end());
    EXPECT_NE(p0, identity);
}

TEST(NetworkTraining, ResumedRunEqualsAnUninterruptedOne) {
    auto const records = sample_records(300, 8);
    std::span<training_record const> const all(records);
    auto settings = small_settings();
    settings.epochs = 4;
    // Two epochs read 400 positions, so the break falls 100 into the second pass of 300 and the
    // resumed run has to carry on from the middle of it.
    settings.epoch_size = 200; // epochs cross the passes' ends

    auto straight = start_training(16, 21);
    train_network(straight, all, {}, settings, {});

    auto first = start_training(16, 21);
    // The epochs setting is the run's total, not a number to add: the resumed run is given 4 and
    // trains 2 more. Epochs 1 and 2 must get the same rate under both totals; a cosine schedule
    // would already end at epoch 2 here.
    settings.epochs = 2;
    train_network(first, all, {}, settings, {});
    auto const bytes = write_checkpoint(first);
    auto read = read_checkpoint(bytes);
    ASSERT_TRUE(std::holds_alternative<training_state>(read)) << std::get<std::string>(read);
    auto resumed = std::get<training_state>(std::move(read));
    EXPECT_EQ(resumed.epochs_done, 2);
    // Adam's bias correction depends on the step count, so losing it would change the first
    // updates after resuming even with the right weights and moments.
    EXPECT_EQ(resumed.steps, first.steps);
    EXPECT_EQ(resumed.model.values, first.model.values);
    EXPECT_EQ(resumed.second_moment, first.second_moment);
    settings.epochs = 4;
    train_network(resumed, all, {}, settings, {});
    // Bit for bit equality: both runs use the same thread count, so the floats have to be summed
    // in the same order.
    EXPECT_EQ(resumed.model.values, straight.model.values);
    EXPECT_EQ(resumed.first_moment, straight.first_moment);

    // A damaged checkpoint is refused.
    auto damaged = bytes;
    damaged[100] ^= 4;
    EXPECT_TRUE(std::holds_alternative<std::string>(read_checkpoint(damaged)));
    damaged = bytes;
    damaged.pop_back();
    EXPECT_TRUE(std::holds_alternative<std::string>(read_checkpoint(damaged)));
    // So is one of another layout of inputs or outputs, even with a checksum that fits: resumed,
    // its weights would be read as other inputs'.
    for (std::size_t field : {12u, 16u, 20u}) {
        auto other = bytes;
        other[field] ^= 1;
        // The last four bytes are the checksum. It is cut off, computed again over the changed
        // bytes and put back low byte first, so that only the layout is left to object to.
        other.resize(other.size() - 4);
        auto const sum = eval::fnv1a32(other);
        for (int i = 0; i < 4; ++i) other.push_back(std::uint8_t(sum >> (8 * i)));
        auto const refused = read_checkpoint(other);
        ASSERT_TRUE(std::holds_alternative<std::string>(refused)) << field;
        // The reason is checked too, since a refusal for the checksum would say nothing about the
        // layout test.
        EXPECT_NE(std::get<std::string>(refused).find("laid out otherwise"), std::string::npos)
            << std::get<std::string>(refused);
    }
}

} // namespace
} // namespace varnel::training
