#pragma once
// Playing below full strength ("UCI_LimitStrength" with "UCI_Elo"). A weakened search is the full
// search with less to see and a looser choice at the end, so that it errs the way a person of that
// rating does rather than playing a strong engine's moves with random blunders between them:
//   - a node budget per move, which grows with the rating: a weak level sees little (a depth or
//     two and the captures that follow), a strong one most of what a quick search sees;
//   - several best root lines instead of one (fewer as the rating grows: the strongest levels
//     search one and play its move), and a random choice among them in which a line's chance
//     falls with how much worse it scores than the best (by a rating-dependent spread), never
//     beyond a rating-dependent loss;
//   - above the lowest level, never a move that lets the opponent mate at once when another move
//     does not.
// A level is one number, its skill (0 weakest, 1 the strongest weakened level); the knobs follow
// from it, and the ratings come from games: `skill_for_elo` interpolates a table of the skills
// measured against rated opponents.
#include "board/chessboard.h"
#include "search/deepening.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace varnel::engine {

// The range of "UCI_Elo": what the calibration games measured, from the weakest level to the
// strongest weakened one.
inline constexpr int lowest_elo = 840;
inline constexpr int highest_elo = 2700;
inline constexpr int default_elo = 1500;

struct strength_knobs {
    std::uint64_t nodes = 0; // the node budget of one move
    std::size_t lines = 1;   // the root lines searched and chosen from
    int spread = 0;          // centipawns: a line this much below the best is e^-1 as likely
    int max_loss = 0;        // centipawns: lines scoring lower below the best are never chosen
    bool shuns_mate_in_one = true;
};

strength_knobs knobs_for_skill(double skill);
// The skill measured to play at `elo` (clamped to the range above).
double skill_for_elo(int elo);

inline strength_knobs knobs_for_elo(int elo) { return knobs_for_skill(skill_for_elo(elo)); }

// Whether after `m` the opponent has a move that mates at once.
bool allows_mate_in_one(chessboard const& board, move m);

// The index in `lines` (best first, as the search returns them) of the line to play, drawn with
// `seed`: the same lines, knobs and seed always give the same choice.
std::size_t choose_line(chessboard const& board, std::vector<root_line> const& lines,
                        strength_knobs const& knobs, std::uint64_t seed);

// Spreads neighbouring inputs over unrelated outputs (splitmix64's finaliser): the weakened
// search's seeds from a position's key and a search count, and self-play's game seeds.
constexpr std::uint64_t mix_seed(std::uint64_t x) {
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

} // namespace varnel::engine
