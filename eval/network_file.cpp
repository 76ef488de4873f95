/*
 * Turns network weights into a checksummed byte image and back, and computes a plain integer
 * evaluation from them. write_network and read_network walk the same field order, header then w1,
 * b1, w2 and b2, so a change to one must be made in the other. load_network screens the path
 * before reading the bytes and handing them to read_network, which returns a network only after
 * its checks on shape, layout, scaling, size, checksum and weight limits have passed. The
 * evaluation relies on those limits to keep its 16-bit sums from wrapping, and on network_features
 * for its lists of active inputs.
 */
#include "eval/network_file.h"

#include "board/bitboard.h"
#include "dorn/file_bytes.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace varnel::eval {

namespace {

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}

// Goes through the unsigned type so that the shift works on the two's complement bits: -2 is
// 0xFFFE and is written as FE FF.
void put_i16(std::vector<std::uint8_t>& out, std::int16_t v) {
    auto const u = std::uint16_t(v);
    out.push_back(std::uint8_t(u));
    out.push_back(std::uint8_t(u >> 8));
}

// Each byte is widened before its shift; a byte of 0x80 or more would otherwise be shifted into
// the sign bit of an int.
std::uint32_t get_u32(std::uint8_t const* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

std::int16_t get_i16(std::uint8_t const* p) {
    return std::int16_t(std::uint16_t(p[0] | p[1] << 8));
}

// Always prints the build's inputs per bucket, so read_network calls it for a file's shape only
// once that field is known to match. One unmirrored bucket with 512 neurons and 8 outputs reads
// "768 -> 512 x 2 -> 8".
std::string shape_text(std::uint32_t king_buckets, bool mirrored, std::uint32_t hidden,
                       std::uint32_t outputs) {
    std::string text = std::to_string(network_inputs_per_bucket);
    if (king_buckets != 1) text += " x " + std::to_string(king_buckets) + " king buckets";
    if (mirrored) text += " mirrored";
    return text + " -> " + std::to_string(hidden) + " x 2 -> " + std::to_string(outputs);
}

} // namespace

quantised_network zero_network(int hidden) {
    quantised_network net;
    net.hidden = hidden;
    auto const n = std::size_t(hidden);
    net.w1.assign(std::size_t(network_inputs) * n, 0);
    net.b1.assign(n, 0);
    net.w2.assign(std::size_t(network_output_buckets) * 2 * n, 0);
    net.b2.assign(std::size_t(network_output_buckets), 0);
    return net;
}

// Inputs come out in ascending square order whichever the perspective, so both perspectives' lists
// have the same length and the same piece at each index.
int network_features(chessboard const& board, side perspective, std::array<int, 32>& out) {
    king_view const view = network_king_view(perspective, board.king_squares[perspective]);
    int n = 0;
    // Clearing the lowest set bit visits each occupied square once; the bound on n keeps a board
    // with more than 32 pieces from writing past the array.
    for (std::uint64_t rest = board.occupied().word; rest != 0 && n < 32; rest &= rest - 1) {
        auto const s = bitboard::lowest_square(rest);
        side const colour = board.side_bitboards[black].test(s) ? black : white;
        out[std::size_t(n++)] = network_feature(view, perspective, colour, board.mailbox[s], s);
    }
    return n;
}

// The multiplication wraps modulo 2^32 by design, and the result depends on byte order. Empty
// input returns the starting constant.
std::uint32_t fnv1a32(std::span<std::uint8_t const> bytes) {
    std::uint32_t h = 2166136261u;
    for (std::uint8_t b : bytes) h = (h ^ b) * 16777619u;
    return h;
}

std::vector<std::uint8_t> write_network(quantised_network const& net) {
    std::vector<std::uint8_t> out;
    out.reserve(network_header_size + network_payload_size(net.hidden));
    for (char c : network_magic) out.push_back(std::uint8_t(c));
    network_header h;
    // Only the hidden size is taken from the net; the other fields keep the build's defaults. The
    // vectors are written at whatever length they have, so they must match that shape for the file
    // to be readable.
    h.hidden = std::uint32_t(net.hidden);
    for (std::uint32_t v : {h.version, h.inputs_per_bucket, h.king_buckets, h.mirrored, h.hidden,
                            h.output_buckets, h.qa, h.qb, h.scale, h.layout, h.checksum})
        put_u32(out, v);
    for (auto const* part : {&net.w1, &net.b1, &net.w2})
        for (std::int16_t v : *part) put_i16(out, v);
    for (std::int32_t v : net.b2) put_u32(out, std::uint32_t(v));
    // The checksum is the header's last field: filled in once the payload is there.
    std::uint32_t const sum = fnv1a32(std::span(out).subspan(network_header_size));
    // The checksum was first written as 0 at bytes 44 to 47, which are overwritten here. The
    // header is not covered by the sum, so patching it leaves the sum valid.
    for (int i = 0; i < 4; ++i)
        out[network_header_size - 4 + std::size_t(i)] = std::uint8_t(sum >> (8 * i));
    return out;
}

