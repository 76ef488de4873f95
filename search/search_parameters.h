#pragma once
// The tree search's constants in one table: margins are on the evaluation's scale, depths in
// plies. Each row gives a constant's name, its value, and for tuning by SPSA (OpenBench's, or
// any other) the least and greatest value a tune may try and its step (the perturbation c_end
// the tune ends with). Every value is a whole number; the late-move reductions' two fractions
// are kept in hundredths.
//
// A normal build makes each one a compile-time constant of search_parameters. The tune build
// (MORVATH_TUNE, `make TUNE=1` or cmake -DMORVATH_TUNE=ON) makes them members of each search
// control's copy instead, which "setoption" changes through one UCI spin option per row
// (uci/tunable_options.h); the table, tunable_parameters below, is the same in both.
#include <array>
#include <cstddef>
#include <string_view>

#ifndef MORVATH_TUNE
#define MORVATH_TUNE 0
#endif

// X(name, value, min, max, step)
#define MORVATH_SEARCH_PARAMETERS(X)                                                               \
    /* Reverse futility: a node whose evaluation beats beta by this much per ply of depth left     \
       (one ply less when the evaluation is improving) is taken to hold. */                        \
    X(reverse_futility_depth, 6, 4, 12, 0.5)                                                       \
    X(reverse_futility_margin, 86, 40, 200, 8)                                                     \
    /* Razoring: a shallow node this far below alpha per ply is checked by the quiescence          \
       search. */                                                                                  \
    X(razoring_depth, 2, 1, 6, 0.5)                                                                \
    X(razoring_margin, 392, 150, 600, 20)                                                          \
    /* The null move: from this depth, where the corrected evaluation is at least beta less        \
       static_margin per ply. Its search is base_reduction + depth / depth_divisor plies shorter,  \
       and a ply more for each eval_divisor the evaluation beats beta by, up to                    \
       eval_reduction_cap. */                                                                      \
    X(null_move_depth, 3, 1, 6, 0.5)                                                               \
    X(null_move_static_margin, 21, 0, 60, 3)                                                       \
    X(null_move_base_reduction, 3, 1, 5, 0.5)                                                      \
    X(null_move_depth_divisor, 3, 2, 6, 0.5)                                                       \
    X(null_move_eval_divisor, 239, 100, 500, 20)                                                   \
    X(null_move_eval_reduction_cap, 2, 0, 6, 0.5)                                                  \
    /* Hindsight: a node its parent reduced by at least extension_reduction plies gets a ply    \
       back when the opponent's evaluation did not fall with its move; one reduced by at least     \
       reduction_reduction loses a ply when both evaluations sum above the margin. */              \
    X(hindsight_extension_reduction, 2, 1, 6, 0.5)                                                 \
    X(hindsight_reduction_reduction, 2, 1, 5, 0.5)                                                 \
    X(hindsight_margin, 170, 50, 350, 15)                                                          \
    /* Internal iterative reduction: from this depth a node without a cache move is searched a     \
       ply shallower. */                                                                           \
    X(iir_depth, 3, 2, 8, 0.5)                                                                     \
    /* Late-move pruning: at most (base + depth^2) quiet moves, half as many when not              \
       improving. */                                                                               \
    X(late_move_depth, 8, 4, 12, 0.5)                                                              \
    X(late_move_base, 4, 0, 8, 0.5)                                                                \
    /* Futility: quiets are skipped where the evaluation plus base + margin per ply of reduced     \
       depth stays at or below alpha. */                                                           \
    X(futility_depth, 8, 4, 12, 0.5)                                                               \
    X(futility_base, 130, 40, 250, 10)                                                             \
    X(futility_margin, 129, 60, 250, 10)                                                           \
    /* History pruning: quiets whose history is below -margin per ply. */                          \
    X(history_pruning_depth, 4, 1, 6, 0.5)                                                         \
    X(history_pruning_margin, 2980, 1000, 6000, 250)                                               \
    /* Exchange pruning: quiets that lose more than margin per ply of reduced depth, captures      \
       more than margin per ply of depth. */                                                       \
    X(see_quiet_depth, 8, 4, 12, 0.5)                                                              \
    X(see_quiet_margin, 83, 20, 150, 6)                                                            \
    X(see_capture_depth, 7, 3, 10, 0.5)                                                            \
    X(see_capture_margin, 126, 50, 250, 10)                                                        \
    /* A capture may lose a unit more for each see_capture_history_divisor of its capture          \
       history (less where that is negative), up to the margin more or less. */                    \
    X(see_capture_history_divisor, 35, 8, 128, 4)                                                  \
    /* Late-move reductions: base + ln(depth) ln(move number) / divisor (both in hundredths),      \
       and one ply less for each history_reduction_divisor of history. */                          \
    X(reduction_base_x100, 81, 25, 150, 5)                                                         \
    X(reduction_divisor_x100, 233, 150, 350, 10)                                                   \
    X(history_reduction_divisor, 7601, 4096, 16384, 512)                                           \
    /* A losing capture is reduced a ply less for each capture_reduction_divisor of its capture    \
       history. */                                                                                 \
    X(capture_reduction_divisor, 8026, 4096, 16384, 512)                                           \
    /* Singular extensions: from this depth, with a margin per ply below the cache's value, where  \
       the cache's entry is at most cache_depth_slack plies shallower than the node. */            \
    X(singular_depth, 8, 4, 12, 0.5)                                                               \
    X(singular_margin, 1, 1, 4, 0.5)                                                               \
    X(singular_cache_depth_slack, 3, 1, 6, 0.5)                                                    \
    /* Capture order: a capture's key is its victim's exchange value times this, plus its          \
       capture history (at most +-16384): about one pawn's worth of weight per bonus or two. */    \
    X(capture_victim_weight, 17, 4, 40, 2)                                                         \
    /* Quiescence: a capture that cannot bring the evaluation within this of alpha, even with the  \
       captured piece's value, is not searched. */                                                 \
    X(quiescence_futility_margin, 272, 50, 400, 15)                                                \
    /* Aspiration windows: a pass opens this far either side of the last score; each failure      \
       widens the half-width by growth_percent of itself, and one past the limit opens that side  \
       fully. */                                                                                   \
    X(aspiration_margin, 22, 8, 50, 2)                                                             \
    X(aspiration_growth_percent, 55, 20, 150, 8)                                                   \
    X(aspiration_limit, 1015, 300, 3000, 100)                                                      \
    /* The clock (search/time_manager.h): a move's soft limit and its hard budget in percent of    \
       its share of the clock, the part of the increment the share counts, and how much the best   \
       move's share of the nodes moves the soft limit: by (effort_base - share) * effort_scale,    \
       both in hundredths. A node-limited tune leaves them alone: they need games on the clock. */ \
    X(time_soft_percent, 60, 30, 100, 5)                                                           \
    X(time_hard_percent, 250, 150, 400, 15)                                                        \
    X(time_increment_percent, 75, 40, 100, 5)                                                      \
    X(time_effort_base_x100, 160, 120, 200, 5)                                                     \
    X(time_effort_scale_x100, 125, 75, 200, 8)

