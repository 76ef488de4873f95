/*
 * Runs either a protocol session or a single command, and returns its exit status. An empty list
 * of lines selects standard input.
 */
#include "app/arguments.h"
#include "app/console.h"
#include "search/engine.h"
#include "uci/command_loop.h"
#include "uci/stdio.h"
#include "uci/wrapper.h"

#include <string_view>
#include <vector>

int main(int argc, char** argv) {
    using namespace varnel;
    app::write_bare_line_ends();
    std::vector<std::string_view> const arguments(argv + 1, argv + argc);
    auto what = app::read_arguments(arguments);
    if (auto* session = std::get_if<app::protocol_command>(&what)) {
        // Must be read before the lines are moved into io, since the exit status below still
        // depends on it.
        bool const scripted = !session->lines.empty();
        uci::stdio io = scripted ? uci::stdio(std::move(session->lines)) : uci::stdio();
        auto const unknown = uci::run_cli<uci::wrapper<engine::morvath, uci::stdio>>(io);
        // Unknown commands count as failure only for lines given as arguments; a session on
        // standard input returns 0 regardless.
        return scripted && unknown > 0 ? 2 : 0;
    }
    if (auto const* bench = std::get_if<app::bench_command>(&what)) return app::run_command(*bench);
    return app::run_command(std::get<app::argument_error>(what));
}
