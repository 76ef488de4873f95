#pragma once
// The ordering tables the search learns from its cut-offs, and their update rules.
//
// Quiet history: a score per (side to move, moving piece, target square). When a quiet move cuts
// off, it gains a bonus that grows with the remaining depth and every quiet move tried before it
// at that node loses as much; "gravity" (the update is scaled by how far the entry already is
// from zero) keeps each score within +-history_limit and lets old lessons fade instead of piling
// up. The table lives as long as the game: a new game (or "Clear Hash") clears it.
//
// Capture history: the same kind of score per (side to move, moving piece, target square, captured
// piece), taught by the same rules: a capture that cuts off gains the bonus, and every capture
// tried before the move that cut off (a capture or a quiet move) loses as much. Where the victim's
// value says which capture should come first, this says which ones have actually worked here: a
// capture of a defended piece that keeps failing sinks behind the others of its kind.
//
// Continuation history: the same kind of score per (piece and target square of an earlier move,
// piece and target square of this move): which replies work against which moves. A node reads
// the rows of three earlier moves (search_control.h says which); a line that began with a null
// move, or at the root, reads the row of no move, which learns nothing useful but needs no test.
#include "board/bitboard.h"
#include "board/types.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace varnel {

inline constexpr int history_limit = 16384;

// The bonus (and malus) of a cut-off with `depth` plies left.
constexpr int history_bonus(unsigned depth) {
    return std::min(300 * int(std::min(depth, 64u)) - 250, 2400);
}

// Moves a history score towards +-history_limit by `bonus` (negative for a malus), the less the
// nearer it already is.
constexpr void apply_history_bonus(std::int16_t& entry, int bonus) {
    int const clamped = std::clamp(bonus, -history_limit, history_limit);
    int const value = entry + clamped - entry * std::abs(clamped) / history_limit;
    entry = std::int16_t(value);
}

struct quiet_history {
    std::array<std::array<std::array<std::int16_t, 64>, 6>, 2> table{};

    int get(side s, piece_type p, square to) const { return table[s][p][to]; }
    void update(side s, piece_type p, square to, int bonus) {
        apply_history_bonus(table[s][p][to], bonus);
    }
    void clear() { table = {}; }
};

struct capture_history {
    // By [side][moving piece][target square][captured piece]; a king is never captured.
    std::array<std::array<std::array<std::array<std::int16_t, 5>, 64>, 6>, 2> table{};

    int get(side s, piece_type p, square to, piece_type captured) const {
        return table[s][p][to][captured];
    }
    void update(side s, piece_type p, square to, piece_type captured, int bonus) {
        apply_history_bonus(table[s][p][to][captured], bonus);
    }
    void clear() { table = {}; }
};

// A piece with its colour, 0 to 11.
constexpr int coloured_piece(side s, piece_type p) { return int(s) * 6 + int(p); }

// The scores of every move by [coloured piece][target square]: one row of the tables below that
// are kept per earlier move or per pawn structure.
using piece_target_row = std::array<std::array<std::int16_t, 64>, 12>;

struct continuation_history {
    using row = piece_target_row;
    // Rows by earlier move: coloured piece * 64 + target, and no_move last.
    static constexpr int no_move = 12 * 64;
    std::vector<row> rows = std::vector<row>(no_move + 1);

    static constexpr int index(side s, piece_type p, square to) {
        return coloured_piece(s, p) * 64 + int(to);
    }
    row const& at(int earlier) const { return rows[std::size_t(earlier)]; }
    row& at(int earlier) { return rows[std::size_t(earlier)]; }
    void clear() { std::fill(rows.begin(), rows.end(), row{}); }
};

// Pawn history: the same kind of score per (pawn structure, piece and target square of the
// move): which moves work with these pawns, whoever else stands where. Positions share a slot by a
// hash of both sides' pawns (pawn_history::slot); a quiet move's ordering adds it to the others.
struct pawn_history {
    static constexpr std::size_t size = 1024;
    using row = piece_target_row;
    std::vector<row> rows = std::vector<row>(size);

