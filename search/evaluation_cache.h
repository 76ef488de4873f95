#pragma once
// Static evaluations remembered by position key, so that a position the search meets again (by
// transposition, or in the quiescence search after the tree search scored it) is not evaluated
// twice. One slot per key (its low bits), the newest evaluation wins. The score returned is the
// one the evaluation gave for the full 64-bit key, so the cache never changes a search: it only
// spares work. It is never cleared, because a position's static score never changes; a new game
// or a cleared transposition cache leave it as it is. Owned by one searching thread.
#include "dorn/prefetch.h"
#include "dorn/zeroed_array.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace varnel {

class evaluation_cache {
  public:
    static constexpr std::size_t slot_count = std::size_t(1) << 16; // 1 MiB, at home in L2

    evaluation_cache() : slots(slot_count) {}

    // The remembered score of the position with this key, if it is the slot's.
    std::optional<int> find(std::uint64_t key) const {
        slot const& s = slots[key & (slot_count - 1)];
        // An empty slot holds key 0; no position is looked up under it.
        if (s.key != key || key == 0) return std::nullopt;
        return s.score;
    }

    void store(std::uint64_t key, int score) { slots[key & (slot_count - 1)] = {key, score}; }

    // Forgets every score: they were another evaluation's.
    void clear() { slots.zero(); }

    // Starts loading the key's slot: a lookup that misses the CPU cache costs the search more
    // than the evaluation's own arithmetic.
    void prefetch(std::uint64_t key) const {
        dorn::prefetch(slots[key & (slot_count - 1)]);
    }

  private:
    struct slot {
        std::uint64_t key;
        std::int64_t score;
    };
    dorn::zeroed_array<slot> slots;
};

} // namespace varnel
