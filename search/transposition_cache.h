#pragma once
// The transposition cache: its entry, its rules, and the cache itself, a power-of-two array of
// entries (in their stored form, cache_cell) with its bit count.
//
// Ownership: the engine owns the one cache of a search (search/engine.h); every searching thread's
// control (search/search_control.h) probes and stores through a view of it that the engine hands
// out at the start of each search, so the threads share their work through it. Resizing and
// clearing are the owner's business, between searches only.
//
// Contract:
//   - entries live in buckets of four on one 64-byte line: the top bits of a key pick the
//     bucket, and a probe looks at its four entries (one line from memory);
//   - every search starts a new generation (new_search); an entry carries the generation of its
//     store, six bits, so that what earlier searches left counts as older the more searches ago;
//   - a store for a key the bucket holds replaces that entry unless the entry is of this search,
//     not exact, and more than three plies deeper than the new one; a store without a move keeps
//     the entry's move;
//   - a store for a new key takes an empty entry first, else the one whose depth less eight
//     plies for each generation of age is lowest;
//   - a probe hits when the entry's depth is at least the one asked for and its full key is the
//     position's (depth 0 therefore accepts any entry for the key);
//   - mate and tablebase scores are kept as distances from the storing node (to_cache_score) and
//     read back as distances from the reading node (from_cache_score); other scores pass
//     unchanged;
//   - an all-zero entry is empty: it matches key 0 only, which no position has in practice;
//   - an empty cache (no entries) misses every probe and ignores every store.
#include "board/types.h"
#include "dorn/zeroed_array.h"
#include "search/scores.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace varnel {

enum cache_bound : std::uint8_t { exact = 0, lower = 1, upper = 2 };

// Whether a value with its bound settles a node with the window (alpha, beta): an exact value
// always, a lower bound at or above beta, an upper bound at or below alpha. The tree search, the
// quiescence search and the tablebase probes all answer a node by this one rule.
constexpr bool bound_settles(std::uint8_t bound, int value, int alpha, int beta) {
    return bound == exact || (bound == lower && value >= beta) ||
           (bound == upper && value <= alpha);
}

// One entry; a value-initialised entry is all zeros. The generation is that of the search that
// stored it, modulo 64.
struct cache_entry {
    std::uint64_t key = 0;
    std::int32_t score = 0;
    move best_move = 0;
    std::uint8_t bound = exact;
    std::uint8_t depth = 0;
    std::uint8_t generation = 0;
};

inline constexpr unsigned cache_generations = 64;

// The stored form of an entry, which search threads share without locks: two 64-bit words, each
// written and read as a relaxed atomic. `data` packs score, best move, bound (two bits) with
// generation (six bits), and depth; `check`
// is the key XOR data. A reader that gets the words of two different stores computes a key that
// belongs to no position, so a torn entry never matches a probe. All-zero is the empty entry.
struct cache_cell {
    std::uint64_t check = 0;
    std::uint64_t data = 0;

    cache_entry load() const {
        std::uint64_t const d = load_word(data);
        std::uint64_t const c = load_word(check);
        return {c ^ d,
                std::int32_t(std::uint32_t(d)),
                move(d >> 32),
                std::uint8_t((d >> 48) & 3),
                std::uint8_t(d >> 56),
                std::uint8_t((d >> 50) & 63)};
    }
    void save(cache_entry const& e) {
        std::uint64_t const d =
            std::uint64_t(std::uint32_t(e.score)) | std::uint64_t(e.best_move) << 32 |
            std::uint64_t(e.bound & 3) << 48 | std::uint64_t(e.generation & 63) << 50 |
            std::uint64_t(e.depth) << 56;
        store_word(check, e.key ^ d);
        store_word(data, d);
    }

  private:
    // Relaxed atomic access through the compiler's built-ins, which is what std::atomic_ref
    // does, but which every library has (libc++ gained atomic_ref only in version 19).
    static std::uint64_t load_word(std::uint64_t const& w) {
        return __atomic_load_n(&w, __ATOMIC_RELAXED);
    }
    static void store_word(std::uint64_t& w, std::uint64_t v) {
        __atomic_store_n(&w, v, __ATOMIC_RELAXED);
    }
};
static_assert(sizeof(cache_cell) == 16);

