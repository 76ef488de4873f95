#pragma once
// A table of options: for each option, once, what "uci" lists for it and what an accepted value
// does. "uci" writes the descriptions in the table's order and "setoption" finds its row by name,
// checks the value against the description and hands it to the row's action.
#include "uci/option.h"
#include "uci/option_description.h"

namespace varnel::uci {

template <class Adapter>
struct option_row {
    option_description description;
    // Called on the command loop's thread with a value that passed the description's checks: it
    // either takes effect at once (an option of the adapter itself) or queues a job for the
    // engine. Null for an option that is declared but that nothing applies yet.
    void (*apply)(Adapter&, option_setting const&) = nullptr;
};

} // namespace varnel::uci
