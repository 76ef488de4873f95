// Trains the evaluation network (eval/network_file.h) on files of 32-byte training records
// (training/training_record.h, written by morvath-datagen --format binary).
//
// Usage:
//   morvath-nnue-train --data FILE [--data FILE ...] [--hidden N] [--epochs N] [--epoch-size N]
//                      [--batch N] [--lr R] [--schedule step|cosine] [--drop-epoch N]
//                      [--final-lr R] [--lambda L] [--final-lambda L] [--held-out-lambda L]
//                      [--weight-decay W] [--hold-out F] [--threads N] [--seed N]
//                      [--out-dir DIR] [--csv FILE] [--resume CHECKPOINT] [--mirror]
//       The net's inputs and output buckets are the build's (eval/network_architecture.h), and
//       so is the hidden size by default: the engine loads no other.
//       The files are read whole into memory, one after the other; their last fraction F
//       (default 0.02) is held out and only measured. Each epoch prints the training and held-out
//       losses, and with --out-dir writes DIR/epoch-N.mvnn (the quantised net) and DIR/epoch-N.ckpt
//       (the float state --resume goes on from, up to --epochs in all). A resumed run reads the
//       positions an uninterrupted one would have when the data, --epoch-size and --batch are the
//       same; the hidden size and the seed come from the checkpoint. --mirror trains on every
//       training position twice, as it is and turned left to right (training/training_record.h);
//       with mirrored inputs both give the same inputs, so it is ignored. The learning rate
//       schedule "step" multiplies the rate by 0.1 from --drop-epoch on (by default over the last
//       quarter of the epochs), "cosine" takes it from --lr at the first epoch to --final-lr
//       (default 1e-5) at the last. --final-lambda moves the result's share from --lambda to it
//       in equal steps; the held-out loss is measured with --held-out-lambda (default the last
//       epoch's), the same every epoch. Defaults: the build's hidden size, epochs 10, batch
//       16384, lr 0.001, step schedule, lambda 0.3, weight decay 0.01, every core, seed 1.
//   morvath-nnue-train --bench [--hidden N] [--threads N] [--batch N] [--batches N] [--data FILE]
//       Prints the positions per second of training steps (gradient and optimiser), on FILE's
//       positions or on positions a few random moves from the start (31 pieces on average).
#include "board/fen.h"
#include "eval/active_network.h"
#include "arguments.h"
#include "training/network_data.h"
#include "training/network_training.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using namespace varnel;
using tools::read_number;
using clock_type = std::chrono::steady_clock;

int usage(char const* program) {
    std::fprintf(
        stderr,
        "usage: %s --data FILE [--data FILE ...] [--hidden N] [--epochs N] [--epoch-size N]\n"
        "          [--batch N] [--lr R] [--schedule step|cosine] [--drop-epoch N] [--final-lr R]\n"
        "          [--lambda L] [--final-lambda L] [--held-out-lambda L] [--weight-decay W]\n"
        "          [--hold-out F] [--threads N] [--seed N] [--out-dir DIR] [--csv FILE]\n"
        "          [--resume CHECKPOINT] [--mirror]\n"
        "       %s --bench [--hidden N] [--threads N] [--batch N] [--batches N] [--data FILE]\n",
        program, program);
    return 2;
}

struct options {
    std::vector<std::string> data;
    int hidden = eval::network_hidden;
    bool hidden_given = false;
    std::uint64_t seed = 1;
    bool seed_given = false;
    double hold_out = 0.02;
    std::string out_dir;
    std::string csv;
    std::string resume;
    bool bench = false;
    bool mirror = false;
    std::uint64_t bench_batches = 20;
    training::network_training_settings settings;
};

bool read_fraction(char const* text, double low, double high, double& value) {
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end != text && *end == '\0' && std::isfinite(value) && value >= low && value <= high;
}

