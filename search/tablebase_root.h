#pragma once
// The tablebases' say at the root: which moves the search may choose from, and what a line's
// score is worth once the tables have judged its first move.
#include "board/chessboard.h"
#include "search/scores.h"
#include "search/syzygy.h"

#include <algorithm>
#include <vector>

namespace varnel::engine {

// A verdict's rank for choosing, best highest. Without the fifty-move rule a cursed win is a win
// and a blessed loss a loss; with it they stay apart, above and below a plain draw: the opponent
// may still go wrong, or we may.
constexpr int verdict_rank(syzygy::wdl verdict, bool rule50) {
    if (!rule50 && verdict == syzygy::wdl::cursed_win) return int(syzygy::wdl::win);
    if (!rule50 && verdict == syzygy::wdl::blessed_loss) return int(syzygy::wdl::loss);
    return int(verdict);
}

// The score a line starting with a move of this verdict is reported with: a tablebase win or loss
// one ply from the root, a draw, or (with the fifty-move rule) nearly one.
constexpr int verdict_score(syzygy::wdl verdict, bool rule50) {
    switch (verdict_rank(verdict, rule50)) {
    case int(syzygy::wdl::win):
        return tablebase_win - 1;
    case int(syzygy::wdl::cursed_win):
        return 1;
    case int(syzygy::wdl::blessed_loss):
        return -1;
    case int(syzygy::wdl::loss):
        return 1 - tablebase_win;
    default:
        return 0;
    }
}

// The moves among `candidates` (every judged move when it is empty) that keep the best verdict
// there is among them. Of winning moves only those that reach the next capture or pawn move
// soonest stay, so that the win comes within the fifty-move rule and never goes round in
// circles; of losing moves those that put it off longest. The order is the verdicts' order.
inline std::vector<syzygy::root_move> best_by_tables(std::vector<syzygy::root_move> const& verdicts,
                                                     move_list const& candidates, bool rule50) {
    std::vector<syzygy::root_move> kept;
    for (auto const& v : verdicts)
        if (candidates.empty() ||
            std::find(candidates.begin(), candidates.end(), v.m) != candidates.end())
            kept.push_back(v);
    if (kept.empty()) return kept;
    int best = -1;
    for (auto const& v : kept) best = std::max(best, verdict_rank(v.verdict, rule50));
    std::erase_if(kept, [&](auto const& v) { return verdict_rank(v.verdict, rule50) != best; });
    bool const winning = best > int(syzygy::wdl::draw);
    bool const losing = best < int(syzygy::wdl::draw);
    if (!winning && !losing) return kept;
    unsigned target = kept[0].dtz;
    for (auto const& v : kept)
        target = winning ? std::min(target, v.dtz) : std::max(target, v.dtz);
    std::erase_if(kept, [&](auto const& v) { return v.dtz != target; });
    return kept;
}

} // namespace varnel::engine
