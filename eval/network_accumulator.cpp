#include "eval/network_accumulator.h"

#include "board/bitboard.h"

#include <algorithm>
#include <cstring>

#if defined(__AVX2__)
#include <immintrin.h>
#elif defined(__aarch64__) && defined(__ARM_NEON)
#include <arm_neon.h>
#endif

namespace varnel::eval {
namespace {

// dst = src + the rows in `added` - the rows in `removed`, over the build's network_hidden lanes
// (known at compile time, so the loops have a fixed count), all in one pass. Int16 sums wrap, and
// the weights' bounds keep every true sum in range, so the order never matters.
void apply_rows(std::int16_t* dst, std::int16_t const* src, std::int16_t const* const* added,
                int added_count, std::int16_t const* const* removed, int removed_count) {
    constexpr auto hidden = std::size_t(network_hidden);
#if defined(__AVX2__)
    for (std::size_t h = 0; h < hidden; h += 16) {
        __m256i v = _mm256_loadu_si256(reinterpret_cast<__m256i const*>(src + h));
        for (int k = 0; k < added_count; ++k)
            v = _mm256_add_epi16(
                v, _mm256_loadu_si256(reinterpret_cast<__m256i const*>(added[k] + h)));
        for (int k = 0; k < removed_count; ++k)
            v = _mm256_sub_epi16(
                v, _mm256_loadu_si256(reinterpret_cast<__m256i const*>(removed[k] + h)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + h), v);
    }
#elif defined(__aarch64__) && defined(__ARM_NEON)
    for (std::size_t h = 0; h < hidden; h += 8) {
        int16x8_t v = vld1q_s16(src + h);
        for (int k = 0; k < added_count; ++k) v = vaddq_s16(v, vld1q_s16(added[k] + h));
        for (int k = 0; k < removed_count; ++k) v = vsubq_s16(v, vld1q_s16(removed[k] + h));
        vst1q_s16(dst + h, v);
    }
#else
    for (std::size_t h = 0; h < hidden; ++h) {
        std::uint16_t v = std::uint16_t(src[h]);
        for (int k = 0; k < added_count; ++k) v = std::uint16_t(v + std::uint16_t(added[k][h]));
        for (int k = 0; k < removed_count; ++k) v = std::uint16_t(v - std::uint16_t(removed[k][h]));
        dst[h] = std::int16_t(v);
    }
#endif
}

// The sum over the hidden lanes of clamp(acc, 0, QA)^2 * w, exactly. Each lane's v * w fits an
// int16 (|w| <= 127), which the AVX2 form needs; each of its eight 32-bit sums takes a sixteenth
// of the lanes (at most 255 * 255 * 127 each, so up to 2048 lanes fit), and they are added up in
// 64 bits, as the plain form adds everything.
std::int64_t activated_dot(std::int16_t const* acc, std::int16_t const* w, std::size_t hidden) {
#if defined(__AVX2__)
    __m256i const zero = _mm256_setzero_si256();
    __m256i const top = _mm256_set1_epi16(network_qa);
    __m256i total = _mm256_setzero_si256();
    for (std::size_t h = 0; h < hidden; h += 16) {
        __m256i const a = _mm256_loadu_si256(reinterpret_cast<__m256i const*>(acc + h));
        __m256i const weights = _mm256_loadu_si256(reinterpret_cast<__m256i const*>(w + h));
        __m256i const v = _mm256_min_epi16(_mm256_max_epi16(a, zero), top);
        total = _mm256_add_epi32(total, _mm256_madd_epi16(v, _mm256_mullo_epi16(v, weights)));
    }
    __m256i const wide =
        _mm256_add_epi64(_mm256_cvtepi32_epi64(_mm256_castsi256_si128(total)),
                         _mm256_cvtepi32_epi64(_mm256_extracti128_si256(total, 1)));
    alignas(32) std::int64_t parts[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(parts), wide);
    return parts[0] + parts[1] + parts[2] + parts[3];
#elif defined(__aarch64__) && defined(__ARM_NEON)
    // Eight lanes a step: v * w in 16 bits as above, then v times that widened to 32 bits and
    // added pairwise into two 64-bit sums, so no lane count can overflow.
    int16x8_t const zero = vdupq_n_s16(0);
    int16x8_t const top = vdupq_n_s16(network_qa);
    int64x2_t total = vdupq_n_s64(0);
    for (std::size_t h = 0; h < hidden; h += 8) {
        int16x8_t const v = vminq_s16(vmaxq_s16(vld1q_s16(acc + h), zero), top);
        int16x8_t const vw = vmulq_s16(v, vld1q_s16(w + h));
        total = vpadalq_s32(total, vmull_s16(vget_low_s16(v), vget_low_s16(vw)));
        total = vpadalq_s32(total, vmull_high_s16(v, vw));
    }
    return vaddvq_s64(total);
#else
    std::int64_t total = 0;
    for (std::size_t h = 0; h < hidden; ++h) {
        int const v = std::clamp(int(acc[h]), 0, network_qa);
        total += v * int(std::int16_t(v * w[h]));
    }
    return total;
#endif
}

} // namespace

int network_output(network const& net, std::int16_t const* us, std::int16_t const* them,
                   int bucket) {
    auto const hidden = std::size_t(net.hidden);
    std::int16_t const* w2 = net.w2.data() + std::size_t(bucket) * 2 * hidden;
    std::int64_t const sum =
        activated_dot(us, w2, hidden) + activated_dot(them, w2 + hidden, hidden);
    std::int64_t const out = sum / network_qa + net.b2[std::size_t(bucket)];
    return int(out * network_scale / (network_qa * network_qb));
}

namespace {

// A bit for each byte of x that is not 0, byte i giving bit i: the high bit of each byte is set
// when any of its bits is (the low seven added to 0x7F carry into it), and one multiplication
// gathers the eight high bits into the top byte. No branch, and the same on every machine.
std::uint64_t nonzero_bytes(std::uint64_t x) {
    constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7Full;
    std::uint64_t const high = (((x & low7) + low7) | x) & ~low7;
    return ((high >> 7) * 0x0102040810204080ull) >> 56;
}

} // namespace

std::uint64_t changed_squares(std::array<piece_type, 64> const& pieces, std::uint64_t white_squares,
                              chessboard const& board) {
    std::uint64_t changed = 0;
    for (int word = 0; word < 8; ++word) {
        std::uint64_t a, b;
        std::memcpy(&a, pieces.data() + word * 8, 8);
        std::memcpy(&b, board.mailbox.data() + word * 8, 8);
        changed |= nonzero_bytes(a ^ b) << (word * 8);
    }
    // A piece taken by one of the same type leaves the mailbox as it was.
    return changed | ((white_squares ^ board.side_bitboards[white].word) & board.occupied().word);
}

network_accumulators::network_accumulators(network const& n)
    : net(&n), entries(depth), sums(depth * 2), king_table(2 * king_slots) {
    for (auto& k : king_table) {
        std::copy(net->b1.begin(), net->b1.end(), k.sums.lanes.begin());
        k.board.mailbox.fill(none);
    }
}

std::int16_t const* network_accumulators::accumulator(side perspective) const {
    return sums[last * 2 + perspective].lanes.data();
}

network_accumulators::king_entry& network_accumulators::king_entry_of(side perspective,
                                                                      king_view view) {
    int const half = (view.flip & 7) != 0 ? 1 : 0;
    int const bucket = view.base / network_inputs_per_bucket;
    int const slot = network_mirrored ? bucket * 2 + half : bucket;
    return king_table[std::size_t(perspective * king_slots + slot)];
}

void network_accumulators::apply(hidden_sums& dst, hidden_sums const& src, side perspective,
                                 king_view view, input_board const& from, chessboard const& board,
                                 std::uint64_t changed) const {
    constexpr auto hidden = std::size_t(network_hidden);
    // At most 32 pieces left and 32 came, even when every square changed.
    std::array<std::int16_t const*, 32> added, removed;
    int added_count = 0, removed_count = 0;
    std::int16_t const* const w1 = net->w1.data();
    std::uint64_t const now_white = board.side_bitboards[white].word;
    for (std::uint64_t rest = changed; rest != 0; rest &= rest - 1) {
        auto const s = bitboard::lowest_square(rest);
        if (piece_type const was = from.mailbox[s]; was != none) {
            side const colour = (from.white_squares >> s) & 1 ? white : black;
            removed[std::size_t(removed_count++)] =
                w1 + std::size_t(network_feature(view, perspective, colour, was, s)) * hidden;
        }
        if (piece_type const is = board.mailbox[s]; is != none) {
            side const colour = (now_white >> s) & 1 ? white : black;
            added[std::size_t(added_count++)] =
                w1 + std::size_t(network_feature(view, perspective, colour, is, s)) * hidden;
        }
    }
    apply_rows(dst.lanes.data(), src.lanes.data(), added.data(), added_count, removed.data(),
               removed_count);
}

int network_accumulators::evaluate(chessboard const& board) {
    std::size_t const index = board.move_history.size() % depth;
    std::size_t const below = (index + depth - 1) % depth;
    entry& here = entries[index];
    entry const& parent = entries[below];
    // The cheaper start of the entry's own earlier position and the one below it, for each
    // perspective whose king view it shares. Beyond a few squares, the king table's board is
    // likely the nearer.
    constexpr int most_changes = 6;
    std::uint64_t const own =
        here.filled ? changed_squares(here.board.mailbox, here.board.white_squares, board)
                    : ~std::uint64_t(0);
    std::uint64_t const up =
        parent.filled ? changed_squares(parent.board.mailbox, parent.board.white_squares, board)
                      : ~std::uint64_t(0);
    int const own_count = bitboard::popcount(own), up_count = bitboard::popcount(up);
    std::array<king_view, 2> views;
    for (side p : {white, black}) {
        king_view const view = network_king_view(p, board.king_squares[p]);
        views[p] = view;
        bool const own_fits = here.filled && here.views[p] == view && own_count <= most_changes;
        bool const up_fits = parent.filled && parent.views[p] == view && up_count <= most_changes;
        hidden_sums& dst = sums_of(index, p);
        if (own_fits && (!up_fits || own_count <= up_count)) {
            if (own != 0) apply(dst, dst, p, view, here.board, board, own);
            last_sources[p] = own != 0 ? source::sibling : source::same;
        } else if (up_fits) {
            apply(dst, sums_of(below, p), p, view, parent.board, board, up);
            last_sources[p] = source::parent;
        } else {
            king_entry& k = king_entry_of(p, view);
            std::uint64_t const diff =
                changed_squares(k.board.mailbox, k.board.white_squares, board);
            if (diff != 0) apply(k.sums, k.sums, p, view, k.board, board, diff);
            k.board.mailbox = board.mailbox;
            k.board.white_squares = board.side_bitboards[white].word;
            dst = k.sums;
            last_sources[p] = source::king_table;
        }
    }
    here.board.mailbox = board.mailbox;
    here.board.white_squares = board.side_bitboards[white].word;
    here.views = views;
    here.filled = true;
    last = index;
    side const us = board.side_to_move;
    int const bucket = network_output_bucket(board.occupied().count());
    return network_output(*net, sums_of(index, us).lanes.data(),
                          sums_of(index, opponent(us)).lanes.data(), bucket);
}

} // namespace varnel::eval
