#pragma once
// The argument of "setoption": an option's name and the value text, and the checks that turn the
// text into a value of the option's kind.
#include "uci/option_description.h"

#include <istream>
#include <optional>
#include <string>
#include <variant>

namespace varnel::uci {

struct option {
    std::string name;
    std::string value;
};

// Reads "name NAME value VALUE". The name runs from after the one separator following "name" up
// to the first " value ", so it may hold spaces and keeps trailing ones; the value is the rest of
// the line. A first word other than "name" fails the stream and leaves both texts empty.
std::istream& operator>>(std::istream& in, option& o);

// A value of one of the kinds, as the engine receives it: check, spin, combo/string text, or a
// button's press, which carries nothing.
using option_setting = std::variant<bool, int, std::string, std::monostate>;

struct option_conversion {
    std::optional<option_setting> value;  // present when the text is a value of the kind
    std::optional<std::string> complaint; // why it is not, when there is more to say
};

// Checks `text` against the declared kind and bounds of `description`.
option_conversion convert_option_value(option_description const& description,
                                       std::string const& text);

} // namespace varnel::uci