namespace varnel {

inline constexpr bool tune_build = MORVATH_TUNE != 0;

struct search_parameters {
#if MORVATH_TUNE
#define MORVATH_PARAMETER_FIELD(name, value, min, max, step) int name = value;
#else
#define MORVATH_PARAMETER_FIELD(name, value, min, max, step) static constexpr int name = value;
#endif
    MORVATH_SEARCH_PARAMETERS(MORVATH_PARAMETER_FIELD)
#undef MORVATH_PARAMETER_FIELD

    // The late-move reductions' fractions.
    constexpr double reduction_base() const { return reduction_base_x100 / 100.0; }
    constexpr double reduction_divisor() const { return reduction_divisor_x100 / 100.0; }
};

// One row of the table: what a tune needs to know of a constant.
struct tunable_parameter {
    std::string_view name;
    int value; // the constant's value in the source, the default of its option
    int min, max;
    double step; // SPSA's c_end
};

#define MORVATH_PARAMETER_ROW(name, value, min, max, step) {#name, value, min, max, step},
inline constexpr auto tunable_parameters =
    std::to_array<tunable_parameter>({MORVATH_SEARCH_PARAMETERS(MORVATH_PARAMETER_ROW)});
#undef MORVATH_PARAMETER_ROW

#if MORVATH_TUNE
// Where each row's value lives in search_parameters, in the table's order.
#define MORVATH_PARAMETER_MEMBER(name, value, min, max, step) &search_parameters::name,
inline constexpr std::array<int search_parameters::*, tunable_parameters.size()> parameter_members{
    {MORVATH_SEARCH_PARAMETERS(MORVATH_PARAMETER_MEMBER)}};
#undef MORVATH_PARAMETER_MEMBER
#endif

} // namespace varnel
