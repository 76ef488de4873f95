#pragma once
// The engine's options, in the order "uci" lists them, each with what an accepted value does.
//   Hash           the transposition cache's size in MiB (search/transposition_cache.h);
//   Move Overhead  milliseconds taken off the clock and off a fixed move time: the lag of the
//                  interface and the line between us, which the engine cannot see;
//   Clear Hash     empties the cache and what the ordering learnt, as a new game does;
//   Threads        the number of threads that search;
//   MultiPV        the number of best lines each iteration searches and reports;
//   Ponder         whether the answer names a move to ponder on and a pondering search plays on
//                  after "ponderhit"; it changes how the adapter handles the following commands,
//                  so it is kept there and takes effect at once;
//   UCI_Chess960   whether the following positions follow Chess960 rules;
//   SyzygyPath     the folders of the endgame tablebases, separated by ':' (';' on Windows;
//                  "<empty>" or an empty value: none); a diagnostic says what was found;
//   SyzygyProbeDepth  the least remaining depth at which the search probes them;
//   Syzygy50MoveRule  whether wins and losses the fifty-move rule spoils count as draws;
//   SyzygyProbeLimit  the most pieces of a position probed.
//   UCI_LimitStrength whether the engine plays below full strength, at
//   UCI_Elo        the rating it then plays at (search/strength_limit.h);
//   UCI_ShowWDL    whether each score comes with the chances of a win, a draw and a loss;
//   EvalFile       the evaluation network to use: a file the trainer wrote, or "<built-in>"; a
//                  file that is no network of ours is refused with a diagnostic and the network
//                  in use stays.
// The tune build lists one spin option per search constant after these (uci/tunable_options.h).
// Every other option changes the engine, in a job that holds the engine lock.
#include "eval/active_network.h"
#include "search/strength_limit.h"
#include "search/syzygy.h"
#include "uci/option_table.h"

#include <array>
#include <exception>
#include <new>
#include <string>
#include <variant>

namespace varnel::uci {

// Holds standard output for the console that has such a lock (the program's), so that a library
// that writes there on its own cannot cut into a line.
template <class IO>
auto hold_output(IO const& io) {
    if constexpr (requires { io.hold_output(); })
        return io.hold_output();
    else
        return 0;
}

template <class IO>
void load_tablebases(std::string const& path, IO const& io) {
    syzygy::load_report report;
    {
        [[maybe_unused]] auto const held = hold_output(io);
        report = syzygy::load(path);
    }
    for (auto const& note : report.notes) io.write_diagnostic(note);
    if (report.tables > 0)
        io.write_diagnostic("Found ", report.tables, " tablebases, up to ", report.largest,
                            " pieces");
    else if (!path.empty() && path != "<empty>")
        io.write_diagnostic("No tablebases found in '", path, "'");
}

template <class Adapter>
struct engine_options {
    using spin = option_value<option_type::spin>;
    using check = option_value<option_type::check>;
    using button = option_value<option_type::button>;
    using text = option_value<option_type::string>;

    static int number(option_setting const& value) { return std::get<int>(value); }
    static bool flag(option_setting const& value) { return std::get<bool>(value); }

    inline static std::array<option_row<Adapter>, 15> const rows{{
        {{"Hash", spin{32, 0, 4096}},
         [](Adapter& a, option_setting const& value) {
             a.engine_job([mb = number(value)](auto& engine, auto const& io) {
                 try {
                     engine.resize_cache(mb);
                 } catch (std::bad_alloc const&) {
                     // The cache is left as it was: a failed resize allocates nothing.
                     io.write_diagnostic("Could not allocate a cache of ", mb,
                                         " MiB; the cache keeps its size");
                 }
             });
         }},
        {{"Move Overhead", spin{0, 0, 5000}},
         [](Adapter& a, option_setting const& value) {
             a.engine_job(
                 [ms = number(value)](auto& engine, auto const&) { engine.move_overhead_ms = ms; });
         }},
        {{"Clear Hash", button{}},
         [](Adapter& a, option_setting const&) {
             a.engine_job([](auto& engine, auto const&) { engine.forget(); });
         }},
        {{"Threads", spin{1, 1, 256}},
         [](Adapter& a, option_setting const& value) {
             a.engine_job([threads = number(value)](auto& engine, auto const& io) {
                 try {
                     engine.set_threads(threads);
                 } catch (std::exception const&) {
                     // The system would not give us that many threads (or their memory): the
                     // helpers made so far stay, and the search runs on them.
                     io.write_diagnostic("Could not start ", threads, " threads; searching with ",
                                         engine.helpers.size() + 1);
                 }
             });
         }},
        {{"MultiPV", spin{1, 1, 256}},
         [](Adapter& a, option_setting const& value) {
             a.engine_job([lines = number(value)](auto& engine, auto const&) {
                 engine.multipv = unsigned(lines);
             });
         }},
        {{"Ponder", check{false}},
         [](Adapter& a, option_setting const& value) { a.ponder_enabled = flag(value); }},
        {{"UCI_Chess960", check{false}},
         [](Adapter& a, option_setting const& value) {
             a.engine_job([on = flag(value)](auto& engine, auto const&) { engine.chess960 = on; });
         }},
        {{"SyzygyPath", text{"<empty>"}},
         [](Adapter& a, option_setting const& value) {
             a.engine_job([path = std::get<std::string>(value)](auto&, auto const& io) {
                 load_tablebases(path, io);
             });
         }},
        {{"SyzygyProbeDepth", spin{1, 1, 100}},
         [](Adapter& a, option_setting const& value) {
             a.engine_job([depth = number(value)](auto& engine, auto const&) {
                 engine.tablebase_depth = unsigned(depth);
             });
         }},
        {{"Syzygy50MoveRule", check{true}},
         [](Adapter& a, option_setting const& value) {
             a.engine_job(
                 [on = flag(value)](auto& engine, auto const&) { engine.tablebase_rule50 = on; });
         }},
        {{"SyzygyProbeLimit", spin{7, 0, 7}},
         [](Adapter& a, option_setting const& value) {
             a.engine_job([pieces = number(value)](auto& engine, auto const&) {
                 engine.tablebase_limit = unsigned(pieces);
             });
         }},
        {{"UCI_LimitStrength", check{false}},
         [](Adapter& a, option_setting const& value) {
             a.engine_job(
                 [on = flag(value)](auto& engine, auto const&) { engine.limit_strength = on; });
         }},
        {{"UCI_Elo", spin{engine::default_elo, engine::lowest_elo, engine::highest_elo}},
         [](Adapter& a, option_setting const& value) {
             a.engine_job([elo = number(value)](auto& engine, auto const&) { engine.elo = elo; });
         }},
        {{"UCI_ShowWDL", check{false}},
         [](Adapter& a, option_setting const& value) {
             a.engine_job([on = flag(value)](auto& engine, auto const&) { engine.show_wdl = on; });
         }},
        {{"EvalFile", text{eval::builtin_network_name}},
         [](Adapter& a, option_setting const& value) {
             a.engine_job([path = std::get<std::string>(value)](auto& engine, auto const& io) {
                 auto const before = eval::network_generation();
                 if (auto const why = eval::use_network(path))
                     io.write_diagnostic("EvalFile '", path, "' refused: ", *why,
                                         "; the network in use stays");
                 // Scores cached under the old network would mislead the new one's searches.
                 if (eval::network_generation() != before) engine.forget();
             });
         }},
    }};
};

} // namespace varnel::uci
