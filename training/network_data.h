#pragma once
// Loading the network trainer's positions: a file of 32-byte training records
// (training/training_record.h), read whole into memory.
#include "training/training_record.h"

#include <cstddef>
#include <string>
#include <variant>
#include <vector>

namespace varnel::training {

struct loaded_records {
    std::vector<training_record> records; // in file order
    std::size_t dropped = 0;              // records decode_record refuses, left out
};

// The records of a file, or why it cannot be read (missing, or a length that is not a whole
// number of records).
std::variant<loaded_records, std::string> load_training_records(std::string const& path);

// The same from bytes in memory.
std::variant<loaded_records, std::string>
read_training_records(std::vector<std::uint8_t> const& bytes);

} // namespace varnel::training
