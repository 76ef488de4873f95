/*
 * Checks the flat array of evaluation values that tuning works on, and the fit that moves them.
 * current_parameters() gives the starting array, piece_square_index and keyed_index find a cell in
 * it, and constraint_violations holds an array against a reference and returns a text for what
 * breaks the rules. The early tests show that the starting values are legal and rebuild the
 * engine's tables; the fit tests build on that, since they judge fitted values against the same
 * start.
 */
#include "eval/tables.h"
#include "square_names.h"
#include "tuning/evaluation_parameters.h"
#include "tuning/fit.h"

#include <gtest/gtest.h>

namespace varnel::tuning {
namespace {

using varnel::testing::sq;

TEST(Parameters, CommittedTablesKeepTheRules) {
    auto const current = current_parameters();
    auto const problems = constraint_violations(current, current);
    // The streamed message is evaluated only when the check fails, so front() is not reached on an
    // empty list.
    EXPECT_TRUE(problems.empty()) << problems.front();
}

TEST(Parameters, TablesOfTheCurrentValuesAreTheEngines) {
    auto const t = tables_of(current_parameters());
    EXPECT_EQ(t.default_piece_square, eval::get_default_piece_square_table());
    EXPECT_EQ(t.endgame_piece_square, eval::get_endgame_piece_square_table());
    // The position in keyed matters: tables_of must fill it in this order, or a table would be
    // compared with another one's values.
    EXPECT_EQ(t.keyed[0], eval::get_castling_rights_table());
    EXPECT_EQ(t.keyed[1], eval::get_kingsquare_attacker_table());
    EXPECT_EQ(t.keyed[2], eval::get_primary_pawnshield_table());
    EXPECT_EQ(t.keyed[3], eval::get_secondary_pawnshield_table());
    EXPECT_EQ(t.keyed[4], eval::get_open_files_table());
}

TEST(Parameters, ViolationsAreFound) {
    struct row {
        std::size_t index;
        int value;
        char const* name;
    };
    auto const current = current_parameters();
    for (auto const& r : {
             row{piece_square_index(default_half, knight, sq("f3")), 565, "default knight f3"},
             row{piece_square_index(endgame_half, queen, sq("d4")), 715, "endgame queen d4"},
             row{piece_square_index(default_half, pawn, sq("e2")), 167, "default pawn e2"},
             row{piece_square_index(endgame_half, pawn, sq("c8")), 100, "endgame pawn c8"},
             row{piece_square_index(endgame_half, king, sq("d4")), 10049, "endgame king d4"},
             row{keyed_index(keyed_table::open_files, 20), 22, "open files key 20"},
             row{keyed_index(keyed_table::castling_rights, 3), -60, "castling rights key 3"},
             row{keyed_index(keyed_table::primary_pawnshield, 50), 6, "primary shield key 50"},
         }) {
        // Each row starts from a fresh copy, so a reported problem can only come from this one
        // changed cell.
        auto changed = current;
        changed[r.index] = r.value;
        auto const problems = constraint_violations(changed, current);
        ASSERT_FALSE(problems.empty()) << r.name;
        // rfind with position 0 is a prefix test: each message must begin with the changed cell's
        // name, so a problem blamed on another cell fails here.
        for (auto const& p : problems) EXPECT_EQ(p.rfind(r.name, 0), 0u) << p;
        EXPECT_EQ(parameter_name(r.index), r.name);
    }
}

TEST(Parameters, FreeAndFixedCells) {
    EXPECT_FALSE(is_fixed(piece_square_index(default_half, pawn, sq("e4"))));
    EXPECT_TRUE(is_fixed(piece_square_index(default_half, pawn, sq("e2"))));
    EXPECT_TRUE(is_fixed(piece_square_index(endgame_half, pawn, sq("a1"))));
    EXPECT_FALSE(is_fixed(piece_square_index(endgame_half, knight, sq("b1"))));
    EXPECT_TRUE(is_fixed(piece_square_index(default_half, knight, sq("b1"))));
    EXPECT_FALSE(is_fixed(piece_square_index(default_half, king, sq("e4"))));
    EXPECT_TRUE(is_fixed(piece_square_index(endgame_half, king, sq("e4"))));
    // Keys 5 and 6, and 47 and 48, sit on either side of the two edges of the free range, so an
    // edge that is off by one shows.
    EXPECT_TRUE(is_fixed(keyed_index(keyed_table::kingsquare_attacker, 5)));
    EXPECT_FALSE(is_fixed(keyed_index(keyed_table::kingsquare_attacker, 6)));
    EXPECT_FALSE(is_fixed(keyed_index(keyed_table::kingsquare_attacker, 47)));
    EXPECT_TRUE(is_fixed(keyed_index(keyed_table::kingsquare_attacker, 48)));
}

// Data that pull every value far beyond its bounds: the fit's output must still keep the rules,
// and the pulled cells must have moved the way the data say.
TEST(Fit, KeepsTheRulesWhateverTheDataSay) {
    training_set data;
    // Two positions repeated: a white knight on f3 (and a black one mirrored on c6, which lands
    // on c3) that always wins for White, and a king-safety cell that always loses.
    linear_position winning;
    // A phase above 1 pulls the two halves of a square in opposite directions, which the two
    // knight checks below depend on.
    winning.phase = 1.2;
    // Placement entries are piece * 64 + square without a half, while the keyed entries below use
    // the full parameter index. The e2 pawn is there because its default cell is fixed: the data
    // pull on it and it must still not move.
    winning.placement = {{std::uint16_t(knight * 64 + sq("f3")), 1},
                         {std::uint16_t(knight * 64 + sq("c3")), -1},
                         {std::uint16_t(pawn * 64 + sq("e2")), 1}};
    linear_position losing;
    losing.phase = 1.0;
    losing.keyed = {{std::uint16_t(keyed_index(keyed_table::open_files, 20)), 2},
                    {std::uint16_t(keyed_index(keyed_table::open_files, 0)), 1}};
    for (int i = 0; i < 300; ++i) {
        data.add(winning, 1.0, 3000);
        data.add(losing, 0.0, -3000);
    }
    auto const start = current_parameters();
    fit_settings s;
    s.epochs = 300;
    s.learning_rate = 5;
    auto const out = fit(data, start, s);
    auto const problems = constraint_violations(out.values, start);
    EXPECT_TRUE(problems.empty()) << problems.front();
    EXPECT_LT(out.error_after, out.error_before);
    // At x = 1.2 the endgame cell gains and the default one loses, both towards their bounds.
    EXPECT_GT(out.values[piece_square_index(endgame_half, knight, sq("f3"))],
              start[piece_square_index(endgame_half, knight, sq("f3"))]);
    EXPECT_LT(out.values[piece_square_index(default_half, knight, sq("f3"))],
              start[piece_square_index(default_half, knight, sq("f3"))]);
    // The cell counts twice in a position that always loses, so it is driven down until a rule
    // stops it. The exact value shows that it ends on the limit and not merely near it.
    EXPECT_EQ(out.values[keyed_index(keyed_table::open_files, 20)], -48);
    // Fixed cells and cells the data never touch stay.
    for (std::size_t j :
         {piece_square_index(default_half, pawn, sq("e2")), keyed_index(keyed_table::open_files, 0),
          piece_square_index(default_half, queen, sq("d1"))})
        EXPECT_EQ(out.values[j], start[j]) << parameter_name(j);
}

TEST(Fit, ScaleMatchesResultsToEvaluations) {
    // Evaluations of +100 that win three games in four: sigmoid(100 K) = 0.75.
    training_set data;
    linear_position p;
    p.constant = 100;
    // Results are 1, 1, 1, 0, a mean of 0.75. The position has only its constant, so K should come
    // out near ln 3 / 100, about 0.011.
    for (int i = 0; i < 4; ++i) data.add(p, i < 3 ? 1.0 : 0.0, 0);
    auto const start = current_parameters();
    double const k = fit_scale(data, {start.begin(), start.end()}, 1);
    EXPECT_NEAR(sigmoid(k, 100), 0.75, 1e-3);
}

} // namespace
} // namespace varnel::tuning
