#include "uci/option.h"

#include <algorithm>
#include <charconv>

namespace varnel::uci {

std::istream& operator>>(std::istream& in, option& o) {
    std::string word;
    if (!(in >> word) || word != "name") {
        in.setstate(std::ios::failbit);
        return in;
    }
    std::string rest;
    std::getline(in, rest);
    // "setoption name" and nothing more: no name and no value.
    if (rest.empty()) return in;
    constexpr std::string_view separator = " value ";
    auto const at = rest.find(separator);
    if (at == std::string::npos) {
        o.name = rest.substr(1);
        return in;
    }
    // The separator may be the very text after "name" ("name value 5"): then the name is empty.
    o.name = at == 0 ? std::string() : rest.substr(1, at - 1);
    o.value = rest.substr(at + separator.size());
    return in;
}

namespace {

option_conversion convert(option_value<option_type::check> const&, std::string const& text) {
    if (text == "true") return {true, {}};
    if (text == "false") return {false, {}};
    return {};
}

option_conversion convert(option_value<option_type::spin> const& spin, std::string const& text) {
    int number = 0;
    // A leading number, the rest ignored ("64MB" is 64); no '+' and no leading spaces.
    auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc()) return {{}, "Expected an int..."};
    if (number < spin.min || number > spin.max) return {{}, "Value out of bounds ;_;"};
    return {number, {}};
}

option_conversion convert(option_value<option_type::combo> const& combo, std::string const& text) {
    if (std::find(combo.entries.begin(), combo.entries.end(), text) == combo.entries.end())
        return {{}, "Combo entry not found ;_; ;_;"};
    return {text, {}};
}

// Pressing a button needs no value: whatever text came with it is ignored.
option_conversion convert(option_value<option_type::button> const&, std::string const&) {
    return {std::monostate{}, {}};
}

option_conversion convert(option_value<option_type::string> const&, std::string const& text) {
    return {text, {}};
}

} // namespace

option_conversion convert_option_value(option_description const& description,
                                       std::string const& text) {
    return std::visit([&text](auto const& kind) { return convert(kind, text); }, description.value);
}

} // namespace varnel::uci
