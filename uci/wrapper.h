#pragma once
// The protocol adapter: owns the engine, one worker thread and the queue of jobs it runs.
//
// Commands that only answer or flip a flag are done at once on the thread that reads the input;
// commands that read or change the engine become jobs, run one at a time in arrival order, each
// holding engine_mutex while it uses the engine. So "stop" and "isready" are answered while a
// search runs.
//
// A stop ends every search that was running or queued before it, whatever comes after it: each
// search job keeps the stop count it was queued under (see engine::stop_request).
//
// The options come from a table (uci/option_table.h; the engine's is uci/engine_options.h), which
// "uci" lists and "setoption" applies.
#include "search/engine.h"
#include "app/arguments.h"
#include "app/bench_report.h"
#include "app/genfens.h"
#include "search/bench.h"
#include "board/fen.h"
#include "eval/active_network.h"
#include "eval/network_report.h"
#include "movegen/perft.h"
#include "uci/board_position.h"
#include "uci/debug_setting.h"
#include "uci/engine_options.h"
#include "uci/go_reader.h"
#include "uci/info_writer.h"
#include "uci/move_text.h"
#include "uci/option.h"
#include "uci/option_table.h"
#include "uci/position_setup.h"
#include "uci/tunable_options.h"
#include "dorn/locked_queue.h"

#include <atomic>
#include <cstdio>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

namespace varnel::uci {

template <class Engine, class IO, template <class> class Options = engine_options>
class wrapper {
  public:
    // The option table, in the order "uci" lists it, with the tune build's options after it
    // (uci/tunable_options.h). Made on first use: the table is a template's static member, whose
    // initialisation has no order with others.
    static auto const& options() {
        static auto const all = tunable_options<wrapper>::after(Options<wrapper>::rows);
        return all;
    }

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
        // Every job still queued runs, in order: a search asked for before "quit" or the end of
        // the input still answers, stopped at once ("go" then the end of a piped script must
        // give its bestmove), a perft stops, and a bench runs to its end ("bench" then "quit" is
        // how a tester runs one from a script). Jobs that change the engine are quick.
        quitting.store(true);
        request_stop();
        jobs.push([] { return false; });
        worker.join();
    }

    void stop() {
        bench_stops.fetch_add(1);
        // A pondering search told to stop answers, as the protocol has it; "ponderhit" then
        // means nothing.
        pondering.store(false);
        request_stop();
    }

    // "readyok" means ready: it waits for every job queued before it (a new cache, a new game, a
    // position, a stopped search still answering), since an interface sends "isready" exactly to
    // wait for them before it starts the clock. It is answered at once when nothing is pending,
    // and while a search that nobody stopped runs or waits, as the protocol asks: that search may
    // go on for as long as the interface likes.
    void isready() {
        if (unfinished_jobs.load() == 0 ||
            (searches_in_flight.load() > 0 && newest_search_issued_at == stops.load())) {
            io.write_line("readyok");
            return;
        }
        queue_job([this] {
            io.write_line("readyok");
            return true;
        });
    }

    void do_register() {
        io.write_diagnostic(
            "register is not implemented yet, as it is not needed for my engine ;-)\n");
    }

    // Confirms the guess of a pondering search. With the Ponder option set, the search goes on
    // under the clock of its "go", counted from when "go" was read, so the time spent pondering
    // is not lost; when that time is already spent it answers at once. Without it, a pondering
    // search has no clock of its own and answers at once with what it found. Without a pondering
    // search, the command means nothing here.
    void ponderhit() {
        if (pondering.exchange(false)) {
            if (ponder_plays_on)
                wake_waiting_answers();
            else
                request_stop();
            return;
        }
        io.write_diagnostic(
            "ponderhit is not implemented yet, as it is not needed for my engine ;-)\n");
    }

    void debug(debug_setting value) { debug_state.exchange(value); }

    // "d": the board as a diagram, then its FEN, its key and the squares of the pieces giving
    // check, for testers (in order with the other jobs).
    void display() {
        queue_position_job("show", [this](chessboard const& b) {
            std::string const rule = " +---+---+---+---+---+---+---+---+";
            io.write_line(rule);
            for (int rank = 7; rank >= 0; --rank) {
                std::string row = " |";
                for (int file = 0; file < 8; ++file) {
                    square const s = make_square(file, rank);
                    char letter = ' ';
                    if (b.mailbox[s] != none) {
                        letter = "pnbrqk"[b.mailbox[s]];
                        if ((b.side_bitboards[white].word >> s) & 1) letter = char(letter - 'a' + 'A');
                    }
                    row += std::string(" ") + letter + " |";
                }
                io.write_line(row, " ", rank + 1);
                io.write_line(rule);
            }
            io.write_line("   a   b   c   d   e   f   g   h");
            io.write_line("");
            // The full-move number goes up after each of Black's moves, counted from the FEN's.
            std::size_t const plies = b.move_history.size();
            bool const black_began = (b.side_to_move == black) == (plies % 2 == 0);
            io.write_line("Fen: ", write_fen(b, unsigned(position_fullmove +
                                                           (plies + black_began) / 2)));
            char key[17];
            std::snprintf(key, sizeof key, "%016llX", static_cast<unsigned long long>(b.key.key));
            io.write_line("Key: ", key);
            std::string checkers;
            for (square s : b.checkers)
                checkers += std::string(" ") + char('a' + file_of(s)) + char('1' + rank_of(s));
            io.write_line("Checkers:", checkers);
        });
    }

