#pragma once
// An output sink for the search that keeps every line it writes, and can raise the stop count when
// a chosen line goes out (to stop a search at a known point); and a search whose reports it
// receives as the protocol writes them.
#include "search/engine.h"
#include "search/search_settings.h"
#include "uci/debug_setting.h"
#include "uci/info_writer.h"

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

inline move search_recording(engine::morvath& engine, engine::stop_request stop, recording_io io,
                             std::atomic<uci::debug_setting> const* debug,
                             search_settings const& settings) {
    uci::info_writer<recording_io> reports(io, debug);
    return engine.search(engine::go_control{stop, &reports}, settings);
}

} // namespace varnel::testing
