#include "eval/network_file.h"

#include "board/bitboard.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace varnel::eval {

namespace {

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}

void put_i16(std::vector<std::uint8_t>& out, std::int16_t v) {
    auto const u = std::uint16_t(v);
    out.push_back(std::uint8_t(u));
    out.push_back(std::uint8_t(u >> 8));
}

std::uint32_t get_u32(std::uint8_t const* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

std::int16_t get_i16(std::uint8_t const* p) {
    return std::int16_t(std::uint16_t(p[0] | p[1] << 8));
}

bool hidden_size_allowed(std::uint32_t hidden) {
    return hidden > 0 && hidden <= std::uint32_t(network_max_hidden) &&
           hidden % network_hidden_step == 0;
}

} // namespace

int network_features(chessboard const& board, side perspective, std::array<int, 32>& out) {
    int n = 0;
    for (std::uint64_t rest = board.occupied().word; rest != 0 && n < 32; rest &= rest - 1) {
        auto const s = bitboard::lowest_square(rest);
        side const colour = board.side_bitboards[black].test(s) ? black : white;
        out[std::size_t(n++)] = network_feature(perspective, colour, board.mailbox[s], s);
    }
    return n;
}

std::uint32_t fnv1a32(std::span<std::uint8_t const> bytes) {
    std::uint32_t h = 2166136261u;
    for (std::uint8_t b : bytes) h = (h ^ b) * 16777619u;
    return h;
}

std::size_t network_payload_size(int hidden) {
    auto const n = std::size_t(hidden);
    return 2 * (std::size_t(network_inputs) * n + n + 2 * n) + 4;
}

std::vector<std::uint8_t> write_network(quantised_network const& net) {
    std::vector<std::uint8_t> out;
    out.reserve(network_header_size + network_payload_size(net.hidden));
    for (char c : network_magic) out.push_back(std::uint8_t(c));
    network_header h;
    h.hidden = std::uint32_t(net.hidden);
    for (std::uint32_t v : {h.version, h.inputs, h.hidden, h.qa, h.qb, h.scale, h.checksum})
        put_u32(out, v);
    for (auto const* part : {&net.w1, &net.b1, &net.w2})
        for (std::int16_t v : *part) put_i16(out, v);
    put_u32(out, std::uint32_t(net.b2));
    // The checksum is the header's last field: filled in once the payload is there.
    std::uint32_t const sum = fnv1a32(std::span(out).subspan(network_header_size));
    for (int i = 0; i < 4; ++i)
        out[network_header_size - 4 + std::size_t(i)] = std::uint8_t(sum >> (8 * i));
    return out;
}

std::variant<quantised_network, std::string> read_network(std::span<std::uint8_t const> bytes) {
    if (bytes.size() < network_header_size) return std::string("shorter than the header");
    if (!std::equal(network_magic.begin(), network_magic.end(), bytes.begin()))
        return std::string("not a network file (magic)");
    network_header h;
    std::uint8_t const* p = bytes.data() + 4;
    for (std::uint32_t* field :
         {&h.version, &h.inputs, &h.hidden, &h.qa, &h.qb, &h.scale, &h.checksum}) {
        *field = get_u32(p);
        p += 4;
    }
    if (h.version != network_version)
        return "version " + std::to_string(h.version) + ", expected " +
               std::to_string(network_version);
    if (h.inputs != std::uint32_t(network_inputs))
        return "inputs " + std::to_string(h.inputs) + ", expected " +
               std::to_string(network_inputs);
    if (!hidden_size_allowed(h.hidden))
        return "hidden size " + std::to_string(h.hidden) + " is not a multiple of " +
               std::to_string(network_hidden_step) + " from " +
               std::to_string(network_hidden_step) + " to " + std::to_string(network_max_hidden);
    if (h.qa != std::uint32_t(network_qa) || h.qb != std::uint32_t(network_qb) ||
        h.scale != std::uint32_t(network_scale))
        return "quantisation QA " + std::to_string(h.qa) + " QB " + std::to_string(h.qb) +
               " scale " + std::to_string(h.scale) + ", expected " + std::to_string(network_qa) +
               " " + std::to_string(network_qb) + " " + std::to_string(network_scale);
    int const n = int(h.hidden);
    std::size_t const expected = network_header_size + network_payload_size(n);
    if (bytes.size() != expected)
        return "size " + std::to_string(bytes.size()) + " bytes, expected " +
               std::to_string(expected);
    auto const payload = bytes.subspan(network_header_size);
    if (fnv1a32(payload) != h.checksum) return std::string("checksum mismatch");

    quantised_network net;
    net.hidden = n;
    net.w1.resize(std::size_t(network_inputs) * std::size_t(n));
    net.b1.resize(std::size_t(n));
    net.w2.resize(2 * std::size_t(n));
    p = payload.data();
    for (auto* part : {&net.w1, &net.b1, &net.w2})
        for (std::int16_t& v : *part) {
            v = get_i16(p);
            p += 2;
        }
    net.b2 = std::int32_t(get_u32(p));
    auto const within = [](std::vector<std::int16_t> const& part, int limit) {
        return std::all_of(part.begin(), part.end(),
                           [limit](std::int16_t v) { return v >= -limit && v <= limit; });
    };
    if (!within(net.w1, network_hidden_weight_limit) || !within(net.b1, network_hidden_weight_limit))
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
    if (size > network_largest_file)
        return "size " + std::to_string(size) + " bytes, more than any network file";
    std::ifstream in(path, std::ios::binary);
    if (!in) return "cannot open " + path;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    if (in.gcount() != std::streamsize(bytes.size())) return "cannot read " + path;
    return read_network(bytes);
}

bool save_network(std::string const& path, quantised_network const& net) {
    auto const bytes = write_network(net);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<char const*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

int quantised_evaluation(quantised_network const& net, std::span<int const> us,
                         std::span<int const> them) {
    auto const n = std::size_t(net.hidden);
    std::int64_t sum = 0;
    std::vector<std::int16_t> acc(n);
    for (int side_index = 0; side_index < 2; ++side_index) {
        std::copy(net.b1.begin(), net.b1.end(), acc.begin());
        for (int f : side_index == 0 ? us : them) {
            std::int16_t const* row = net.w1.data() + std::size_t(f) * n;
            for (std::size_t j = 0; j < n; ++j) acc[j] = std::int16_t(acc[j] + row[j]);
        }
        std::int16_t const* w2 = net.w2.data() + std::size_t(side_index) * n;
        for (std::size_t j = 0; j < n; ++j) {
            std::int64_t const v = std::clamp<int>(acc[j], 0, network_qa);
            sum += v * v * w2[j];
        }
    }
    std::int64_t const out = sum / network_qa + net.b2;
    return int(out * network_scale / (network_qa * network_qb));
}

int quantised_evaluation(quantised_network const& net, chessboard const& board) {
    std::array<int, 32> white_view{}, black_view{};
    int const count = network_features(board, white, white_view);
    network_features(board, black, black_view);
    std::span<int const> const w(white_view.data(), std::size_t(count));
    std::span<int const> const b(black_view.data(), std::size_t(count));
    return board.side_to_move == white ? quantised_evaluation(net, w, b)
                                       : quantised_evaluation(net, b, w);
}

} // namespace varnel::eval
