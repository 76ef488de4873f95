/*
 * Checks the writing of fitted values back into the engine's C++ source text. The tests load the
 * real table files, pass them with an array of values to with_piece_square_values or
 * with_keyed_values, and read the returned text again with a small number reader of their own, so
 * the writer is not checked by its own parsing. Unchanged values must give back the same text,
 * changed ones must land in the right cell without moving a column, and text of the wrong shape
 * must give an empty result.
 */
#include "square_names.h"
#include "tuning/table_source.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace varnel::tuning {
namespace {

using varnel::testing::sq;

// A file that cannot be opened gives an empty string, so callers have to check for that or fail
// later on the missing tables.
std::string read_source(char const* name) {
    std::ifstream in(std::string(MORVATH_SOURCE_DIR) + "/eval/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The first `count` numbers after `head` in `text`, comments skipped.
std::vector<int> numbers_after(std::string const& text, std::string const& head,
                               std::size_t count) {
    std::vector<int> numbers;
    std::size_t at = text.find(head);
    if (at == std::string::npos) return numbers;
    at += head.size();
    while (numbers.size() < count && at < text.size()) {
        auto const digit = [&](std::size_t i) {
            // The bounds check allows the look ahead past a minus sign at the end of the text, and
            // the cast is needed because isdigit is undefined for negative char values.
            return i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]));
        };
        if (text.compare(at, 2, "/*") == 0) {
            at = text.find("*/", at) + 2;
        } else if (text.compare(at, 2, "//") == 0) {
            at = text.find('\n', at);
        } else if (digit(at) || (text[at] == '-' && digit(at + 1))) {
            std::size_t used = 0;
            // Twelve characters hold any int, the longest being eleven with its sign; stoi stops
            // at the comma and reports how far to advance.
            numbers.push_back(std::stoi(text.substr(at, 12), &used));
            at += used;
        } else {
            ++at;
        }
    }
    return numbers;
}

// Equal lengths line by line show that a number of another width was padded to fit its old column.
std::vector<std::size_t> line_lengths(std::string const& text) {
    std::vector<std::size_t> lengths;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) lengths.push_back(line.size());
    return lengths;
}

// Writing the engine's own values changes nothing: the writer reads the diagrams and grids the
// way the compiler does.
TEST(TableSource, CurrentValuesRewriteToTheSameText) {
    auto const values = current_parameters();
    for (char const* name : {"piece_square_tables.cpp", "material_tables.cpp"}) {
        std::string const text = read_source(name);
        ASSERT_FALSE(text.empty()) << name;
        auto const rewritten = std::string(name) == "material_tables.cpp"
                                   ? with_keyed_values(text, values)
                                   : with_piece_square_values(text, values);
        ASSERT_TRUE(rewritten) << name;
        EXPECT_EQ(*rewritten, text) << name;
    }
}

// Every number lands in its cell (diagrams rank 8 first, grids by key) and keeps its column.
TEST(TableSource, ValuesLandInTheirCellsAndColumns) {
    auto values = current_parameters();
    // The cells include both ends of a diagram: a8 is its first number and h1 its last, while f3
    // is number (7 - 2) * 8 + 5 = 45, counted from 0. The new values vary in sign and number of
    // digits to exercise the padding.
    values[piece_square_index(default_half, knight, sq("a8"))] = 34;
    values[piece_square_index(default_half, knight, sq("f3"))] = 501;
    values[piece_square_index(endgame_half, queen, sq("h1"))] = 899;
    values[piece_square_index(default_half, queen, sq("b2"))] = -58;
    values[keyed_index(keyed_table::open_files, 6)] = -40;
    values[keyed_index(keyed_table::open_files, 47)] = 0;
    values[keyed_index(keyed_table::castling_rights, 6)] = 100;

    std::string const squares = read_source("piece_square_tables.cpp");
    auto const pst = with_piece_square_values(squares, values);
    ASSERT_TRUE(pst);
    EXPECT_EQ(line_lengths(*pst), line_lengths(squares));
    // Indexed by piece_type, so the order must follow the enumerators.
    constexpr char const* names[6] = {"pawn", "knight", "bishop", "rook", "queen", "king"};
    for (phase_half half : {default_half, endgame_half})
        for (piece_type p : {pawn, knight, bishop, rook, queen, king}) {
            std::string const head = std::string("constexpr diagram ") +
                                     (half == default_half ? "default_" : "endgame_") + names[p] +
                                     "{";
            std::vector<int> expected;
            for (int rank = 7; rank >= 0; --rank)
                for (int file = 0; file < 8; ++file)
                    expected.push_back(
                        values[piece_square_index(half, p, make_square(file, rank))]);
            EXPECT_EQ(numbers_after(*pst, head, 64), expected) << head;
        }

    std::string const grids = read_source("material_tables.cpp");
    auto const keyed = with_keyed_values(grids, values);
    ASSERT_TRUE(keyed);
    EXPECT_EQ(line_lengths(*keyed), line_lengths(grids));
    // Listed in keyed_table order, because the loop below turns the position t into a keyed_table.
    constexpr char const* getters[keyed_table_count] = {
        "get_castling_rights_table() {", "get_kingsquare_attacker_table() {",
        "get_primary_pawnshield_table() {", "get_secondary_pawnshield_table() {",
        "get_open_files_table() {"};
    for (std::size_t t = 0; t < keyed_table_count; ++t) {
        std::string const from = getters[t];
        auto const at = keyed->find(from);
        // This has to be an ASSERT: substr below throws when given npos.
        ASSERT_NE(at, std::string::npos) << from;
        std::vector<int> expected;
        for (unsigned k = 0; k < keyed_entries; ++k)
            expected.push_back(values[keyed_index(keyed_table(t), k)]);
        // The marker stands at the start of more than one grid, so the search begins at this
        // getter and finds the grid that belongs to it.
        EXPECT_EQ(numbers_after(keyed->substr(at), "/* N0 B0 */", keyed_entries), expected) << from;
    }
    // The phase grid is not a fitted table and stays as it is.
    EXPECT_EQ(numbers_after(*keyed, "get_phase_factor_table() {", 54),
              numbers_after(grids, "get_phase_factor_table() {", 54));
}

TEST(TableSource, MalformedSourcesAreRefused) {
    auto const values = current_parameters();
    // In turn: no diagram at all, a diagram with 3 numbers in place of 64, and a grid that ends
    // after 2 entries. Each must give an empty optional and not a partly rewritten text.
    EXPECT_FALSE(with_piece_square_values("no diagrams here", values));
    EXPECT_FALSE(with_piece_square_values("constexpr diagram default_pawn{ 1, 2, 3 };", values));
    EXPECT_FALSE(with_keyed_values("get_castling_rights_table() { /* N0 B0 */ 1, 2 }", values));
}

} // namespace
} // namespace varnel::tuning
