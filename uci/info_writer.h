#pragma once
// The search's reports as the protocol writes them: one "info depth" line per completed depth and
// line, and with "debug on" the aspiration windows and the counters of each iteration as
// "info string" lines.
#include "search/scores.h"
#include "search/search_report.h"
#include "uci/debug_setting.h"
#include "uci/move_text.h"

#include <atomic>
#include <string>

namespace varnel::uci {

// " score cp 25" or " score mate 3": mates in moves, as the protocol counts them. A mate found
// at ply p is a mate in (p + 1) / 2 moves; being mated at ply p is mate -(p / 2).
struct uci_score {
    char const* kind;
    long long value;
};

constexpr uci_score score_text(int score) {
    if (!is_mate_score(score)) return {"cp ", score};
    if (score > 0) return {"mate ", (mate_score - score + 1) / 2};
    return {"mate ", -((mate_score + score) / 2)};
}

inline std::string pv_text(pv_line const& pv) {
    std::string text;
    for (move m : pv) {
        text += ' ';
        text += move_text(m);
    }
    return text;
}

template <class IO>
class info_writer final : public engine::search_sink {
  public:
    info_writer(IO output, std::atomic<debug_setting> const* debug)
        : io(output), debug_state(debug) {}

    void depth_done(engine::depth_report const& r) override {
        auto const [kind, value] = score_text(r.score);
        // A search of one line leaves the number out, so such output reads as it always has.
        std::string const number =
            r.line > 0 ? " multipv " + std::to_string(r.line) : std::string();
        std::string const tablebase_hits =
            r.tablebase_hits ? " tbhits " + std::to_string(*r.tablebase_hits) : std::string();
        std::string const wdl = r.wdl ? " wdl " + std::to_string(r.wdl->win) + ' ' +
                                            std::to_string(r.wdl->draw) + ' ' +
                                            std::to_string(r.wdl->loss)
                                      : std::string();
        io.write_line("info depth ", r.depth, " seldepth ", r.seldepth, number, " score ", kind,
                      value, wdl, " nodes ", r.nodes, " nps ", r.nps, " hashfull ", r.hashfull,
                      tablebase_hits, " time ", static_cast<long long>(r.milliseconds), " pv",
                      pv_text(r.pv));
    }

    void window_opened(int last_score, int alpha, int beta) override {
        if (debugging())
            io.write_line("info string ", "lastEval ", last_score, " min ", alpha, " max ", beta);
    }

    void window_failed(int score, bool low) override {
        if (debugging())
            io.write_line("info string ", "eval ", score, " failed ", low ? "low" : "high");
    }

    void iteration_statistics(engine::search_statistics const& s) override {
        if (!debugging()) return;
        io.write_line("info string ", "number of cache hits: ", s.cache_hits);
        io.write_line("info string ", "number of quiescent nodes: ", s.quiescent_nodes);
        io.write_line("info string ", "number of traversed nodes: ", s.traversed_nodes);
    }

  private:
    bool debugging() const { return debug_state->load() == debug_setting::on; }

    IO io;
    std::atomic<debug_setting> const* debug_state;
};

} // namespace varnel::uci