    // "eval": how the network's evaluation of the position is made up (each piece's worth), then
    // its value from White's view, for testers (in order with the other jobs).
    void show_evaluation() {
        queue_position_job("evaluate", [this](chessboard const& b) {
            for (auto const& line : eval::describe(eval::break_down(eval::active_network(), b), b))
                io.write_line(line);
        });
    }

    // "bench [DEPTH]": the search's signature, run as the program's "bench" argument runs it (one
    // thread, a fresh cache for each position; the session's own cache and history untouched),
    // in order with the other jobs. Only "stop" ends it, and then without a signature: a partial
    // count would read as a wrong one.
    void bench(std::string depth_text) {
        auto const depth = depth_text.empty() ? std::optional(app::bench_command{}.depth)
                                              : app::read_bench_depth(depth_text);
        if (!depth) {
            io.write_diagnostic("bench depth '", depth_text, "' is not a number from 1 to ", max_ply);
            return;
        }
        std::uint64_t const issued_at = bench_stops.load();
        queue_job([this, depth = *depth, issued_at] {
            auto const result = engine::run_bench(depth, 1, &bench_stops, issued_at);
            if (result.stopped) {
                io.write_diagnostic("bench stopped before its end: no signature");
                return true;
            }
            std::istringstream report(app::bench_report(result, depth, 1) + app::bench_summary(result));
            for (std::string line; std::getline(report, line);) io.write_line(line);
            return true;
        });
    }

    // "genfens N seed S book PATH|None ...": opening positions for a data-generation run
    // (app/genfens.h), one "info string genfens FEN" line each, in order with the other jobs. It
    // runs as "bench" does, on an engine of its own (the session's cache, position and options
    // untouched), and to its end even after "quit" or the end of the input, which is how
    // OpenBench runs it from the command line; only "stop" ends it early.
    void genfens(app::genfens_words words) {
        auto read = app::read_genfens(words.text);
        if (auto const* why = std::get_if<std::string>(&read)) {
            io.write_diagnostic(*why);
            return;
        }
        auto request = std::get<app::genfens_request>(std::move(read));
        for (auto const& note : request.notes) io.write_diagnostic(note);
        std::uint64_t const issued_at = bench_stops.load();
        queue_job([this, request = std::move(request), issued_at] {
            auto const write = [this](std::string const& fen) {
                io.write_line("info string genfens ", fen);
            };
            auto const why = app::generate_fens(
                request, write, [this, issued_at] { return bench_stops.load() != issued_at; });
            if (why) io.write_diagnostic(*why);
            return true;
        });
    }

    // "spsa": the search's tunable constants as OpenBench's SPSA input, one
    // "NAME, int, default, min, max, c_end, r_end" line each (uci/tunable_options.h). Only the
    // tune build has them as options; a normal build says so.
    void spsa() {
        if (!tune_build) {
            io.write_diagnostic("This build has no tunable options: build it with make TUNE=1 or "
                                "cmake -DMORVATH_TUNE=ON");
            return;
        }
        for (auto const& line : spsa_lines()) io.write_line(line);
    }

    void uci() {
        io.write_line("id name ", "morvath v0.1");
        io.write_line("id author ", "Tavrin");
        for (auto const& row : options()) io.write_line(describe_option(row.description));
        io.write_line("uciok");
    }

    void ucinewgame() {
        abandon_ponder_search();
        request_stop();
        queue_job([this] {
            std::lock_guard lock(engine_mutex);
            engine.board.setup(start_position_fen, engine.chess960);
            engine.has_position = true;
            position_fullmove = 1;
            engine.forget();
            return true;
        });
    }

    void position(board_position value) {
        abandon_ponder_search();
        request_stop();
        queue_job([this, value = std::move(value)] {
            std::lock_guard lock(engine_mutex);
            auto const outcome = set_position(engine.board, value, engine.chess960);
            engine.has_position = outcome.has_position;
            if (outcome.has_position) position_fullmove = outcome.fullmove_number;
            for (auto const& note : outcome.notes) io.write_diagnostic(note);
            if (outcome.complaint) io.write_diagnostic(*outcome.complaint);
            return true;
        });
    }

