#pragma once
// The tools' reading of a whole-number argument: digits only, nothing after them.
#include <cstdint>
#include <cstdlib>

namespace varnel::tools {

inline bool read_number(char const* text, std::uint64_t& value) {
    char* end = nullptr;
    if (!text || *text < '0' || *text > '9') return false;
    value = std::strtoull(text, &end, 10);
    return *end == '\0';
}

} // namespace varnel::tools
