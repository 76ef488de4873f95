#pragma once
// Runs the engine program of this build (the first of its variants that was built) as a tester
// would start it: with arguments, a given standard input, and its two output streams kept apart.
#include "tests/support/file_contents.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/wait.h>

namespace varnel::testing {

struct run_result {
    int status = -1;
    std::string output, diagnostics;
};

// `arguments` as the shell reads them; `input` goes to standard input (empty: none).
inline run_result run_engine(std::string const& arguments, std::string const& input = "") {
    std::string program;
    for (char const* variant : {"avx2", "bmi2", "base"}) {
        program = std::string(MORVATH_BIN_DIR) + "/morvath-" + variant;
        if (std::ifstream(program)) break;
    }
    // Files of this test's own: ctest runs the tests of a program side by side.
    auto const* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string const base =
        ::testing::TempDir() + "engine_" + test->test_suite_name() + "_" + test->name();
    std::string const in = base + "_in.txt";
    std::string const out = base + "_out.txt";
    std::string const err = base + "_err.txt";
    std::ofstream(in) << input;
    int const raw =
        std::system((program + " " + arguments + " <" + in + " >" + out + " 2>" + err).c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, file_contents(out), file_contents(err)};
}

} // namespace varnel::testing
