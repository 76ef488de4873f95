// Self-play data for fitting the evaluation: plays games of the engine against itself, a fixed
// number of nodes per move, and writes each game's quiet positions with its result and scores.
// As text (the default), one line per position: "FEN | result | score", both from White's view;
// as binary (--format binary), one 32-byte record per position (training/training_record.h), the
// network trainer's input.
//
// Usage: morvath-datagen --games N [--nodes N] [--soft-nodes N] [--threads N] [--seed N]
//                        [--random-plies N] [--extra-random-plies 0|1] [--opening-margin CP]
//                        [--book FILE] [--hash MB] [--format text|binary] [--out FILE]
//
// Each worker thread plays one game at a time with its own engine. Games are written in the order
// of their index, so the output depends on the seed and settings only, not on the workers.
// With --book, game i starts from line i (cycling) of an EPD or FEN file, and the random plies
// follow it. --soft-nodes ends each search with the pass that reaches that many nodes (--nodes
// then caps one pass); --extra-random-plies 1 adds a random move to half the games;
// --opening-margin throws out openings the engine scores beyond that many centipawns.
//
// A run with --out can be interrupted and started again with the same settings: FILE.progress
// records the games written and the file's length after them, and a new run cuts the file back
// to that length and goes on from the next game, up to --games in all.
#include "arguments.h"
#include "search/engine.h"
#include "training/opening_book.h"
#include "training/self_play.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

namespace {

using namespace varnel;
using tools::read_number;

struct options {
    std::uint64_t games = 0;
    unsigned threads = 1;
    int hash_mb = 16;
    bool binary = false;
    std::string book;
    std::string out;
    training::self_play_settings play;
};

int usage(char const* program) {
    std::fprintf(stderr,
                 "usage: %s --games N [--nodes N] [--soft-nodes N] [--threads N] [--seed N]\n"
                 "          [--random-plies N] [--extra-random-plies 0|1] [--opening-margin CP]\n"
                 "          [--book FILE] [--hash MB] [--format text|binary] [--out FILE]\n",
                 program);
    return 2;
}

// Everything a game's data depends on, so that a run only goes on with a file made the same way.
std::string settings_text(options const& o) {
    auto const& p = o.play;
    return "nodes " + std::to_string(p.nodes) + " soft " + std::to_string(p.soft_nodes) +
           " plies " + std::to_string(p.random_plies) + "+" +
           std::to_string(p.extra_random_plies) + " margin " + std::to_string(p.opening_margin) +
           " seed " + std::to_string(p.seed) + " hash " + std::to_string(o.hash_mb) +
           " format " + (o.binary ? "binary" : "text") + " book " + o.book;
}

// Where an earlier run with --out stopped: the games written and the file's length after them.
struct resume_point {
    std::uint64_t games = 0;
    std::uintmax_t bytes = 0;
};

std::string progress_path(std::string const& out) { return out + ".progress"; }

// The progress an earlier run recorded, or why it cannot be gone on with.
std::variant<resume_point, std::string> read_progress(options const& o) {
    namespace fs = std::filesystem;
    std::error_code error;
    bool const have_data = fs::exists(o.out, error) && fs::file_size(o.out, error) > 0;
    std::ifstream in(progress_path(o.out));
    if (!in) {
        if (have_data)
            return o.out + " has data but no " + progress_path(o.out) +
                   ": it was not written by an interrupted run; move it away";
        return resume_point{};
    }
    std::string games_word, bytes_word, settings;
    resume_point p;
    in >> games_word >> p.games >> bytes_word >> p.bytes;
    std::getline(in >> std::ws, settings);
    if (!in.eof() && !in) return progress_path(o.out) + " cannot be read";
    if (settings != settings_text(o))
        return progress_path(o.out) + " was written with other settings (" + settings + ")";
    if (fs::file_size(o.out, error) < p.bytes || error)
        return o.out + " is shorter than " + progress_path(o.out) + " says";
    return p;
}

// Records the progress, replacing the old record in one step.
bool write_progress(options const& o, resume_point const& p) {
    std::string const path = progress_path(o.out);
    {
        std::ofstream out(path + ".new");
        out << "games " << p.games << " bytes " << p.bytes << " " << settings_text(o) << "\n";
        if (!out.flush()) return false;
    }
    std::error_code error;
    std::filesystem::rename(path + ".new", path, error);
    return !error;
}

} // namespace

