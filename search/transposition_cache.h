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
//   - one slot per position: the top `index_bits` bits of its key; no buckets, no second probe;
//   - a store overwrites the slot whatever it held (deeper or not, same key or not);
//   - a probe hits when the slot's depth is at least the one asked for and its full key is the
//     position's (depth 0 therefore accepts any entry for the key);
//   - mate and tablebase scores are kept as distances from the storing node (to_cache_score) and
//     read back as distances from the reading node (from_cache_score); other scores pass
//     unchanged;
//   - an all-zero entry is empty: it matches key 0 only, which no position has in practice;
//   - an empty cache (no entries) misses every probe and ignores every store.
#include "board/types.h"
#include "dorn/zeroed_array.h"
#include "search/scores.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace varnel {

enum cache_bound : std::uint8_t { exact = 0, lower = 1, upper = 2 };

// One entry, 16 bytes; a value-initialised entry is all zeros.
struct cache_entry {
    std::uint64_t key = 0;
    std::int32_t score = 0;
    move best_move = 0;
    std::uint8_t bound = exact;
    std::uint8_t depth = 0;
};
static_assert(sizeof(cache_entry) == 16);

// The stored form of an entry, which search threads share without locks: two 64-bit words, each
// written and read as a relaxed atomic. `data` packs score, best move, bound and depth; `check`
// is the key XOR data. A reader that gets the words of two different stores computes a key that
// belongs to no position, so a torn entry never matches a probe. All-zero is the empty entry.
struct cache_cell {
    std::uint64_t check = 0;
    std::uint64_t data = 0;

    cache_entry load() const {
        std::uint64_t const d = load_word(data);
        std::uint64_t const c = load_word(check);
        return {c ^ d, std::int32_t(std::uint32_t(d)), move(d >> 32), std::uint8_t(d >> 48),
                std::uint8_t(d >> 56)};
    }
    void save(cache_entry const& e) {
        std::uint64_t const d = std::uint64_t(std::uint32_t(e.score)) |
                                std::uint64_t(e.best_move) << 32 | std::uint64_t(e.bound) << 48 |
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

// The slot of a key in a cache of 2^index_bits entries (the shift count taken modulo 64).
constexpr std::uint64_t cache_slot(std::uint64_t key, int index_bits) {
    return key >> ((64 - index_bits) & 63);
}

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
    cache_cell* cells = nullptr;
    std::size_t size = 0;
    int index_bits = 0;

    cache_cell* slot(std::uint64_t key) const { return &cells[cache_slot(key, index_bits)]; }
};

class transposition_cache {
  public:
    // 2^21 entries: the 32 MiB of the Hash option's default.
    transposition_cache() : cells(std::size_t(1) << 21) {}

    cache_view view() { return {cells.begin(), cells.size(), index_bits}; }

    // Entries become mb * 2^20 / 16 rounded down to a power of two; survivors keep their slots.
    // The new memory comes zeroed from the system, so growing costs little more than copying the
    // survivors. Throws std::bad_alloc, leaving the cache as it was, when the memory is not there.
    void resize(int mb);
    // Zeroes every entry, on every core for a large cache.
    void clear() { cells.zero(); }
    // Per mille of the first thousand slots (or of all, in a smaller cache) that hold an entry.
    unsigned hashfull() const;

    std::size_t size() const { return cells.size(); }
    // log2 of the entry count; -1 for an empty cache.
    int bits() const { return index_bits; }
    cache_cell& operator[](std::size_t i) { return cells[i]; }
    cache_cell const* begin() const { return cells.begin(); }
    cache_cell const* end() const { return cells.end(); }

  private:
    dorn::zeroed_array<cache_cell> cells;
    int index_bits = 21;
};

} // namespace varnel
