/*
 * Writes tuned values into the number tables of a C++ source text while leaving its layout and
 * comments in place. Both public functions work on a copy: they find each table by the text that
 * opens it and let replace_numbers overwrite its numbers one by one, asking a callback for the
 * n-th value. If a table or enough numbers cannot be found, the result is nullopt and no partly
 * changed text gets out.
 */
#include "tuning/table_source.h"

#include <cstdio>

namespace varnel::tuning {
namespace {

constexpr char const* piece_names[6] = {"pawn", "knight", "bishop", "rook", "queen", "king"};

// A minus sign counts only with a digit right behind it. The caller keeps i inside the string.
bool is_number_start(std::string const& s, std::size_t i) {
    return (s[i] >= '0' && s[i] <= '9') ||
           (s[i] == '-' && i + 1 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '9');
}

// Replaces the `count` numbers that follow `from` in `text`, each written by `format`, and
// returns the position after the last one; npos when fewer numbers come before `stop`.
template <class Format>
std::size_t replace_numbers(std::string& text, std::size_t from, std::size_t count,
                            std::string const& stop, Format format) {
    std::size_t const end = text.find(stop, from);
    if (end == std::string::npos) return std::string::npos;
    std::size_t at = from;
    for (std::size_t n = 0; n < count; ++n) {
        while (at < end && !is_number_start(text, at)) {
            // Comments inside a grid hold digits of their own ("N0 B1"): skip them whole.
            if (text.compare(at, 2, "/*") == 0) {
                // Leaves at on the closing star; the increment below moves on to the slash, which
                // starts no number.
                at = text.find("*/", at);
                if (at == std::string::npos || at > end) return std::string::npos;
            }
            ++at;
        }
        if (at >= end) return std::string::npos;
        // Starts one past at, which steps over either a minus sign or the first digit.
        std::size_t last = at + 1;
        while (last < text.size() && text[last] >= '0' && text[last] <= '9') ++last;
        // The field keeps its width: the spaces before a number belong to its column.
        std::size_t first = at;
        while (first > from && text[first - 1] == ' ') --first;
        std::string const written = format(n);
        // The width covers the number and the spaces before it. A field of two spaces and -5 is 4
        // wide: 12 is padded to 4, while -120 fills all 4 and gets an extra space, so that numbers
        // never run into what precedes them.
        std::size_t const width = last - first;
        std::string const field = written.size() < width
                                      ? std::string(width - written.size(), ' ') + written
                                      : ' ' + written;
        text.replace(first, last - first, field);
        // Continues behind the new field, so that the digits just written are not taken for the
        // next number.
        at = first + field.size();
    }
    return at;
}

} // namespace

std::optional<std::string> with_piece_square_values(std::string const& source,
                                                    parameter_vector const& values) {
    std::string text = source;
    for (phase_half half : {default_half, endgame_half})
        for (piece_type p : {pawn, knight, bishop, rook, queen, king}) {
            std::string const head = std::string("constexpr diagram ") +
                                     (half == default_half ? "default_" : "endgame_") +
                                     piece_names[p] + "{";
            // Each search starts at the top of the text, so the tables may stand in any order.
            std::size_t const at = text.find(head);
            if (at == std::string::npos) return std::nullopt;
            // Diagram order: rank 8 first, files a to h.
            auto const value = [&](std::size_t n) {
                // n = 0 is a8, n = 10 is column 2 and row 6, so c7, and n = 63 is h1.
                square const s = make_square(int(n % 8), 7 - int(n / 8));
                return std::to_string(values[piece_square_index(half, p, s)]);
            };
            if (replace_numbers(text, at + head.size(), 64, "};", value) == std::string::npos)
                return std::nullopt;
        }
    return text;
}

std::optional<std::string> with_keyed_values(std::string const& source,
                                             parameter_vector const& values) {
    // In the order of keyed_table, since the index t picks both the getter here and the table of
    // values below.
    constexpr char const* getters[keyed_table_count] = {
        "get_castling_rights_table()", "get_kingsquare_attacker_table()",
        "get_primary_pawnshield_table()", "get_secondary_pawnshield_table()",
        "get_open_files_table()"};
    std::string text = source;
    for (std::size_t t = 0; t < keyed_table_count; ++t) {
        // The brace is part of the search so that a mere call of the getter does not match.
        std::size_t const at = text.find(std::string(getters[t]) + " {");
        if (at == std::string::npos) return std::nullopt;
        // The numbers are replaced from the first label on; digits between the getter's brace and
        // that label stay untouched.
        std::size_t const grid = text.find("/* N0 B0 */", at);
        if (grid == std::string::npos) return std::nullopt;
        auto const value = [&](std::size_t n) {
            return std::to_string(values[keyed_index(keyed_table(t), unsigned(n))]);
        };
        if (replace_numbers(text, grid, keyed_entries, "/* unused */", value) == std::string::npos)
            return std::nullopt;
    }
    return text;
}

} // namespace varnel::tuning
