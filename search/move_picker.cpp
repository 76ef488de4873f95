// The move picker's stages (search/move_picker.h): the cheap guesses that make alpha-beta cut
// early.
#include "search/move_picker.h"
#include "eval/see.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <functional>
#include <utility>

namespace varnel {
namespace {

// The ordering key of a capture (or a promotion): its ordering score (the victim's value and the
// capture history, default_search_control::capture_score), among equal scores the cheaper attacker
// first, and last the move itself, packed (score bits 20 to 51, the attacker's rank bits 16 to 19,
// the move in bits 0 to 15) so that the sort compares plain, distinct integers and the order
// never depends on the list's. The best move has the greatest key.
std::uint64_t capture_key(default_search_control const& control, chessboard const& board, move m) {
    auto const score = std::uint64_t(control.capture_score(board, m) + (1 << 30));
    auto const cheapness = std::uint64_t(king - board.mailbox[move_from(m)]);
    return score << 20 | cheapness << 16 | m;
}

// Keys the captures among the moves; returns how many there were.
std::size_t key_captures(move const* first, move const* last, default_search_control const& control,
                         chessboard const& board, std::uint64_t* keyed) {
    std::size_t n = 0;
    for (move const* it = first; it != last; ++it)
        if (board.is_capture(*it)) keyed[n++] = capture_key(control, board, *it);
    return n;
}

// Promotions first, then by the history scores of the same piece on the same square, alone and
// after the line's two earlier moves (search/history.h), and last by the move itself. The key of
// each move is computed once and packed with the move (promotion bit 60, score bits 28 to 59, the
// move in bits 0 to 15), so that the sort compares plain, distinct integers. Captures and the
// killers (placed apart) are passed over, each killer found marked in `present` (the same killer
// in both slots counts once); returns how many moves were keyed.
std::size_t key_quiet_moves(move const* first, move const* last, std::array<move, 2> const& killers,
                            default_search_control const& control, chessboard const& board,
                            unsigned ply, std::uint64_t* keyed, std::array<bool, 2>& present) {
    std::size_t n = 0;
    for (move const* it = first; it != last; ++it) {
        move const m = *it;
        if (board.is_capture(m)) continue;
        if (m == killers[0] || m == killers[1]) {
            present[m == killers[0] ? 0 : 1] = true;
            continue;
        }
        square const from = move_from(m), to = move_to(m);
        std::uint64_t const promotes = kind_of(m) == promotion ? 1 : 0;
        auto const history =
            std::uint64_t(control.quiet_score(board.side_to_move, board.mailbox[from], to, ply) +
                          default_search_control::quiet_score_bound);
        keyed[n++] = promotes << 60 | history << 28 | m;
    }
    return n;
}

// The greatest of the distinct keys in [first, last), which is not empty. Found in two sweeps
// without a branch on the keys, where std::max_element branches on every comparison and, with
// keys in no order, guesses wrong about half the time: first the greatest value (the keys, below
// 2^62, compare as signed numbers, which vector units compare several at a time), then where it
// stands.
std::uint64_t* greatest(std::uint64_t* first, std::uint64_t* last) {
    std::int64_t top = 0;
    for (std::uint64_t const* it = first; it != last; ++it)
        top = std::max(top, std::int64_t(*it));
    return std::find(first, last, std::uint64_t(top));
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

    // The quiet moves and the captures are keyed now, before any move is searched, so their order
    // is the one the history tables give now, whatever the searches of the earlier moves add to
    // them. Every move but the killers is keyed, wherever it stands: the sort's keys are distinct
    // (each holds its move), so their order does not depend on the list's.
    killers = control.stack[ply].killers;
    quiet_count =
        key_quiet_moves(rest, moves.end(), killers, control, board, ply, keys, killer_present);
    capture_count = key_captures(rest, moves.end(), control, board, keys + quiet_count);
}

move_picker::move_picker(chessboard const& position, default_search_control const& searcher)
    : board(position), control(searcher),
      moves(position.in_check() ? position.list_moves() : position.list_noisy_moves()) {
    // The whole list is put in order at once: a quiescence node has few moves, and nothing is
    // left for settle to build.
    if (board.in_check()) {
        std::stable_partition(moves.begin(), moves.end(),
                              [this](move m) { return board.is_capture(m); });
        return;
    }
    std::uint64_t keyed[220];
    std::size_t const n = moves.size();
    for (std::size_t k = 0; k < n; ++k) keyed[k] = capture_key(control, board, moves[k]);
    std::sort(keyed, keyed + n, std::greater<>{});
    for (std::size_t k = 0; k < n; ++k) moves[k] = move(keyed[k]);
}

void move_picker::settle(std::size_t i) {
    if (i >= captures_from) {
        // The captures, in their order, are split by the exchange test into those that do not
        // lose material, right behind the cache move, and those that do, last of all, behind
        // every quiet move; each group keeps the captures' order.
        move* const rest = moves.begin() + captures_from;
        std::uint64_t* const capture_keys = keys + quiet_count;
        std::sort(capture_keys, capture_keys + capture_count, std::greater<>{});
        move losing[220];
        std::size_t safe = 0, lost = 0;
        for (std::size_t c = 0; c < capture_count; ++c) {
            move const m = move(capture_keys[c]);
            if (eval::see(board, m))
                rest[safe++] = m;
            else
                losing[lost++] = m;
        }
        std::copy(losing, losing + lost, moves.end() - lost);

        // The killers lead the quiet moves, the newer first; the keyed moves fill the rest as
        // they are placed.
        move* next = rest + safe;
        for (std::size_t k = 0; k < 2; ++k)
            if (killer_present[k]) *next++ = killers[k];
        // Every move has its place: the cache move, the captures, the killers and the keyed.
        assert(std::size_t(next - moves.begin()) + quiet_count + lost == moves.size());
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
            std::swap(keys[k], *greatest(keys + k, keys + quiet_count));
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
