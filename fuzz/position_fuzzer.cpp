// libFuzzer entry: "position" arguments and bare FENs, with every legal move made and taken back.
#include "fuzz/fuzz_inputs.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    auto const summary = varnel::fuzz::run_position_input(
        std::string_view(reinterpret_cast<char const*>(data), size));
    if (!summary.problem.empty()) {
        std::fprintf(stderr, "broken expectation: %s\n", summary.problem.c_str());
        std::abort();
    }
    return 0;
}
