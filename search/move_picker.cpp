// The move picker's stages (search/move_picker.h): the cheap guesses that make alpha-beta cut
// early.
#include "search/move_picker.h"
#include "eval/see.h"
#include "eval/tables.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <functional>
#include <utility>

namespace varnel {
namespace {

// Most valuable victim first (its value on the target square, from its owner's table); among equal
// victims the least valuable attacker (its value on its origin square) first.
struct capture_order {
    chessboard const& board;
    eval::piece_square_table const& table;

    int victim(move m) const {
        square const to = move_to(m);
        return table[opponent(board.side_to_move)][board.mailbox[to]][to];
    }
    int attacker(move m) const {
        square const from = move_from(m);
        return table[board.side_to_move][board.mailbox[from]][from];
    }
    // Ties go by the move itself, so the order never depends on how the library's sort treats
    // equal elements.
    bool operator()(move a, move b) const {
        int const va = victim(a), vb = victim(b);
        if (va != vb) return va > vb;
        int const aa = attacker(a), ab = attacker(b);
        if (aa != ab) return aa < ab;
        return a < b;
    }
};

// Promotions first, then by the history scores of the same piece on the same square, alone and
// after the line's two earlier moves (search/history.h); among equal scores (a move never tried
// has none) by what the move gains on the piece-square table, and last by the move itself. The key
// of each move is computed once and packed with the move (promotion bit 60, score bits 28 to 59,
// gain bits 16 to 27, the move in bits 0 to 15), so that the sort compares plain, distinct
// integers. Captures and the killers (placed apart) are passed over; returns how many moves were
// keyed.
std::size_t key_quiet_moves(move const* first, move const* last, std::array<move, 2> const& killers,
                            default_search_control const& control, chessboard const& board,
                            unsigned ply, eval::piece_square_table const& table,
                            std::uint64_t* keyed) {
    std::size_t n = 0;
    auto const& own = table[board.side_to_move];
    for (move const* it = first; it != last; ++it) {
        move const m = *it;
        if (board.is_capture(m) || m == killers[0] || m == killers[1]) continue;
        square const from = move_from(m), to = move_to(m);
        auto const& row = own[board.mailbox[from]];
        std::uint64_t const promotes = kind_of(m) == promotion ? 1 : 0;
        auto const history =
            std::uint64_t(control.quiet_score(board.side_to_move, board.mailbox[from], to, ply) +
                          3 * history_limit);
        std::uint64_t const gain = std::uint64_t(std::clamp(row[to] - row[from] + 2048, 0, 4095));
        keyed[n++] = promotes << 60 | history << 28 | gain << 16 | m;
    }
    return n;
}

// The capture order of the tree search, over the endgame values: the quiescence search's leaves
// are mostly late positions.
struct quiescence_order {
    chessboard const& board;
    eval::piece_square_table const& table;

