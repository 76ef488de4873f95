/*
 * Has an engine play whole games under a small node limit and checks what comes back: the result
 * from White's side, the way the game ended, and the kept positions with their scores and packed
 * records. The engine tests start from the settings of quick() and change a copy where they need
 * others. The last two tests play no games and check the repetition rule and the text line of one
 * position.
 */
#include "board/fen.h"
#include "search/engine.h"
#include "tests/support/square_names.h"
#include "tests/support/test_boards.h"
#include "training/self_play.h"
#include "training/training_record.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace varnel::training {
namespace {

using varnel::testing::sq;

self_play_settings quick() {
    self_play_settings s;
    s.nodes = 400;
    s.seed = 11;
    return s;
}

bool same(game_record const& a, game_record const& b) {
    // The sizes have to match before the loop, which indexes b by the length of a. Packed records
    // are not compared.
    if (a.result_white != b.result_white || a.end != b.end || a.plies != b.plies ||
        a.positions.size() != b.positions.size())
        return false;
    for (std::size_t i = 0; i < a.positions.size(); ++i)
        if (a.positions[i].fen != b.positions[i].fen ||
            a.positions[i].score_white != b.positions[i].score_white)
            return false;
    return true;
}

// A game depends on its index and the settings only: not on the engine that plays it, nor on the
// games that engine played before.
TEST(SelfPlay, GamesDependOnTheirIndexAlone) {
    auto first = std::make_unique<engine::morvath>();
    auto second = std::make_unique<engine::morvath>();
    first->resize_cache(1);
    second->resize_cache(1);
    // The engines play the two games in opposite order, so game 3 is the first for one and the
    // second for the other. State carried over from an earlier game could then show up as a
    // difference.
    auto const a3 = play_game(*first, quick(), 3);
    auto const a5 = play_game(*first, quick(), 5);
    auto const b5 = play_game(*second, quick(), 5);
    auto const b3 = play_game(*second, quick(), 3);
    EXPECT_TRUE(same(a3, b3));
    EXPECT_TRUE(same(a5, b5));
    EXPECT_FALSE(same(a3, a5));
}

// Every kept position is quiet and readable, and the game ends by a rule.
TEST(SelfPlay, KeepsQuietPositionsOnly) {
    auto engine = std::make_unique<engine::morvath>();
    engine->resize_cache(1);
    for (std::uint64_t index = 0; index < 4; ++index) {
        auto const game = play_game(*engine, quick(), index);
        EXPECT_GT(game.positions.size(), 0u);
        EXPECT_TRUE(game.result_white == 0 || game.result_white == 0.5 || game.result_white == 1);
        for (auto const& p : game.positions) {
            auto parsed = read_fen(p.fen);
            auto const* board = std::get_if<chessboard>(&parsed);
            ASSERT_TRUE(board) << p.fen;
            EXPECT_FALSE(board->in_check()) << p.fen;
            EXPECT_LT(std::abs(p.score_white), 100000) << p.fen;
        }
    }
}

// The training record of each kept position is that position, with the game's result.
TEST(SelfPlay, RecordsMatchTheKeptPositions) {
    auto engine = std::make_unique<engine::morvath>();
    engine->resize_cache(1);
    auto settings = quick();
    settings.soft_nodes = 200;
    settings.extra_random_plies = 1;
    settings.opening_margin = 300;
    for (std::uint64_t index = 0; index < 3; ++index) {
        auto const game = play_game(*engine, settings, index);
        ASSERT_GT(game.positions.size(), 0u);
        for (auto const& p : game.positions) {
            // A record holds scores within 32767 either way (40000 reads back as 32767), so the
            // score check below also demands kept scores inside that range.
            auto const decoded = decode_record(p.record);
            ASSERT_TRUE(decoded) << p.fen;
            chessboard const board = testing::board_from(p.fen);
            for (square s = 0; s < 64; ++s) EXPECT_EQ(decoded->piece[s], board.mailbox[s]) << p.fen;
            EXPECT_EQ(decoded->side_to_move, board.side_to_move) << p.fen;
            EXPECT_EQ(decoded->score_white, p.score_white) << p.fen;
            // The result is known only once the game is over, so each record has to carry the
            // final one.
            EXPECT_EQ(decoded->result_white, result_byte(game.result_white)) << p.fen;
        }
    }
}

TEST(SelfPlay, EndsGamesByTheRules) {
    struct row {
        char const* fen;
        double result;
        game_end end;
    };
    auto engine = std::make_unique<engine::morvath>();
    engine->resize_cache(1);
    auto settings = quick();
    // Random plies would move the game away from the positions set up below.
    settings.random_plies = 0;
    // In the row with the clock at 100 the pawn keeps the material sufficient, so the draw has to
    // come from the clock.
    for (auto const& r : {
             // Mated and stalemated before the first move.
             row{"k7/1Q6/1K6/8/8/8/8/8 b - - 0 1", 1.0, game_end::checkmate},
             row{"k7/8/1QK5/8/8/8/8/8 b - - 0 1", 0.5, game_end::stalemate},
             row{"8/8/4k3/8/8/3NK3/8/8 w - - 0 1", 0.5, game_end::insufficient_material},
             row{"8/8/4k3/8/8/4K3/3P4/8 w - - 100 80", 0.5, game_end::fifty_moves},
             // A queen and a rook up: a mate or a won adjudication for Black.
             row{"qr2k3/8/8/8/8/8/8/4K3 w - - 0 1", 0.0, game_end::adjudicated_win},
         }) {
        auto const game = play_game(*engine, settings, 0, testing::board_from(r.fen));
        EXPECT_EQ(game.result_white, r.result) << r.fen;
        // The engine may mate before the game is adjudicated, so either end will do, but the
        // result must be 0.0 both ways.
        if (r.end == game_end::adjudicated_win)
            EXPECT_TRUE(game.end == game_end::adjudicated_win || game.end == game_end::checkmate)
                << r.fen;
        else
            EXPECT_EQ(game.end, r.end) << r.fen;
    }
}

TEST(SelfPlay, ThreefoldNeedsTheThirdOccurrence) {
    chessboard board = testing::board_from(std::string(start_position_fen));
    move const out[2] = {make_move(sq("g1"), sq("f3")), make_move(sq("g8"), sq("f6"))};
    move const back[2] = {make_move(sq("f3"), sq("g1")), make_move(sq("f6"), sq("g8"))};
    // Each round is four plies that return to the start position with castling rights intact. The
    // checks thus see its first occurrence, its second and, after the loop, its third.
    for (int round = 1; round <= 2; ++round) {
        EXPECT_FALSE(is_threefold(board)) << round;
        for (move m : out) board.do_move(m);
        for (move m : back) board.do_move(m);
    }
    EXPECT_TRUE(is_threefold(board));
}

// The result is printed without padding, 1 and not 1.0, and the score stays -35 whatever the
// result.
TEST(SelfPlay, DataLineHoldsFenResultAndScore) {
    kept_position const p{"8/8/4k3/8/8/3NK3/8/8 w - - 0 1", -35, {}};
    EXPECT_EQ(data_line(p, 1.0), "8/8/4k3/8/8/3NK3/8/8 w - - 0 1 | 1 | -35");
    EXPECT_EQ(data_line(p, 0.5), "8/8/4k3/8/8/3NK3/8/8 w - - 0 1 | 0.5 | -35");
    EXPECT_EQ(data_line(p, 0.0), "8/8/4k3/8/8/3NK3/8/8 w - - 0 1 | 0 | -35");
}

} // namespace
} // namespace varnel::training
