// Fits the evaluation's free tables to self-play data (morvath-datagen's "FEN | result | score"
// lines), and to such lines scored by a teacher (morvath-teacher), and writes them back into the
// sources.
//
// Usage:
//   morvath-tune --check [N]
//       checks on N sampled positions (default 20000) that the linear form the fit works on
//       reproduces the evaluation, under the engine's tables and under random ones.
//   morvath-tune --data FILE [--data FILE ...] [--teacher-data FILE ...] [--lambda L]
//                [--epochs N] [--rate R] [--threads N] [--min-positions N] [--report]
//                [--write-source DIR]
//       fits the tables: L weighs the game result against the search score in the target
//       (default 0.5), R is the largest step per epoch (default 1). The scores of --teacher-data
//       files are a teacher's centipawns and get a scale of their own; a cell seen in fewer than
//       N positions (default 200) keeps its value. With --write-source the
//       fitted values replace the numbers in DIR/eval/piece_square_tables.cpp and
//       DIR/eval/material_tables.cpp.
//
// Positions whose material the evaluation scores as drawn whatever the tables say are left out.
// Every loaded position is also checked against the evaluation; any disagreement stops the tool.
#include "board/fen.h"
#include "eval/evaluation.h"
#include "tuning/evaluation_parameters.h"
#include "tuning/fit.h"
#include "tuning/linear_evaluation.h"
#include "tuning/table_source.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using namespace varnel;

int usage(char const* program) {
    std::fprintf(stderr,
                 "usage: %s --check [N]\n"
                 "       %s --data FILE [--data FILE ...] [--teacher-data FILE ...] [--lambda L]\n"
                 "          [--epochs N] [--rate R] [--threads N] [--min-positions N] [--report]\n"
                 "          [--write-source DIR]\n",
                 program, program);
    return 2;
}

int check(std::size_t count) {
    auto const boards = tuning::sample_positions(count, 2026);
    auto const problems = tuning::check_linear_form(boards, 12);
    for (std::size_t i = 0; i < problems.size() && i < 10; ++i)
        std::fprintf(stderr, "%s\n", problems[i].c_str());
    std::printf("linear form: %zu positions, %zu disagreements\n", boards.size(), problems.size());
    return problems.empty() ? 0 : 1;
}

struct load_counts {
    std::size_t lines = 0, kept = 0, drawn_material = 0, unreadable = 0, disagreements = 0;
};

// Reads one data file into `data`, checking each position's linear form against the evaluation.
bool load(std::string const& path, tuning::score_source from, tuning::training_set& data,
          load_counts& counts) {
    std::ifstream in(path);
    if (!in) return false;
    eval::evaluation_parameters_t const params = eval::make_evaluation_parameters();
    tuning::parameter_vector const current = tuning::current_parameters();
    for (std::string line; std::getline(in, line);) {
        ++counts.lines;
        auto const bar1 = line.find('|');
        auto const bar2 = bar1 == std::string::npos ? bar1 : line.find('|', bar1 + 1);
        if (bar2 == std::string::npos) {
            ++counts.unreadable;
            continue;
        }
        auto parsed = read_fen(std::string_view(line).substr(0, bar1));
        auto const* board = std::get_if<chessboard>(&parsed);
        double result = 0, score = 0;
        std::istringstream numbers(line.substr(bar1 + 1, bar2 - bar1 - 1) + ' ' +
                                   line.substr(bar2 + 1));
        if (!board || !(numbers >> result >> score)) {
            ++counts.unreadable;
            continue;
        }
        auto const lp = tuning::linearise(*board, params);
        if (!lp) {
            ++counts.drawn_material;
            continue;
        }
        double const white_view = tuning::linear_value(*lp, current);
        double const v = board->side_to_move == white ? white_view : -white_view;
        int const evaluated = eval::default_evaluation<int>(*board, params);
        if (!tuning::agrees_with_evaluation(evaluated, v)) {
            if (counts.disagreements++ < 10)
                std::fprintf(stderr, "linear form %f, evaluation %d: %s\n", v, evaluated,
                             line.c_str());
            continue;
        }
        data.add(*lp, result, score, from);
        ++counts.kept;
    }
    return true;
}