// What a hit hands the search.
struct cache_hit {
    int score;
    std::uint8_t bound;
    move best_move;
    std::uint8_t depth = 0;
};

// Four entries that share a key's slot, on one cache line.
inline constexpr std::size_t cache_bucket_size = 4;
struct alignas(64) cache_bucket {
    cache_cell cells[cache_bucket_size];
};
static_assert(sizeof(cache_bucket) == 64);

// The bucket of a key in a cache of 2^bucket_bits buckets (the shift count taken modulo 64).
constexpr std::uint64_t cache_slot(std::uint64_t key, int bucket_bits) {
    return key >> ((64 - bucket_bits) & 63);
}

// How many searches ago an entry of `generation` was stored, seen from `now`.
constexpr unsigned cache_age(unsigned now, unsigned generation) {
    return (now - generation) & (cache_generations - 1);
}

// Which of a bucket's four entries (as loaded) a store of `incoming` writes in generation `now`:
// the rules of the contract above. -1 when the entry held for the key is worth more than the
// store, which is then dropped.
int place_in_bucket(cache_entry const (&held)[cache_bucket_size], cache_entry const& incoming,
                    unsigned now);

// The hit an entry gives a probe for `key` at `depth`: the depth is compared first, then the key.
constexpr std::optional<cache_hit> cache_match(cache_entry const& entry, std::uint64_t key,
                                               unsigned depth) {
    if (entry.depth < depth || entry.key != key) return std::nullopt;
    return cache_hit{entry.score, entry.bound, entry.best_move, entry.depth};
}

constexpr int to_cache_score(int score, unsigned ply) {
    if (!is_mate_score(score) && !is_tablebase_score(score)) return score;
    return score > 0 ? score + int(ply) : score - int(ply);
}

constexpr int from_cache_score(int score, unsigned ply) {
    if (!is_mate_score(score) && !is_tablebase_score(score)) return score;
    return score > 0 ? score - int(ply) : score + int(ply);
}

// Where a searching thread probes and stores: the cache's array address and size, copied so that
// each thread reads them from its own memory (see default_search_control).
struct cache_view {
    cache_bucket* buckets = nullptr;
    std::size_t size = 0; // entries
    int bucket_bits = 0;
    unsigned generation = 0;

    cache_bucket* slot(std::uint64_t key) const { return &buckets[cache_slot(key, bucket_bits)]; }
    // The bucket's entry for `key`; an empty entry when it holds none.
    cache_entry find(std::uint64_t key) const;
    void store(cache_entry e) const;
};

class transposition_cache {
  public:
    // 2^21 entries: the 32 MiB of the Hash option's default.
    transposition_cache() : buckets((std::size_t(1) << 21) / cache_bucket_size) {}

    cache_view view() { return {buckets.begin(), size(), index_bits - bucket_shift, generation}; }
    // A new search: what the cache holds from here on is older by one.
    void new_search() { generation = (generation + 1) % cache_generations; }
    unsigned current_generation() const { return generation; }

    // Entries become mb * 2^20 / 16 rounded down to a power of two (none below one bucket);
    // survivors keep their places. The new memory comes zeroed from the system, so growing
    // costs little more than copying the survivors. Throws std::bad_alloc, leaving the cache as
    // it was, when the memory is not there.
    void resize(int mb);
    // Zeroes every entry, on every core for a large cache.
    void clear() { buckets.zero(); }
    // Per mille of the first thousand entries (or of all, in a smaller cache) that hold one of
    // this search's.
    unsigned hashfull() const;

    std::size_t size() const { return buckets.size() * cache_bucket_size; }
    // log2 of the entry count; -1 for an empty cache.
    int bits() const { return index_bits; }
    // Entry i: entry i % 4 of bucket i / 4.
    cache_cell& operator[](std::size_t i) {
        return buckets[i / cache_bucket_size].cells[i % cache_bucket_size];
    }
    cache_cell const& operator[](std::size_t i) const {
        return buckets[i / cache_bucket_size].cells[i % cache_bucket_size];
    }

  private:
    static constexpr int bucket_shift = std::countr_zero(cache_bucket_size);
    dorn::zeroed_array<cache_bucket> buckets;
    int index_bits = 21;
    unsigned generation = 0;
};

} // namespace varnel
