#pragma once
// The command loop: one protocol line at a time, its first word looked up in a sorted table of
// commands, the rest of the line handed to the command as its argument.
#include <algorithm>
#include <array>
#include <cstddef>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

namespace varnel::uci {
namespace detail {

// Turns a member of the adapter into a plain handler. A member with an argument gets it
// default-constructed and then read from the rest of the line by the argument's own reading
// rule; whatever the reading leaves in it is used, failed or not. A member without argument
// ignores the rest of the line.
template <auto Member>
struct call_helper;

template <class Adapter, void (Adapter::*Member)()>
struct call_helper<Member> {
    static void call(Adapter& adapter, std::istringstream&) { (adapter.*Member)(); }
};

template <class Adapter, class Argument, void (Adapter::*Member)(Argument)>
struct call_helper<Member> {
    static void call(Adapter& adapter, std::istringstream& line) {
        std::remove_cvref_t<Argument> argument{};
        line >> argument;
        (adapter.*Member)(std::move(argument));
    }
};

template <class Adapter>
struct command {
    std::string_view name;
    void (*handler)(Adapter&, std::istringstream&);
};

// Sorted by name, byte order, for the binary search.
template <class Adapter>
inline constexpr std::array<command<Adapter>, 15> command_table{{
    {"bench", &call_helper<&Adapter::bench>::call},
    {"d", &call_helper<&Adapter::display>::call},
    {"debug", &call_helper<&Adapter::debug>::call},
    {"eval", &call_helper<&Adapter::show_evaluation>::call},
    {"genfens", &call_helper<&Adapter::genfens>::call},
    {"go", &call_helper<&Adapter::go>::call},
    {"isready", &call_helper<&Adapter::isready>::call},
    {"ponderhit", &call_helper<&Adapter::ponderhit>::call},
    {"position", &call_helper<&Adapter::position>::call},
    {"register", &call_helper<&Adapter::do_register>::call},
    {"setoption", &call_helper<&Adapter::setoption>::call},
    {"spsa", &call_helper<&Adapter::spsa>::call},
    {"stop", &call_helper<&Adapter::stop>::call},
    {"uci", &call_helper<&Adapter::uci>::call},
    {"ucinewgame", &call_helper<&Adapter::ucinewgame>::call},
}};

template <class Table>
constexpr bool is_sorted_by_name(Table const& table) {
    return std::is_sorted(table.begin(), table.end(),
                          [](auto const& a, auto const& b) { return a.name < b.name; });
}

} // namespace detail

// Reads and runs commands until "quit" or the end of the input, then destroys the adapter, which
// stops a running search and waits for the worker. The end of the input counts as "quit": an
// interface that died must not leave the engine running without anyone to read its replies.
// Gives the number of lines whose command was unknown.
template <class Adapter, class IO>
std::size_t run_cli(IO io) {
    auto const& table = detail::command_table<Adapter>;
    static_assert(detail::is_sorted_by_name(detail::command_table<Adapter>));
    std::size_t unknown = 0;
    Adapter adapter(io);
    while (auto const line = io.input()) {
        std::istringstream words(*line);
        std::string word;
        words >> word;
        if (word == "quit") break;
        auto const found =
            std::lower_bound(table.begin(), table.end(), std::string_view(word),
                             [](auto const& entry, std::string_view w) { return entry.name < w; });
        if (found != table.end() && found->name == word)
            found->handler(adapter, words);
        else {
            io.write_diagnostic("Unknown command '", word, "' ;_;");
            ++unknown;
        }
    }
    return unknown;
}

} // namespace varnel::uci
