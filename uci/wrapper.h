#pragma once
// The protocol adapter: owns the engine, one worker thread and the queue of jobs it runs.
//
// Commands that only answer or flip a flag are done at once on the thread that reads the input;
// commands that read or change the engine become jobs, run one at a time in arrival order, each
// holding engine_mutex while it uses the engine. So "stop" and "isready" are answered while a
// search runs.
#include "search/engine.h"
#include "uci/board_position.h"
#include "uci/debug_setting.h"
#include "uci/move_text.h"
#include "uci/option.h"
#include "uci/position_setup.h"
#include "uci/search_settings.h"
#include "vask/locked_queue.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <new>
#include <optional>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

namespace varnel::uci {

template <class Engine, class IO>
class wrapper {
  public:
    explicit wrapper(IO io_policy) : io(io_policy) {
        // Started last: the loop uses the queue and the flags, which exist only from here on.
        worker = std::thread([this] {
            while (jobs.pop()()) {
            }
        });
    }

    wrapper(wrapper const&) = delete;
    wrapper& operator=(wrapper const&) = delete;

    ~wrapper() {
        request_stop();
        // Jobs still waiting are dropped unrun; the running one finishes (a search ends at once
        // and still writes its "bestmove").
        while (jobs.try_pop()) {
        }
        jobs.push([] { return false; });
        worker.join();
    }

    void stop() { request_stop(); }

    void isready() { io.write_line("readyok"); }

    void do_register() {
        io.write_diagnostic(
            "register is not implemented yet, as it is not needed for my engine ;-)\n");
    }

    // A pondering search has no clock of its own; once the guess is confirmed it answers with
    // what it found. Without one to answer, the command means nothing here.
    void ponderhit() {
        if (pondering.exchange(false)) {
            request_stop();
            return;
        }
        io.write_diagnostic(
            "ponderhit is not implemented yet, as it is not needed for my engine ;-)\n");
    }

    void debug(debug_setting value) { debug_state.exchange(value); }

    void uci() {
        io.write_line("id name ", "morvath v0.1");
        io.write_line("id author ", "Tavrin");
        for (auto const& description : Engine::option_list)
            io.write_line(describe_option(description));
        io.write_line("uciok");
    }

    void ucinewgame() {
        request_stop();
        jobs.push([this] {
            std::lock_guard lock(engine_mutex);
            engine.board.setup(start_position_fen);
            engine.has_position = true;
            engine.control.clear_cache();
            return true;
        });
    }

    void position(board_position value) {
        request_stop();
        jobs.push([this, value = std::move(value)] {
            std::lock_guard lock(engine_mutex);
            auto const outcome = set_position(engine.board, value);
            engine.has_position = outcome.has_position;
            if (outcome.complaint) io.write_diagnostic(*outcome.complaint);
            return true;
        });
    }

    void go(search_settings settings) {
        if (!settings.received) settings.received = std::chrono::steady_clock::now();
        if (debug_state.load() == debug_setting::on) write_search_echo(settings);
        pondering.exchange(settings.ponder);
        stop_flag.exchange(false);
        jobs.push([this, settings]() mutable {
            move best = 0;
            bool has_position = false;
            {
                std::lock_guard lock(engine_mutex);
                has_position = engine.has_position;
                if (has_position) {
                    restrict_to_legal_moves(settings);
                    best = engine.search(engine::control_t<IO>{&stop_flag, io, &debug_state},
                                         settings);
                }
            }
            if (!has_position)
                io.write_diagnostic(
                    "No position to search: send \"position\" or \"ucinewgame\" first");
            // An infinite or pondering search answers only when told to, even when it ran out of
            // depth (or had nothing to search) long before.
            if (settings.infinite || settings.ponder) stop_flag.wait(false);
            // "0000" is the protocol's null move: no legal move, or nothing to search.
            if (best == 0)
                io.write_line("bestmove ", "0000");
            else
                io.write_line("bestmove ", move_text(best));
            return true;
        });
    }

