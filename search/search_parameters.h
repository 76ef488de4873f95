#pragma once
// The tree search's constants in one table: margins are on the evaluation's scale, depths in
// plies. One value each, the same for every thread and every program.
namespace varnel {

struct search_parameters {
    // Reverse futility: a node whose evaluation beats beta by this much per ply of depth left
    // (one ply less when the evaluation is improving) is taken to hold.
    int reverse_futility_depth = 8;
    int reverse_futility_margin = 100;
    // Razoring: a shallow node this far below alpha per ply is checked by the quiescence search.
    int razoring_depth = 3;
    int razoring_margin = 350;
    // The null move: from this depth, where the corrected evaluation is at least beta less
    // static_margin per ply. Its search is base_reduction + depth / depth_divisor plies shorter,
    // and a ply more for each eval_divisor the evaluation beats beta by, up to eval_reduction_cap.
    int null_move_depth = 3;
    int null_move_static_margin = 20;
    int null_move_base_reduction = 3;
    int null_move_depth_divisor = 3;
    int null_move_eval_divisor = 250;
    int null_move_eval_reduction_cap = 3;
    // Internal iterative reduction: from this depth a node without a cache move is searched a
    // ply shallower.
    int iir_depth = 4;
    // Late-move pruning: at most (base + depth^2) quiet moves, half as many when not improving.
    int late_move_depth = 8;
    int late_move_base = 3;
    // Futility: quiets are skipped where the evaluation plus base + margin per ply of reduced
    // depth stays at or below alpha.
    int futility_depth = 8;
    int futility_base = 120;
    int futility_margin = 140;
    // History pruning: quiets whose history is below -margin per ply.
    int history_pruning_depth = 3;
    int history_pruning_margin = 3000;
    // Exchange pruning: quiets that lose more than margin per ply of reduced depth, captures more
    // than margin per ply of depth.
    int see_quiet_depth = 8;
    int see_quiet_margin = 70;
    int see_capture_depth = 6;
    int see_capture_margin = 130;
    // Late-move reductions: base + ln(depth) ln(move number) / divisor, and one ply less for
    // each history_reduction_divisor of history.
    double reduction_base = 0.75;
    double reduction_divisor = 2.25;
    int history_reduction_divisor = 8192;
    // Singular extensions: from this depth, with a margin per ply below the cache's value, where
    // the cache's entry is at most cache_depth_slack plies shallower than the node.
    int singular_depth = 8;
    int singular_margin = 2;
    int singular_cache_depth_slack = 3;
    // Quiescence: a capture that cannot bring the evaluation within this of alpha, even with the
    // captured piece's value, is not searched.
    int quiescence_futility_margin = 200;
};

} // namespace varnel
