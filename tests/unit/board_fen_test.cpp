#include "board/consistency.h"
#include "tests/support/square_names.h"
#include "tests/support/test_boards.h"

#include <gtest/gtest.h>

#include <random>

namespace varnel {
namespace {

using testing::sq;

chessboard setup(std::string_view fen) {
    chessboard b;
    b.setup(fen);
    return b;
}

TEST(Setup, StartPosition) {
    auto const b = setup(start_position_fen);
    EXPECT_EQ(b.side_to_move, white);
    EXPECT_EQ(b.castling_rights, (std::array<std::uint8_t, 2>{3, 3}));
    EXPECT_EQ(b.en_passant_file, no_en_passant);
    EXPECT_EQ(b.halfmove_clock, 0);
    EXPECT_TRUE(b.checkers.empty());
    EXPECT_TRUE(b.move_history.empty());
    EXPECT_EQ(b.king_squares, (std::array<square, 2>{4, 60}));
    EXPECT_EQ(check_consistency(b), "");
    // The same position reached by moves that return to it has the same key.
    auto c = b;
    for (auto const* m : {"g1f3", "g8f6", "f3g1", "f6g8"}) c.do_move(testing::from_text(m));
    EXPECT_EQ(c.key, b.key);
}

TEST(Setup, Fields) {
    struct row {
        char const* fen;
        std::uint8_t white_rights, black_rights, ep, clock;
        side to_move;
    };
    for (auto const& r : {
             row{"4k3/8/8/8/8/8/8/4K2R w K - 12 40", 1, 0, 8, 12, white},
             row{"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 3, 3, 8, 0, white},
             row{"r3k2r/8/8/8/8/8/8/R3K2R b Kq - 0 1", 1, 2, 8, 0, black},
             row{"r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1", 0, 0, 8, 0, white},
             row{"r3k2r/8/8/8/8/8/8/R3K2R w K- - 0 1", 0, 0, 8, 0, white},
             row{"4k3/8/8/8/4P3/8/8/4K3 b - e3 300 1", 0, 0, 4, 44, black},
             row{"4k3/8/8/8/8/8/8/4K3 x - - 0 1", 0, 0, 8, 0, black},
         }) {
        auto const b = setup(r.fen);
        EXPECT_EQ(b.castling_rights[white], r.white_rights) << r.fen;
        EXPECT_EQ(b.castling_rights[black], r.black_rights) << r.fen;
        EXPECT_EQ(b.en_passant_file, r.ep) << r.fen;
        EXPECT_EQ(b.halfmove_clock, r.clock) << r.fen;
        EXPECT_EQ(b.side_to_move, r.to_move) << r.fen;
        EXPECT_EQ(b.key, compute_key(b)) << r.fen;
    }
}

TEST(Setup, CheckersByTypeThenSquare) {
    auto const b = setup("r3k3/8/8/8/8/8/3n4/4K3 w - - 0 1");
    EXPECT_TRUE(b.checkers.empty());
    auto const c = setup("4k3/8/8/8/8/8/8/r3K3 w - - 0 1");
    ASSERT_EQ(c.checkers.size(), 1u);
    auto const d = setup("4k3/8/8/8/8/5n2/8/r3K3 w - - 0 1"); // knight f3 and rook a1
    ASSERT_EQ(d.checkers.size(), 2u);
    EXPECT_EQ(d.checkers[0], make_square(5, 2));
    EXPECT_EQ(d.checkers[1], make_square(0, 0));
}

TEST(Setup, ReplacesThePositionAndEmptiesTheHistories) {
    auto b = setup(start_position_fen);
    b.do_move(0x31C0);
    b.setup("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    EXPECT_TRUE(b.move_history.empty());
    EXPECT_TRUE(b.key_history.empty());
    EXPECT_EQ(b.occupied().count(), 2);
}

TEST(ReadFen, EqualsSetupForValidSixFieldText) {
    for (auto const* fen : {start_position_fen.data(),
                            "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
                            "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 7 33",
                            "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
                            "4k3/8/8/8/8/8/8/r3K3 w - - 0 1"}) {
        auto const read = testing::board_from(fen);
        auto const set = setup(fen);
        EXPECT_EQ(read.key, set.key) << fen;
        EXPECT_EQ(read.mailbox, set.mailbox) << fen;
        EXPECT_EQ(read.castling_rights, set.castling_rights) << fen;
        EXPECT_EQ(read.en_passant_file, set.en_passant_file) << fen;
        EXPECT_EQ(read.halfmove_clock, set.halfmove_clock) << fen;
        EXPECT_EQ(read.checkers, set.checkers) << fen;
        EXPECT_EQ(read.king_squares, set.king_squares) << fen;
    }
}

TEST(ReadFen, MissingClocksDefault) {
    auto const b = testing::board_from("4k3/8/8/8/8/8/8/4K3 b - -");
    EXPECT_EQ(b.halfmove_clock, 0);
    EXPECT_EQ(b.side_to_move, black);
    EXPECT_EQ(testing::board_from("4k3/8/8/8/8/8/8/4K3 w - - 17").halfmove_clock, 17);
}

TEST(ReadFen, ClocksBeyondAByteStayFiftyMoveDraws) {
    for (auto const& [text, clock] :
         {std::pair{"255", 255}, {"256", 255}, {"300", 255}, {"999999999", 255}, {"100", 100}}) {
        auto const b = testing::board_from(std::string("4k3/8/8/8/8/8/8/4K3 w - - ") + text + " 1");
        EXPECT_EQ(b.halfmove_clock, clock) << text;
    }
}

TEST(ReadFen, RejectsTextThatIsNotAPosition) {
    for (auto const* fen : {
             "",
             "4k3/8/8/8/8/8/8/4K3 w",               // too few fields
             "4k3/8/8/8/8/8/8/4K3 w - - 0 1 extra", // too many
             "4k3/8/8/8/8/8/4K3 w - - 0 1",         // 7 ranks
             "4k3/8/8/8/8/8/8/8/4K3 w - - 0 1",     // 9 ranks
             "4k4/8/8/8/8/8/8/4K3 w - - 0 1",       // 9 squares
             "4k2/8/8/8/8/8/8/4K3 w - - 0 1",       // 7 squares
             "4k3/8/8/8/8/8/8/4K2X w - - 0 1",      // unknown letter
             "8/8/8/8/8/8/8/4K3 w - - 0 1",         // no black king
             "4k3/8/8/8/8/8/8/4KK2 w - - 0 1",      // two white kings
             "4k3/8/8/8/8/8/8/4K2P w - - 0 1",      // pawn on the first rank
             "P3k3/8/8/8/8/8/8/4K3 w - - 0 1",      // pawn on the eighth rank
             "4k3/8/8/8/8/8/8/4R1K1 w - - 0 1",     // the side not to move in check
             "4k3/8/8/8/8/8/8/4K3 white - - 0 1",   // side field
             "4k3/8/8/8/8/8/8/4K3 w X - 0 1",       // castling letter
             "4k3/8/8/8/8/8/8/4K3 w - e4 0 1",      // en passant off its rank
             "4k3/8/8/8/8/8/8/4K3 w - e3 0 1",      // wrong rank for White to move
             "4k3/8/8/8/8/8/8/4K3 w - z6 0 1",
             "4k3/8/8/8/8/8/8/4K3 w - - x 1", // clock not a number
             "4k3/8/8/8/8/8/8/4K3 w - - 0 -1",
             "7k/8/8/r7/3b4/1n6/8/K7 w - - 0 1", // three checkers
         }) {
        auto const result = read_fen(fen);
        ASSERT_TRUE(std::holds_alternative<std::string>(result)) << fen;
        EXPECT_FALSE(std::get<std::string>(result).empty()) << fen;
    }
    // The same placement with the checked side to move is a position.
    EXPECT_TRUE(std::holds_alternative<chessboard>(read_fen("4k3/8/8/8/8/8/8/4R1K1 b - - 0 1")));
}

TEST(ReadFen, DropsCastlingRightsWithoutKingAndRookAtHome) {
    auto const b = testing::board_from("r3k3/8/8/8/8/8/8/1R2K2R w KQkq - 0 1");
    EXPECT_EQ(b.castling_rights[white], king_side);
    EXPECT_EQ(b.castling_rights[black], queen_side);
    auto const c = testing::board_from("r3k2r/8/8/8/8/8/8/R4K1R w KQkq - 0 1");
    EXPECT_EQ(c.castling_rights[white], 0);
    EXPECT_EQ(c.key, compute_key(c));
}

TEST(ReadFen, ClearsAnEnPassantFileNoPawnCanHaveJustUsed) {
    struct row {
        char const* fen;
        std::uint8_t file;
    };
    for (auto const& r : {row{"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 2", 3},
                          row{"4k3/8/8/4P3/8/8/8/4K3 w - d6 0 2", 8},    // no black pawn on d5
                          row{"4k3/3p4/8/3pP3/8/8/8/4K3 w - d6 0 2", 8}, // d7 occupied
                          row{"4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1", 4},
                          row{"4k3/8/8/8/4Pp2/8/8/4K3 b - e3 0 1", 4},
                          row{"4k3/8/8/8/4p3/8/8/4K3 b - e3 0 1", 8}, // own pawn, not enemy
                          // No pawn of the side to move stands beside it to take: no chance.
                          row{"4k3/8/8/8/4P3/8/8/4K3 b - e3 0 1", 8},
                          row{"4k3/8/8/8/p3P3/8/8/4K3 b - e3 0 1", 8},
                          row{"4k3/8/8/3p4/4P3/8/8/4K3 b - e3 0 1", 8},
                          row{"4k3/8/8/P2pP3/8/8/8/4K3 w - d6 0 2", 3}}) {
        EXPECT_EQ(testing::board_from(r.fen).en_passant_file, r.file) << r.fen;
    }
}

// Whatever the text, the reader returns a reason or a consistent board, and never reads or writes
// outside the board (the sanitizer builds run this).
// The writer gives back exactly the text the reader took, for every field it keeps.
TEST(WriteFen, RoundTripsReadText) {
    for (std::string_view fen : {
             "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
             "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
             "rnbqkbnr/pp3ppp/4p3/1PppP3/3P4/8/P1P2PPP/RNBQKBNR w KQkq c6 0 4",
             "rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b Kq e3 0 3",
             "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 17 52",
             "4k3/8/8/8/8/8/8/R3K2R b Q - 99 80",
         }) {
        chessboard const board = std::get<chessboard>(read_fen(fen));
        auto const fields_end = fen.rfind(' ');
        unsigned const fullmove = unsigned(std::stoul(std::string(fen.substr(fields_end + 1))));
        EXPECT_EQ(write_fen(board, fullmove), fen);
    }
}

// A board changed by moves writes the en passant square of its last double step, and only then.
TEST(WriteFen, FollowsMovesAndTheEnPassantFile) {
    chessboard board = std::get<chessboard>(read_fen(start_position_fen));
    // A double step that no pawn can take en passant leaves no en passant square.
    board.do_move(make_move(sq("e2"), sq("e4")));
    EXPECT_EQ(write_fen(board), "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
    board.do_move(make_move(sq("g8"), sq("f6")));
    EXPECT_EQ(write_fen(board, 2), "rnbqkb1r/pppppppp/5n2/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 1 2");
    board.do_move(make_move(sq("e4"), sq("e5")));
    board.do_move(make_move(sq("d7"), sq("d5")));
    EXPECT_EQ(write_fen(board, 3),
              "rnbqkb1r/ppp1pppp/5n2/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3");
}

TEST(ReadFen, RandomTextNeverBreaksTheBoard) {
    std::mt19937 random(99);
    std::string const alphabet = "pnbrqkPNBRQKx0123456789/ -wbKQkqeh3610 \t";
    std::vector<std::string> seeds = {
        std::string(start_position_fen),
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 7 33", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 2"};
    int accepted = 0;
    for (int trial = 0; trial < 20000; ++trial) {
        std::string text = seeds[random() % seeds.size()];
        int const edits = 1 + int(random() % 4);
        for (int e = 0; e < edits; ++e) {
            std::size_t const at = random() % (text.size() + 1);
            switch (random() % 3) {
            case 0:
                text.insert(at, 1, alphabet[random() % alphabet.size()]);
                break;
            case 1:
                if (at < text.size()) text.erase(at, 1);
                break;
            default:
                if (at < text.size()) text[at] = char(random() % 256);
                break;
            }
        }
        auto result = read_fen(text);
        if (auto* b = std::get_if<chessboard>(&result)) {
            ++accepted;
            ASSERT_EQ(check_consistency(*b), "") << text;
            for (move m : b->list_moves()) { // and its moves are safe to make
                auto copy = *b;
                copy.do_move(m);
                ASSERT_EQ(check_consistency(copy), "") << text;
            }
        }
        chessboard raw; // the trusting reader must stay inside the board too
        raw.setup(text);
    }
    EXPECT_GT(accepted, 100);
}

} // namespace
} // namespace varnel