// Reads the arguments; an error message when they are wrong.
std::optional<std::string> read_options(int argc, char** argv, options& o) {
    auto const default_threads = std::max(1u, std::thread::hardware_concurrency());
    o.settings.threads = default_threads;
    for (int i = 1; i < argc; ++i) {
        std::string_view const name = argv[i];
        if (name == "--bench") {
            o.bench = true;
            continue;
        }
        if (name == "--mirror") {
            o.mirror = true;
            continue;
        }
        if (i + 1 >= argc) return "missing value after " + std::string(name);
        char const* value = argv[++i];
        std::uint64_t n = 0;
        double x = 0;
        bool ok = true;
        if (name == "--data")
            o.data.emplace_back(value);
        else if (name == "--out-dir")
            o.out_dir = value;
        else if (name == "--csv")
            o.csv = value;
        else if (name == "--resume")
            o.resume = value;
        else if (name == "--hidden") {
            ok = read_number(value, n) &&
                 training::network_hidden_allowed(int(std::min<std::uint64_t>(n, 1 << 20)));
            o.hidden = int(n);
            o.hidden_given = true;
        } else if (name == "--epochs") {
            ok = read_number(value, n) && n >= 1 && n <= 100000;
            o.settings.epochs = int(n);
        } else if (name == "--epoch-size") {
            ok = read_number(value, n);
            o.settings.epoch_size = std::size_t(n);
        } else if (name == "--batch") {
            ok = read_number(value, n) && n >= 1 && n <= (1u << 24);
            o.settings.batch = std::size_t(n);
        } else if (name == "--batches") {
            ok = read_number(value, n) && n >= 1;
            o.bench_batches = n;
        } else if (name == "--drop-epoch") {
            ok = read_number(value, n) && n <= 100000;
            o.settings.drop_epoch = int(n);
        } else if (name == "--threads") {
            ok = read_number(value, n) && n >= 1 && n <= 256;
            o.settings.threads = unsigned(n);
        } else if (name == "--seed") {
            ok = read_number(value, n);
            o.seed = n;
            o.seed_given = true;
        } else if (name == "--lr") {
            ok = read_fraction(value, 1e-9, 1, x);
            o.settings.learning_rate = float(x);
        } else if (name == "--final-lr") {
            ok = read_fraction(value, 0, 1, x);
            o.settings.final_learning_rate = float(x);
        } else if (name == "--schedule") {
            std::string_view const v = value;
            ok = v == "step" || v == "cosine";
            o.settings.schedule =
                v == "cosine" ? training::rate_schedule::cosine : training::rate_schedule::step;
        } else if (name == "--lambda") {
            ok = read_fraction(value, 0, 1, x);
            o.settings.lambda = float(x);
        } else if (name == "--final-lambda") {
            ok = read_fraction(value, 0, 1, x);
            o.settings.final_lambda = float(x);
        } else if (name == "--held-out-lambda") {
            ok = read_fraction(value, 0, 1, x);
            o.settings.held_out_lambda = float(x);
        } else if (name == "--weight-decay") {
            ok = read_fraction(value, 0, 1, x);
            o.settings.weight_decay = float(x);
        } else if (name == "--hold-out") {
            ok = read_fraction(value, 0, 0.5, x);
            o.hold_out = x;
        } else
            return "unknown option " + std::string(name);
        if (!ok) return "bad value for " + std::string(name) + ": " + value;
    }
    return std::nullopt;
}

std::optional<std::vector<training::training_record>>
load_all(std::vector<std::string> const& files) {
    std::vector<training::training_record> records;
    for (auto const& path : files) {
        auto loaded = training::load_training_records(path);
        if (auto const* reason = std::get_if<std::string>(&loaded)) {
            std::fprintf(stderr, "%s\n", reason->c_str());
            return std::nullopt;
        }
        auto& l = std::get<training::loaded_records>(loaded);
        std::fprintf(stderr, "%s: %zu positions", path.c_str(), l.records.size());
        if (l.dropped) std::fprintf(stderr, ", %zu unreadable records left out", l.dropped);
        std::fprintf(stderr, "\n");
        records.insert(records.end(), l.records.begin(), l.records.end());
    }
    return records;
}

// Positions a few random moves from the start, scored by the engine's own network, for the
// benchmark: about 31 pieces each, the most inputs a position lights, so the slowest case.
std::vector<training::training_record> sample_records(std::size_t count) {
    eval::network_accumulators network(eval::active_network());
    std::mt19937_64 rng(7);
    std::vector<training::training_record> records;
    records.reserve(count);
    while (records.size() < count) {
        chessboard board;
        board.setup(start_position_fen);
        auto const plies = 4 + rng() % 13;
        for (std::uint64_t ply = 0; ply < plies; ++ply) {
            move_list const moves = board.list_moves();
            if (moves.empty()) break;
            board.do_move(moves[std::size_t(rng() % moves.size())]);
        }
        int const own = network.evaluate(board);
        int const white_view = board.side_to_move == white ? own : -own;
        records.push_back(training::encode_record(board, white_view, std::uint8_t(rng() % 3), 1));
    }
    return records;
}

