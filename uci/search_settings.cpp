#include "uci/search_settings.h"

#include "uci/move_text.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace varnel::uci {

namespace {

// The number after a keyword. When the text is not one, the extraction leaves 0 and fails the
// stream, which ends the reading with the 0 stored.
template <class Number>
Number read_number(std::istream& in) {
    Number number = 0;
    in >> number;
    return number;
}

// Interfaces send a negative clock when the time is already overspent: that is no time at all,
// not (as an unsigned reading would make it) weeks of it. A time beyond longest_time is read as
// longest_time: the time manager multiplies times by move counts and turns them into nanoseconds,
// which would overflow for the longest times a 64-bit number of milliseconds can say.
std::chrono::milliseconds read_time(std::istream& in) {
    return std::chrono::milliseconds(
        std::clamp<std::int64_t>(read_number<std::int64_t>(in), 0, longest_time.count()));
}

// Each keyword of "go" with what it reads into the settings. "searchmoves" is here too, so that
// the move list knows where it ends, but its words are read by the loop below.
struct parameter {
    std::string_view word;
    void (*read)(std::istream&, search_settings&);
};

constexpr parameter parameters[] = {
    {"wtime", [](std::istream& in, search_settings& s) { s.time_left[white] = read_time(in); }},
    {"btime", [](std::istream& in, search_settings& s) { s.time_left[black] = read_time(in); }},
    {"winc", [](std::istream& in, search_settings& s) { s.increment[white] = read_time(in); }},
    {"binc", [](std::istream& in, search_settings& s) { s.increment[black] = read_time(in); }},
    {"movetime", [](std::istream& in, search_settings& s) { s.move_time = read_time(in); }},
    {"movestogo",
     [](std::istream& in, search_settings& s) { s.moves_to_go = read_number<std::uint32_t>(in); }},
    {"depth",
     [](std::istream& in, search_settings& s) { s.depth = read_number<std::uint32_t>(in); }},
    {"nodes",
     [](std::istream& in, search_settings& s) { s.nodes = read_number<std::uint64_t>(in); }},
    {"mate", [](std::istream& in, search_settings& s) { s.mate = read_number<std::uint32_t>(in); }},
    {"infinite", [](std::istream&, search_settings& s) { s.infinite = true; }},
    {"ponder", [](std::istream&, search_settings& s) { s.ponder = true; }},
    {"searchmoves", [](std::istream&, search_settings&) {}},
};

parameter const* find_parameter(std::string const& word) {
    auto const* found = std::find_if(std::begin(parameters), std::end(parameters),
                                     [&word](parameter const& p) { return p.word == word; });
    return found == std::end(parameters) ? nullptr : found;
}

} // namespace

std::istream& operator>>(std::istream& in, search_settings& settings) {
    std::string word;
    bool have_word = static_cast<bool>(in >> word);
    while (have_word) {
        // Anything that is no keyword is a parameter this engine does not know: skipped.
        if (auto const* p = find_parameter(word)) p->read(in, settings);
        if (word == "searchmoves") {
            // Move words up to the next keyword; the keyword is then read as any other.
            while ((have_word = static_cast<bool>(in >> word)) && !find_parameter(word))
                if (auto const m = read_move(word)) settings.search_moves.push_back(*m);
            continue;
        }
        have_word = static_cast<bool>(in >> word);
    }
    return in;
}

} // namespace varnel::uci
