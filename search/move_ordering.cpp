// Move ordering of the tree search: the cheap guesses that make alpha-beta cut early.
#include "eval/see.h"
#include "eval/tables.h"
#include "search/search_control.h"

#include <algorithm>
#include <cstdint>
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
    bool operator()(move a, move b) const {
        int const va = victim(a), vb = victim(b);
        if (va != vb) return va > vb;
        int const aa = attacker(a), ab = attacker(b);
        if (aa != ab) return aa < ab;
        return a < b;
    }
};

// Promotions first, then by the history scores of the same piece on the same square, alone and
// after the line's two earlier moves (search/history.h), and among equal scores (a move never tried has none) by what the move gains
// on the piece-square table. The key of each move is computed once and packed above the move
// (promotion bit 60, history bits 28 to 59, gain bits 16 to 27), so that the sort compares plain
// integers.
void key_quiet_moves(move const* first, move const* last, default_search_control const& control,
                     chessboard const& board, unsigned ply, eval::piece_square_table const& table,
                     std::uint64_t* keyed) {
    std::size_t const n = std::size_t(last - first);
    auto const& own = table[board.side_to_move];
    for (std::size_t i = 0; i < n; ++i) {
        move const m = first[i];
        square const from = move_from(m), to = move_to(m);
        auto const& row = own[board.mailbox[from]];
        std::uint64_t const promotes = kind_of(m) == promotion ? 1 : 0;
        auto const history = std::uint64_t(
            control.quiet_score(board.side_to_move, board.mailbox[from], to, ply) + 3 * history_limit);
        std::uint64_t const gain = std::uint64_t(std::clamp(row[to] - row[from] + 2048, 0, 4095));
        keyed[i] = promotes << 60 | history << 28 | gain << 16 | m;
    }
}

} // namespace

void default_search_control::deferred_quiet_sort::sort(move_list& moves) {
    if (from == done) return;
    std::sort(keys, keys + count,
              [](std::uint64_t a, std::uint64_t b) { return a > b; });
    for (std::size_t i = 0; i < count; ++i) moves[from + i] = move(keys[i]);
    from = done;
}

default_search_control::ordered_moves_t
default_search_control::order_moves(move_list& moves, chessboard const& board, unsigned ply,
                                    move cache_move, deferred_quiet_sort& quiets) const {
    static eval::piece_square_table const* const piece_square_tables =
        &eval::get_default_piece_square_table();

    move* rest = moves.begin();
    // The zero move is never among the legal moves, so "no cache move" finds nothing.
    if (auto const found = std::find(moves.begin(), moves.end(), cache_move);
        found != moves.end()) {
        std::swap(*found, moves.front());
        ++rest;
    }

    move* const quiet = std::partition(rest, moves.end(), [&board](move m) {
        return board.is_capture(m) && eval::see(board, m);
    });
    std::sort(rest, quiet, capture_order{board, *piece_square_tables});

    // Captures that lose material go last, behind every quiet move, the best victims first.
    move* const losing = std::stable_partition(quiet, moves.end(), [&board](move m) {
        return !board.is_capture(m);
    });
    std::sort(losing, moves.end(), capture_order{board, *piece_square_tables});

    move* next = quiet;
    for (move const killer : killer_moves[ply])
        if (auto const found = std::find(next, losing, killer); found != losing)
            std::swap(*found, *next++);
    key_quiet_moves(next, losing, *this, board, ply, *piece_square_tables, quiets.keys);
    quiets.from = std::size_t(next - moves.begin());
    quiets.count = std::size_t(losing - next);
    return {std::size_t(rest - moves.begin()), std::size_t(quiet - moves.begin())};
}

} // namespace varnel