int main(int argc, char** argv) {
    options o;
    bool const understood =
        tools::read_option_pairs(argc, argv, [&o](std::string_view name, char const* value) {
            std::uint64_t n = 0;
            bool const numeric = read_number(value, n);
            if (name == "--book")
                o.book = value;
            else if (name == "--out")
                o.out = value;
            else if (name == "--games" && numeric)
                o.games = n;
            else if (name == "--nodes" && numeric && n > 0)
                o.play.nodes = n;
            else if (name == "--threads" && numeric && n > 0 && n <= 256)
                o.threads = unsigned(n);
            else if (name == "--seed" && numeric)
                o.play.seed = n;
            else if (name == "--soft-nodes" && numeric)
                o.play.soft_nodes = n;
            else if (name == "--random-plies" && numeric && n <= 100)
                o.play.random_plies = unsigned(n);
            else if (name == "--extra-random-plies" && numeric && n <= 1)
                o.play.extra_random_plies = unsigned(n);
            else if (name == "--opening-margin" && numeric && n <= 100000)
                o.play.opening_margin = int(n);
            else if (name == "--format" &&
                     (value == std::string_view("text") || value == std::string_view("binary")))
                o.binary = value == std::string_view("binary");
            else if (name == "--hash" && numeric && n > 0 && n <= 4096)
                o.hash_mb = int(n);
            else
                return false;
            return true;
        });
    if (!understood || o.games == 0) return usage(argv[0]);

    std::vector<chessboard> book;
    if (!o.book.empty()) {
        auto read = training::read_book(o.book);
        if (auto const* why = std::get_if<std::string>(&read)) {
            std::fprintf(stderr, "%s\n", why->c_str());
            return 1;
        }
        book = std::move(std::get<std::vector<chessboard>>(read));
    }
    if (o.binary && o.out.empty()) {
        std::fprintf(stderr, "--format binary needs --out FILE\n");
        return 2;
    }
    resume_point progress;
    std::ofstream file;
    if (!o.out.empty()) {
        auto const earlier = read_progress(o);
        if (auto const* why = std::get_if<std::string>(&earlier)) {
            std::fprintf(stderr, "%s\n", why->c_str());
            return 1;
        }
        progress = std::get<resume_point>(earlier);
        std::error_code error;
        if (std::filesystem::exists(o.out, error))
            std::filesystem::resize_file(o.out, progress.bytes, error);
        if (error) {
            std::fprintf(stderr, "cannot cut %s back: %s\n", o.out.c_str(),
                         error.message().c_str());
            return 1;
        }
        file.open(o.out, std::ios::binary | std::ios::app);
        if (!file) {
            std::fprintf(stderr, "cannot write %s\n", o.out.c_str());
            return 1;
        }
        if (progress.games > 0)
            std::fprintf(stderr, "going on after game %llu of %s\n",
                         static_cast<unsigned long long>(progress.games), o.out.c_str());
    }
    std::ostream& out = o.out.empty() ? std::cout : file;

    // Finished games wait here until every game before them is written.
    std::mutex mutex;
    std::condition_variable finished;
    std::map<std::uint64_t, std::string> done;
    std::array<std::uint64_t, 3> outcomes{}; // games won by White, drawn, won by Black
    std::atomic<std::uint64_t> next{progress.games};

    auto worker = [&] {
        auto engine = std::make_unique<engine::morvath>();
        engine->resize_cache(o.hash_mb);
        for (std::uint64_t index; (index = next.fetch_add(1)) < o.games;) {
            std::optional<chessboard> opening;
            if (!book.empty()) opening = book[index % book.size()];
            auto const game = training::play_game(*engine, o.play, index, opening);
            std::string text;
            for (auto const& p : game.positions) {
                if (o.binary)
                    text.append(reinterpret_cast<char const*>(p.record.data()), p.record.size());
                else
                    text += training::data_line(p, game.result_white) + '\n';
            }
            std::lock_guard lock(mutex);
            ++outcomes[game.result_white > 0.75 ? 0 : game.result_white < 0.25 ? 2 : 1];
            done.emplace(index, std::move(text));
            finished.notify_one();
        }
    };
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < o.threads; ++t) workers.emplace_back(worker);

    std::uint64_t const progress_games_at_start = progress.games;
    auto const start = std::chrono::steady_clock::now();
    auto last_report = start;
    std::uint64_t written = progress.games, positions = 0;
    while (written < o.games) {
        std::string text;
        bool found = false;
        {
            std::unique_lock lock(mutex);
            finished.wait_for(lock, std::chrono::seconds(1),
                              [&] { return done.count(written) > 0; });
            if (auto const it = done.find(written); it != done.end()) {
                text = std::move(it->second);
                done.erase(it);
                found = true;
            }
        }
        if (found) {
            out << text;
            positions += o.binary ? text.size() / training::training_record_size
                                  : std::uint64_t(std::count(text.begin(), text.end(), '\n'));
            ++written;
            if (!o.out.empty()) {
                progress = {written, progress.bytes + text.size()};
                if (!out.flush() || !write_progress(o, progress)) {
                    std::fprintf(stderr, "writing %s failed\n", o.out.c_str());
                    std::_Exit(1);
                }
            }
        }
        auto const now = std::chrono::steady_clock::now();
        if (now - last_report >= std::chrono::seconds(5) || written == o.games) {
            last_report = now;
            double const seconds = std::chrono::duration<double>(now - start).count();
            std::uint64_t const this_run = written - progress_games_at_start;
            double const left =
                this_run ? seconds * double(o.games - written) / double(this_run) : 0;
            std::array<std::uint64_t, 3> seen;
            {
                std::lock_guard lock(mutex);
                seen = outcomes;
            }
            std::fprintf(
                stderr,
                "games %llu/%llu (+%llu =%llu -%llu) positions %llu (%.0f/s) time left "
                "%.0f s\n",
                static_cast<unsigned long long>(written), static_cast<unsigned long long>(o.games),
                static_cast<unsigned long long>(seen[0]), static_cast<unsigned long long>(seen[1]),
                static_cast<unsigned long long>(seen[2]),
                static_cast<unsigned long long>(positions),
                double(positions) / std::max(seconds, 1e-3), left);
        }
    }
    for (auto& w : workers) w.join();
    out.flush();
    if (!out) {
        std::fprintf(stderr, "writing the data failed\n");
        return 1;
    }
    return 0;
}
