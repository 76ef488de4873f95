#include "uci/go_reader.h"

#include "uci/move_text.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace varnel {

namespace {

// A whole number in decimal, with an optional minus sign; one beyond 64 bits saturates. Nothing
// when the word is not one.
std::optional<std::int64_t> whole_number(std::string const& word) {
    std::size_t i = word.size() > 1 && word[0] == '-' ? 1 : 0;
    if (i == word.size()) return std::nullopt;
    std::int64_t value = 0;
    constexpr std::int64_t top = std::numeric_limits<std::int64_t>::max();
    for (; i < word.size(); ++i) {
        if (word[i] < '0' || word[i] > '9') return std::nullopt;
        int const digit = word[i] - '0';
        value = value > (top - digit) / 10 ? top : value * 10 + digit;
    }
    return word[0] == '-' ? -value : value;
}

// Interfaces send a negative clock when the time is already overspent: that is no time at all,
// not (as an unsigned reading would make it) weeks of it. A time beyond longest_time is read as
// longest_time: the time manager multiplies times by move counts and turns them into nanoseconds,
// which would overflow for the longest times a 64-bit number of milliseconds can say.
std::chrono::milliseconds time_of(std::int64_t n) {
    return std::chrono::milliseconds(std::clamp<std::int64_t>(n, 0, longest_time.count()));
}

std::uint32_t count_of(std::int64_t n) {
    return std::uint32_t(std::min<std::int64_t>(n, std::numeric_limits<std::uint32_t>::max()));
}

// Each keyword of "go": whether a number follows it, and what it does with the number (false when
// the number makes no sense for it, such as a negative depth). "searchmoves" is here too, so that
// the move list knows where it ends, but its words are read by the loop below.
struct parameter {
    std::string_view word;
    bool takes_number;
    bool (*apply)(std::int64_t, search_settings&);
};

constexpr parameter parameters[] = {
    {"wtime", true, [](std::int64_t n, search_settings& s) { return bool(s.time_left[white] = time_of(n)); }},
    {"btime", true, [](std::int64_t n, search_settings& s) { return bool(s.time_left[black] = time_of(n)); }},
    {"winc", true, [](std::int64_t n, search_settings& s) { s.increment[white] = time_of(n); return true; }},
    {"binc", true, [](std::int64_t n, search_settings& s) { s.increment[black] = time_of(n); return true; }},
    {"movetime", true, [](std::int64_t n, search_settings& s) { return bool(s.move_time = time_of(n)); }},
    // No moves to go says nothing: the clock is shared as when "go" does not say.
    {"movestogo", true,
     [](std::int64_t n, search_settings& s) {
         if (n < 0) return false;
         s.moves_to_go = n == 0 ? std::nullopt : std::optional(count_of(n));
         return true;
     }},
    // Depth 0 searches one ply: there is no answer without one.
    {"depth", true,
     [](std::int64_t n, search_settings& s) {
         if (n < 0) return false;
         s.depth = std::max<std::uint32_t>(count_of(n), 1);
         return true;
     }},
    {"nodes", true,
     [](std::int64_t n, search_settings& s) {
         if (n < 0) return false;
         s.nodes = std::uint64_t(n);
         return true;
     }},
    // A mate in 0 moves is no goal to stop at.
    {"mate", true,
     [](std::int64_t n, search_settings& s) {
         if (n < 0) return false;
         s.mate = n == 0 ? std::nullopt : std::optional(count_of(n));
         return true;
     }},
    {"perft", true,
     [](std::int64_t n, search_settings& s) {
         if (n < 0) return false;
         s.perft = count_of(n);
         return true;
     }},
    {"infinite", false, [](std::int64_t, search_settings& s) { return s.infinite = true; }},
    {"ponder", false, [](std::int64_t, search_settings& s) { return s.ponder = true; }},
    {"searchmoves", false, [](std::int64_t, search_settings&) { return true; }},
};

// A clock that cannot be read is no licence to think for ever: it is read as an empty one, and
// the move comes at once.
void note_unreadable(parameter const& p, std::string text, search_settings& settings) {
    if (p.word == "wtime" || p.word == "btime" || p.word == "movetime") p.apply(0, settings);
    settings.unreadable.push_back(std::move(text));
}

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
        auto const* p = find_parameter(word);
        // Anything that is no keyword is a parameter this engine does not know: skipped.
        if (p == nullptr) {
            have_word = static_cast<bool>(in >> word);
            continue;
        }
        if (word == "searchmoves") {
            // Move words up to the next keyword; the keyword is then read as any other.
            while ((have_word = static_cast<bool>(in >> word)) && !find_parameter(word))
                if (auto const m = uci::read_move(word)) settings.search_moves.push_back(*m);
            continue;
        }
        if (!p->takes_number) {
            p->apply(0, settings);
            have_word = static_cast<bool>(in >> word);
            continue;
        }
        // A keyword's number: one that cannot be read is noted and skipped, and the other
        // parameters still apply; a keyword in its place is read as a keyword.
        std::string value;
        if (!(in >> value)) {
            note_unreadable(*p, std::string(p->word), settings);
            break;
        }
        if (find_parameter(value)) {
            note_unreadable(*p, std::string(p->word), settings);
            word = value;
            continue;
        }
        auto const number = whole_number(value);
        if (!number || !p->apply(*number, settings))
            note_unreadable(*p, std::string(p->word) + " " + value, settings);
        have_word = static_cast<bool>(in >> word);
    }
    // The stream did its part: a line of any content is read whole.
    in.clear(in.rdstate() & ~std::ios::failbit);
    return in;
}

} // namespace varnel
