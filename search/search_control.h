#pragma once
// Everything one searching thread keeps between nodes and between searches, in five groups: the
// constant tuning tables, the ordering tables (history), the per-ply state (the search stack and
// the principal variations), the caches (its view of the shared transposition cache, and its own
// evaluation cache) and the counters.
#include "board/chessboard.h"
#include "board/types.h"
#include "dorn/fixed_capacity_vector.h"
#include "dorn/prefetch.h"
#include "eval/network_accumulator.h"
#include "eval/see.h"
#include "search/evaluation_cache.h"
#include "search/history.h"
#include "search/scores.h"
#include "search/search_parameters.h"
#include "search/search_stack.h"
#include "search/transposition_cache.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

namespace varnel {

using pv_line = dorn::fixed_capacity_vector<move, max_ply>;

// Adds one to a search counter. Each counter has one writer, the searching thread, and is only
// read elsewhere (reports, node limits); a relaxed load and store spares every node the locked
// read-modify-write of fetch_add.
template <class T>
void count_one(std::atomic<T>& counter) {
    counter.store(counter.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

class default_search_control {
  public:
    default_search_control();

    // The search's constants (search/search_parameters.h), and the late-move reductions they
    // give by [depth][move number], both capped at 63.
    search_parameters parameters;
    std::array<std::array<std::uint8_t, 64>, 64> late_move_reductions;
#if MORVATH_TUNE
    // The tune build's values for the next search, the reductions made afresh when their
    // fractions changed. Between searches only.
    void use_parameters(search_parameters const& values);
#endif

    // The ordering tables (search/history.h); the killers are kept per ply, in the stack below.
    quiet_history history;
    continuation_history continuations;
    // A quiet move's ordering score at `ply`: its history, its pawn history at the ply's pawns, and
    // the continuation scores of the rows of the moves played at plies ply - 1, ply - 2 and
    // ply - 4: the opponent's last move, our own last move, and our move before that (the
    // opponent's of three plies ago says the least).
    static constexpr std::array<unsigned, 3> continuation_plies{1, 2, 4};
    // quiet_score's magnitude is at most this: one history_limit for each table it adds.
    static constexpr int quiet_score_bound = int(2 + continuation_plies.size()) * history_limit;
    int quiet_score(side s, piece_type p, square to, unsigned ply) const {
        int const piece = coloured_piece(s, p);
        int score = history.get(s, p, to) + pawns.at(stack[ply].pawn_slot)[piece][to];
        for (unsigned back : continuation_plies)
            score += continuations.at(earlier_move(ply, back))[piece][to];
        return score;
    }
    // Teaches the tables a quiet move's bonus (or malus) at `ply`.
    void reward_quiet(side s, piece_type p, square to, unsigned ply, int bonus) {
        int const piece = coloured_piece(s, p);
        history.update(s, p, to, bonus);
        apply_history_bonus(pawns.at(stack[ply].pawn_slot)[piece][to], bonus);
        for (unsigned back : continuation_plies)
            if (ply >= back)
                apply_history_bonus(continuations.at(stack[ply - back].played)[piece][to], bonus);
    }
    // The row of the move played `back` plies before `ply`: no_move before the root.
    int earlier_move(unsigned ply, unsigned back) const {
        return ply >= back ? stack[ply - back].played : continuation_history::no_move;
    }
    pawn_history pawns;
    capture_history captures;
    // A capture's ordering score: its victim's exchange value (eval/see.h), weighted, and the
    // capture history of the same piece taking the same victim on the same square. A promotion
    // that takes nothing has neither: it scores 0, behind every capture the history has not
    // condemned.
    int capture_score(chessboard const& board, move m) const {
        piece_type const victim = board.mailbox[move_to(m)];
        if (victim == none) return 0;
        return parameters.capture_victim_weight * eval::exchange_values[victim] +
               capture_history_of(board, m);
    }
    // The capture history of a move of the side to move; 0 for a move that takes nothing (a
    // promotion on an empty square, or en passant, which the board counts as no capture).
    int capture_history_of(chessboard const& board, move m) const {
        square const to = move_to(m);
        piece_type const victim = board.mailbox[to];
        return victim == none
                   ? 0
                   : captures.get(board.side_to_move, board.mailbox[move_from(m)], to, victim);
    }
    // Teaches the capture history a capture's bonus (or malus); the board is the position before
    // the capture. A move that takes nothing has no entry and learns nothing.
    void reward_capture(chessboard const& board, move m, int bonus) {
        square const to = move_to(m);
        piece_type const victim = board.mailbox[to];
        if (victim == none) return;
        captures.update(board.side_to_move, board.mailbox[move_from(m)], to, victim, bonus);
    }
    // The correction histories (search/history.h): of the pawns, of each side's other pieces,
    // and of the last two moves.
    correction_history corrections;
    std::array<correction_history, 2> officer_corrections;
    continuation_correction move_corrections;
    // The hash of both sides' pawns, which the pawn correction and the pawn history are keyed by
    // (the latter with fewer slots): a node computes it once for both.
    static std::size_t pawn_index(chessboard const& board) {
        return correction_history::index(board.pieces(white, pawn), board.pieces(black, pawn));
    }
    // A node's slots in them, read once and taught at the end. The quiescence search, whose
    // plies record no moves, reads the position's slots only (`moves` false).
    struct correction_slots {
        std::size_t pawns = 0;
        std::array<std::size_t, 2> officers{};
        int before_previous = continuation_history::no_move;
        int previous = continuation_history::no_move;
        bool moves = false;
    };
    // The position's slots, `pawn_key` being its pawn_index.
    static correction_slots position_correction_slots(chessboard const& board,
                                                      std::size_t pawn_key) {
        correction_slots slots;
        slots.pawns = pawn_key;
        for (side s : {white, black})
            slots.officers[s] = correction_history::officers_index(
                {board.pieces(s, knight), board.pieces(s, bishop), board.pieces(s, rook),
                 board.pieces(s, queen), board.pieces(s, king)});
        return slots;
    }
    // The position's slots and those of the line's last two moves, at `ply`.
    correction_slots line_correction_slots(chessboard const& board, std::size_t pawn_key,
                                           unsigned ply) const {
        correction_slots slots = position_correction_slots(board, pawn_key);
        slots.moves = true;
        if (ply >= 1) slots.previous = stack[ply - 1].played;
        if (ply >= 2) slots.before_previous = stack[ply - 2].played;
        return slots;
    }
    // The static evaluation moved by what the correction histories learnt at these slots, kept
    // clear of the mate and tablebase ranges.
    int corrected_eval(correction_slots const& slots, side to_move, int raw) const {
        int v = raw + corrections.correction(slots.pawns, to_move) +
                officer_corrections[white].correction(slots.officers[white], to_move) +
                officer_corrections[black].correction(slots.officers[black], to_move);
        if (slots.moves) v += move_corrections.correction(slots.before_previous, slots.previous);
        return std::clamp(v, -tablebase_band_low + 1, tablebase_band_low - 1);
    }
    // Teaches every slot what remains of the error: `residual` is the search's value less the
    // corrected evaluation.
    void teach_corrections(correction_slots const& slots, side to_move, int residual,
                           int depth) {
        corrections.update_residual(slots.pawns, to_move, residual, depth);
        for (side s : {white, black})
            officer_corrections[s].update_residual(slots.officers[s], to_move, residual, depth);
        if (slots.moves)
            move_corrections.update_residual(slots.before_previous, slots.previous, residual,
                                             depth);
    }
    // The per-ply record of the line being searched (search/search_stack.h), and the principal
    // variations below.
    std::array<search_stack_entry, max_ply> stack{};

    // Static scores by position key: static_eval is const but fills it.
    mutable evaluation_cache evaluations;
    // The network's running sums for this thread's search (eval/network_accumulator.h), made for
    // the network of `network_generation`: when that is replaced they and the scores above are
    // made afresh.
    mutable std::unique_ptr<eval::network_accumulators> accumulators;
    mutable std::uint64_t network_generation = ~std::uint64_t(0);

    mutable std::atomic<unsigned> nodes{0};      // static_eval is const but counts its calls
    mutable std::atomic<unsigned> cache_hits{0}; // probes are const but count their hits
    std::atomic<unsigned> seldepth{0};
    // Counts `ply` into the deepest ply reached (only this thread writes its own).
    void reach_ply(unsigned ply) {
        if (ply > seldepth.load(std::memory_order_relaxed))
            seldepth.store(ply, std::memory_order_relaxed);
    }
    // 64 bits: one long analysis iteration can pass four billion nodes.
    std::atomic<std::uint64_t> quiescent_nodes{0};
    std::atomic<std::uint64_t> traversed_nodes{0};
    // Tree and quiescence nodes since the counters were last reset; other threads may read it.
    std::uint64_t visited_nodes() const {
        return traversed_nodes.load(std::memory_order_relaxed) +
               quiescent_nodes.load(std::memory_order_relaxed);
    }

    // The nodes each root move's subtree took since the search began, by [from * 64 + to]: the
    // clock gives a best move that took most of the effort less time. Cleared by the driver.
    std::array<std::uint64_t, 64 * 64> root_move_nodes{};

    // Tablebases (search/syzygy.h): probed at interior nodes with at most `pieces` pieces (0:
    // never), no castling rights, the halfmove clock at 0 and at least `depth` plies left. With
    // `rule50`, wins and losses the fifty-move rule spoils count as (nearly) draws.
    struct tablebase_use {
        unsigned pieces = 0;
        unsigned depth = 1;
        bool rule50 = true;
    };
    tablebase_use tablebases;
    // Positions the tables answered since the search began (not cleared by reset_counters).
    std::atomic<std::uint64_t> tablebase_hits{0};

    // The root moves "go searchmoves" allows, as the root's legal moves in generation order; empty
    // when every legal move is searched. The root of a restricted search neither reads nor writes
    // the cache: its value is not the position's.
    move_list root_moves{};

    std::array<pv_line, max_ply> pv_table{};

    // The evaluation entry: static_eval counts one node per call. Material with which neither
    // side can force mate is worth 0, whatever the network says.
    int static_eval(chessboard const& board) const;
    static bool is_insufficient_material(chessboard const& board);
    // Positions where no mate exists at all: a line ends there as a draw at once.
    static bool is_dead_position(chessboard const& board);

    // Resolves captures and promotions at a leaf; the board is restored on return.
    int quiescent_search(chessboard& board, alpha_beta_pruning<int> window, unsigned ply);

    // Row `ply` of the principal-variation table becomes m followed by row ply + 1, which is
    // then emptied.
    void handle_new_best_move(move m, unsigned ply);

    // Empties every principal-variation row and zeroes the ordering tables: done before every
    // root search.
    void reset_for_root_search();
    // Forgets what the ordering tables learnt (the histories and the killers): a new game.
    void clear_history();

    // Zeroes the five counters: after every report, and before a search.
    void reset_counters();

    // The cache, through the view use_cache gave (search/transposition_cache.h has its rules).
    // Without one, or with an empty cache, every probe misses and every store is skipped.
    void use_cache(transposition_cache& shared) { view = shared.view(); }
    std::optional<cache_hit> cached_eval(chessboard const& board, unsigned char depth) const {
        return probe(read_slot(board), board, depth);
    }
    // A node that probes its slot several times reads it once, with read_slot, and asks probe for
    // what cached_eval would answer, for as long as nothing can have been stored in between. The
    // copy is empty when the cache is; probe counts its hits as cached_eval does.
    std::optional<cache_entry> read_slot(chessboard const& board) const {
        if (view.size == 0) return std::nullopt;
        return view.find(board.key.key);
    }
    std::optional<cache_hit> probe(std::optional<cache_entry> const& entry, chessboard const& board,
                                   unsigned char depth) const {
        if (!entry) return std::nullopt;
        auto const hit = cache_match(*entry, board.key.key, depth);
        if (hit) count_one(cache_hits);
        return hit;
    }
    // Stores with mate-range scores put in the storing node's terms (ply added to a positive mate
    // score, subtracted from a negative one).
    void store(chessboard const& board, int score, move best, std::uint8_t bound, unsigned depth,
               unsigned ply);
    // Starts loading the key's slots (transposition and evaluation), so that the probes a
    // little later find them in the CPU cache.
    // Always inlined: else GCC 12 splits off the part after the early return as a function of
    // its own, takes that function (a prefetch, no stores) for one without effects, and deletes
    // the call, so the transposition slot's prefetch never runs.
    [[gnu::always_inline]] void prefetch(std::uint64_t key) const {
        evaluations.prefetch(key);
        if (view.size == 0) return;
        dorn::prefetch(*view.slot(key));
    }

  private:
    void make_late_move_reductions();

    // A copy of the shared cache's array address and size, on a cache line of its own: every
    // probe reads it, and it must not sit next to the counters this thread writes at every node,
    // nor be read from the owner's memory next to what another thread writes.
    alignas(64) cache_view view;
};

} // namespace varnel
