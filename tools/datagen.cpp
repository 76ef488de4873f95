// Self-play data for fitting the evaluation: plays games of the engine against itself, a fixed
// number of nodes per move, and writes each game's quiet positions with its result and scores,
// one line per position: "FEN | result | score", both from White's view.
//
// Usage: morvath-datagen --games N [--nodes N] [--threads N] [--seed N] [--random-plies N]
//                        [--book FILE] [--hash MB] [--out FILE]
//
// Each worker thread plays one game at a time with its own engine. Games are written in the order
// of their index, so the output depends on the seed and settings only, not on the workers.
// With --book, game i starts from line i (cycling) of an EPD or FEN file, and the random plies
// follow it.
#include "board/fen.h"
#include "number_argument.h"
#include "search/engine.h"
#include "tuning/self_play.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using namespace varnel;
using tools::read_number;

struct options {
    std::uint64_t games = 0;
    unsigned threads = 1;
    int hash_mb = 16;
    std::string book;
    std::string out;
    tuning::self_play_settings play;
};

int usage(char const* program) {
    std::fprintf(stderr,
                 "usage: %s --games N [--nodes N] [--threads N] [--seed N] [--random-plies N]\n"
                 "          [--book FILE] [--hash MB] [--out FILE]\n",
                 program);
    return 2;
}

// The first four fields of each line that reads as a position.
std::vector<chessboard> read_book(std::string const& path, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path;
        return {};
    }
    std::vector<chessboard> positions;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string fen, word;
        for (int i = 0; i < 4 && words >> word; ++i) fen += (i ? " " : "") + word;
        auto parsed = read_fen(fen);
        if (auto* board = std::get_if<chessboard>(&parsed)) positions.push_back(*board);
    }
    if (positions.empty()) error = "no position in " + path;
    return positions;
}

} // namespace

int main(int argc, char** argv) {
    options o;
    // Options come in pairs: a name and its value.
    for (int i = 1; i < argc; i += 2) {
        std::string_view const name = argv[i];
        char const* value = i + 1 < argc ? argv[i + 1] : nullptr;
        std::uint64_t n = 0;
        bool const numeric = read_number(value, n);
        if (name == "--book" && value)
            o.book = value;
        else if (name == "--out" && value)
            o.out = value;
        else if (name == "--games" && numeric)
            o.games = n;
        else if (name == "--nodes" && numeric && n > 0)
            o.play.nodes = n;
        else if (name == "--threads" && numeric && n > 0 && n <= 256)
            o.threads = unsigned(n);
        else if (name == "--seed" && numeric)
            o.play.seed = n;
        else if (name == "--random-plies" && numeric && n <= 100)
            o.play.random_plies = unsigned(n);
        else if (name == "--hash" && numeric && n > 0 && n <= 4096)
            o.hash_mb = int(n);
        else
            return usage(argv[0]);
    }
    if (o.games == 0) return usage(argv[0]);

    std::vector<chessboard> book;
    if (!o.book.empty()) {
        std::string error;
        book = read_book(o.book, error);
        if (book.empty()) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
    }
    std::ofstream file;
    if (!o.out.empty()) {
        file.open(o.out);
        if (!file) {
            std::fprintf(stderr, "cannot write %s\n", o.out.c_str());
            return 1;
        }
    }
    std::ostream& out = o.out.empty() ? std::cout : file;

    // Finished games wait here until every game before them is written.
    std::mutex mutex;
    std::condition_variable finished;
    std::map<std::uint64_t, std::string> done;
    std::array<std::uint64_t, 3> outcomes{}; // games won by White, drawn, won by Black
    std::atomic<std::uint64_t> next{0};

    auto worker = [&] {
        auto engine = std::make_unique<engine::morvath>();
        engine->resize_cache(o.hash_mb);
        for (std::uint64_t index; (index = next.fetch_add(1)) < o.games;) {
            std::optional<chessboard> opening;
            if (!book.empty()) opening = book[index % book.size()];
            auto const game = tuning::play_game(*engine, o.play, index, opening);
            std::string text;
            for (auto const& p : game.positions)
                text += tuning::data_line(p, game.result_white) + '\n';
            std::lock_guard lock(mutex);
            ++outcomes[game.result_white > 0.75 ? 0 : game.result_white < 0.25 ? 2 : 1];
            done.emplace(index, std::move(text));
            finished.notify_one();
        }
    };
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < o.threads; ++t) workers.emplace_back(worker);

    auto const start = std::chrono::steady_clock::now();
    auto last_report = start;
    std::uint64_t written = 0, positions = 0;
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
            for (char c : text) positions += c == '\n';
            ++written;
        }
        auto const now = std::chrono::steady_clock::now();
        if (now - last_report >= std::chrono::seconds(5) || written == o.games) {
            last_report = now;
            double const seconds = std::chrono::duration<double>(now - start).count();
            double const left = written ? seconds * double(o.games - written) / double(written) : 0;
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
