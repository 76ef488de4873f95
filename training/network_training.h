#pragma once
// Training the evaluation network (training/network_model.h) on training records: the loss and its
// gradient over a batch, spread over threads, AdamW steps, the epochs with their learning rate,
// and the float checkpoints a run resumes from.
//
// The loss is the mean over a batch of (sigmoid(out) - target)^2, out being the network's output
// (the output bucket of the position's material) in units of eval::network_scale centipawns and
// target = lambda * result + (1 - lambda) * sigmoid(score / scale), both from the side to move's
// view. The learning rate and lambda may change from epoch to epoch (settings below).
#include "training/network_model.h"
#include "training/training_record.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace varnel::training {

enum class rate_schedule : std::uint8_t {
    step,   // learning_rate, times drop_factor from drop_epoch on
    cosine, // learning_rate at the first epoch down to final_learning_rate at the last, on a cosine
};

struct network_training_settings {
    // The game result's share of the target. Mostly the search's score: the score judges each
    // position on its own, while a result is one draw from a game shared by every position in it
    // and only tells the two apart by how the game went on. A small share of the result corrects
    // what the scoring engine misjudges consistently.
    float lambda = 0.3f;
    // Below 0: lambda throughout. Else the result's share goes from lambda at the first epoch to
    // final_lambda at the last, in equal steps: first the scores' finer judgement of each
    // position, then more of what the games say in the end.
    float final_lambda = -1.0f;
    // The share the held-out loss is measured with, the same every epoch so that the epochs (and
    // nets trained with other schedules) compare; below 0, the last epoch's.
    float held_out_lambda = -1.0f;
    rate_schedule schedule = rate_schedule::step;
    float learning_rate = 0.001f;
    float final_learning_rate = 1e-5f; // the cosine schedule's last
    // From `drop_epoch` on (counting from 1), the learning rate is multiplied by drop_factor;
    // 0 means the last quarter of the epochs (none below 4 epochs).
    int drop_epoch = 0;
    float drop_factor = 0.1f;
    float beta1 = 0.9f;
    float beta2 = 0.999f;
    float epsilon = 1e-8f;
    float weight_decay = 0.01f;
    std::size_t batch = 16384;
    int epochs = 10;
    std::size_t epoch_size = 0; // positions per epoch; 0: every training position
    unsigned threads = 1;
};

// The learning rate of epoch `epoch` (from 1).
float epoch_learning_rate(network_training_settings const& settings, int epoch);

// The result's share of the target in epoch `epoch` (from 1), and the one the held-out loss is
// measured with.
float epoch_lambda(network_training_settings const& settings, int epoch);
float held_out_lambda(network_training_settings const& settings);

// Everything a run continues from: the network, the optimiser's moments and its step count,
// how many epochs are done and the seed that orders the positions.
struct training_state {
    network_model model;
    std::vector<float> first_moment;
    std::vector<float> second_moment;
    std::uint64_t steps = 0;
    int epochs_done = 0;
    std::uint64_t seed = 0;
};

training_state start_training(int hidden, std::uint64_t seed);

std::vector<std::uint8_t> write_checkpoint(training_state const& state);
std::variant<training_state, std::string> read_checkpoint(std::span<std::uint8_t const> bytes);
std::variant<training_state, std::string> load_checkpoint(std::string const& path);
bool save_checkpoint(std::string const& path, training_state const& state);

// The positions of epoch `epoch` (from 0) as indices below `count`: the epochs read one stream of
// passes over the positions, each pass in an order shuffled by the seed and the pass's number, so
// that an epoch's positions depend on these arguments only (a resumed run reads what an
// uninterrupted one would have).
std::vector<std::uint32_t> epoch_positions(std::size_t count, std::size_t epoch_size,
                                           std::uint64_t seed, int epoch);

// Per-thread buffers for the gradient: one gradient the size of the network per thread, summed
// into the first after the batch.
struct gradient_workspace {
    std::vector<std::vector<float>> gradients;
    std::vector<std::vector<float>> scratch;
    gradient_workspace(int hidden, unsigned threads);
};

// The mean loss over the batch's records (indices into `records`), with its gradient left in
// workspace.gradients[0].
double batch_gradient(network_model const& model, std::span<training_record const> records,
                      std::span<std::uint32_t const> batch, float lambda,
                      gradient_workspace& workspace);

// One AdamW step (decoupled weight decay on every parameter), then the clipping to what the
// quantised file holds.
void adamw_step(training_state& state, std::span<float const> gradient, float learning_rate,
                network_training_settings const& settings);

// The mean loss over `records`, without the gradient.
double network_loss(network_model const& model, std::span<training_record const> records,
                    float lambda, unsigned threads);

struct epoch_report {
    int epoch = 0; // from 1
    double train_loss = 0;
    double held_out_loss = 0;
    float learning_rate = 0;
    float lambda = 0;
    double seconds = 0;
};

struct training_callbacks {
    // After each batch: positions done in the epoch and the epoch's size.
    std::function<void(std::size_t, std::size_t)> progress;
    // After each epoch, with the state already counting it; false stops the run.
    std::function<bool(epoch_report const&, training_state const&)> epoch_done;
};

// Runs the epochs after state.epochs_done up to settings.epochs.
void train_network(training_state& state, std::span<training_record const> train,
                   std::span<training_record const> held_out,
                   network_training_settings const& settings, training_callbacks const& callbacks);

} // namespace varnel::training