int bench(options const& o) {
    std::vector<training::training_record> records;
    if (o.data.empty())
        records = sample_records(65536);
    else if (auto loaded = load_all(o.data))
        records = std::move(*loaded);
    else
        return 1;
    if (records.empty()) return 1;
    double pieces = 0;
    for (auto const& r : records) pieces += training::features_of(r).count;

    auto const& s = o.settings;
    training::training_state state = training::start_training(o.hidden, o.seed);
    training::gradient_workspace workspace(o.hidden, s.threads);
    std::uint64_t const warm_up = 2;
    std::clock_t cpu_start = 0;
    double gradient_seconds = 0, optimiser_seconds = 0;
    std::size_t positions = 0;
    for (std::uint64_t b = 0; b < warm_up + o.bench_batches; ++b) {
        auto const order = training::epoch_positions(records.size(), s.batch, o.seed, int(b));
        if (b == warm_up) cpu_start = std::clock();
        auto const t0 = clock_type::now();
        training::batch_gradient(state.model, records, order, s.lambda, workspace);
        auto const t1 = clock_type::now();
        training::adamw_step(state, workspace.gradients[0], s.learning_rate, s);
        auto const t2 = clock_type::now();
        if (b < warm_up) continue;
        gradient_seconds += std::chrono::duration<double>(t1 - t0).count();
        optimiser_seconds += std::chrono::duration<double>(t2 - t1).count();
        positions += order.size();
    }
    double const cpu_seconds = double(std::clock() - cpu_start) / CLOCKS_PER_SEC;
    double const seconds = gradient_seconds + optimiser_seconds;
    std::printf("hidden %d threads %u batch %zu: %zu positions (%s, %.1f pieces each) in %.3f s\n",
                o.hidden, s.threads, s.batch, positions,
                o.data.empty() ? "random openings" : "data", pieces / double(records.size()),
                seconds);
    std::printf("gradient %.3f s, optimiser %.3f s\n", gradient_seconds, optimiser_seconds);
    // Per second of processor time too: on a shared machine the wall clock also counts the time
    // other programs had the cores.
    std::printf("processor time %.3f s: %.0f positions per processor second\n", cpu_seconds,
                double(positions) / cpu_seconds);
    std::printf("positions/s %.0f\n", double(positions) / seconds);
    return 0;
}

// The epoch's progress on one line of stderr, redrawn at most ten times a second.
struct progress_bar {
    clock_type::time_point start = clock_type::now();
    clock_type::time_point last{};

    void show(std::size_t done, std::size_t total) {
        auto const now = clock_type::now();
        if (done < total && now - last < std::chrono::milliseconds(100)) return;
        last = now;
        int const width = 40;
        auto const filled = int(double(done) / double(total) * width);
        double const seconds = std::chrono::duration<double>(now - start).count();
        std::fprintf(stderr, "\r[%s%s] %3d%% %zu/%zu %.0f pos/s",
                     std::string(std::size_t(filled), '#').c_str(),
                     std::string(std::size_t(width - filled), '.').c_str(),
                     int(100.0 * double(done) / double(total)), done, total,
                     seconds > 0 ? double(done) / seconds : 0.0);
        if (done == total) std::fprintf(stderr, "\r%*s\r", width + 60, "");
    }
};

// A resumed run goes on in the same CSV: the rows of epochs after the checkpoint's, from the
// run that went past it, are dropped, so that each epoch has one row.
void keep_rows_up_to(std::string const& path, int epochs_done) {
    std::ifstream in(path);
    std::string kept, line;
    for (bool header = true; std::getline(in, line); header = false)
        if (header || std::atoi(line.c_str()) <= epochs_done) kept += line + '\n';
    in.close();
    std::ofstream(path, std::ios::trunc) << kept;
}

