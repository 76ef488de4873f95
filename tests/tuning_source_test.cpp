#include "square_names.h"
#include "tuning/table_source.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace varnel::tuning {
namespace {

using varnel::testing::sq;

std::string read_source(char const* name) {
    std::ifstream in(std::string(MORVATH_SOURCE_DIR) + "/eval/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The numbers of the diagram or grid line that starts with `head`, after `after`.
std::string line_after(std::string const& text, std::string const& after, std::string const& head) {
    auto const from = text.find(after);
    auto const at = text.find(head, from);
    return text.substr(at, text.find('\n', at) - at);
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

TEST(TableSource, ValuesLandInTheirCellsAndColumns) {
    auto values = current_parameters();
    values[piece_square_index(default_half, knight, sq("a8"))] = 34;
    values[piece_square_index(default_half, knight, sq("f3"))] = 501;
    values[piece_square_index(endgame_half, queen, sq("h1"))] = 899;
    values[keyed_index(keyed_table::open_files, 6)] = -40; // N0 B1, first column
    values[keyed_index(keyed_table::open_files, 47)] = 0;  // N2 B1, last column
    values[keyed_index(keyed_table::castling_rights, 6)] = 100;

    std::string const squares = read_source("piece_square_tables.cpp");
    auto const pst = with_piece_square_values(squares, values);
    ASSERT_TRUE(pst);
    std::string const knight_diagram = "constexpr diagram default_knight{";
    EXPECT_EQ(line_after(*pst, knight_diagram, "       34,"),
              "       34,   260,   283,   295,   295,   283,   260,   285,");
    // Rank 3 is the sixth line of the diagram.
    auto from = pst->find(knight_diagram) + knight_diagram.size() + 1;
    for (int i = 0; i < 5; ++i) from = pst->find('\n', from) + 1;
    EXPECT_EQ(pst->substr(from, pst->find('\n', from) - from),
              "      287,   275,   288,   313,   313,   501,   275,   287,");
    // Rank 1 is the diagram's last line.
    auto const queen_end = pst->find("\n};", pst->find("constexpr diagram endgame_queen{"));
    auto const rank1 = pst->rfind('\n', queen_end - 1) + 1;
    EXPECT_EQ(pst->substr(rank1, queen_end - rank1),
              "      810,   815,   820,   825,   825,   820,   815,   899,");

    std::string const grids = read_source("material_tables.cpp");
    auto const keyed = with_keyed_values(grids, values);
    ASSERT_TRUE(keyed);
    EXPECT_EQ(line_after(*keyed, "get_open_files_table() {", "/* N0 B1 */"),
              "/* N0 B1 */  -40,  -13,   -7,  -18,  -12,  -23,");
    EXPECT_EQ(line_after(*keyed, "get_open_files_table() {", "/* N2 B1 */"),
              "/* N2 B1 */   -3,  -15,   -8,  -20,  -13,    0,");
    EXPECT_EQ(line_after(*keyed, "get_castling_rights_table() {", "/* N0 B1 */"),
              "/* N0 B1 */  100,   17,    5,   19,    6,   21,");
    // The phase grid is not a fitted table and stays as it is.
    EXPECT_EQ(line_after(*keyed, "get_phase_factor_table() {", "/* N0 B1 */"),
              line_after(grids, "get_phase_factor_table() {", "/* N0 B1 */"));
}

TEST(TableSource, MalformedSourcesAreRefused) {
    auto const values = current_parameters();
    EXPECT_FALSE(with_piece_square_values("no diagrams here", values));
    EXPECT_FALSE(with_piece_square_values("constexpr diagram default_pawn{ 1, 2, 3 };", values));
    EXPECT_FALSE(with_keyed_values("get_castling_rights_table() { /* N0 B0 */ 1, 2 }", values));
}

} // namespace
} // namespace varnel::tuning
