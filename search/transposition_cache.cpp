/*
 * Keeps the cell array and the bit count that turns keys into slots in step, and gauges fullness
 * from a sample.
 */
#include "search/transposition_cache.h"

#include "board/bitboard.h"

#include <algorithm>
#include <bit>

namespace varnel {

unsigned transposition_cache::hashfull() const {
    std::size_t const sample = std::min<std::size_t>(cells.size(), 1000);
    if (sample == 0) return 0;
    auto const used = std::count_if(cells.begin(), cells.begin() + std::ptrdiff_t(sample),
                                    [](cache_cell const& e) { return e.load().key != 0; });
    return unsigned(std::size_t(used) * 1000 / sample);
}

void transposition_cache::resize(int mb) {
    std::uint64_t const bytes = std::uint64_t(std::int64_t(mb)) << 20;
    if (mb < 0 || bytes < sizeof(cache_cell)) {
        cells.resize(0);
        index_bits = -1;
        return;
    }
    std::uint64_t const entries = std::bit_floor(bytes / sizeof(cache_cell));
    // Resized before index_bits changes, so a throw leaves the old pair matching.
    cells.resize(entries);
    // For example, 100 MiB holds 6553600 cells, rounded down to 4194304, giving 22 bits.
    index_bits = bitboard::lowest_square(entries); // a power of two: its one bit
}

} // namespace varnel
