// Whole files as bytes: what is written reads back the same, every byte value and the empty file
// included, a second write replaces the first, and a file that cannot be had says why.
#include "dorn/file_bytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string scratch(std::string const& name) {
    return ::testing::TempDir() + "file_bytes_" + std::to_string(getpid()) + "_" + name;
}

std::vector<std::uint8_t> read_back(std::string const& path) {
    auto read = dorn::read_file_bytes(path);
    if (auto const* bytes = std::get_if<std::vector<std::uint8_t>>(&read)) return *bytes;
    ADD_FAILURE() << std::get<std::string>(read);
    return {};
}

TEST(FileBytes, WhatIsWrittenReadsBackTheSame) {
    std::string const path = scratch("every_value");
    std::vector<std::uint8_t> every(512);
    for (std::size_t i = 0; i < every.size(); ++i) every[i] = std::uint8_t(255 - i % 256);
    ASSERT_TRUE(dorn::write_file_bytes(path, every));
    EXPECT_EQ(read_back(path), every);
    // A shorter file replaces the longer one whole, and an empty one is nothing at all.
    std::vector<std::uint8_t> const short_one{0, '\n', 0x1a, '\r'};
    ASSERT_TRUE(dorn::write_file_bytes(path, short_one));
    EXPECT_EQ(read_back(path), short_one);
    ASSERT_TRUE(dorn::write_file_bytes(path, {}));
    EXPECT_EQ(read_back(path), std::vector<std::uint8_t>{});
    std::filesystem::remove(path);
}

TEST(FileBytes, AFileThatCannotBeHadSaysWhy) {
    std::string const missing = scratch("missing");
    auto const read = dorn::read_file_bytes(missing);
    ASSERT_TRUE(std::holds_alternative<std::string>(read));
    EXPECT_EQ(std::get<std::string>(read), "cannot open " + missing);
    EXPECT_FALSE(dorn::write_file_bytes(scratch("no_such_folder") + "/file", {}));
}

} // namespace
