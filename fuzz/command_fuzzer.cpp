// libFuzzer entry: whole sessions through the command loop and the adapter.
#include "fuzz/fuzz_inputs.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    auto const summary = varnel::fuzz::run_command_input(
        std::string_view(reinterpret_cast<char const*>(data), size));
    if (auto const problem = varnel::fuzz::command_problems(summary); !problem.empty()) {
        std::fprintf(stderr, "broken expectation: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