bool rewrite(std::string const& path, tuning::parameter_vector const& values,
             std::optional<std::string> (*with)(std::string const&,
                                                tuning::parameter_vector const&)) {
    std::ifstream in(path);
    if (!in) return false;
    std::stringstream text;
    text << in.rdbuf();
    auto const updated = with(text.str(), values);
    if (!updated) return false;
    std::ofstream out(path);
    out << *updated;
    return bool(out);
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::pair<std::string, tuning::score_source>> files;
    std::string source_dir;
    tuning::fit_settings settings;
    for (int i = 1; i < argc; ++i) {
        std::string_view const name = argv[i];
        char const* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (name == "--check") {
            long const n = value ? std::atol(value) : 0;
            return check(n > 0 ? std::size_t(n) : 20000);
        }
        if (name == "--report") {
            settings.report = true;
            continue;
        }
        if (!value) return usage(argv[0]);
        ++i;
        if (name == "--data")
            files.emplace_back(value, tuning::score_source::own);
        else if (name == "--teacher-data")
            files.emplace_back(value, tuning::score_source::teacher);
        else if (name == "--write-source")
            source_dir = value;
        else if (name == "--lambda")
            settings.lambda = std::clamp(std::atof(value), 0.0, 1.0);
        else if (name == "--epochs")
            settings.epochs = unsigned(std::max(0, std::atoi(value)));
        else if (name == "--rate")
            settings.learning_rate = std::max(0.0, std::atof(value));
        else if (name == "--min-positions")
            settings.min_positions = std::size_t(std::max(0L, std::atol(value)));
        else if (name == "--threads")
            settings.threads = unsigned(std::clamp(std::atoi(value), 1, 256));
        else
            return usage(argv[0]);
    }
    if (files.empty()) return usage(argv[0]);

    tuning::training_set data;
    load_counts counts;
    for (auto const& [f, from] : files)
        if (!load(f, from, data, counts)) {
            std::fprintf(stderr, "cannot read %s\n", f.c_str());
            return 1;
        }
    std::fprintf(stderr,
                 "lines %zu, positions kept %zu, drawn material %zu, unreadable %zu, "
                 "disagreements %zu\n",
                 counts.lines, counts.kept, counts.drawn_material, counts.unreadable,
                 counts.disagreements);
    if (counts.disagreements) {
        std::fprintf(stderr, "the linear form disagrees with the evaluation: nothing fitted\n");
        return 1;
    }
    if (data.size() == 0) return 1;

    tuning::parameter_vector const start = tuning::current_parameters();
    auto const fitted = tuning::fit(data, start, settings);
    auto const problems = tuning::constraint_violations(fitted.values, start);
    for (auto const& p : problems) std::fprintf(stderr, "%s\n", p.c_str());
    if (!problems.empty()) return 1;

    std::size_t changed = 0;
    for (std::size_t i = 0; i < tuning::parameter_count; ++i)
        changed += fitted.values[i] != start[i];
    std::printf("positions %zu K %.6f teacher K %.6f error %.8f -> %.8f, %zu values changed\n",
                data.size(), fitted.scale, fitted.teacher_scale, fitted.error_before,
                fitted.error_after, changed);

    if (!source_dir.empty()) {
        if (!rewrite(source_dir + "/eval/piece_square_tables.cpp", fitted.values,
                     tuning::with_piece_square_values) ||
            !rewrite(source_dir + "/eval/material_tables.cpp", fitted.values,
                     tuning::with_keyed_values)) {
            std::fprintf(stderr, "cannot rewrite the tables under %s\n", source_dir.c_str());
            return 1;
        }
        std::printf("tables written under %s\n", source_dir.c_str());
    }
    return 0;
}
