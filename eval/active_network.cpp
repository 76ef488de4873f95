#include "eval/active_network.h"

#include "eval/builtin_network.h"

#include <atomic>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <variant>

namespace varnel::eval {
namespace {

std::shared_ptr<network const> builtin() {
    static std::shared_ptr<network const> const net = [] {
        auto read = read_network(builtin_network_bytes());
        if (auto const* why = std::get_if<std::string>(&read)) {
            // Only a build that embedded a damaged file gets here, and it cannot evaluate.
            std::fprintf(stderr, "info string The built-in network is unusable: %s\n",
                         why->c_str());
            std::abort();
        }
        return std::make_shared<network const>(std::move(std::get<network>(read)));
    }();
    return net;
}

struct network_state {
    std::shared_ptr<network const> net = builtin();
    std::atomic<std::uint64_t> generation{0};
    // The file it came from and when that was written, so that a manager that sends the option
    // before every game does not have it read again.
    std::string path;
    std::filesystem::file_time_type written{};
};

network_state& state() {
    static network_state s;
    return s;
}

} // namespace

network const& active_network() { return *state().net; }

std::uint64_t network_generation() {
    return state().generation.load(std::memory_order_acquire);
}

std::optional<std::string> use_network(std::string const& path) {
    network_state& s = state();
    std::shared_ptr<network const> next;
    std::filesystem::file_time_type written{};
    bool const wants_builtin = path.empty() || path == builtin_network_name;
    if (wants_builtin) {
        next = builtin();
    } else {
        std::error_code error;
        written = std::filesystem::last_write_time(path, error);
        if (!error && path == s.path && written == s.written) return std::nullopt;
        auto loaded = load_network(path);
        if (auto const* why = std::get_if<std::string>(&loaded)) return *why;
        next = std::make_shared<network const>(std::move(std::get<network>(loaded)));
    }
    s.path = wants_builtin ? std::string() : path;
    s.written = written;
    if (next == s.net) return std::nullopt;
    s.net = std::move(next);
    s.generation.fetch_add(1, std::memory_order_release);
    return std::nullopt;
}

} // namespace varnel::eval
