#pragma once
// Splitting a fuzz input into protocol lines.
#include <string>
#include <string_view>
#include <vector>

namespace varnel::fuzz {

// The lines of `input` as std::getline on the console gives them: split at '\n', which is
// dropped, with a last line that may lack its '\n' and no empty line after a final '\n'. Every
// other byte, '\r' and '\0' included, stays in its line.
inline std::vector<std::string> split_lines(std::string_view input) {
    std::vector<std::string> lines;
    while (!input.empty()) {
        auto const end = input.find('\n');
        lines.emplace_back(input.substr(0, end));
        if (end == std::string_view::npos) break;
        input.remove_prefix(end + 1);
    }
    return lines;
}

} // namespace varnel::fuzz
