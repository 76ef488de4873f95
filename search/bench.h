#pragma once
// The search's signature: a fixed list of positions searched to a fixed depth, each with an empty
// cache. The total node count (every entry into the tree search or the quiescence search) must
// not change unless the search itself is meant to change, and every build variant must give the
// same number. The bench tool and the engine's "bench" argument both run it.
#include <atomic>
#include <cstdint>
#include <span>
#include <string_view>

namespace varnel::engine {

// The depth a bench searches unless told otherwise.
inline constexpr unsigned default_bench_depth = 10;

// The positions, as FEN.
std::span<std::string_view const> bench_positions();

struct bench_result {
    std::uint64_t nodes = 0;   // every thread's tree and quiescence nodes, all positions
    std::int64_t milliseconds = 0;
    bool stopped = false;      // a stop came first: the count is not the signature
};

// Searches every bench position to `depth` with `lines` principal variations (MultiPV) on one
// thread, each from an empty cache of the default size. A session's bench passes its stop
// counter and its value when the bench was asked for: a later stop ends the run early.
bench_result run_bench(unsigned depth, unsigned lines,
                       std::atomic<std::uint64_t> const* stops = nullptr,
                       std::uint64_t issued_at = 0);

} // namespace varnel::engine
