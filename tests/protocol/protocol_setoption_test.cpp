// Sessions with the engine program: every way a "setoption" line can go, with its exact lines on
// the stream each belongs to.
#include "tests/support/protocol_harness.h"

#include <gtest/gtest.h>

using namespace protocol_test;

namespace {

// Expected on standard output for each "setoption" line, accepted or not. Name and value are
// quoted just as they were split from the line: in "name Hash value  5" one space ends the word
// "value" and the second stays, giving ' 5'.
std::string trying(std::string const& name, std::string const& value) {
    return "info string trying to set option '" + name + "' to '" + value + "'";
}

// Belongs to standard output, after the "trying" line, whereas a rejected value is reported on the
// diagnostics stream. The name is quoted as typed, trailing space included.
std::string unknown(std::string const& name) { return "info string unknown option '" + name + "'"; }

// The last diagnostics line for a value that was refused. It repeats the spelling that was sent,
// not the option's own, so a row that sends "hash" must expect failed_for("hash").
std::string failed_for(std::string const& name) {
    return "info string Option '" + name + "' found, but failed to parse its value";
}

// Fits only the rows that spell the name exactly "Hash"; the others call failed_for themselves.
std::string const failed = failed_for("Hash");
// Expected when no int can be read from the start of the value: it is empty, begins with a space
// or a plus sign, is a word, or is too big, as 99999999999 is for 32 bits. Trailing text is
// accepted, so "64MB" gives no diagnostics.
std::string const not_an_int = "info string Expected an int...";
// Expected when the value is an int but lies outside the option's range. The rows probe the edges:
// Threads takes 256 but refuses 0 and 257, and Move Overhead takes 0 and 5000 but refuses -1 and
// 5001.
std::string const out_of_bounds = "info string Value out of bounds ;_;";

// One line to send and what each stream must then hold. The streams are compared separately, so
// the order of lines between them is not checked.
struct setoption_case {
    std::string line;
    lines output;
    lines diagnostics;
};

} // namespace

TEST(ProtocolSetoption, EveryCaseWritesItsLines) {
    // The name runs up to " value " and the value is the rest. With nothing after it, "value"
    // counts as part of the name, hence the unknown option 'Hash value'; without the word "name",
    // both parts come out empty.
    std::vector<setoption_case> const cases{
        {"setoption name Hash value 64", {trying("Hash", "64")}, {}},
        {"setoption name Hash value 1", {trying("Hash", "1")}, {}},
        {"setoption name Hash value 0", {trying("Hash", "0")}, {}},
        {"setoption name Hash value 32", {trying("Hash", "32")}, {}},
        {"setoption name Hash value 64MB", {trying("Hash", "64MB")}, {}},
        {"setoption name Hash value -1", {trying("Hash", "-1")}, {out_of_bounds, failed}},
        {"setoption name Hash value 4097", {trying("Hash", "4097")}, {out_of_bounds, failed}},
        {"setoption name Hash value +5", {trying("Hash", "+5")}, {not_an_int, failed}},
        {"setoption name Hash value abc", {trying("Hash", "abc")}, {not_an_int, failed}},
        {"setoption name Hash value  5", {trying("Hash", " 5")}, {not_an_int, failed}},
        {"setoption name Hash value 99999999999",
         {trying("Hash", "99999999999")},
         {not_an_int, failed}},
        {"setoption name Hash", {trying("Hash", "")}, {not_an_int, failed}},
        // Names are matched regardless of case.
        {"setoption name hash value 64", {trying("hash", "64")}, {}},
        {"setoption name HASH value 64", {trying("HASH", "64")}, {}},
        {"setoption name hash value -1", {trying("hash", "-1")}, {out_of_bounds, failed_for("hash")}},
        {"setoption name hashes value 64", {trying("hashes", "64"), unknown("hashes")}, {}},
        {"setoption name Hash  value 64", {trying("Hash ", "64"), unknown("Hash ")}, {}},
        {"setoption name Hash value", {trying("Hash value", ""), unknown("Hash value")}, {}},
        {"setoption name Threads value 4", {trying("Threads", "4")}, {}},
        {"setoption name Threads value 256", {trying("Threads", "256")}, {}},
        {"setoption name Threads value 0",
         {trying("Threads", "0")},
         {out_of_bounds, failed_for("Threads")}},
        {"setoption name Threads value 257",
         {trying("Threads", "257")},
         {out_of_bounds, failed_for("Threads")}},
        {"setoption name Threads value two",
         {trying("Threads", "two")},
         {not_an_int, failed_for("Threads")}},
        {"setoption name threads value 4", {trying("threads", "4")}, {}},
        {"setoption name clear hash", {trying("clear hash", "")}, {}},
        {"setoption name MultiPV value 4", {trying("MultiPV", "4")}, {}},
        {"setoption name MultiPV value 0",
         {trying("MultiPV", "0")},
         {out_of_bounds, failed_for("MultiPV")}},
        {"setoption name MultiPV value 257",
         {trying("MultiPV", "257")},
         {out_of_bounds, failed_for("MultiPV")}},
        {"setoption name Ponder value true", {trying("Ponder", "true")}, {}},
        {"setoption name Ponder value false", {trying("Ponder", "false")}, {}},
        {"setoption name UCI_Chess960 value true", {trying("UCI_Chess960", "true")}, {}},
        {"setoption name UCI_Chess960 value false", {trying("UCI_Chess960", "false")}, {}},
        {"setoption name Ponder value on",
         {trying("Ponder", "on")},
         {failed_for("Ponder")}},
        {"setoption name Clear Hash", {trying("Clear Hash", "")}, {}},
        // Lines ended by "\r\n", as some interfaces send them.
        {"setoption name Clear Hash\r", {trying("Clear Hash", "")}, {}},
        {"setoption name Move Overhead value 50\r", {trying("Move Overhead", "50")}, {}},
        {"setoption name Clear Hash value now", {trying("Clear Hash", "now")}, {}},
        {"setoption name Move Overhead value 100", {trying("Move Overhead", "100")}, {}},
        {"setoption name Move Overhead value 5000", {trying("Move Overhead", "5000")}, {}},
        {"setoption name Move Overhead value 0", {trying("Move Overhead", "0")}, {}},
        {"setoption name Move Overhead value 5001",
         {trying("Move Overhead", "5001")},
         {out_of_bounds, failed_for("Move Overhead")}},
        {"setoption name Move Overhead value -1",
         {trying("Move Overhead", "-1")},
         {out_of_bounds, failed_for("Move Overhead")}},
        {"setoption name Move Overhead value soon",
         {trying("Move Overhead", "soon")},
         {not_an_int, failed_for("Move Overhead")}},
        {"setoption name Move Overhead",
         {trying("Move Overhead", "")},
         {not_an_int, failed_for("Move Overhead")}},
        {"setoption name MoveOverhead value 10",
         {trying("MoveOverhead", "10"), unknown("MoveOverhead")},
         {}},
        {"setoption Hash value 64", {trying("", ""), unknown("")}, {}},
        {"setoption name", {trying("", ""), unknown("")}, {}},
        {"setoption name ", {trying("", ""), unknown("")}, {}},
        {"setoption", {trying("", ""), unknown("")}, {}},
        {"setoption name value 5", {trying("", "5"), unknown("")}, {}},
    };
    // All rows share one session, so each accepted setting stays in force for the rows after it.
    engine_session engine;
    for (auto const& c : cases) {
        SCOPED_TRACE(c.line);
        engine.send(c.line);
        // The barrier makes sure the row's replies have been written before either stream is
        // compared.
        auto output = engine.sync();
        // Must come before the pop_back: otherwise a timeout marker would be dropped in place of
        // "readyok" and a silent engine could pass.
        ASSERT_NE(output.back(), timed_out);
        output.pop_back(); // readyok
        EXPECT_EQ(output, c.output);
        // Reading the diagnostics in every round also keeps one row's lines from being counted
        // against the next.
        EXPECT_EQ(engine.available(stream::diagnostics), c.diagnostics);
    }
    // The accepted sizes were applied one after another; the engine still searches.
    engine.send("position startpos moves f2f3 e7e5 g2g4 d8h4");
    // White is checkmated here, so the answer is the null move whatever cache size and thread
    // count the rows left behind.
    engine.send("go depth 1");
    EXPECT_EQ(engine.output_until_prefix("bestmove").back(), "bestmove 0000");
}

