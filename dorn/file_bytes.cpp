/*
 * Reads a whole file into memory, giving its bytes or a message with the path, and writes bytes
 * over a file's old contents.
 */
#include "dorn/file_bytes.h"

#include <fstream>

namespace dorn {

std::variant<std::vector<std::uint8_t>, std::string> read_file_bytes(std::string const& path) {
    // Opening at the end makes tellg below give the file's size.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return "cannot open " + path;
    auto const length = std::streamoff(in.tellg());
    // A failed tellg gives -1, which the cast to size_t would turn into a huge allocation.
    if (length < 0 || !in.seekg(0)) return "cannot read " + path;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    // A file cut short after it was measured fails here; an empty one passes as 0 == 0.
    if (in.gcount() != std::streamsize(bytes.size())) return "cannot read " + path;
    return bytes;
}

bool write_file_bytes(std::string const& path, std::span<std::uint8_t const> bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<char const*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

} // namespace dorn
