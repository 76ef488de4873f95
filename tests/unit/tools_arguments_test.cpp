// The tools' argument reading: whole numbers as digits only, and options in name-value pairs,
// refused whole when a name lacks its value or the tool refuses a pair.
#include "tools/arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace varnel::tools {
namespace {

TEST(ToolArguments, NumbersAreDigitsOnly) {
    struct row {
        char const* text;
        bool read;
        std::uint64_t value;
    };
    for (auto const [text, read, value] :
         {row{"0", true, 0}, row{"42", true, 42}, row{"18446744073709551615", true, ~0ull},
          row{"", false, 0}, row{"-1", false, 0}, row{"+1", false, 0}, row{" 1", false, 0},
          row{"1 ", false, 0}, row{"12x", false, 0}, row{"0x10", false, 0}}) {
        std::uint64_t n = 7;
        EXPECT_EQ(read_number(text, n), read) << text;
        if (read) {
            EXPECT_EQ(n, value) << text;
        }
    }
    std::uint64_t n = 0;
    EXPECT_FALSE(read_number(nullptr, n));
}

using pairs = std::vector<std::pair<std::string, std::string>>;

// The pairs handed over, and whether the whole line was taken; the tool refuses "--bad".
std::pair<pairs, bool> read_line(std::vector<std::string> words) {
    words.insert(words.begin(), "program");
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    pairs seen;
    bool const taken = read_option_pairs(int(argv.size()), argv.data(),
                                         [&](std::string_view name, char const* value) {
                                             seen.emplace_back(name, value);
                                             return name != "--bad";
                                         });
    return {seen, taken};
}

TEST(ToolArguments, OptionsComeInPairs) {
    EXPECT_EQ(read_line({}), (std::pair{pairs{}, true}));
    EXPECT_EQ(read_line({"--games", "5", "--out", "x.bin"}),
              (std::pair{pairs{{"--games", "5"}, {"--out", "x.bin"}}, true}));
    // A name repeated is handed over each time: --data takes several files.
    EXPECT_EQ(read_line({"--data", "a", "--data", "b"}),
              (std::pair{pairs{{"--data", "a"}, {"--data", "b"}}, true}));
    // A last name without its value is refused, after the whole pairs before it.
    EXPECT_EQ(read_line({"--games", "5", "--out"}), (std::pair{pairs{{"--games", "5"}}, false}));
    // The first refused pair ends the reading.
    EXPECT_EQ(read_line({"--bad", "1", "--games", "5"}), (std::pair{pairs{{"--bad", "1"}}, false}));
}

} // namespace
} // namespace varnel::tools