    bool operator()(move a, move b) const {
        side const us = board.side_to_move, them = opponent(us);
        int const va = table[them][board.mailbox[move_to(a)]][move_to(a)];
        int const vb = table[them][board.mailbox[move_to(b)]][move_to(b)];
        if (va != vb) return va > vb;
        int const aa = table[us][board.mailbox[move_from(a)]][move_from(a)];
        int const ab = table[us][board.mailbox[move_from(b)]][move_from(b)];
        if (aa != ab) return aa < ab;
        return a < b; // ties by the move: the order is the library's sort's in no case
    }
};

eval::piece_square_table const& endgame_table() {
    static eval::piece_square_table const* const table = &eval::get_endgame_piece_square_table();
    return *table;
}

eval::piece_square_table const& default_table() {
    static eval::piece_square_table const* const table = &eval::get_default_piece_square_table();
    return *table;
}

} // namespace

move_picker::move_picker(chessboard const& position, default_search_control const& searcher,
                         unsigned ply, move cache_move)
    : board(position), control(searcher),
      moves(ply == 0 && !searcher.root_moves.empty() ? searcher.root_moves
                                                     : position.list_moves()) {
    // A single reply needs no order.
    if (moves.size() <= 1) return;

    move* rest = moves.begin();
    // The zero move is never among the legal moves, so "no cache move" finds nothing.
    if (auto const found = std::find(moves.begin(), moves.end(), cache_move);
        found != moves.end()) {
        std::swap(*found, moves.front());
        ++rest;
    }
    captures_from = std::size_t(rest - moves.begin());

    // The quiet moves are keyed now, before any move is searched, so their order is the one the
    // history tables give now, whatever the searches of the earlier moves add to them. Every quiet
    // move but the killers is keyed, wherever it stands: the sort's keys are distinct (each holds
    // its move), so their order does not depend on the list's.
    killers = control.stack[ply].killers;
    quiet_count =
        key_quiet_moves(rest, moves.end(), killers, control, board, ply, default_table(), keys);
}

move_picker::move_picker(chessboard const& position, default_search_control const& searcher)
    : board(position), control(searcher),
      moves(position.in_check() ? position.list_moves() : position.list_noisy_moves()) {
    // The whole list is put in order at once: a quiescence node has few moves, and nothing is
    // left for settle to build.
    if (board.in_check())
        std::stable_partition(moves.begin(), moves.end(),
                              [this](move m) { return board.is_capture(m); });
    else
        std::sort(moves.begin(), moves.end(), quiescence_order{board, endgame_table()});
}

void move_picker::settle(std::size_t i) {
    if (i >= captures_from) {
        // One pass sorts the moves behind the cache move into safe captures, quiet moves and
        // captures that lose material; each group's own order is set below, whatever the pass
        // leaves, so none of it depends on the list's.
        move* const rest = moves.begin() + captures_from;
        move losing[220];
        std::size_t safe = 0, quiet = 0, lost = 0;
        bool killer_present[2] = {false, false}; // the same killer in both slots counts once
        for (move* m = rest; m != moves.end(); ++m) {
            if (!board.is_capture(*m)) {
                ++quiet;
                if (*m == killers[0])
                    killer_present[0] = true;
                else if (*m == killers[1])
                    killer_present[1] = true;
            } else if (eval::see(board, *m))
                rest[safe++] = *m;
            else
                losing[lost++] = *m;
        }
        std::sort(rest, rest + safe, capture_order{board, default_table()});
        // Captures that lose material go last, behind every quiet move, the best victims first.
        std::sort(losing, losing + lost, capture_order{board, default_table()});
        std::copy(losing, losing + lost, moves.end() - lost);

        // The killers lead the quiet moves, the newer first; the keyed moves fill the rest as
        // they are placed.
        move* next = rest + safe;
        for (std::size_t k = 0; k < 2; ++k)
            if (killer_present[k]) *next++ = killers[k];
        assert(quiet - std::size_t(next - rest - safe) == quiet_count); // keyed, no more
        captures_from = done;
        keyed_from = quiets_from = std::size_t(next - moves.begin());
        quiets_end = quiets_from + quiet_count;
        losing_from = quiets_end;
    }
    // The quiet moves: the first few picked one by one, the best of those left each time, then the
    // rest sorted at once. The keys hold their moves, so they are distinct and their order total:
    // both ways give the same order.
    while (i >= quiets_from && quiets_from < quiets_end) {
        std::size_t const k = quiets_from - keyed_from;
        if (k < picked_one_by_one) {
            std::swap(keys[k], *std::max_element(keys + k, keys + quiet_count));
            moves[quiets_from++] = move(keys[k]);
        } else {
            std::sort(keys + k, keys + quiet_count, std::greater<>{});
            for (std::size_t q = k; q < quiet_count; ++q) moves[keyed_from + q] = move(keys[q]);
            quiets_from = quiets_end;
        }
    }
}

bool move_picker::only_skipped_quiets_from(std::size_t i) const {
    // keys[k] is the move at keyed_from + k once placed; the keys behind the placed ones are the
    // moves still to be placed. Either way, those from position i on are these.
    for (std::size_t k = i - keyed_from; k < quiet_count; ++k)
        if (!skipped(move(keys[k]))) return false;
    return true;
}

} // namespace varnel
