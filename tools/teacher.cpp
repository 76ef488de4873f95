// Training positions scored by a stronger engine: reads morvath-datagen lines ("FEN | result |
// score"), has a UCI engine (the teacher, e.g. /usr/games/stockfish) search each position from an
// empty cache to a fixed node count with one thread, and writes the line again with the teacher's
// score, from White's view, in place of ours. morvath-tune reads such files with --teacher-data
// and fits a scale of their own to the teacher's centipawns.
//
// Usage: morvath-teacher --engine PATH --data FILE [--out FILE] [--nodes N] [--threads N]
//                        [--hash MB] [--option NAME=VALUE ...]
//
// --threads N runs N teacher processes side by side (each with one search thread); lines are
// written in input order, so the output depends on the input and the settings only. A position
// the teacher gives no score for is left out; lines that are not training lines are left out.
#include "tuning/teacher.h"
#include "number_argument.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using namespace varnel;
using tools::read_number;

struct options {
    std::string engine;
    std::string data;
    std::string out;
    std::uint64_t nodes = 20000;
    unsigned threads = 1;
    std::uint64_t hash_mb = 16;
    std::vector<std::pair<std::string, std::string>> engine_options;
};

int usage(char const* program) {
    std::fprintf(stderr,
                 "usage: %s --engine PATH --data FILE [--out FILE] [--nodes N] [--threads N]\n"
                 "          [--hash MB] [--option NAME=VALUE ...]\n",
                 program);
    return 2;
}

// One block of lines scored by the workers, each taking the next unscored line.
void score_block(std::vector<std::string> const& lines,
                 std::vector<std::optional<std::string>>& out,
                 std::vector<std::unique_ptr<tuning::uci_process>>& teachers, std::uint64_t nodes) {
    std::atomic<std::size_t> next{0};
    std::exception_ptr failure;
    std::atomic<bool> failed{false};
    auto work = [&](tuning::uci_process& teacher) {
        try {
            for (std::size_t i; !failed && (i = next++) < lines.size();) {
                std::string const fen(tuning::fen_of(lines[i]));
                auto const sign = tuning::side_sign_of(fen);
                if (!sign || !tuning::with_score(lines[i], 0)) continue;
                if (auto const score = teacher.score_position(fen, nodes))
                    out[i] = tuning::with_score(lines[i], *sign * *score);
            }
        } catch (...) {
            if (!failed.exchange(true)) failure = std::current_exception();
        }
    };
    std::vector<std::thread> workers;
    for (std::size_t t = 1; t < teachers.size(); ++t)
        workers.emplace_back(work, std::ref(*teachers[t]));
    work(*teachers[0]);
    for (auto& w : workers) w.join();
    if (failure) std::rethrow_exception(failure);
}

} // namespace

int main(int argc, char** argv) {
    options o;
    for (int i = 1; i < argc; i += 2) {
        std::string_view const name = argv[i];
        char const* value = i + 1 < argc ? argv[i + 1] : nullptr;
        std::uint64_t n = 0;
        bool const numeric = read_number(value, n);
        if (name == "--engine" && value)
            o.engine = value;
        else if (name == "--data" && value)
            o.data = value;
        else if (name == "--out" && value)
            o.out = value;
        else if (name == "--nodes" && numeric && n > 0)
            o.nodes = n;
        else if (name == "--threads" && numeric && n > 0 && n <= 256)
            o.threads = unsigned(n);
        else if (name == "--hash" && numeric && n > 0 && n <= 4096)
            o.hash_mb = n;
        else if (auto const eq = std::string_view(value ? value : "").find('=');
                 name == "--option" && eq != 0 && eq != std::string_view::npos)
            o.engine_options.emplace_back(std::string(value, eq), std::string(value + eq + 1));
        else
            return usage(argv[0]);
    }
    if (o.engine.empty() || o.data.empty()) return usage(argv[0]);

    std::ifstream in(o.data);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", o.data.c_str());
        return 1;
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

    // One search thread and a fixed cache, then whatever the user adds.
    std::vector<std::pair<std::string, std::string>> settings{{"Threads", "1"},
                                                              {"Hash", std::to_string(o.hash_mb)}};
    settings.insert(settings.end(), o.engine_options.begin(), o.engine_options.end());
    std::vector<std::unique_ptr<tuning::uci_process>> teachers;
    try {
        for (unsigned t = 0; t < o.threads; ++t)
            teachers.push_back(std::make_unique<tuning::uci_process>(o.engine, settings));
    } catch (std::exception const& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }

    std::size_t read = 0, written = 0;
    std::vector<std::string> block;
    auto flush = [&] {
        std::vector<std::optional<std::string>> scored(block.size());
        score_block(block, scored, teachers, o.nodes);
        for (auto const& line : scored)
            if (line) {
                out << *line << '\n';
                ++written;
            }
        out.flush();
        block.clear();
        std::fprintf(stderr, "\rlines %zu, scored %zu", read, written);
    };
    try {
        for (std::string line; std::getline(in, line);) {
            ++read;
            block.push_back(std::move(line));
            if (block.size() == 1000) flush();
        }
        flush();
    } catch (std::exception const& e) {
        std::fprintf(stderr, "\n%s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "\n");
    return out ? 0 : 1;
}