std::variant<quantised_network, std::string> read_network(std::span<std::uint8_t const> bytes) {
    if (bytes.size() < 8) return std::string("shorter than the header");
    if (!std::equal(network_magic.begin(), network_magic.end(), bytes.begin()))
        return std::string("not a network file (magic)");
    std::uint32_t const version = get_u32(bytes.data() + 4);
    std::string const ours =
        "this engine reads version " + std::to_string(network_version) + " (" +
        shape_text(network_king_buckets, network_mirrored, network_hidden, network_output_buckets) +
        ")";
    // Tested before the full header length, because the older header is shorter than 48 bytes. Its
    // hidden size sits at byte 12, hence the 16 bytes needed to quote it.
    if (version == 1) {
        std::string const hidden =
            bytes.size() >= 16 ? std::to_string(get_u32(bytes.data() + 12)) : std::string("N");
        return "version 1 (768 -> " + hidden + " x 2 -> 1) is an older network format; " + ours;
    }
    if (version != network_version)
        return "version " + std::to_string(version) + ", expected " +
               std::to_string(network_version);
    if (bytes.size() < network_header_size) return std::string("shorter than the header");
    network_header h;
    std::uint8_t const* p = bytes.data() + 4;
    for (std::uint32_t* field :
         {&h.version, &h.inputs_per_bucket, &h.king_buckets, &h.mirrored, &h.hidden,
          &h.output_buckets, &h.qa, &h.qb, &h.scale, &h.layout, &h.checksum}) {
        *field = get_u32(p);
        p += 4;
    }
    // A default header holds the build's own values, so it serves as the reference. Shape is
    // compared before the layout digest, so a plain size difference gets the more telling message.
    network_header const expected_header;
    if (h.inputs_per_bucket != expected_header.inputs_per_bucket ||
        h.king_buckets != expected_header.king_buckets || h.mirrored != expected_header.mirrored ||
        h.hidden != expected_header.hidden || h.output_buckets != expected_header.output_buckets)
        return "shape " +
               (h.inputs_per_bucket == std::uint32_t(network_inputs_per_bucket)
                    ? shape_text(h.king_buckets, h.mirrored != 0, h.hidden, h.output_buckets)
                    : "of " + std::to_string(h.inputs_per_bucket) + " inputs") +
               ", " + ours;
    if (h.layout != expected_header.layout)
        return std::string("king or output buckets laid out otherwise than ") + ours;
    if (h.qa != std::uint32_t(network_qa) || h.qb != std::uint32_t(network_qb) ||
        h.scale != std::uint32_t(network_scale))
        return "quantisation QA " + std::to_string(h.qa) + " QB " + std::to_string(h.qb) +
               " scale " + std::to_string(h.scale) + ", expected " + std::to_string(network_qa) +
               " " + std::to_string(network_qb) + " " + std::to_string(network_scale);
    // The hidden size equals the build's by now, so the size computed from it and the allocation
    // below do not depend on an arbitrary number in the file.
    int const n = int(h.hidden);
    std::size_t const expected = network_header_size + network_payload_size(n);
    // An exact match is required, which lets the loops below read the payload without bounds
    // checks.
    if (bytes.size() != expected)
        return "size " + std::to_string(bytes.size()) + " bytes, expected " +
               std::to_string(expected);
    auto const payload = bytes.subspan(network_header_size);
    if (fnv1a32(payload) != h.checksum) return std::string("checksum mismatch");

    quantised_network net = zero_network(n);
    p = payload.data();
    for (auto* part : {&net.w1, &net.b1, &net.w2})
        for (std::int16_t& v : *part) {
            v = get_i16(p);
            p += 2;
        }
    for (std::int32_t& v : net.b2) {
        v = std::int32_t(get_u32(p));
        p += 4;
    }
    // Both limits are inclusive. The comparison is done in int, so -32768 is handled without
    // overflow.
    auto const within = [](std::vector<std::int16_t> const& part, int limit) {
        return std::all_of(part.begin(), part.end(),
                           [limit](std::int16_t v) { return v >= -limit && v <= limit; });
    };
    if (!within(net.w1, network_hidden_weight_limit) ||
        !within(net.b1, network_hidden_weight_limit))
        return "a hidden-layer weight beyond +-" + std::to_string(network_hidden_weight_limit);
    if (!within(net.w2, network_output_weight_limit))
        return "an output weight beyond +-" + std::to_string(network_output_weight_limit);
    return net;
}

