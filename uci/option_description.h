#pragma once
// The options an engine declares, of the five kinds the protocol knows, and how "uci" describes
// them to the interface.
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace varnel::uci {

enum class option_type : std::uint8_t { check = 0, spin = 1, combo = 2, button = 3, string = 4 };

template <option_type>
struct option_value;

template <>
struct option_value<option_type::check> {
    bool default_value = false;
};

template <>
struct option_value<option_type::spin> {
    int default_value = 0;
    int min = 0;
    int max = 0;
};

// The accepted texts; the first one is the default.
template <>
struct option_value<option_type::combo> {
    std::vector<std::string> entries;
};

template <>
struct option_value<option_type::button> {};

template <>
struct option_value<option_type::string> {
    std::string default_value;
};

struct option_description {
    std::string_view name;
    std::variant<option_value<option_type::check>, option_value<option_type::spin>,
                 option_value<option_type::combo>, option_value<option_type::button>,
                 option_value<option_type::string>>
        value;
};

// What follows "option name NAME" on the option's "uci" line.
void print_kind(std::ostream& out, option_value<option_type::check> const& v);
void print_kind(std::ostream& out, option_value<option_type::spin> const& v);
void print_kind(std::ostream& out, option_value<option_type::combo> const& v);
void print_kind(std::ostream& out, option_value<option_type::button> const& v);
void print_kind(std::ostream& out, option_value<option_type::string> const& v);

// The whole "option name ..." line, without its line end.
std::string describe_option(option_description const& option);

} // namespace varnel::uci