    void go(search_settings settings) {
        if (!settings.received) settings.received = std::chrono::steady_clock::now();
        for (auto const& skipped : settings.unreadable)
            io.write_diagnostic("Ignored '", skipped, "' in go: no number that fits");
        if (settings.perft) {
            count_leaves(*settings.perft);
            return;
        }
        if (debug_state.load() == debug_setting::on) write_search_echo(settings);
        // A "go" that comes while a pondering search waits for "stop" or "ponderhit" ends that
        // search unanswered: its bestmove would read as this one's.
        if (abandon_ponder_search()) request_stop();
        auto const abandoned =
            settings.ponder ? std::make_shared<std::atomic<bool>>(false) : nullptr;
        open_ponder = abandoned;
        pondering.exchange(settings.ponder);
        bool const plays_on = settings.ponder && ponder_enabled;
        bool const names_ponder_move = ponder_enabled;
        ponder_plays_on = plays_on;
        std::uint64_t const issued_at = stops.load();
        newest_search_issued_at = issued_at;
        searches_in_flight.fetch_add(1);
        queue_job([this, settings, issued_at, plays_on, names_ponder_move, abandoned]() mutable {
            engine::stop_request const stop{&stops, issued_at};
            move best = 0;
            move reply = 0;
            bool has_position = false;
            {
                std::lock_guard lock(engine_mutex);
                has_position = engine.has_position;
                if (has_position) {
                    restrict_to_legal_moves(settings);
                    info_writer<IO> reports(io, &debug_state);
                    // A search that fails (the system refusing memory or a thread) still owes
                    // the interface an answer: any legal move beats a lost game on time.
                    try {
                        best = engine.search(
                            engine::go_control{stop, &reports, plays_on ? &pondering : nullptr},
                            settings);
                        if (names_ponder_move) reply = engine.ponder_move(best);
                    } catch (std::exception const& failure) {
                        io.write_diagnostic("The search failed (", failure.what(),
                                            "); answering with the first legal move");
                        move_list const legal = engine.board.list_moves();
                        best = legal.empty() ? move(0) : legal[0];
                        reply = 0;
                    }
                }
            }
            if (!has_position)
                io.write_diagnostic(
                    "No position to search: send \"position\" or \"ucinewgame\" first");
            // An infinite or pondering search answers only when told to, even when it ran out of
            // depth (or had nothing to search) long before; one that plays on after "ponderhit"
            // answers once that came and the search is done.
            if (settings.infinite || settings.ponder) {
                auto const may_answer = [&] {
                    return stop.requested() ||
                           (plays_on && !settings.infinite && !pondering.load());
                };
                for (auto seen = wakeups.load(); !may_answer(); seen = wakeups.load())
                    wakeups.wait(seen);
            }
            // "0000" is the protocol's null move: no legal move, or nothing to search.
            if (abandoned && abandoned->load())
                io.write_diagnostic("Pondering search ended by a new command: no bestmove");
            else if (best == 0)
                io.write_line("bestmove ", "0000");
            else if (reply != 0)
                io.write_line("bestmove ", move_text(best), " ponder ", move_text(reply));
            else
                io.write_line("bestmove ", move_text(best));
            searches_in_flight.fetch_sub(1);
            return true;
        });
    }

    void setoption(option value) {
        io.write_line("info string trying to set option '", value.name, "' to '", value.value, "'");
        auto const& options = wrapper::options();
        std::size_t index = 0;
        // Option names are matched regardless of case, as the protocol has it.
        while (index < options.size() && !same_option_name(options[index].description.name, value.name))
            ++index;
        if (index == options.size()) {
            io.write_line("info string unknown option '", value.name, "'");
            return;
        }
        auto const conversion = convert_option_value(options[index].description, value.value);
        if (conversion.complaint) io.write_diagnostic(*conversion.complaint);
        if (!conversion.value) {
            io.write_diagnostic("Option '", value.name, "' found, but failed to parse its value");
            return;
        }
        if (!options[index].apply) {
            io.write_diagnostic("Option '", value.name,
                                "' found and parsed, but engine does not yet support it. Please "
                                "implement set_option(",
                                index, "...)");
            return;
        }
        options[index].apply(*this, *conversion.value);
    }

    // Queues a job that calls `change(engine, io)` holding the engine lock: how an option's value
    // reaches the engine.
    template <class Change>
    void engine_job(Change change) {
        queue_job([this, change = std::move(change)] {
            std::lock_guard lock(engine_mutex);
            change(engine, io);
            return true;
        });
    }

