#pragma once
#include <cstdint>
#include <istream>
#include <string>

namespace varnel::uci {

// The "debug" command's setting. A missing or unknown word after "debug" turns it on.
enum class debug_setting : std::uint8_t { on = 0, off = 1 };

// "on" or "off"; any other word, or none, fails the stream and leaves the setting as it was.
inline std::istream& operator>>(std::istream& in, debug_setting& setting) {
    std::string word;
    in >> word;
    if (word == "on")
        setting = debug_setting::on;
    else if (word == "off")
        setting = debug_setting::off;
    else
        in.setstate(std::ios::failbit);
    return in;
}

} // namespace varnel::uci
