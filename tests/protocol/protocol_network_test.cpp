// Sessions with the engine program: the "EvalFile" option loads another evaluation network, and
// a file that is none of ours is refused while the network in use stays.
#include "eval/network_file.h"
#include "tests/support/protocol_harness.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace protocol_test;
namespace eval = varnel::eval;

namespace {

// A network that scores every position `centipawns` for the side to move: no weights, only the
// output bias (cp = b2 * scale / (QA * QB)).
std::vector<std::uint8_t> constant_network(int centipawns) {
    eval::quantised_network net = eval::zero_network();
    for (auto& b : net.b2)
        b = centipawns * eval::network_qa * eval::network_qb / eval::network_scale;
    return eval::write_network(net);
}

std::string write_file(std::string const& name, std::vector<std::uint8_t> const& bytes) {
    auto const path = std::filesystem::temp_directory_path() /
                      ("morvath-network-test-" + std::to_string(getpid()) + "-" + name);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<char const*>(bytes.data()), std::streamsize(bytes.size()));
    return path.string();
}

// The score of the last line of a depth-1 search from the start position.
std::string depth_one_score(engine_session& engine) {
    engine.send("position startpos");
    engine.send("go depth 1");
    auto const out = engine.output_until_prefix("bestmove");
    for (auto it = out.rbegin(); it != out.rend(); ++it) {
        auto const at = it->find(" score ");
        if (at != std::string::npos) {
            auto const rest = it->substr(at + 7);
            return rest.substr(0, rest.find(' ', rest.find(' ') + 1));
        }
    }
    return "(no score)";
}

void set_eval_file(engine_session& engine, std::string const& path) {
    engine.send("setoption name EvalFile value " + path);
    engine.sync();
}

} // namespace

TEST(ProtocolNetwork, ALoadedNetworkEvaluatesUntilTheBuiltInOneIsAskedFor) {
    engine_session engine;
    std::string const builtin_score = depth_one_score(engine);

    // Every position is worth 100 to the side to move, so after one move the root sees -100.
    auto const constant = write_file("constant.mvnn", constant_network(100));
    set_eval_file(engine, constant);
    EXPECT_EQ(depth_one_score(engine), "cp -100");

    // Sent again before the next game, the same file changes nothing.
    set_eval_file(engine, constant);
    EXPECT_EQ(depth_one_score(engine), "cp -100");

    set_eval_file(engine, "<built-in>");
    EXPECT_EQ(depth_one_score(engine), builtin_score);
    EXPECT_EQ(engine.available(stream::diagnostics), lines{});
    std::filesystem::remove(constant);
}

