// The search's door to the evaluation: the network, through this thread's accumulators.
#include "eval/active_network.h"
#include "eval/insufficient_material.h"
#include "eval/lone_king.h"
#include "search/scores.h"
#include "search/search_control.h"

#include <algorithm>
#include <cassert>

namespace varnel {

namespace {

// The network's word, kept well inside the scores that mean a proven result.
constexpr int evaluation_bound = tablebase_band_low / 2;

} // namespace

// Const to its callers, yet it updates the node count, the accumulators, the remembered scores and
// the generation. Each call counts as a node, even one answered without the network.
int default_search_control::static_eval(chessboard const& board) const {
    count_one(nodes);
    // Must come before the lookup below, or a score from the previous network could be returned.
    if (std::uint64_t const current = eval::network_generation(); current != network_generation) {
        accumulators = std::make_unique<eval::network_accumulators>(eval::active_network());
        evaluations.clear();
        // Recorded last, so if building the accumulators throws, the next call tries again.
        network_generation = current;
    }
    // These two verdicts return before the cache and the clamp, so they are neither stored nor
    // held to evaluation_bound.
    if (eval::is_insufficient_material(board)) return 0;
    if (auto const won = eval::lone_king_score(board)) return *won;
    if (auto const known = evaluations.find(board.key.key)) {
        // With asserts on, every hit is evaluated afresh from the board alone.
        assert(*known == std::clamp(eval::quantised_evaluation(eval::active_network(), board),
                                    -evaluation_bound, evaluation_bound));
        return *known;
    }
    int const score = std::clamp(accumulators->evaluate(board), -evaluation_bound, evaluation_bound);
    // Stored after clamping, so a later hit returns exactly what this miss does.
    evaluations.store(board.key.key, score);
    return score;
}

bool default_search_control::is_insufficient_material(chessboard const& board) {
    return eval::is_insufficient_material(board);
}

bool default_search_control::is_dead_position(chessboard const& board) {
    return eval::is_dead_position(board);
}

} // namespace varnel