// Size 0 is a valid setting, so both a search and a new game have to work without any cache
// entries.
TEST(ProtocolSetoption, AnEmptyCacheStillSearches) {
    engine_session engine;
    engine.send("setoption name Hash value 0");
    // The king's only legal move is to take the queen, so the expected answer does not depend on
    // how well the search plays.
    engine.send("position fen 7k/8/8/8/8/8/6q1/7K w - - 0 1");
    engine.send("go depth 3");
    EXPECT_EQ(engine.output_until_prefix("bestmove").back(), "bestmove h1g2");
    engine.send("ucinewgame");
    // No "position" is sent after "ucinewgame", so this searches the position the new game set up.
    // Several moves are possible there, and the test only asks for one that is not the null move.
    engine.send("go depth 2");
    auto const output = engine.output_until_prefix("bestmove");
    ASSERT_NE(output.back(), timed_out);
    EXPECT_TRUE(output.back().starts_with("bestmove "));
    EXPECT_NE(output.back(), "bestmove 0000");
}

TEST(ProtocolSetoption, ACacheThatCannotBeAllocatedKeepsTheOldOne) {
    if (sanitized_build) GTEST_SKIP() << "sanitizers need more address space than the limit";
    // The process gets 1 GiB of address space (2 to the power 30 bytes), while the next line asks
    // for a 4 GiB cache. 4096 is within the option's range, so the request fails at the allocation
    // and not at the bounds check.
    engine_session engine({.address_space_limit = std::uint64_t(1) << 30});
    engine.send("setoption name Hash value 4096");
    engine.send("position fen 7k/8/8/8/8/8/6q1/7K w - - 0 1");
    engine.send("go depth 2");
    // Waiting for the move first means the option job queued ahead of the search has already run
    // when its diagnostic is read.
    EXPECT_EQ(engine.output_until_prefix("bestmove").back(), "bestmove h1g2");
    EXPECT_EQ(engine.next_diagnostic(),
              "info string Could not allocate a cache of 4096 MiB; the cache keeps its size");
    engine.send("quit");
    // Exit code 0 shows that the failed allocation did not bring the program down, neither during
    // the search nor at shutdown.
    EXPECT_EQ(engine.wait_exit(), 0);
}
