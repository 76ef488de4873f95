// The argument readers of "go", "setoption" and "debug", each given every line of the input. What
// a reader makes of a line is written back in canonical form and read again: the second reading
// must give the same record, which holds only if the first one kept to the reading rules.
#include "fuzz/fuzz_inputs.h"
#include "fuzz/input_lines.h"
#include "search/engine.h"
#include "uci/debug_setting.h"
#include "uci/go_reader.h"
#include "uci/move_text.h"
#include "uci/option.h"
#include "uci/stdio.h"
#include "uci/wrapper.h"

#include <algorithm>
#include <sstream>
#include <tuple>

namespace varnel::fuzz {
namespace {

template <class Record>
Record read_from(std::string const& text, Record record = {}) {
    std::istringstream in(text);
    in >> record;
    return record;
}

// ---- go

auto fields(search_settings const& s) {
    return std::tie(s.time_left, s.increment, s.moves_to_go, s.depth, s.nodes, s.mate, s.move_time,
                    s.infinite, s.ponder, s.search_moves, s.received);
}

// The settings as a "go" argument, with every field that differs from the default.
std::string go_text(search_settings const& s) {
    std::ostringstream out;
    char const* const time_words[2] = {"wtime", "btime"};
    char const* const increment_words[2] = {"winc", "binc"};
    for (side c : {white, black}) {
        if (s.time_left[c]) out << ' ' << time_words[c] << ' ' << s.time_left[c]->count();
        out << ' ' << increment_words[c] << ' ' << s.increment[c].count();
    }
    if (s.moves_to_go) out << " movestogo " << *s.moves_to_go;
    out << " depth " << s.depth;
    if (s.nodes) out << " nodes " << *s.nodes;
    if (s.mate) out << " mate " << *s.mate;
    if (s.move_time) out << " movetime " << s.move_time->count();
    if (s.infinite) out << " infinite";
    if (s.ponder) out << " ponder";
    if (!s.search_moves.empty()) {
        out << " searchmoves";
        for (move m : s.search_moves) out << ' ' << uci::move_text(m);
    }
    return out.str();
}

std::string check_go(std::string const& line) {
    auto const settings = read_from<search_settings>(line);
    auto const out_of_range = [](std::chrono::milliseconds t) {
        return t.count() < 0 || t > longest_time;
    };
    for (side c : {white, black}) {
        if (settings.time_left[c] && out_of_range(*settings.time_left[c]))
            return "a clock time out of range was kept";
        if (out_of_range(settings.increment[c])) return "an increment out of range was kept";
    }
    if (settings.move_time && out_of_range(*settings.move_time))
        return "a move time out of range was kept";
    if (settings.received) return "the reader set the time of receipt";
    auto const again = read_from<search_settings>(go_text(settings));
    if (fields(again) != fields(settings))
        return "go: '" + go_text(settings) + "' reads back as '" + go_text(again) + "'";
    return {};
}

// ---- setoption

// The argument that gives `o` back. After "name" comes a tab, not a space: a name read after
// another blank may begin with "value" ("name\fvalue 5" names "value 5"), and after a space that
// would read as the value's separator. The separator comes only with a value, since a name read
// from a line without one may end in " value".
std::string setoption_text(uci::option const& o) {
    return "name\t" + o.name + (o.value.empty() ? "" : " value " + o.value);
}

// Beside the engine's own options, one of each kind it does not have yet, so that every
// conversion runs.
std::vector<uci::option_description> const& described_options() {
    using uci::option_type;
    using uci::option_value;
    static std::vector<uci::option_description> const all = [] {
        std::vector<uci::option_description> list;
        for (auto const& row : uci::wrapper<engine::morvath, uci::stdio>::options())
            list.push_back(row.description);
        list.push_back({"Style", option_value<option_type::combo>{{"Solid", "Normal", "Risky"}}});
        list.push_back({"Book File", option_value<option_type::string>{"book.bin"}});
        list.push_back({"Negative", option_value<option_type::spin>{-5, -10, -1}});
        return list;
    }();
    return all;
}

// Whether an accepted value is one the option can take.
struct fits_kind {
    uci::option_setting const& value;
    std::string const& text;

    bool operator()(uci::option_value<uci::option_type::check> const&) const {
        return std::holds_alternative<bool>(value);
    }
    bool operator()(uci::option_value<uci::option_type::spin> const& spin) const {
        auto const* number = std::get_if<int>(&value);
        return number && *number >= spin.min && *number <= spin.max;
    }
    bool operator()(uci::option_value<uci::option_type::combo> const& combo) const {
        auto const* entry = std::get_if<std::string>(&value);
        return entry && *entry == text &&
               std::find(combo.entries.begin(), combo.entries.end(), *entry) != combo.entries.end();
    }
    bool operator()(uci::option_value<uci::option_type::button> const&) const {
        return std::holds_alternative<std::monostate>(value);
    }
    bool operator()(uci::option_value<uci::option_type::string> const&) const {
        auto const* entry = std::get_if<std::string>(&value);
        return entry && *entry == text;
    }
};

std::string check_setoption(std::string const& line) {
    auto const o = read_from<uci::option>(line);
    auto const again = read_from<uci::option>(setoption_text(o));
    if (again.name != o.name || again.value != o.value)
        return "setoption: name '" + o.name + "' value '" + o.value + "' reads back as name '" +
               again.name + "' value '" + again.value + "'";
    for (auto const& description : described_options()) {
        auto const conversion = uci::convert_option_value(description, o.value);
        if (conversion.value &&
            !std::visit(fits_kind{*conversion.value, o.value}, description.value))
            return "option " + std::string(description.name) + " accepted '" + o.value +
                   "' as a value it cannot take";
    }
    return {};
}

// ---- debug

std::string check_debug(std::string const& line) {
    std::istringstream words(line);
    std::string first;
    words >> first;
    for (auto const before : {uci::debug_setting::on, uci::debug_setting::off}) {
        auto const after = read_from<uci::debug_setting>(line, before);
        auto const expected = first == "on"    ? uci::debug_setting::on
                              : first == "off" ? uci::debug_setting::off
                                               : before;
        if (after != expected) return "debug: '" + first + "' read as the other setting";
    }
    return {};
}

} // namespace

std::string run_reader_input(std::string_view input) {
    for (auto const& line : split_lines(input)) {
        for (auto const check : {check_go, check_setoption, check_debug})
            if (auto problem = check(line); !problem.empty()) return problem;
    }
    return {};
}

} // namespace varnel::fuzz