std::variant<quantised_network, std::string> load_network(std::string const& path) {
    // Asked before the file is opened: opening a FIFO waits for a writer, and reading a device
    // or a huge file never ends or takes all memory.
    namespace fs = std::filesystem;
    std::error_code error;
    auto const status = fs::status(path, error);
    if (error || !fs::exists(status)) return "cannot open " + path;
    if (!fs::is_regular_file(status)) return path + " is not a regular file";
    auto const size = fs::file_size(path, error);
    if (error) return "cannot open " + path;
    // For the build's shape of 512 neurons and 8 outputs the limit is 48 + 803872 = 803920 bytes.
    // Shorter files pass on to read_network, which gives the precise reason.
    if (size > network_largest_file)
        return "size " + std::to_string(size) + " bytes, more than any network file";
    auto bytes = dorn::read_file_bytes(path);
    if (auto const* reason = std::get_if<std::string>(&bytes)) return *reason;
    return read_network(std::get<std::vector<std::uint8_t>>(bytes));
}

bool save_network(std::string const& path, quantised_network const& net) {
    return dorn::write_file_bytes(path, write_network(net));
}

// Recomputes both accumulators from scratch. Feature indices and the bucket are not checked and
// must lie within the net's tables.
int quantised_evaluation(quantised_network const& net, std::span<int const> us,
                         std::span<int const> them, int bucket) {
    auto const n = std::size_t(net.hidden);
    std::int64_t sum = 0;
    std::vector<std::int16_t> acc(n);
    for (int side_index = 0; side_index < 2; ++side_index) {
        std::copy(net.b1.begin(), net.b1.end(), acc.begin());
        for (int f : side_index == 0 ? us : them) {
            std::int16_t const* row = net.w1.data() + std::size_t(f) * n;
            // The sum is formed in int and narrowed back; with weights inside the reader's limits
            // and at most 32 rows, the narrowing loses nothing.
            for (std::size_t j = 0; j < n; ++j) acc[j] = std::int16_t(acc[j] + row[j]);
        }
        // With 512 neurons, bucket 3 starts at 3072 for the side to move and at 3584 for the other
        // side.
        std::int16_t const* w2 = net.w2.data() + (std::size_t(bucket) * 2 + side_index) * n;
        for (std::size_t j = 0; j < n; ++j) {
            std::int64_t const v = std::clamp<int>(acc[j], 0, network_qa);
            sum += v * v * w2[j];
        }
    }
    // The sum carries a factor of QA * QA * QB; one division by QA brings it to the scale of b2. A
    // single neuron at 255 with weight 64 gives 4161600, then 16320, and with a zero bias 16320 *
    // 400 / 16320 = 400 centipawns.
    std::int64_t const out = sum / network_qa + net.b2[std::size_t(bucket)];
    return int(out * network_scale / (network_qa * network_qb));
}

int quantised_evaluation(quantised_network const& net, chessboard const& board) {
    std::array<int, 32> white_view{}, black_view{};
    int const count = network_features(board, white, white_view);
    network_features(board, black, black_view);
    std::span<int const> const w(white_view.data(), std::size_t(count));
    std::span<int const> const b(black_view.data(), std::size_t(count));
    // The count includes both kings: 32 pieces give (32 - 2) / 4 = 7, the last bucket, and bare
    // kings give 0.
    int const bucket = network_output_bucket(count);
    return board.side_to_move == white ? quantised_evaluation(net, w, b, bucket)
                                       : quantised_evaluation(net, b, w, bucket);
}

} // namespace varnel::eval
