#include "eval/evaluation.h"
#include "eval/pawn_structure.h"
#include "square_names.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <vector>

// Counts heap allocations while a test asks for it, to show that the evaluation makes none.
// The replacements pair malloc with free; with everything inlined (sanitizer builds) the compiler
// sees library code free what "new" returned and would warn although the pair matches.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
std::atomic<bool> counting{false};
std::atomic<int> allocations{0};
} // namespace

void* operator new(std::size_t size) {
    if (counting.load()) allocations.fetch_add(1);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace varnel::eval {
namespace {

chessboard board_of(std::string const& fen) {
    chessboard b;
    b.setup(fen);
    return b;
}

int evaluate(chessboard const& b) {
    static evaluation_parameters_t const params = make_evaluation_parameters();
    return default_evaluation<int, evaluation_parameters_t>(b, params);
}

int evaluate(std::string const& fen) { return evaluate(board_of(fen)); }

using varnel::testing::sq;
using varnel::testing::squares_of;

// The FEN of the position with colours swapped and the board turned upside down.
std::string mirrored_fen(chessboard const& b) {
    std::string fen;
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            square const from = make_square(file, 7 - rank);
            piece_type const p = b.mailbox[from];
            if (p == none) {
                ++empty;
                continue;
            }
            if (empty) fen += char('0' + empty);
            empty = 0;
            char const letter = "pnbrqk"[p];
            // The piece changes colour: White's becomes Black's (lower case) and the reverse.
            fen += b.side_bitboards[white].test(from) ? letter : char(letter - 'a' + 'A');
        }
        if (empty) fen += char('0' + empty);
        if (rank) fen += '/';
    }
    fen += b.side_to_move == white ? " b " : " w ";
    std::string rights;
    if (b.castling_rights[black] & king_side) rights += 'K';
    if (b.castling_rights[black] & queen_side) rights += 'Q';
    if (b.castling_rights[white] & king_side) rights += 'k';
    if (b.castling_rights[white] & queen_side) rights += 'q';
    fen += rights.empty() ? "-" : rights;
    fen += " - 0 1";
    return fen;
}

// Positions from random games from the start, a fixed seed for each run.
std::vector<chessboard> random_game_positions(int games, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<chessboard> out;
    for (int g = 0; g < games; ++g) {
        chessboard b = board_of(std::string(start_position_fen));
        for (int ply = 0; ply < 160; ++ply) {
            auto const moves = b.list_moves();
            if (moves.empty()) break;
            b.do_move(moves[rng() % moves.size()]);
            out.push_back(b);
        }
    }
    return out;
}

TEST(Evaluation, InitialPositionIsLevelForEitherSide) {
    EXPECT_EQ(evaluate(std::string(start_position_fen)), 0);
    EXPECT_EQ(evaluate("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1"), 0);
}

TEST(Evaluation, SideToMoveAndColourMirrorSymmetry) {
    auto const positions = random_game_positions(40, 12345);
    ASSERT_GT(positions.size(), 2000u);
    int nonzero = 0;
    for (auto const& b : positions) {
        int const score = evaluate(b);
        nonzero += score != 0;
        chessboard flipped = b;
        flipped.side_to_move = opponent(b.side_to_move);
        EXPECT_EQ(evaluate(flipped), -score) << mirrored_fen(b);
        // The mirror with the other side to move is the same position seen from the other side.
        EXPECT_EQ(evaluate(mirrored_fen(b)), score) << mirrored_fen(b);
    }
    EXPECT_GT(nonzero, int(positions.size()) * 9 / 10);
}

TEST(Evaluation, MaterialAdvantageShows) {
    // White is a queen up; the score is from the side to move's view.
    EXPECT_GT(evaluate("rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"), 700);
    EXPECT_LT(evaluate("rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1"), -700);
    // A knight up in the middle game, a pawn up in a pawn ending.
    EXPECT_GT(evaluate("r1bqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"), 200);
    EXPECT_GT(evaluate("4k3/pp6/8/8/8/8/PPP5/4K3 w - - 0 1"), 60);
}

TEST(Evaluation, DrawnMaterialScoresZero) {
    struct row {
        char const* fen;
        bool drawn;
    };
    for (auto const& r : {
             row{"4k3/8/8/8/3b4/8/8/R3K3 w - - 0 1", true},    // rook against bishop
             row{"4k3/8/8/8/3b4/8/8/R3K3 b - - 0 1", true},    // either side to move
             row{"4k3/8/2n5/8/3b4/8/8/R3K3 w - - 0 1", true},  // rook against knight and bishop
             row{"r3k3/8/8/8/3N4/8/8/4K3 w - - 0 1", true},    // black rook against a knight
             row{"r3k3/8/8/8/3NN3/8/8/4K3 b - - 0 1", true},   // against two knights
             row{"r3k3/8/8/8/3NNN2/8/8/4K3 b - - 0 1", false}, // three minor pieces
             row{"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", false},     // rook against a lone king
             row{"3rk3/8/8/8/3b4/8/8/R3K3 w - - 0 1", false},  // rook and bishop against rook
             row{"4k3/8/8/8/3b4/8/P7/R3K3 w - - 0 1", false},  // a pawn on the board
             row{"4k3/8/8/8/3b4/8/8/RN2K3 w - - 0 1", false},  // rook and knight against bishop
         }) {
        int const score = evaluate(r.fen);
        if (r.drawn)
            EXPECT_EQ(score, 0) << r.fen;
        else
            EXPECT_NE(score, 0) << r.fen;
    }
    EXPECT_GT(evaluate("4k3/8/8/8/8/8/8/R3K3 w - - 0 1"), 400);
}

TEST(Evaluation, TruncatesTowardsZero) {
    EXPECT_EQ(blend_phases(1, 0, 0, 1.5), 0); // -0.5 becomes 0, not -1
    EXPECT_EQ(blend_phases(-1, 0, 0, 1.5), 0);
    EXPECT_EQ(blend_phases(3, 0, 0, 1.5), -1); // -1.5
    EXPECT_EQ(blend_phases(0, 7, 2, 1.0), 9);
    EXPECT_EQ(blend_phases(10, 20, 5, 314.0 / 188),
              int((1 - 314.0 / 188) * 10 + 5 + 314.0 / 188 * 20));
}

TEST(PawnStructure, IsolatedPawnIsNeverBackward) {
    // d4 alone on its wing, its stop square d5 held by the black pawn on e6.
    auto const sets = compute_pawn_sets(squares_of({"d4", "h2"}), squares_of({"e6"}));
    EXPECT_EQ(sets[white].isolated, squares_of({"d4", "h2"}));
    EXPECT_TRUE(sets[white].backward.test(sq("d4")));
    auto const t = collect_side_terms(board_of("4k3/8/4p3/8/3P4/8/7P/4K3 w - - 0 1"),
                                      make_evaluation_parameters());
    EXPECT_EQ(t[white].count(term::isolated_pawns), 2);
    EXPECT_EQ(t[white].count(term::backward_pawns), 0);
}

TEST(PawnStructure, BackwardPawn) {
    // c3 supports d4, but nothing can cover c4 while the black pawn on b5 holds it.
    auto const t = collect_side_terms(board_of("4k3/8/8/1p6/3P4/2P5/8/4K3 w - - 0 1"),
                                      make_evaluation_parameters());
    EXPECT_EQ(t[white].count(term::backward_pawns), 1);
    EXPECT_EQ(t[white].count(term::isolated_pawns), 0);
    EXPECT_EQ(t[white].count(term::protected_pawns), 1); // d4, covered by c3
    EXPECT_EQ(t[black].count(term::isolated_pawns), 1);
}

TEST(PawnStructure, ThreePawnsOnAFileAreTwoDoubled) {
    auto const sets =
        compute_pawn_sets(squares_of({"c2", "c3", "c5", "d2"}), squares_of({"f7", "f6"}));
    EXPECT_EQ(sets[white].doubled, squares_of({"c3", "c5"}));
    EXPECT_EQ(sets[black].doubled, squares_of({"f6"}));
}

TEST(PawnStructure, PassedPawns) {
    // e5 is passed although a black piece stands on e6; the black pawn on d4 is behind it.
    auto const board = board_of("4k3/8/4n3/4P3/3p4/8/8/4K3 w - - 0 1");
    auto const sets = compute_pawn_sets(board.pieces(white, pawn), board.pieces(black, pawn));
    EXPECT_EQ(sets[white].passed, squares_of({"e5"}));
    EXPECT_EQ(sets[black].passed, squares_of({"d4"}));
    // A black pawn on f7 could take on e6: e5 is no longer passed; nor with one on e7.
    EXPECT_TRUE(compute_pawn_sets(squares_of({"e5"}), squares_of({"f7"}))[white].passed.empty());
    EXPECT_TRUE(compute_pawn_sets(squares_of({"e5"}), squares_of({"e7"}))[white].passed.empty());
    EXPECT_EQ(compute_pawn_sets(squares_of({"e5"}), squares_of({"c7"}))[white].passed,
              squares_of({"e5"}));
}

TEST(PawnStructure, OutpostsOnlyInTheEnemyHalf) {
    struct row {
        char const* fen;
        side owner;
        int outposts;
        char const* what;
    };
    auto const params = make_evaluation_parameters();
    for (auto const& r : {
             row{"4k3/8/8/8/3N4/2P5/8/4K3 w - - 0 1", white, 0,
                 "a white knight on d4 supported by c3: its own half, never an outpost"},
             row{"4k3/8/8/3N4/2P5/8/8/4K3 w - - 0 1", white, 1,
                 "on d5 supported by c4 with no black pawn able to chase it: an outpost"},
             row{"4k3/4p3/8/3N4/2P5/8/8/4K3 w - - 0 1", white, 0,
                 "a black pawn on e7 can advance to e6 and chase it away: no outpost"},
             row{"4k3/8/8/4p3/3n4/8/8/4K3 w - - 0 1", black, 1,
                 "Black's outposts lie in White's half: a knight on d4 covered by e5"},
         }) {
        EXPECT_EQ(collect_side_terms(board_of(r.fen), params)[r.owner].count(term::knight_outposts),
                  r.outposts)
            << r.what;
    }
}

TEST(Evaluation, PieceTerms) {
    auto const t = collect_side_terms(board_of("3rk3/8/8/8/8/8/3P4/R3K3 w - - 0 1"),
                                      make_evaluation_parameters());
    EXPECT_EQ(t[white].count(term::rooks_on_open_files), 1); // a1: no white pawn on the a-file
    EXPECT_EQ(t[black].count(term::rooks_on_open_files), 1);
    EXPECT_EQ(t[black].count(term::threatened_pieces), 1); // d8 sees d2
    EXPECT_EQ(t[white].count(term::threatened_pieces), 0);
}

TEST(Evaluation, MakesNoAllocation) {
    auto const positions = random_game_positions(5, 7);
    evaluate(positions.front()); // first use builds the tables
    long sum = 0;
    allocations = 0;
    counting = true;
    for (auto const& b : positions) sum += evaluate(b);
    counting = false;
    EXPECT_EQ(allocations.load(), 0);
    EXPECT_NE(sum, 0);
}

} // namespace
} // namespace varnel::eval
