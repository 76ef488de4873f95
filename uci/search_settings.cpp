#include "uci/search_settings.h"

#include "uci/move_text.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace varnel::uci {

namespace {

constexpr std::string_view keywords[] = {"wtime",     "btime",    "winc",   "binc",
                                         "movestogo", "depth",    "nodes",  "mate",
                                         "movetime",  "infinite", "ponder", "searchmoves"};

bool is_keyword(std::string const& word) {
    return std::find(std::begin(keywords), std::end(keywords), word) != std::end(keywords);
}

// The number after a keyword. When the text is not one, the extraction leaves 0 and fails the
// stream, which ends the reading with the 0 stored.
template <class Number>
Number read_number(std::istream& in) {
    Number number = 0;
    in >> number;
    return number;
}

// Interfaces send a negative clock when the time is already overspent: that is no time at all,
// not (as an unsigned reading would make it) weeks of it.
std::chrono::milliseconds read_time(std::istream& in) {
    return std::chrono::milliseconds(std::max<std::int64_t>(read_number<std::int64_t>(in), 0));
}

} // namespace

std::istream& operator>>(std::istream& in, search_settings& settings) {
    std::string word;
    bool have_word = static_cast<bool>(in >> word);
    while (have_word) {
        if (word == "wtime") {
            settings.time_left[white] = read_time(in);
        } else if (word == "btime") {
            settings.time_left[black] = read_time(in);
        } else if (word == "winc") {
            settings.increment[white] = read_time(in);
        } else if (word == "binc") {
            settings.increment[black] = read_time(in);
        } else if (word == "movetime") {
            settings.move_time = read_time(in);
        } else if (word == "movestogo") {
            settings.moves_to_go = read_number<std::uint32_t>(in);
        } else if (word == "depth") {
            settings.depth = read_number<std::uint32_t>(in);
        } else if (word == "nodes") {
            settings.nodes = read_number<std::uint64_t>(in);
        } else if (word == "mate") {
            settings.mate = read_number<std::uint32_t>(in);
        } else if (word == "infinite") {
            settings.infinite = true;
        } else if (word == "ponder") {
            settings.ponder = true;
        } else if (word == "searchmoves") {
            // Move words up to the next keyword; the keyword is then read as any other.
            while ((have_word = static_cast<bool>(in >> word)) && !is_keyword(word))
                if (auto const m = read_move(word)) settings.search_moves.push_back(*m);
            continue;
        }
        // Anything else is a parameter this engine does not know: skipped.
        have_word = static_cast<bool>(in >> word);
    }
    return in;
}

} // namespace varnel::uci
