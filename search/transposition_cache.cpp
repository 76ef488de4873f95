/*
 * Stores and looks up search results by position key, one bucket of four cells per key. A store
 * loads the whole bucket, lets place_in_bucket choose a cell or refuse, then saves there. No lock
 * is held between the load and the save, so another thread may write the same bucket meanwhile.
 */
#include "search/transposition_cache.h"

#include "board/bitboard.h"

#include <algorithm>
#include <bit>

namespace varnel {

int place_in_bucket(cache_entry const (&held)[cache_bucket_size], cache_entry const& incoming,
                    unsigned now) {
    // The key is sought in all four entries before any empty one is taken, so a store does not
    // duplicate a key it saw in the bucket.
    for (std::size_t i = 0; i < cache_bucket_size; ++i) {
        cache_entry const& e = held[i];
        if (e.key != incoming.key) continue;
        // A deeper result of this same search is worth more than a shallow bound.
        bool const keeps = incoming.bound != exact && e.generation == now &&
                           int(e.depth) > int(incoming.depth) + 3;
        return keeps ? -1 : int(i);
    }
    int victim = 0;
    int lowest = 1 << 30;
    for (std::size_t i = 0; i < cache_bucket_size; ++i) {
        cache_entry const& e = held[i];
        if (e.key == 0) return int(i);
        // Depth 20 from two searches ago is worth 20 - 16 = 4 and goes before depth 5 of this
        // search.
        int const worth = int(e.depth) - 8 * int(cache_age(now, e.generation));
        if (worth < lowest) {
            lowest = worth;
            victim = int(i);
        }
    }
    return victim;
}

cache_entry cache_view::find(std::uint64_t key) const {
    cache_bucket const& b = *slot(key);
    for (cache_cell const& c : b.cells) {
        cache_entry const e = c.load();
        if (e.key == key) return e;
    }
    return {};
}

void cache_view::store(cache_entry e) const {
    cache_bucket& b = *slot(e.key);
    cache_entry held[cache_bucket_size];
    for (std::size_t i = 0; i < cache_bucket_size; ++i) held[i] = b.cells[i].load();
    e.generation = std::uint8_t(generation);
    int const i = place_in_bucket(held, e, generation);
    if (i < 0) return;
    // The chosen cell may hold another position, whose move must not be inherited.
    if (e.best_move == 0 && held[i].key == e.key) e.best_move = held[i].best_move;
    b.cells[i].save(e);
}

unsigned transposition_cache::hashfull() const {
    std::size_t const sample = std::min<std::size_t>(size(), 1000);
    if (sample == 0) return 0;
    std::size_t used = 0;
    for (std::size_t i = 0; i < sample; ++i) {
        cache_entry const e = (*this)[i].load();
        used += e.key != 0 && e.generation == generation;
    }
    return unsigned(used * 1000 / sample);
}

void transposition_cache::resize(int mb) {
    std::uint64_t const bytes = std::uint64_t(std::int64_t(mb)) << 20;
    // A negative mb turns into a huge unsigned count, hence the separate sign test.
    if (mb < 0 || bytes < sizeof(cache_bucket)) {
        buckets.resize(0);
        index_bits = -1;
        return;
    }
    // For 100 MiB, 6553600 cells round down to 2^22, giving 2^20 buckets and index_bits 22.
    std::uint64_t const entries = std::bit_floor(bytes / sizeof(cache_cell));
    buckets.resize(entries / cache_bucket_size);
    index_bits = bitboard::lowest_square(entries); // a power of two: its one bit
}

} // namespace varnel
