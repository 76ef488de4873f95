#pragma once
// Whole files as bytes: the network files and the trainer's checkpoints are read and written in
// one piece, their formats being laid out byte by byte by their own code.
#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace dorn {

// The file's bytes, or why there are none: "cannot open PATH" or "cannot read PATH".
std::variant<std::vector<std::uint8_t>, std::string> read_file_bytes(std::string const& path);

// Writes `bytes` as the whole file, replacing what it held; false when it cannot.
bool write_file_bytes(std::string const& path, std::span<std::uint8_t const> bytes);

} // namespace dorn
