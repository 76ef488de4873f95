#pragma once
// An output sink for the search that keeps every line it writes, and can raise the stop count when
// a chosen line goes out (to stop a search at a known point).

#include <atomic>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace varnel::testing {

struct recording_io {
    std::vector<std::string>* lines;
    std::atomic<std::uint64_t>* stops = nullptr;
    std::string stop_on;

    template <class... Pieces>
    void write_line(Pieces const&... pieces) {
        std::ostringstream text;
        (text << ... << pieces);
        lines->push_back(text.str());
        if (stops && !stop_on.empty() && lines->back() == stop_on) stops->fetch_add(1);
    }
};

} // namespace varnel::testing
