// The engine's command line: the reading of the arguments from a table of cases, the bench's
// report lines, and the real program started with arguments (output, diagnostics, exit status).
#include "app/arguments.h"
#include "app/bench_report.h"
#include "search/bench.h"
#include "tests/support/engine_program.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace varnel::app {
namespace {

// What a list of arguments reads as: "protocol" (standard input), "lines A|B|…" (the arguments
// as protocol lines), "bench D" or "error".
std::string reading(std::vector<std::string_view> const& arguments) {
    auto const what = read_arguments(arguments);
    if (auto const* session = std::get_if<protocol_command>(&what)) {
        if (session->lines.empty()) return "protocol";
        std::string shown = "lines ";
        for (auto const& line : session->lines)
            shown += (&line == &session->lines[0] ? "" : "|") + line;
        return shown;
    }
    if (auto const* bench = std::get_if<bench_command>(&what))
        return "bench " + std::to_string(bench->depth);
    EXPECT_FALSE(std::get<argument_error>(what).message.empty());
    return "error";
}

TEST(Arguments, ReadFromTable) {
    struct row {
        std::vector<std::string_view> arguments;
        std::string expected;
    };
    std::vector<row> const cases = {
        {{}, "protocol"},
        {{"bench"}, "bench 10"},
        {{"bench", "4"}, "bench 4"},
        {{"bench", "1"}, "bench 1"},
        {{"bench", "128"}, "bench 128"},
        {{"bench", "129"}, "error"}, // deeper than the per-ply tables
        {{"bench", "0"}, "error"},   // depth 0 would be a search without end
        {{"bench", "-3"}, "error"},
        {{"bench", "x"}, "error"},
        {{"bench", "4x"}, "error"},
        {{"bench", ""}, "error"},
        {{"bench", "99999999999999999999"}, "error"},
        {{"bench", "4", "1"}, "error"},
        {{"bench", "4", "quit"}, "error"}, // "bench" keeps its own reading
        // Anything else is protocol lines, whole and in order.
        {{"Bench"}, "lines Bench"},
        {{"frobnicate"}, "lines frobnicate"},
        {{"uci"}, "lines uci"},
        {{"genfens 10 seed 7 book None", "quit"}, "lines genfens 10 seed 7 book None|quit"},
        {{"setoption name Hash value 8", "bench 2"}, "lines setoption name Hash value 8|bench 2"},
        {{""}, "lines "},
    };
    for (auto const& c : cases) {
        std::string shown;
        for (auto a : c.arguments) shown.append("'").append(a).append("' ");
        EXPECT_EQ(reading(c.arguments), c.expected) << shown;
    }
}

TEST(Arguments, ErrorNamesTheArgument) {
    std::vector<std::string_view> const depth = {"bench", "x7"};
    EXPECT_NE(std::get<argument_error>(read_arguments(depth)).message.find("x7"),
              std::string::npos);
}

TEST(BenchReport, LinesFromTable) {
    struct row {
        engine::bench_result result;
        unsigned depth, lines;
        std::string report, summary;
    };
    std::vector<row> const cases = {
        {{7013913, 2000},
         11,
         1,
         "positions 40 depth 11 time 2000 ms nps 3506956\nnodes 7013913\n",
         "7013913 nodes 3506956 nps\n"},
        {{5000, 0},
         4,
         1,
         "positions 40 depth 4 time 0 ms nps 5000000\nnodes 5000\n",
         "5000 nodes 5000000 nps\n"}, // a run under a millisecond counts as one
        {{123456, 1000},
         6,
         3,
         "positions 40 depth 6 lines 3 time 1000 ms nps 123456\nnodes 123456\n",
         "123456 nodes 123456 nps\n"},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(bench_report(c.result, c.depth, c.lines), c.report);
        EXPECT_EQ(bench_summary(c.result), c.summary);
    }
}

using varnel::testing::run_engine;

TEST(EngineProgram, BenchArgumentPrintsTheSignatureAndTheFrameworkLine) {
    auto const run = run_engine("bench 4");
    EXPECT_EQ(run.status, 0) << run.diagnostics;
    EXPECT_EQ(run.diagnostics, "");
    // Three lines, each read whole ("%n" marks where the reading stopped).
    unsigned long long time_ms = 0, nps = 0, nodes = 0, last_nodes = 0, last_nps = 0;
    int end = -1;
    ASSERT_EQ(std::sscanf(run.output.c_str(),
                          "positions 40 depth 4 time %llu ms nps %llu\nnodes %llu\n"
                          "%llu nodes %llu nps\n%n",
                          &time_ms, &nps, &nodes, &last_nodes, &last_nps, &end),
              5)
        << run.output;
    EXPECT_EQ(std::size_t(end), run.output.size()) << run.output;
    // Every build variant searches the same tree: the count is this library's own.
    auto const expected = engine::run_bench(4, 1).nodes;
    EXPECT_EQ(nodes, expected);
    EXPECT_EQ(last_nodes, expected);
    EXPECT_EQ(last_nps, nps);
    EXPECT_GT(last_nps, 0u);
}

TEST(EngineProgram, BadArgumentsAreRefusedWithStatusTwo) {
    struct row {
        std::string arguments, diagnostic_names;
    };
    std::vector<row> const cases = {
        {"bench x", "'x'"},
        {"bench 0", "'0'"},
        {"bench 4 4", "too many"},
        {"frobnicate", "'frobnicate'"}, // an unknown command, once the lines are run
        {"isready frobnicate", "'frobnicate'"},
    };
    for (auto const& c : cases) {
        auto const run = run_engine(c.arguments);
        EXPECT_EQ(run.status, 2) << c.arguments;
        // Nothing an interface could take for a reply, but for the lines before the unknown one.
        EXPECT_EQ(run.output, c.arguments == "isready frobnicate" ? "readyok\n" : "")
            << c.arguments;
        EXPECT_NE(run.diagnostics.find(c.diagnostic_names), std::string::npos)
            << c.arguments << ": " << run.diagnostics;
    }
}

// The arguments run as protocol lines, in order, and the program ends after the last (here
// without "quit", which the end of the lines stands for) with status 0. As after a "quit", a
// bench still runs to its end.
TEST(EngineProgram, ArgumentsRunAsProtocolLines) {
    auto const run = run_engine("uci 'bench 2'", "isready\n"); // standard input is not read
    EXPECT_EQ(run.status, 0) << run.diagnostics;
    auto const uciok = run.output.find("uciok\n");
    auto const bench = run.output.find("positions 40 depth 2 ");
    ASSERT_NE(uciok, std::string::npos) << run.output;
    ASSERT_NE(bench, std::string::npos) << run.output;
    EXPECT_LT(uciok, bench);
    EXPECT_EQ(run.output.find("readyok"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(" nodes "), std::string::npos) << run.output;
    // A "quit" ends them: the lines after it are not run.
    auto const quit = run_engine("isready quit isready");
    EXPECT_EQ(quit.status, 0);
    EXPECT_EQ(quit.output, "readyok\n");
}

} // namespace
} // namespace varnel::app
