/*
 * Turns a byte buffer or a whole file into training records and leaves out those without a usable
 * position. Both entry points refuse a length that is not a whole number of records, fill the
 * array, then share one filtering pass that counts what it dropped. Failures come back as a
 * message in the variant, while empty input succeeds with no records.
 */
#include "training/network_data.h"

#include <algorithm>
#include <fstream>

namespace varnel::training {

static_assert(sizeof(training_record) == training_record_size, "records are read in place");

namespace {

// Whether a record holds a position; decode_record checks the same, but builds the whole board.
bool readable(training_record const& r) {
    // The first eight bytes are the occupancy, lowest byte first; a record with no piece on the
    // board is refused too.
    std::uint64_t occupied = 0;
    for (int i = 0; i < 8; ++i) occupied |= std::uint64_t(r[std::size_t(i)]) << (8 * i);
    return decode_record(r).has_value() && occupied != 0;
}

void keep_readable(loaded_records& loaded) {
    auto const end = std::remove_if(loaded.records.begin(), loaded.records.end(),
                                    [](training_record const& r) { return !readable(r); });
    // Counted before the erase, which invalidates end. The survivors keep their order.
    loaded.dropped = std::size_t(loaded.records.end() - end);
    loaded.records.erase(end, loaded.records.end());
}

} // namespace

std::variant<loaded_records, std::string>
read_training_records(std::vector<std::uint8_t> const& bytes) {
    if (bytes.size() % training_record_size != 0)
        return "length " + std::to_string(bytes.size()) + " is not a multiple of " +
               std::to_string(training_record_size);
    loaded_records loaded;
    loaded.records.resize(bytes.size() / training_record_size);
    for (std::size_t i = 0; i < loaded.records.size(); ++i)
        std::copy_n(bytes.begin() + std::ptrdiff_t(i * training_record_size), training_record_size,
                    loaded.records[i].begin());
    keep_readable(loaded);
    return loaded;
}

std::variant<loaded_records, std::string> load_training_records(std::string const& path) {
    // Opened at its end so that tellg gives the length; a failure there gives -1, caught before
    // the cast to an unsigned size.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return "cannot open " + path;
    auto const length = std::streamoff(in.tellg());
    if (length < 0) return "cannot read " + path;
    if (std::size_t(length) % training_record_size != 0)
        return path + ": length " + std::to_string(length) + " is not a multiple of " +
               std::to_string(training_record_size);
    in.seekg(0);
    loaded_records loaded;
    // Read straight into the records: a 640 MB file should not need twice its size.
    loaded.records.resize(std::size_t(length) / training_record_size);
    if (!in.read(reinterpret_cast<char*>(loaded.records.data()), length))
        return "cannot read " + path;
    keep_readable(loaded);
    return loaded;
}

} // namespace varnel::training
