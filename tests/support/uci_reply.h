#pragma once
// The engine's answer to "uci" in a normal build: its name and author, its options in the order
// the option table (uci/engine_options.h) lists them, then "uciok". The sessions with the program
// and the adapter's own tests both compare against this one copy.
#include "search/strength_limit.h"

#include <string>
#include <vector>

namespace varnel::testing {

inline std::vector<std::string> uci_reply() {
    return {"id name morvath v0.1",
            "id author Tavrin",
            "option name Hash type spin default 32 min 0 max 4096",
            "option name Move Overhead type spin default 0 min 0 max 5000",
            "option name Clear Hash type button",
            "option name Threads type spin default 1 min 1 max 256",
            "option name MultiPV type spin default 1 min 1 max 256",
            "option name Ponder type check default false",
            "option name UCI_Chess960 type check default false",
            "option name SyzygyPath type string default <empty>",
            "option name SyzygyProbeDepth type spin default 1 min 1 max 100",
            "option name Syzygy50MoveRule type check default true",
            "option name SyzygyProbeLimit type spin default 7 min 0 max 7",
            "option name UCI_LimitStrength type check default false",
            "option name UCI_Elo type spin default " + std::to_string(engine::default_elo) +
                " min " + std::to_string(engine::lowest_elo) + " max " +
                std::to_string(engine::highest_elo),
            "option name UCI_ShowWDL type check default false",
            "option name EvalFile type string default <built-in>",
            "uciok"};
}

} // namespace varnel::testing
