#include "search/engine.h"
#include "uci/command_loop.h"
#include "uci/stdio.h"
#include "uci/wrapper.h"

int main() {
    using namespace varnel;
    uci::run_cli<uci::wrapper<engine::morvath, uci::stdio>>(uci::stdio{});
    return 0;
}