    void setoption(option value) {
        io.write_line("info string trying to set option '", value.name, "' to '", value.value, "'");
        auto const& options = Engine::option_list;
        std::size_t index = 0;
        while (index < options.size() && options[index].name != value.name) ++index;
        if (index == options.size()) {
            io.write_line("info string unknown option '", value.name, "'");
            return;
        }
        auto const conversion = convert_option_value(options[index], value.value);
        if (conversion.complaint) io.write_diagnostic(*conversion.complaint);
        if (!conversion.value) {
            io.write_diagnostic("Option '", value.name, "' found, but failed to parse its value");
            return;
        }
        auto job = option_job(options[index].name, *conversion.value);
        if (!job) {
            io.write_diagnostic("Option '", value.name,
                                "' found and parsed, but engine does not yet support it. Please "
                                "implement set_option(",
                                index, "...)");
            return;
        }
        jobs.push(std::move(job));
    }

    // Touched by the command loop's thread: io, stop_flag, debug_state and jobs (push only).
    // Everything in engine is touched only by jobs holding engine_mutex.
    IO io;
    std::mutex engine_mutex;
    Engine engine;
    std::thread worker;
    std::atomic<bool> stop_flag{false};
    vask::locked_queue<std::function<bool()>> jobs;
    std::atomic<debug_setting> debug_state{debug_setting::off};
    // Whether the last "go" was "go ponder", until a "ponderhit" ends it.
    std::atomic<bool> pondering{false};

  private:
    // Every way a search is told to end goes through here, so that a finished infinite search
    // waiting for its "stop" wakes up too.
    void request_stop() {
        stop_flag.exchange(true);
        stop_flag.notify_all();
    }

    // A number as the engine's setters take it: a spin value as it is, a check value as 0 or 1.
    static std::optional<int> number_of(option_setting const& value) {
        if (auto const* number = std::get_if<int>(&value)) return *number;
        if (auto const* flag = std::get_if<bool>(&value)) return *flag ? 1 : 0;
        return std::nullopt;
    }

    // The job that applies an accepted option value, or nothing when the engine has no setter
    // for this option and kind. Setters are found by the option's name.
    std::function<bool()> option_job(std::string_view name, option_setting const& value) {
        auto const number = number_of(value);
        if (name == "Hash" && number)
            return [this, mb = *number] {
                std::lock_guard lock(engine_mutex);
                try {
                    engine.control.resize_cache(mb);
                } catch (std::bad_alloc const&) {
                    // The cache is left as it was: a failed resize allocates nothing.
                    io.write_diagnostic("Could not allocate a cache of ", mb,
                                        " MiB; the cache keeps its size");
                }
                return true;
            };
        if (name == "Move Overhead" && number)
            return [this, ms = *number] {
                std::lock_guard lock(engine_mutex);
                engine.move_overhead_ms = ms;
                return true;
            };
        if (name == "Clear Hash" && std::holds_alternative<std::monostate>(value))
            return [this] {
                std::lock_guard lock(engine_mutex);
                engine.control.clear_cache();
                return true;
            };
        return {};
    }

    // Keeps the "searchmoves" that are legal here, as the generator writes them (castling and en
    // passant read as plain moves). When none of them is, every move is searched.
    void restrict_to_legal_moves(search_settings& settings) {
        if (settings.search_moves.empty()) return;
        std::vector<move> legal;
        for (move wanted : settings.search_moves)
            if (auto const m = find_legal_move(engine.board, wanted)) legal.push_back(*m);
        if (legal.empty())
            io.write_diagnostic("None of the searchmoves is legal here: searching every move");
        settings.search_moves = std::move(legal);
    }

    void write_search_echo(search_settings const& settings) {
        std::string text = "info string starting search with: ";
        auto const ms = [](std::chrono::milliseconds t) { return std::to_string(t.count()); };
        if (settings.time_left[white])
            text += "White remaining: " + ms(*settings.time_left[white]) + "ms ";
        if (settings.time_left[black])
            text += "Black remaining: " + ms(*settings.time_left[black]) + "ms ";
        text += "White increment: " + ms(settings.increment[white]) + "ms ";
        text += "Black increment: " + ms(settings.increment[black]) + "ms ";
        if (settings.moves_to_go) text += std::to_string(*settings.moves_to_go) + " moves to go ";
        text += std::to_string(settings.depth) + " plies to search";
        io.write_line(text);
    }
};

} // namespace varnel::uci
