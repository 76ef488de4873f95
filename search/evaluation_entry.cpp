// The search's door to the evaluation.
#include "eval/evaluation.h"
#include "eval/insufficient_material.h"
#include "search/search_control.h"

#include <cassert>

namespace varnel {

namespace {

int evaluate(chessboard const& board) {
    // Built once, on the first call from any thread; never changed afterwards.
    static eval::evaluation_parameters_t const parameters = eval::make_evaluation_parameters();
    return eval::default_evaluation<int, eval::evaluation_parameters_t>(board, parameters);
}

} // namespace

int default_search_control::static_eval(chessboard const& board) const {
    count_one(nodes);
    if (auto const known = evaluations.find(board.key.key)) {
        assert(*known == evaluate(board));
        return *known;
    }
    int const score = evaluate(board);
    evaluations.store(board.key.key, score);
    return score;
}

bool default_search_control::is_insufficient_material(chessboard const& board) {
    return eval::is_insufficient_material(board);
}

} // namespace varnel
