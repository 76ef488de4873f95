#pragma once
// A table of options: for each option, once, what "uci" lists for it and what an accepted value
// does. "uci" writes the descriptions in the table's order and "setoption" finds its row by name,
// checks the value against the description and hands it to the row's action.
#include "uci/option.h"
#include "uci/option_description.h"

#include <algorithm>
#include <string_view>

namespace varnel::uci {

// Whether two option names are the same: the protocol says names are not case-sensitive.
inline bool same_option_name(std::string_view a, std::string_view b) {
    auto const lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

template <class Adapter>
struct option_row {
    option_description description;
    // Called on the command loop's thread with a value that passed the description's checks: it
    // either takes effect at once (an option of the adapter itself) or queues a job for the
    // engine. Null for an option that is declared but that nothing applies yet.
    void (*apply)(Adapter&, option_setting const&) = nullptr;
};

} // namespace varnel::uci
