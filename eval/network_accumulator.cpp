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

// A piece on a square, as the inputs see it.
struct placed_t {
    piece_type type;
    side colour;
    square s;
};

// dst = src + the rows in `added` - the rows in `removed`, over `hidden` lanes. Int16 sums wrap,
// and the weights' bounds keep every true sum in range, so the order never matters.
void apply_rows(std::int16_t* dst, std::int16_t const* src, std::int16_t const* const* added,
                int added_count, std::int16_t const* const* removed, int removed_count,
                std::size_t hidden) {
#if defined(__AVX2__)
    for (std::size_t h = 0; h < hidden; h += 16) {
        __m256i v = _mm256_loadu_si256(reinterpret_cast<__m256i const*>(src + h));
        for (int k = 0; k < added_count; ++k)
            v = _mm256_add_epi16(v, _mm256_loadu_si256(reinterpret_cast<__m256i const*>(added[k] + h)));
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
    __m256i const wide = _mm256_add_epi64(_mm256_cvtepi32_epi64(_mm256_castsi256_si128(total)),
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

int network_output(network const& net, std::int16_t const* us, std::int16_t const* them) {
    auto const hidden = std::size_t(net.hidden);
    std::int64_t const sum =
        activated_dot(us, net.w2.data(), hidden) + activated_dot(them, net.w2.data() + hidden, hidden);
    std::int64_t const out = sum / network_qa + net.b2;
    return int(out * network_scale / (network_qa * network_qb));
}

std::uint64_t changed_squares(std::array<piece_type, 64> const& pieces, std::uint64_t white_squares,
                              chessboard const& board) {
    std::uint64_t changed = 0;
    for (int word = 0; word < 8; ++word) {
        std::uint64_t a, b;
        std::memcpy(&a, pieces.data() + word * 8, 8);
        std::memcpy(&b, board.mailbox.data() + word * 8, 8);
        std::uint64_t const x = a ^ b;
        if (x == 0) continue;
        for (int byte = 0; byte < 8; ++byte)
            if ((x >> (8 * byte)) & 0xFF) changed |= std::uint64_t(1) << (word * 8 + byte);
    }
    // A piece taken by one of the same type leaves the mailbox as it was.
    return changed | ((white_squares ^ board.side_bitboards[white].word) & board.occupied().word);
}

network_accumulators::network_accumulators(network const& n)
    : net(&n), hidden(std::size_t(n.hidden)), entries(depth), sums(depth * 2 * hidden) {}

std::int16_t const* network_accumulators::accumulator(side perspective) const {
    return sums.data() + (last * 2 + perspective) * hidden;
}

void network_accumulators::refresh(std::size_t index, chessboard const& board) {
    for (side p : {white, black}) {
        std::array<int, 32> features;
        int const count = network_features(board, p, features);
        std::array<std::int16_t const*, 32> rows;
        for (int k = 0; k < count; ++k)
            rows[std::size_t(k)] = net->w1.data() + std::size_t(features[std::size_t(k)]) * hidden;
        // In groups, so that each pass over the lanes adds several rows.
        std::int16_t* const dst = sums_of(index, p);
        apply_rows(dst, net->b1.data(), rows.data(), std::min(count, 8), nullptr, 0, hidden);
        for (int k = 8; k < count; k += 8)
            apply_rows(dst, dst, rows.data() + k, std::min(count - k, 8), nullptr, 0, hidden);
    }
}

void network_accumulators::update(std::size_t index, std::size_t from, chessboard const& board,
                                  std::uint64_t changed) {
    entry const& old = entries[from];
    std::array<placed_t, 64> gone, came;
    int gone_count = 0, came_count = 0;
    for (std::uint64_t rest = changed; rest != 0; rest &= rest - 1) {
        auto const s = bitboard::lowest_square(rest);
        if (old.pieces[s] != none)
            gone[std::size_t(gone_count++)] = {old.pieces[s], (old.white_squares >> s) & 1 ? white : black, s};
        if (board.mailbox[s] != none)
            came[std::size_t(came_count++)] = {
                board.mailbox[s], (board.side_bitboards[white].word >> s) & 1 ? white : black, s};
    }
    for (side p : {white, black}) {
        std::array<std::int16_t const*, 64> added, removed;
        for (int k = 0; k < came_count; ++k) {
            auto const& c = came[std::size_t(k)];
            added[std::size_t(k)] =
                net->w1.data() + std::size_t(network_feature(p, c.colour, c.type, c.s)) * hidden;
        }
        for (int k = 0; k < gone_count; ++k) {
            auto const& g = gone[std::size_t(k)];
            removed[std::size_t(k)] =
                net->w1.data() + std::size_t(network_feature(p, g.colour, g.type, g.s)) * hidden;
        }
        apply_rows(sums_of(index, p), sums_of(from, p), added.data(), came_count, removed.data(),
                   gone_count, hidden);
    }
}

int network_accumulators::evaluate(chessboard const& board) {
    std::size_t const index = board.move_history.size() % depth;
    std::size_t const below = (index + depth - 1) % depth;
    entry& here = entries[index];
    // The cheaper start: this entry's own earlier position, or the one below it. Beyond a few
    // squares, adding every piece's row afresh costs less.
    constexpr int most_changes = 6;
    std::uint64_t const own =
        here.filled ? changed_squares(here.pieces, here.white_squares, board) : ~std::uint64_t(0);
    std::uint64_t const parent =
        entries[below].filled
            ? changed_squares(entries[below].pieces, entries[below].white_squares, board)
            : ~std::uint64_t(0);
    int const own_count = bitboard::popcount(own), parent_count = bitboard::popcount(parent);
    if (own_count <= parent_count && own_count <= most_changes) {
        if (own != 0) update(index, index, board, own);
    } else if (parent_count <= most_changes) {
        update(index, below, board, parent);
    } else {
        refresh(index, board);
    }
    here.pieces = board.mailbox;
    here.white_squares = board.side_bitboards[white].word;
    here.filled = true;
    last = index;
    side const us = board.side_to_move;
    return network_output(*net, sums_of(index, us), sums_of(index, opponent(us)));
}

} // namespace varnel::eval
