#pragma once
// Fitting the tables to game results (Texel's method): every position's evaluation is linear in
// the parameters (tuning/linear_evaluation.h), so the mean squared error between
// sigmoid(K · evaluation) and a target blended from the game's result and the search's score is a
// smooth function of them, minimised here by projected Adam steps in double precision. After every
// step each parameter is clamped to its bounds and the fixed cells keep their values.
#include "tuning/evaluation_parameters.h"
#include "tuning/linear_evaluation.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace varnel::tuning {

// Whose search gave a position's score: this engine's, on the evaluation's scale, or a teacher's
// (tuning/teacher.h), on a scale of its own.
enum class score_source : std::uint8_t { own, teacher };

// Every position's evaluation as constant + sum of coefficient × parameter, all positions in flat
// arrays: position i owns entries [offsets[i], offsets[i + 1]).
struct training_set {
    std::vector<double> constant;
    std::vector<double> result; // the game's result from White's view: 1, 0.5 or 0
    std::vector<double> score;  // the search's score from White's view
    std::vector<score_source> source;
    std::vector<std::uint32_t> offsets{0};
    std::vector<std::uint16_t> index;
    std::vector<float> coefficient;

    std::size_t size() const { return constant.size(); }
    void add(linear_position const& p, double result_white, double score_white,
             score_source from = score_source::own);
};

// The evaluation of position i under `values`, from White's view.
double evaluate(training_set const& data, std::size_t i, std::vector<double> const& values);

double sigmoid(double k, double eval);

// The K that makes sigmoid(K · evaluation) fit the game results best under `values`.
double fit_scale(training_set const& data, std::vector<double> const& values, unsigned threads);

// The K that makes sigmoid(K · score) fit the game results best over the positions whose score
// came from `from`; 0 when there are none.
double fit_score_scale(training_set const& data, score_source from);

struct fit_settings {
    // Weight of the game result in the target; the rest is the search score, through sigmoid(K ·
    // score) with the evaluation's K for our own scores and the teacher's own K for a teacher's.
    double lambda = 0.5;
    unsigned epochs = 1000;
    double learning_rate = 1.0; // the largest step of a parameter per epoch, in table units
    unsigned threads = 1;
    // A cell seen in fewer positions than this keeps its value: a handful of games says little.
    std::size_t min_positions = 200;
    bool report = false; // the error every 50 epochs, on standard error
};

struct fit_result {
    double scale;
    double teacher_scale; // the teacher's scores' own K; 0 without them
    double error_before;
    double error_after;
    parameter_vector values; // rounded, clamped, fixed cells as they were
};

// The mean squared error of the data's targets under `values`.
double mean_error(training_set const& data, std::vector<double> const& targets,
                  std::vector<double> const& values, double k, unsigned threads);

fit_result fit(training_set const& data, parameter_vector const& start, fit_settings const& s);

} // namespace varnel::tuning