    static std::size_t slot(std::size_t pawn_index) { return pawn_index % size; }
    row const& at(std::size_t slot) const { return rows[slot]; }
    row& at(std::size_t slot) { return rows[slot]; }
    void clear() { std::fill(rows.begin(), rows.end(), row{}); }
};

// Correction history: how far the static evaluation has fallen from what the search found, by
// side to move, learnt per feature of the position the network may misjudge alike wherever the
// rest stands: the pawns, each side's pieces other than pawns, and the last two moves. The
// evaluation is moved by the sum of the features' entries before the search prunes on it. Each
// search's result teaches every entry the error that remains after the sum (the residual), as a
// moving average that deeper searches move faster: with one feature that is exactly the average
// of the error itself, and with several the sum, not each entry, converges to the error.
struct correction_history {
    static constexpr std::size_t size = 16384;
    static constexpr int grain = 256;          // the entries' unit: 1/256 of a centipawn
    static constexpr int limit = 64 * grain;   // at most 64 centipawns either way
    std::vector<std::array<std::int32_t, 2>> table = std::vector<std::array<std::int32_t, 2>>(size);

    static std::size_t index(bitboard::plain white_pawns, bitboard::plain black_pawns) {
        std::uint64_t h = white_pawns.word * 0x9E3779B97F4A7C15ull ^
                          (black_pawns.word + 0x632BE59BD9B4E019ull) * 0xC2B2AE3D27D4EB4Full;
        h ^= h >> 29;
        return std::size_t(h % size);
    }
    // The slot of one side's pieces other than pawns, by where each kind stands.
    static std::size_t officers_index(std::array<bitboard::plain, 5> const& by_kind) {
        std::uint64_t h = 0x2545F4914F6CDD1Dull;
        for (auto const b : by_kind) {
            h = (h ^ b.word) * 0x9E3779B97F4A7C15ull;
            h ^= h >> 31;
        }
        return std::size_t(h % size);
    }
    int correction(std::size_t i, side s) const { return table[i][s] / grain; }
    // Folds the error of one search of `depth` into the entry: the error it should hold, in
    // centipawns.
    void update(std::size_t i, side s, int error, int depth) {
        int const weight = std::min(depth + 1, 16);
        std::int64_t const v = (std::int64_t(table[i][s]) * (grain - weight) +
                                std::int64_t(error) * grain * weight) / grain;
        table[i][s] = std::int32_t(std::clamp<std::int64_t>(v, -limit, limit));
    }
    // The same for the error that remains after all features' corrections: the entry's own
    // target is what it holds plus that residual.
    void update_residual(std::size_t i, side s, int residual, int depth) {
        table[i][s] = std::int32_t(folded_residual(table[i][s], residual, depth));
    }
    // An entry after a residual of a search of `depth`: it moves by the residual, weighted as
    // update weighs the error, and stays within the limit. Every correction table's rule.
    static int folded_residual(int entry, int residual, int depth) {
        int const weight = std::min(depth + 1, 16);
        std::int64_t const v = std::int64_t(entry) + std::int64_t(residual) * weight;
        return int(std::clamp<std::int64_t>(v, -limit, limit));
    }
    void clear() { std::fill(table.begin(), table.end(), std::array<std::int32_t, 2>{}); }
};

// The correction of the last two moves: by the moves of the two plies before a node
// (continuation_history's row indices; the side to move is in their pieces), the same entries
// and rule as above, kept in 16 bits (the limit fits).
struct continuation_correction {
    static constexpr int rows = continuation_history::no_move + 1;
    std::vector<std::array<std::int16_t, rows>> table =
        std::vector<std::array<std::int16_t, rows>>(rows);

    int correction(int before_previous, int previous) const {
        return table[std::size_t(before_previous)][std::size_t(previous)] /
               correction_history::grain;
    }
    void update_residual(int before_previous, int previous, int residual, int depth) {
        auto& entry = table[std::size_t(before_previous)][std::size_t(previous)];
        entry = std::int16_t(correction_history::folded_residual(entry, residual, depth));
    }
    void clear() {
        std::fill(table.begin(), table.end(), std::array<std::int16_t, rows>{});
    }
};

} // namespace varnel
