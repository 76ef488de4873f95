// The self-play program, morvath-datagen, run as the pipeline runs it: its output the same whatever
// the number of workers, and an interrupted run going on where it stopped.
#include "tests/support/file_contents.h"
#include "tests/support/program_output.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace varnel::training {
namespace {

std::string run(std::string const& command) { return varnel::testing::program_output(command); }

// The program writes the same file whatever the number of workers.
TEST(DatagenProgram, OutputDoesNotDependOnTheWorkers) {
    std::string const program = std::string(MORVATH_BIN_DIR) + "/morvath-datagen";
    std::string const common = " --games 5 --nodes 300 --seed 4 --hash 1 2>/dev/null";
    std::string const one = run(program + " --threads 1" + common);
    std::string const three = run(program + " --threads 3" + common);
    EXPECT_GT(one.size(), 1000u);
    EXPECT_EQ(one, three);
    EXPECT_NE(one,
              run(program + " --threads 2 --games 5 --nodes 300 --seed 5 --hash 1 2>/dev/null"));
}

// An interrupted binary run goes on where it stopped: a run of 3 games taken on to 6 writes the
// file a run of 6 writes, even with a torn record after the last whole game; a run with other
// settings will not go on with it.
TEST(DatagenProgram, BinaryRunsGoOnWhereTheyStopped) {
    std::string const program = std::string(MORVATH_BIN_DIR) + "/morvath-datagen";
    std::string const folder = ::testing::TempDir() + "datagen-" + std::to_string(getpid());
    std::filesystem::create_directories(folder);
    std::string const whole = folder + "/whole.bin", resumed = folder + "/resumed.bin";
    std::string const common = " --nodes 3000 --soft-nodes 300 --seed 4 --hash 1 --format binary "
                               "--extra-random-plies 1 --opening-margin 300";
    int status = 0;
    run(program + " --games 6" + common + " --out " + whole + " 2>/dev/null");
    run(program + " --games 3" + common + " --out " + resumed + " 2>/dev/null");
    std::ofstream(resumed, std::ios::app | std::ios::binary) << "torn";
    run(program + " --games 6 --threads 2" + common + " --out " + resumed + " 2>/dev/null");
    std::string const expected = testing::file_contents(whole);
    EXPECT_GT(expected.size(), 32u * 20);
    EXPECT_EQ(expected.size() % 32, 0u);
    EXPECT_EQ(testing::file_contents(resumed), expected);
    varnel::testing::program_output(
        program + " --games 8 --nodes 3000 --seed 5 --format binary --out " + resumed + " 2>&1",
        &status);
    EXPECT_NE(status, 0);
    EXPECT_EQ(testing::file_contents(resumed), expected);
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace varnel::training
