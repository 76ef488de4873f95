/*
 * Builds the option lines for "uci": describe_option writes the name, then std::visit picks the
 * print_kind overload for the alternative held, so a new kind does not compile until it has an
 * overload.
 */
#include "uci/option_description.h"

#include <sstream>

namespace varnel::uci {

void print_kind(std::ostream& out, option_value<option_type::check> const& v) {
    out << " type check default " << (v.default_value ? "true" : "false");
}

void print_kind(std::ostream& out, option_value<option_type::spin> const& v) {
    out << " type spin default " << v.default_value << " min " << v.min << " max " << v.max;
}

void print_kind(std::ostream& out, option_value<option_type::combo> const& v) {
    out << " type combo";
    // With no entries there is no default to name, and front() on an empty vector is undefined.
    if (v.entries.empty()) return;
    out << " default " << v.entries.front();
    // The default appears again here: "default a var a var b".
    for (auto const& entry : v.entries) out << " var " << entry;
}

void print_kind(std::ostream& out, option_value<option_type::button> const&) {
    out << " type button";
}

void print_kind(std::ostream& out, option_value<option_type::string> const& v) {
    out << " type string default " << v.default_value;
}

std::string describe_option(option_description const& option) {
    std::ostringstream out;
    out << "option name " << option.name;
    std::visit([&out](auto const& v) { print_kind(out, v); }, option.value);
    return out.str();
}

} // namespace varnel::uci
