#include "search/strength_limit.h"

#include "search/scores.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace varnel::engine {
namespace {

// The calibration: ratings and the skills that play at them, rating ascending; between rows the
// skill is interpolated linearly. From games at 10 s + 0.1 s against Stockfish's own levels (see
// "Strength levels" in docs/protocol.md): from skill 0.5 up a line fitted to the matches there (the
// rating grows by about 2100 per unit of skill with today's network), below it the matches
// themselves. A new network moves the ratings: check the rows again after one.
constexpr std::array<std::pair<int, double>, 5> measured_levels{{
    {840, 0.0},
    {1110, 0.3},
    {1545, 0.4},
    {1770, 0.5},
    {2823, 1.0},
}};
static_assert(measured_levels.front().first == lowest_elo);
static_assert(measured_levels.back().first >= highest_elo);

double uniform(std::uint64_t& state) {
    state = mix_seed(state);
    return double(state >> 11) * 0x1.0p-53;
}

} // namespace

strength_knobs knobs_for_skill(double skill) {
    double const s = std::clamp(skill, 0.0, 1.0);
    double const weakness = (1.0 - s) * (1.0 - s);
    strength_knobs knobs;
    // From 64 nodes to about a million: the strongest levels are bound by the clock at most
    // time controls, and each line searched costs the others depth.
    knobs.nodes = std::uint64_t(std::llround(64.0 * std::exp2(14.0 * s)));
    // The weakest levels choose among more moves: their few nodes already rank the first four
    // well enough that choosing among those alone plays above the level's rating. From skill
    // 0.74 a level searches one line and plays it.
    knobs.lines = 1 + std::size_t(std::lround(7.0 * weakness));
    knobs.spread = int(std::lround(10.0 + 240.0 * weakness));
    knobs.max_loss = int(std::lround(60.0 + 840.0 * weakness));
    knobs.shuns_mate_in_one = s > 0.0;
    return knobs;
}

double skill_for_elo(int elo) {
    auto const& rows = measured_levels;
    if (elo <= rows.front().first) return rows.front().second;
    if (elo >= rows.back().first) return rows.back().second;
    std::size_t i = 1;
    while (rows[i].first < elo) ++i;
    auto const [e0, s0] = rows[i - 1];
    auto const [e1, s1] = rows[i];
    return s0 + (s1 - s0) * double(elo - e0) / double(e1 - e0);
}

bool allows_mate_in_one(chessboard const& board, move m) {
    chessboard after = board;
    [[maybe_unused]] auto const undo = after.do_move(m);
    for (move reply : after.list_moves()) {
        auto const back = after.do_move(reply);
        bool const mated = after.in_check() && after.list_moves().empty();
        after.undo_move(back);
        if (mated) return true;
    }
    return false;
}

std::size_t choose_line(chessboard const& board, std::vector<root_line> const& lines,
                        strength_knobs const& knobs, std::uint64_t seed) {
    if (lines.size() <= 1 || lines[0].pv.empty()) return 0;
    int const best = lines[0].score;
    // A mate the search proved is always played.
    if (is_mate_score(best) && best > 0) return 0;

    std::vector<std::size_t> candidates;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].pv.empty()) continue;
        int const score = lines[i].score;
        if (i > 0 && (double(best) - double(score) > knobs.max_loss ||
                      (is_mate_score(score) && score < 0 && !is_mate_score(best))))
            continue;
        candidates.push_back(i);
    }
    if (knobs.shuns_mate_in_one) {
        std::vector<std::size_t> safe;
        for (std::size_t i : candidates)
            if (!allows_mate_in_one(board, lines[i].pv[0])) safe.push_back(i);
        if (!safe.empty()) candidates = std::move(safe);
    }
    if (candidates.size() == 1) return candidates[0];

    // Each candidate's weight is e^(-loss / spread); losses are clamped so that mate and table
    // scores count as a very large loss rather than overflow.
    std::vector<double> weights;
    double total = 0;
    for (std::size_t i : candidates) {
        double const loss = std::min(double(best) - double(lines[i].score), 5000.0);
        double const w = std::exp(-std::max(loss, 0.0) / std::max(knobs.spread, 1));
        weights.push_back(w);
        total += w;
    }
    std::uint64_t state = seed;
    double pick = uniform(state) * total;
    for (std::size_t k = 0; k < candidates.size(); ++k) {
        if (pick < weights[k]) return candidates[k];
        pick -= weights[k];
    }
    return candidates.back();
}

} // namespace varnel::engine