TEST(ProtocolNetwork, AFileThatIsNoNetworkOfOursIsRefusedAndTheNetworkInUseStays) {
    auto const good = constant_network(100);
    auto damaged = good;
    damaged.back() ^= 1; // the checksum no longer matches
    auto truncated = good;
    truncated.resize(truncated.size() - 2);
    auto other_shape = constant_network(100);
    other_shape[20] = 3; // another hidden size
    // The format before king and output buckets: its header says so.
    auto older = std::vector<std::uint8_t>{'M', 'V', 'N', 'N', 1, 0, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0};
    older.resize(32 + 2 * (768 * 256 + 3 * 256) + 4);
    // Weights past what the 16-bit sums of the integer code can hold, with a good checksum.
    auto const beyond = [](std::size_t part, std::int16_t value) {
        eval::quantised_network net = eval::zero_network();
        (part == 0 ? net.w1 : part == 1 ? net.b1 : net.w2)[5] = value;
        return eval::write_network(net);
    };
    // Files that are no regular file, or far too large, are refused before they are read: a FIFO
    // would wait for a writer, a device never end.
    auto const fifo = std::filesystem::temp_directory_path() /
                      ("morvath-network-test-" + std::to_string(getpid()) + "-fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    auto const folder = std::filesystem::temp_directory_path() /
                        ("morvath-network-test-" + std::to_string(getpid()) + "-folder");
    std::filesystem::create_directory(folder);
    auto const huge = write_file("huge.mvnn", good);
    std::filesystem::resize_file(huge, eval::network_largest_file + 1);
    struct refusal_case {
        std::string name;
        std::string path;
        std::string reason_start;
    };
    std::vector<refusal_case> const cases{
        {"missing", "/nonexistent/morvath.mvnn", "cannot open /nonexistent/morvath.mvnn"},
        {"damaged", write_file("damaged.mvnn", damaged), "checksum"},
        {"truncated", write_file("truncated.mvnn", truncated), "size"},
        {"shape", write_file("shape.mvnn", other_shape), "shape 768"},
        {"older", write_file("older.mvnn", older),
         "version 1 (768 -> 256 x 2 -> 1) is an older network format; this engine reads version 2"},
        {"empty", write_file("empty.mvnn", {}), ""},
        {"hidden weight", write_file("w1.mvnn", beyond(0, 507)),
         "a hidden-layer weight beyond +-506"},
        {"hidden bias", write_file("b1.mvnn", beyond(1, -507)),
         "a hidden-layer weight beyond +-506"},
        {"output weight", write_file("w2.mvnn", beyond(2, 128)), "an output weight beyond +-127"},
        {"fifo", fifo.string(), fifo.string() + " is not a regular file"},
        {"folder", folder.string(), folder.string() + " is not a regular file"},
        {"device", "/dev/zero", "/dev/zero is not a regular file"},
        {"huge", huge, "size " + std::to_string(eval::network_largest_file + 1) + " bytes"},
    };

    engine_session engine;
    auto const constant = write_file("in-use.mvnn", good);
    set_eval_file(engine, constant);
    ASSERT_EQ(depth_one_score(engine), "cp -100");
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        set_eval_file(engine, c.path);
        // Standard error is a pipe of its own: its line may come after the "readyok".
        auto const diagnostic = engine.next_diagnostic().value_or(timed_out);
        std::string const start =
            "info string EvalFile '" + c.path + "' refused: " + c.reason_start;
        std::string const end = "; the network in use stays";
        EXPECT_TRUE(diagnostic.starts_with(start)) << diagnostic;
        EXPECT_TRUE(diagnostic.ends_with(end)) << diagnostic;
        EXPECT_EQ(depth_one_score(engine), "cp -100");
        EXPECT_EQ(engine.available(stream::diagnostics), lines{});
    }
    for (auto const& c : cases)
        if (c.path != "/dev/zero") std::filesystem::remove(c.path);
    std::filesystem::remove(constant);
}

// "eval" draws each piece's worth beneath it and ends with the network's value from White's view:
// under a network that scores every position 100 for the side to move, no piece is worth
// anything, and the value's sign follows the side to move.
TEST(ProtocolNetwork, EvalShowsEachPiecesWorthAndTheValueFromWhitesView) {
    engine_session engine;
    auto const constant = write_file("eval.mvnn", constant_network(100));
    set_eval_file(engine, constant);
    for (auto const& [side, value] : {std::pair{"w", "+1.00"}, std::pair{"b", "-1.00"}}) {
        SCOPED_TRACE(side);
        engine.send(std::string("position fen 4k3/8/8/8/8/8/3QP3/4K3 ") + side + " - - 0 1");
        engine.send("eval");
        auto const out = engine.output_until_prefix("Network evaluation: ");
        ASSERT_EQ(out.back(), std::string("Network evaluation: ") + value + " (white side)");
        ASSERT_GE(out.size(), 20u);
        std::string const rule =
            " +-------+-------+-------+-------+-------+-------+-------+-------+";
        EXPECT_EQ(out[1], rule);
        // Rank 8, then rank 2 with the queen and the pawn, each with its worth beneath.
        EXPECT_EQ(out[2], " |       |       |       |       |   k   |       |       |       | 8");
        EXPECT_EQ(out[3], " |       |       |       |       |       |       |       |       |");
        EXPECT_EQ(out[2 + 6 * 3],
                  " |       |       |       |   Q   |   P   |       |       |       | 2");
        EXPECT_EQ(out[3 + 6 * 3],
                  " |       |       |       | +0.00 | +0.00 |       |       |       |");
    }
    engine.send("ucinewgame");
    engine.sync();
    EXPECT_EQ(engine.available(stream::diagnostics), lines{});
    std::filesystem::remove(constant);
}