    // Touched by the command loop's thread: io, stops, debug_state, the pondering state, the
    // search counts and jobs (push only). Everything in engine is touched only by jobs holding
    // engine_mutex.
    IO io;
    std::mutex engine_mutex;
    Engine engine;
    std::thread worker;
    // How many stops were requested so far; never goes back.
    std::atomic<std::uint64_t> stops{0};
    // How many "stop" commands came: what ends a bench, a genfens run or a perft (a new position
    // or game does not). A perft also ends when the adapter goes ("quit", the end of the input).
    std::atomic<std::uint64_t> bench_stops{0};
    std::atomic<bool> quitting{false};
    dorn::locked_queue<std::function<bool()>> jobs;
    std::atomic<debug_setting> debug_state{debug_setting::off};
    // Whether the last "go" was "go ponder", until a "ponderhit" ends it.
    std::atomic<bool> pondering{false};
    // The Ponder option, and whether the last "go" was one that plays on after "ponderhit" (read
    // and written on the command loop's thread only).
    bool ponder_enabled = false;
    bool ponder_plays_on = false;
    // Raised by every stop and every "ponderhit": wakes a search that waits to answer.
    std::atomic<std::uint64_t> wakeups{0};
    // Searches queued and not yet answered, and the stop count the newest was queued under (read
    // and written on the command loop's thread only). Searches answer in order, so while any is
    // in flight the newest is; it and all before it are stopped once the count has moved on.
    std::atomic<unsigned> searches_in_flight{0};
    std::uint64_t newest_search_issued_at = 0;
    // Jobs queued by commands and not yet finished.
    std::atomic<unsigned> unfinished_jobs{0};
    // The newest pondering search's mark (read and written on the command loop's thread): set
    // when a new position, game or "go" ends the search before any "stop" or "ponderhit", and
    // then it goes unanswered.
    std::shared_ptr<std::atomic<bool>> open_ponder;
    // The full-move number of the position's FEN (touched only by jobs holding engine_mutex).
    unsigned position_fullmove = 1;

  private:
    // "go perft N": each legal move with the leaves N - 1 plies below it, then the total, as
    // testers compare move generators. No search, no "bestmove".
    void count_leaves(std::uint32_t depth) {
        std::uint64_t const issued_at = bench_stops.load();
        queue_position_job("count", [this, depth, issued_at](chessboard const& position) {
            auto const stopped = [this, issued_at] {
                return bench_stops.load(std::memory_order_relaxed) != issued_at ||
                       quitting.load(std::memory_order_relaxed);
            };
            chessboard board = position;
            std::uint64_t total = 0;
            if (depth == 0) {
                total = 1;
            } else {
                for (move m : board.list_moves()) {
                    auto const undo = board.do_move(m);
                    auto const leaves = perft_unless(board, int(depth) - 1, stopped);
                    board.undo_move(undo);
                    if (!leaves) {
                        io.write_diagnostic("perft stopped before its end: no total");
                        return;
                    }
                    io.write_line(move_text(m), ": ", *leaves);
                    total += *leaves;
                }
            }
            io.write_line("");
            io.write_line("Nodes searched: ", total);
        });
    }

    // A job for a tester's command that reads the current position ("d", "eval", "go perft"):
    // in order with the other jobs, and answered with a diagnostic when there is no position.
    template <class Show>
    void queue_position_job(char const* what, Show show) {
        queue_job([this, what, show = std::move(show)] {
            std::lock_guard lock(engine_mutex);
            if (!engine.has_position)
                io.write_diagnostic("No position to ", what,
                                    ": send \"position\" or \"ucinewgame\" first");
            else
                show(engine.board);
            return true;
        });
    }

    // Every job a command queues goes through here, so that "isready" knows when all are done.
    // A job that throws (the system refusing memory or a thread, a folder that fails part-way)
    // is reported and the engine goes on with the next: what the job changed before it failed
    // is left as the job's own code leaves it on failure.
    void queue_job(std::function<bool()> job) {
        unfinished_jobs.fetch_add(1);
        jobs.push([this, job = std::move(job)] {
            bool go_on = true;
            try {
                go_on = job();
            } catch (std::exception const& failure) {
                io.write_diagnostic("A command failed (", failure.what(), "); going on");
            } catch (...) {
                io.write_diagnostic("A command failed; going on");
            }
            unfinished_jobs.fetch_sub(1);
            return go_on;
        });
    }

    // Ends a pondering search that still waits for "stop" or "ponderhit" without an answer;
    // whether there was one.
    bool abandon_ponder_search() {
        if (!pondering.exchange(false)) return false;
        if (open_ponder) open_ponder->store(true);
        return true;
    }

    // Every way a search is told to end goes through here, so that a finished infinite search
    // waiting for its "stop" wakes up too.
    void request_stop() {
        stops.fetch_add(1);
        wake_waiting_answers();
    }

    void wake_waiting_answers() {
        wakeups.fetch_add(1);
        wakeups.notify_all();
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
