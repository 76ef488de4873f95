#pragma once
// A whole file as a string of its bytes (empty when it cannot be read), for comparing what the
// programs under test wrote.
#include <fstream>
#include <sstream>
#include <string>

namespace varnel::testing {

inline std::string file_contents(std::string const& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace varnel::testing
