// The go reader caps every time at longest_time, and the time manager's arithmetic holds for
// every time up to it (the sanitizer builds would report an overflow).
#include "search/time_manager.h"
#include "uci/go_reader.h"

#include <gtest/gtest.h>

#include <climits>
#include <sstream>

namespace varnel::uci {
namespace {

using std::chrono::milliseconds;

// Takes the words that follow "go", without "go" itself; fields not named keep their defaults.
search_settings read_go(std::string const& text) {
    std::istringstream in(text);
    search_settings s;
    in >> s;
    return s;
}

TEST(GoReader, CapsTimesAtTheLongestTime) {
    struct row {
        char const* text;
        milliseconds wtime, winc, movetime;
    };
    auto const longest = longest_time;
    for (auto const& r : {
             // The rows stand around the cap of 4294967295 ms: at it, one below (kept as it is),
             // one above (cut to it). The last row shows that negative times become 0, that a
             // number too large for 64 bits is capped too, and that the order of the words is
             // free.
             row{"wtime 4294967295 winc 4294967295 movetime 4294967295", longest, longest, longest},
             row{"wtime 4294967294 winc 7 movetime 1", longest - milliseconds(1), milliseconds(7),
                 milliseconds(1)},
             row{"wtime 4294967296 winc 5000000000 movetime 900000000000", longest, longest,
                 longest},
             row{"winc -3 movetime -1 wtime 99999999999999999999", longest, milliseconds(0),
                 milliseconds(0)},
         }) {
        auto const s = read_go(r.text);
        EXPECT_EQ(s.time_left[white], r.wtime) << r.text;
        EXPECT_EQ(s.increment[white], r.winc) << r.text;
        EXPECT_EQ(s.move_time, r.movetime) << r.text;
    }
}

TEST(GoReader, LongestTimesGiveLimitsWithinTheClock) {
    std::int64_t const t = longest_time.count();
    for (int moves_to_go : {1, 20, INT_MAX}) {
        for (bool with_move_time : {false, true}) {
            time_settings s{};
            s.time_left[white] = s.time_left[black] = t;
            s.increment[white] = s.increment[black] = t;
            s.moves_to_go = moves_to_go;
            // Here -1 means that no move time was given.
            s.move_time = with_move_time ? t : -1;
            // The largest value the Move Overhead option accepts.
            s.move_overhead = 5000;
            auto const l = compute_time_limits(s, white);
            // The four checks form one chain, 0 <= soft limit <= budget <= available <= clock, so
            // a value that wrapped round in the arithmetic would be likely to break a link.
            EXPECT_LE(0, l.soft_limit_ms) << moves_to_go;
            EXPECT_LE(l.soft_limit_ms, l.budget_ms) << moves_to_go;
            EXPECT_LE(l.budget_ms, l.available_ms) << moves_to_go;
            EXPECT_LE(l.available_ms, t) << moves_to_go;
        }
    }
}

} // namespace
} // namespace varnel::uci