int train(options const& o) {
    training::training_state state;
    if (!o.resume.empty()) {
        auto loaded = training::load_checkpoint(o.resume);
        if (auto const* reason = std::get_if<std::string>(&loaded)) {
            std::fprintf(stderr, "%s: %s\n", o.resume.c_str(), reason->c_str());
            return 1;
        }
        state = std::move(std::get<training::training_state>(loaded));
        if (o.hidden_given && o.hidden != state.model.hidden)
            std::fprintf(stderr, "the checkpoint has %d neurons: --hidden ignored\n",
                         state.model.hidden);
        if (o.seed_given && o.seed != state.seed)
            std::fprintf(stderr, "the checkpoint's seed %llu is kept: --seed ignored\n",
                         static_cast<unsigned long long>(state.seed));
        std::fprintf(stderr, "resuming after epoch %d (%llu steps)\n", state.epochs_done,
                     static_cast<unsigned long long>(state.steps));
    } else
        state = training::start_training(o.hidden, o.seed);

    auto records = load_all(o.data);
    if (!records) return 1;
    auto const held = std::size_t(double(records->size()) * o.hold_out);
    std::span<training::training_record const> const all(*records);
    std::span<training::training_record const> train_part = all.first(all.size() - held);
    auto const held_out = all.last(held);
    // The mirrored positions join the training part only: the held-out loss stays a measure on
    // games the net has not seen in any form.
    std::vector<training::training_record> with_mirrored;
    if (o.mirror && eval::network_mirrored)
        std::fprintf(stderr, "--mirror ignored: the inputs are mirrored, a position and its "
                             "mirror image light the same ones\n");
    if (o.mirror && !eval::network_mirrored) {
        with_mirrored.reserve(2 * train_part.size());
        with_mirrored.assign(train_part.begin(), train_part.end());
        for (auto const& r : train_part) with_mirrored.push_back(training::mirrored_record(r));
        train_part = with_mirrored;
    }
    if (train_part.empty()) {
        std::fprintf(stderr, "no training positions\n");
        return 1;
    }
    std::fprintf(stderr,
                 "training on %zu positions, %zu held out; %d king buckets%s, hidden %d, %d "
                 "output buckets, %u threads\n",
                 train_part.size(), held_out.size(), eval::network_king_buckets,
                 eval::network_mirrored ? " mirrored" : "", state.model.hidden,
                 eval::network_output_buckets, o.settings.threads);
    if (state.model.hidden != eval::network_hidden)
        std::fprintf(stderr, "note: the engine of this build loads hidden %d only\n",
                     eval::network_hidden);

    if (!o.out_dir.empty()) {
        std::error_code error;
        std::filesystem::create_directories(o.out_dir, error);
        if (error) {
            std::fprintf(stderr, "cannot create %s\n", o.out_dir.c_str());
            return 1;
        }
    }
    std::ofstream csv;
    if (!o.csv.empty()) {
        bool const append = !o.resume.empty() && std::filesystem::exists(o.csv);
        if (append) keep_rows_up_to(o.csv, state.epochs_done);
        csv.open(o.csv, append ? std::ios::app : std::ios::trunc);
        if (!csv) {
            std::fprintf(stderr, "cannot write %s\n", o.csv.c_str());
            return 1;
        }
        if (!append) csv << "epoch,train_loss,held_out_loss,lr,seconds\n" << std::flush;
    }

    progress_bar bar;
    bool failed = false;
    training::training_callbacks callbacks;
    callbacks.progress = [&bar](std::size_t done, std::size_t total) { bar.show(done, total); };
    callbacks.epoch_done = [&](training::epoch_report const& r, training::training_state const& s) {
        std::printf("epoch %d/%d train %.6f held-out %.6f lr %g lambda %.3f %.1f s\n", r.epoch,
                    o.settings.epochs, r.train_loss, r.held_out_loss, double(r.learning_rate),
                    double(r.lambda), r.seconds);
        std::fflush(stdout);
        if (csv.is_open()) {
            csv << r.epoch << ',' << r.train_loss << ',' << r.held_out_loss << ','
                << r.learning_rate << ',' << r.seconds << '\n'
                << std::flush;
        }
        if (!o.out_dir.empty()) {
            std::string const base = o.out_dir + "/epoch-" + std::to_string(r.epoch);
            if (!eval::save_network(base + ".mvnn", training::quantise(s.model)) ||
                !training::save_checkpoint(base + ".ckpt", s)) {
                std::fprintf(stderr, "cannot write %s\n", base.c_str());
                failed = true;
                return false;
            }
        }
        bar = progress_bar{};
        return true;
    };
    if (state.epochs_done >= o.settings.epochs)
        std::fprintf(stderr, "the checkpoint has done %d epochs already\n", state.epochs_done);
    training::train_network(state, train_part, held_out, o.settings, callbacks);
    return failed ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
    options o;
    if (auto const error = read_options(argc, argv, o)) {
        std::fprintf(stderr, "%s\n", error->c_str());
        return usage(argv[0]);
    }
    if (o.bench) return bench(o);
    if (o.data.empty()) return usage(argv[0]);
    return train(o);
}
