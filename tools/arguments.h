#pragma once
// The tools' reading of their arguments: options that come in pairs, a name and its value, and
// whole numbers written as digits only.
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace varnel::tools {

inline bool read_number(char const* text, std::uint64_t& value) {
    char* end = nullptr;
    if (!text || *text < '0' || *text > '9') return false;
    value = std::strtoull(text, &end, 10);
    return *end == '\0';
}

// Hands each pair of arguments after the program's name to take(name, value), in order. False
// as soon as a name has no value after it or `take` refuses a pair (an unknown name, a bad value).
template <class Take>
bool read_option_pairs(int argc, char** argv, Take&& take) {
    for (int i = 1; i < argc; i += 2)
        if (i + 1 >= argc || !take(std::string_view(argv[i]), argv[i + 1])) return false;
    return true;
}

} // namespace varnel::tools
