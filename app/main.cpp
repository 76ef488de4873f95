/*
 * Sets the line ends first, since run_arguments may already print, then exits with its status or
 * runs the protocol loop.
 */
#include "app/arguments.h"
#include "app/console.h"
#include "search/engine.h"
#include "uci/command_loop.h"
#include "uci/stdio.h"
#include "uci/wrapper.h"

int main(int argc, char** argv) {
    using namespace varnel;
    app::write_bare_line_ends();
    if (auto const status = app::run_arguments(argc, argv)) return *status;
    uci::run_cli<uci::wrapper<engine::morvath, uci::stdio>>(uci::stdio{});
    return 0;
}
