// The reading rules of the command arguments, from tables of argument texts and the records
// they must give.
#include "uci/board_position.h"
#include "uci/debug_setting.h"
#include "uci/go_reader.h"
#include "uci/move_text.h"
#include "uci/option.h"

#include <gtest/gtest.h>

#include <sstream>
#include <tuple>

namespace varnel::uci {
namespace {

using namespace std::chrono_literals;

// The stream's state is dropped: a failed read still returns the value as the reader left it. A
// test that cares about failure needs its own stream.
template <class T>
T read(std::string const& text) {
    std::istringstream in(text);
    T value{};
    in >> value;
    return value;
}

// Copies the fields into a tuple, which compares as a whole and may outlive a temporary argument.
// A field missing from this list is not compared by the table below.
auto fields(search_settings const& s) {
    return std::tuple(s.time_left[white], s.time_left[black], s.increment[white],
                      s.increment[black], s.moves_to_go, s.depth, s.nodes, s.mate, s.move_time,
                      s.infinite, s.ponder, s.search_moves, s.unreadable);
}

// Fields without a parameter here keep their defaults. The depth must be given each time; the rows
// pass 41 where the text sets none.
search_settings settings(std::optional<std::chrono::milliseconds> wtime,
                         std::optional<std::chrono::milliseconds> btime,
                         std::chrono::milliseconds winc, std::chrono::milliseconds binc,
                         std::optional<std::uint32_t> moves_to_go, std::uint32_t depth) {
    search_settings s;
    s.time_left = {wtime, btime};
    s.increment = {winc, binc};
    s.moves_to_go = moves_to_go;
    s.depth = depth;
    return s;
}

// The defaults with some fields changed.
template <class Change>
search_settings with(Change change) {
    search_settings s;
    change(s);
    return s;
}

// Each word must be readable as a move, because the result is dereferenced unchecked.
std::vector<move> moves(std::initializer_list<char const*> words) {
    std::vector<move> out;
    for (auto const* w : words) out.push_back(*read_move(w));
    return out;
}

// Parameters may come in any order, and a repeated one takes its last value: "depth 3 depth 7"
// gives 7. Keywords are case sensitive, so "WTIME 1000" changes nothing.
TEST(SearchSettingsReading, Table) {
    auto const none = std::nullopt;
    struct row {
        std::string text;
        search_settings expected;
    };
    std::vector<row> const rows{
        {"", settings(none, none, 0ms, 0ms, none, 41)},
        {"depth 5", settings(none, none, 0ms, 0ms, none, 5)},
        {"wtime 1000 btime 2000 winc 10 binc 20 movestogo 5",
         settings(1000ms, 2000ms, 10ms, 20ms, 5, 41)},
        {"movestogo 5 binc 20 winc 10 btime 2000 wtime 1000 depth 9",
         settings(1000ms, 2000ms, 10ms, 20ms, 5, 9)},
        // A number that cannot be read is noted and skipped; the rest of the line still counts.
        // A clock that cannot be read is an empty one: the move comes at once.
        {"wtime abc", with([](auto& s) {
             // The clock becomes 0 rather than staying unset, which would read as no clock given.
             // The note holds the keyword and the word that failed.
             s.time_left[white] = 0ms;
             s.unreadable = {"wtime abc"};
         })},
        {"wtime abc btime 5 depth 3", with([](auto& s) {
             s.time_left = {0ms, 5ms};
             s.depth = 3;
             s.unreadable = {"wtime abc"};
         })},
        {"btime winc 5", with([](auto& s) {
             // A keyword is not taken as the missing value: winc is still read as a parameter of
             // its own, and the note for btime holds the keyword alone.
             s.time_left[black] = 0ms;
             s.increment[white] = 5ms;
             s.unreadable = {"btime"};
         })},
        {"movestogo x depth 3", with([](auto& s) {
             // Unlike a clock, a move count that cannot be read stays unset.
             s.depth = 3;
             s.unreadable = {"movestogo x"};
         })},
        {"depth x wtime 1000 btime 1000", with([](auto& s) {
             // The bad depth leaves the default in place and does not disturb the clocks after it.
             s.time_left = {1000ms, 1000ms};
             s.unreadable = {"depth x"};
         })},
        {"depth wtime 1000", with([](auto& s) {
             s.time_left[white] = 1000ms;
             s.unreadable = {"depth"};
         })},
        {"depth -2 nodes -5 mate -1 movestogo -3", with([](auto& s) {
             // Negative counts are unreadable and keep their defaults. The notes follow the order
             // of the text.
             s.unreadable = {"depth -2", "nodes -5", "mate -1", "movestogo -3"};
         })},
        {"depth 3 depth 7", settings(none, none, 0ms, 0ms, none, 7)},
        {"depth", with([](auto& s) { s.unreadable = {"depth"}; })},
        {"depth 5x", with([](auto& s) { s.unreadable = {"depth 5x"}; })},
        {"WTIME 1000", settings(none, none, 0ms, 0ms, none, 41)},
        {"  btime   4294967295  ", settings(none, 4294967295ms, 0ms, 0ms, none, 41)},
        // Depth 0 searches one ply; no moves to go and a mate in 0 say nothing.
        {"depth 0", settings(none, none, 0ms, 0ms, none, 1)},
        {"movestogo 0 mate 0", search_settings{}},
        {"depth 99999999999", settings(none, none, 0ms, 0ms, none, 4294967295u)},
        // Every parameter of the protocol, wherever it stands; unknown words are skipped.
        {"infinite", with([](auto& s) { s.infinite = true; })},
        {"ponder", with([](auto& s) { s.ponder = true; })},
        {"movetime 1000", with([](auto& s) { s.move_time = 1000ms; })},
        {"nodes 123456789012", with([](auto& s) { s.nodes = 123456789012u; })},
        {"mate 3", with([](auto& s) { s.mate = 3u; })},
        {"wtime 1000 infinite btime 5", with([](auto& s) {
             s.time_left = {1000ms, 5ms};
             s.infinite = true;
         })},
        {"wtime 300000 btime 300000 depth 5 movetime 2000", with([](auto& s) {
             // The reader keeps clocks, depth and move time side by side and does not choose
             // between them.
             s.time_left = {300000ms, 300000ms};
             s.depth = 5;
             s.move_time = 2000ms;
         })},
        {"ponder wtime 10 btime 20 winc 1 binc 2 movestogo 3", with([](auto& s) {
             s.ponder = true;
             s.time_left = {10ms, 20ms};
             s.increment = {1ms, 2ms};
             s.moves_to_go = 3u;
         })},
        {"bogus 12 depth 4 frob", with([](auto& s) { s.depth = 4; })},
        {"searchmoves e2e4 d2d4 depth 3", with([](auto& s) {
             s.search_moves = moves({"e2e4", "d2d4"});
             s.depth = 3;
         })},
        {"depth 3 searchmoves e7e8q", with([](auto& s) {
             s.depth = 3;
             s.search_moves = moves({"e7e8q"});
         })},
        // Words that are no moves are dropped from the list; the list ends at a keyword only.
        {"searchmoves e2e4 xyz e7e8Q g1f3 nodes 7", with([](auto& s) {
             // Both xyz and e7e8Q, with its capital letter, are dropped without a note, and g1f3
             // after them still counts.
             s.search_moves = moves({"e2e4", "g1f3"});
             s.nodes = 7u;
         })},
        {"searchmoves", search_settings{}},
        {"movetime soon depth 3", with([](auto& s) {
             // A move time that cannot be read becomes 0, as a clock does.
             s.depth = 3;
             s.move_time = 0ms;
             s.unreadable = {"movetime soon"};
         })},
        {"nodes -x depth 3", with([](auto& s) {
             s.depth = 3;
             s.unreadable = {"nodes -x"};
         })},
        // An overspent clock is no time, not a wrapped-around eternity.
        {"wtime -50 btime 100 movetime -1", with([](auto& s) {
             // Negative times count as read: they become 0 and leave no note, unlike the negative
             // counts above.
             s.time_left = {0ms, 100ms};
             s.move_time = 0ms;
         })},
    };
    for (auto const& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(fields(read<search_settings>(r.text)), fields(r.expected));
    }
}

// The FEN is only gathered here, not validated: up to six words, joined by single spaces, ending
// early at "moves". In "a b c d e f g moves e2e4" the g stands where "moves" must follow, so no
// move is read. The move list ends at the first word that is no move, unlike searchmoves, which
// skips it. Legality plays no part: e7e8q is accepted from the start position.
TEST(BoardPositionReading, Table) {
    std::string const start(start_position_fen);
    auto m = [](std::string_view word) { return *read_move(word); };
    struct row {
        std::string text;
        std::string fen;
        std::vector<move> moves;
    };
    std::vector<row> const rows{
        {"", start, {}},
        {"startpos", start, {}},
        {"startpos moves e2e4 e7e5", start, {m("e2e4"), m("e7e5")}},
        {"startpos moves e2e4 xx e7e5", start, {m("e2e4")}},
        {"startpos moves e2e4 e7e8Q e7e5", start, {m("e2e4")}},
        {"startpos moves e7e8q e2e4", start, {m("e7e8q"), m("e2e4")}},
        {"startpos e2e4", start, {}},
        {"startpos banana moves e2e4", start, {}},
        {"startpos moves", start, {}},
        {"  startpos   moves   e2e4  ", start, {m("e2e4")}},
        {"banana moves e2e4", start, {}},
        {"fen 8/8/8/8/8/8/8/K6k b - - 3 9 moves a1a2", "8/8/8/8/8/8/8/K6k b - - 3 9", {m("a1a2")}},
        {"fen 8/8/8/8/8/8/8/K6k b - - moves a1a2 h1h2",
         "8/8/8/8/8/8/8/K6k b - -",
         {m("a1a2"), m("h1h2")}},
        {"fen 8/8/8/8/8/8/8/K6k b - - 3 moves a1a2", "8/8/8/8/8/8/8/K6k b - - 3", {m("a1a2")}},
        {"fen 8/8/8/8/8/8/8/K6k b - - 3 9 a1a2", "8/8/8/8/8/8/8/K6k b - - 3 9", {}},
        {"fen   8/8/8/8/8/8/8/K6k   b  -  -", "8/8/8/8/8/8/8/K6k b - -", {}},
        {"fen a b c d e f g moves e2e4", "a b c d e f", {}},
        {"fen", "", {}},
        {"fen moves e2e4", "", {m("e2e4")}},
    };
    for (auto const& r : rows) {
        SCOPED_TRACE(r.text);
        auto const p = read<board_position>(r.text);
        EXPECT_EQ(p.fen, r.fen);
        EXPECT_EQ(p.moves, r.moves);
    }
}

// The table cannot show this failure, since its "banana" row gives the same start position as an
// empty text.
TEST(BoardPositionReading, UnknownKeywordFailsTheStream) {
    std::istringstream in("banana");
    board_position p;
    EXPECT_FALSE(in >> p);
}

// One blank after "name" is the separator and further ones belong to the name, so "name  Hash"
// gives " Hash". The first "value" with a blank on both sides splits the text, and everything
// after it is kept, inner and trailing blanks included. Without that last blank, "Hash value" is
// all name.
TEST(OptionReading, Table) {
    struct row {
        std::string text;
        std::string name;
        std::string value;
    };
    std::vector<row> const rows{
        {"name Hash value 64", "Hash", "64"},
        {"name Hash", "Hash", ""},
        {"name Hash  value 64", "Hash ", "64"},
        {"name  Hash value 64", " Hash", "64"},
        {"name Hash value", "Hash value", ""},
        {"name Hash value ", "Hash", ""},
        {"name Hash value 1 value 2", "Hash", "1 value 2"},
        {"name My Option value a b  c ", "My Option", "a b  c "},
        {"name\tHash value 64", "Hash", "64"},
        {"name value 5", "", "5"},
        {"Hash value 64", "", ""},
        {"NAME Hash value 64", "", ""},
        {"name", "", ""},
        {"name ", "", ""},
        {"", "", ""},
    };
    for (auto const& r : rows) {
        SCOPED_TRACE(r.text);
        auto const o = read<option>(r.text);
        EXPECT_EQ(o.name, r.name);
        EXPECT_EQ(o.value, r.value);
    }
}

// Only the first word counts, so " off on" gives off. Failed reads also end as on, so the value
// alone cannot tell them from a real "on"; read_ok does.
TEST(DebugSettingReading, Table) {
    struct row {
        std::string text;
        debug_setting expected;
        bool read_ok;
    };
    std::vector<row> const rows{
        {"on", debug_setting::on, true},       {"off", debug_setting::off, true},
        {" off on", debug_setting::off, true}, {"", debug_setting::on, false},
        {"OFF", debug_setting::on, false},     {"banana", debug_setting::on, false},
    };
    for (auto const& r : rows) {
        SCOPED_TRACE(r.text);
        // The stream is built here because read() would hide whether the extraction succeeded.
        std::istringstream in(r.text);
        debug_setting value{};
        // The extraction happens inside this check, so it must come before the value is compared.
        EXPECT_EQ(bool(in >> value), r.read_ok);
        EXPECT_EQ(value, r.expected);
    }
}

} // namespace
} // namespace varnel::uci
