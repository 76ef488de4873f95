// libFuzzer entry: the "go", "setoption" and "debug" argument readers, line by line.
#include "fuzz/fuzz_inputs.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    auto const problem =
        varnel::fuzz::run_reader_input(std::string_view(reinterpret_cast<char const*>(data), size));
    if (!problem.empty()) {
        std::fprintf(stderr, "broken expectation: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
