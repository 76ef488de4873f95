// The evaluation network's file and integer evaluation (eval/network_file.h): the inputs each
// piece lights, the checksum, the round trip through the bytes, the refusal of every damaged file
// with its reason, and the integer evaluation against the float network the trainer holds.
#include "eval/network_file.h"
#include "tests/support/random_positions.h"
#include "tests/support/test_boards.h"
#include "training/network_model.h"
#include "training/network_training.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace varnel::eval {
namespace {

struct feature_case {
    side perspective;
    square king; // the perspective's
    side colour;
    piece_type type;
    square s;
    int expected_in_bucket; // the input within the king's bucket
};

// The bucket's first input for a perspective's king, read off the table from that side, on the a-d
// files when mirrored.
int bucket_base(side perspective, square king) {
    int own = perspective == white ? king : king ^ 56;
    if (network_mirrored && own % 8 >= 4) own ^= 7;
    return network_king_bucket_of[std::size_t(own)] * 768;
}

TEST(NetworkFile, FeatureOfEachPiece) {
    // Kings on the a-d files (from their own side), where no layout turns the board left to right.
    std::vector<feature_case> const cases{
        {white, 2, white, pawn, 8, 8},            // a2, own pawn, king c1
        {black, 58, white, pawn, 8, 384 + 48},    // seen by Black (king c8): an enemy pawn on a7
        {black, 59, black, king, 59, 5 * 64 + 3}, // d8, Black's own king on its d1
        {white, 3, black, king, 60, 384 + 5 * 64 + 60},
        {white, 0, white, queen, 3, 4 * 64 + 3},
        {black, 57, black, knight, 62, 64 + 6}, // g8 turned over is g1
        {white, 26, black, rook, 63, 384 + 3 * 64 + 63},
        {black, 33, white, bishop, 0, 384 + 2 * 64 + 56},
    };
    for (auto const& c : cases)
        EXPECT_EQ(network_feature(c.perspective, c.king, c.colour, c.type, c.s),
                  bucket_base(c.perspective, c.king) + c.expected_in_bucket)
            << int(c.perspective) << ' ' << int(c.colour) << ' ' << int(c.type) << ' ' << int(c.s);
}

// Every input of every king square lies in its bucket's range, and Black's view is White's of the
// board turned over with the colours exchanged. Mirrored inputs read a king on the e-h files as
// its mirror image on the a-d files; unmirrored ones tell the two apart.
TEST(NetworkFile, FeaturesByKingSquareMirrorAndTurnOver) {
    int mirrored_differs = 0;
    for (int k = 0; k < 64; ++k)
        for (int s = 0; s < 64; ++s)
            for (side colour : {white, black})
                for (int t = pawn; t <= king; ++t) {
                    auto const type = piece_type(t);
                    auto const ks = square(k), sq = square(s);
                    int const f = network_feature(white, ks, colour, type, sq);
                    ASSERT_GE(f, bucket_base(white, ks));
                    ASSERT_LT(f, bucket_base(white, ks) + 768);
                    ASSERT_EQ(network_feature(black, square(k ^ 56), opponent(colour), type,
                                              square(s ^ 56)),
                              f);
                    int const mirror =
                        network_feature(white, square(k ^ 7), colour, type, square(s ^ 7));
                    if (network_mirrored) {
                        ASSERT_EQ(mirror, f) << k << ' ' << s;
                    }
                    mirrored_differs += mirror != f;
                }
    if (!network_mirrored) {
        EXPECT_GT(mirrored_differs, 0);
    }
}

TEST(NetworkFile, FeaturesOfABoardAreOnePerPieceAndMirrorBetweenTheSides) {
    auto const board = testing::board_from(testing::kiwipete);
    std::array<int, 32> white_view{}, black_view{};
    int const n = network_features(board, white, white_view);
    ASSERT_EQ(n, network_features(board, black, black_view));
    EXPECT_EQ(n, board.occupied().count());
    for (int k = 0; k < n; ++k) {
        EXPECT_GE(white_view[std::size_t(k)], 0);
        EXPECT_LT(white_view[std::size_t(k)], network_inputs);
    }
    // The start position is symmetric: each side sees the same set of inputs.
    auto const start = testing::board_from(std::string(start_position_fen));
    int const m = network_features(start, white, white_view);
    network_features(start, black, black_view);
    std::sort(white_view.begin(), white_view.begin() + m);
    std::sort(black_view.begin(), black_view.begin() + m);
    EXPECT_TRUE(std::equal(white_view.begin(), white_view.begin() + m, black_view.begin()));
}

struct output_bucket_case {
    int pieces;
    int expected_of_eight; // the bucket when there are eight
};

TEST(NetworkFile, OutputBucketsDivideTheMaterialEvenly) {
    std::vector<output_bucket_case> const cases{
        {2, 0},  {5, 0},  {6, 1},  {9, 1},  {10, 2}, {17, 3},
        {18, 4}, {25, 5}, {26, 6}, {29, 6}, {30, 7}, {32, 7},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(network_output_bucket(c.pieces),
                  network_output_buckets == 8 ? c.expected_of_eight
                                              : (c.pieces - 2) * network_output_buckets / 31)
            << c.pieces;
    }
    for (int pieces = 3; pieces <= 32; ++pieces) {
        EXPECT_GE(network_output_bucket(pieces), network_output_bucket(pieces - 1));
        EXPECT_LE(network_output_bucket(pieces), network_output_bucket(pieces - 1) + 1);
    }
    EXPECT_EQ(network_output_bucket(32), network_output_buckets - 1);
}

TEST(NetworkFile, ChecksumIsFnv1a32) {
    std::string const a = "a", text = "foobar";
    EXPECT_EQ(fnv1a32({}), 0x811c9dc5u);
    EXPECT_EQ(fnv1a32(std::span(reinterpret_cast<std::uint8_t const*>(a.data()), a.size())),
              0xe40c292cu);
    EXPECT_EQ(fnv1a32(std::span(reinterpret_cast<std::uint8_t const*>(text.data()), text.size())),
              0xbf9cf968u);
}

quantised_network sample_network(int hidden) {
    return training::quantise(training::make_network(hidden, 5));
}

std::uint32_t u32_at(std::vector<std::uint8_t> const& bytes, std::size_t at) {
    return std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 |
           std::uint32_t(bytes[at + 2]) << 16 | std::uint32_t(bytes[at + 3]) << 24;
}

TEST(NetworkFile, RoundTripsThroughBytesAndFiles) {
    auto net = sample_network(network_hidden);
    net.b2.front() = -123456;
    net.b2.back() = 654321;
    auto const bytes = write_network(net);
    ASSERT_EQ(bytes.size(), network_header_size + network_payload_size(network_hidden));
    // The layout: the header's fields, then W1's first weight right after it, b2 last.
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "MVNN");
    std::vector<std::uint32_t> const header{2,
                                            768,
                                            std::uint32_t(network_king_buckets),
                                            network_mirrored ? 1u : 0u,
                                            std::uint32_t(network_hidden),
                                            std::uint32_t(network_output_buckets),
                                            255,
                                            64,
                                            400,
                                            network_layout_digest()};
    for (std::size_t i = 0; i < header.size(); ++i)
        EXPECT_EQ(u32_at(bytes, 4 + 4 * i), header[i]) << i;
    EXPECT_EQ(std::int16_t(bytes[48] | bytes[49] << 8), net.w1[0]);
    EXPECT_EQ(std::int32_t(u32_at(bytes, bytes.size() - 4)), 654321);

    auto const read = read_network(bytes);
    ASSERT_TRUE(std::holds_alternative<quantised_network>(read)) << std::get<std::string>(read);
    auto const& back = std::get<quantised_network>(read);
    EXPECT_EQ(back.hidden, network_hidden);
    EXPECT_EQ(back.w1, net.w1);
    EXPECT_EQ(back.b1, net.b1);
    EXPECT_EQ(back.w2, net.w2);
    EXPECT_EQ(back.b2, net.b2);

    std::string const path = ::testing::TempDir() + "network_round_trip.mvnn";
    ASSERT_TRUE(save_network(path, net));
    auto const loaded = load_network(path);
    std::remove(path.c_str());
    ASSERT_TRUE(std::holds_alternative<quantised_network>(loaded)) << std::get<std::string>(loaded);
    EXPECT_EQ(std::get<quantised_network>(loaded).w1, net.w1);
    EXPECT_EQ(std::get<std::string>(load_network(path + ".missing")).rfind("cannot open", 0), 0u);
}

void set_u32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
}

struct damage_case {
    char const* what;
    std::function<void(std::vector<std::uint8_t>&)> damage;
    char const* reason; // a word of the reason given
};

TEST(NetworkFile, RefusesEveryDamagedFileWithItsReason) {
    std::vector<damage_case> const cases{
        {"empty", [](auto& b) { b.clear(); }, "header"},
        {"cut inside the header", [](auto& b) { b.resize(20); }, "header"},
        {"magic", [](auto& b) { b[3] = 'X'; }, "magic"},
        {"cut after the version", [](auto& b) { b.resize(30); }, "header"},
        {"a later version", [](auto& b) { set_u32(b, 4, 3); }, "version 3, expected 2"},
        {"the first version", [](auto& b) { set_u32(b, 4, 1); }, "version 1 (768 -> "},
        {"the first version's hidden", [](auto& b) { set_u32(b, 4, 1), set_u32(b, 12, 128); },
         "(768 -> 128 x 2 -> 1) is an older network format; this engine reads version 2 (768"},
        {"inputs", [](auto& b) { set_u32(b, 8, 769); }, "shape of 769 inputs"},
        {"king buckets", [](auto& b) { set_u32(b, 12, u32_at(b, 12) + 1); }, "shape"},
        {"mirroring", [](auto& b) { set_u32(b, 16, u32_at(b, 16) ^ 1); }, "shape"},
        {"hidden another size", [](auto& b) { set_u32(b, 20, u32_at(b, 20) + 16); }, "shape"},
        {"hidden zero", [](auto& b) { set_u32(b, 20, 0); }, "shape"},
        {"output buckets", [](auto& b) { set_u32(b, 24, u32_at(b, 24) + 1); }, "shape"},
        {"QA", [](auto& b) { set_u32(b, 28, 127); }, "quantisation"},
        {"QB", [](auto& b) { set_u32(b, 32, 128); }, "quantisation"},
        {"scale", [](auto& b) { set_u32(b, 36, 410); }, "quantisation"},
        {"another bucket table", [](auto& b) { b[40] ^= 1; }, "laid out otherwise"},
        {"payload cut by a byte", [](auto& b) { b.pop_back(); }, "size"},
        {"a byte too many", [](auto& b) { b.push_back(0); }, "size"},
        {"payload byte changed", [](auto& b) { b[100] ^= 1; }, "checksum"},
        {"last byte changed", [](auto& b) { b.back() ^= 0x80; }, "checksum"},
        {"checksum changed", [](auto& b) { b[44] ^= 1; }, "checksum"},
    };
    auto const good = write_network(sample_network(network_hidden));
    ASSERT_TRUE(std::holds_alternative<quantised_network>(read_network(good)));
    for (auto const& c : cases) {
        auto bytes = good;
        c.damage(bytes);
        auto const read = read_network(bytes);
        ASSERT_TRUE(std::holds_alternative<std::string>(read)) << c.what << ": accepted";
        EXPECT_NE(std::get<std::string>(read).find(c.reason), std::string::npos)
            << c.what << ": " << std::get<std::string>(read);
    }
}

// The float network's evaluation of a board in centipawns, through the record the trainer reads.
double float_evaluation(training::network_model const& model, chessboard const& board) {
    auto const record = training::encode_record(board, 0, 1, 1);
    return double(training::network_output(model, training::features_of(record))) * network_scale;
}

// The float network of a quantised one's weights.
training::network_model dequantised(quantised_network const& net) {
    training::network_model m;
    m.hidden = net.hidden;
    m.values.resize(training::network_parameter_count(net.hidden));
    for (std::size_t i = 0; i < net.w1.size(); ++i) m.values[i] = float(net.w1[i]) / network_qa;
    for (std::size_t i = 0; i < net.b1.size(); ++i)
        m.values[m.b1_offset() + i] = float(net.b1[i]) / network_qa;
    for (std::size_t i = 0; i < net.w2.size(); ++i)
        m.values[m.w2_offset() + i] = float(net.w2[i]) / network_qb;
    for (std::size_t b = 0; b < net.b2.size(); ++b)
        m.values[m.b2_offset() + b] = float(net.b2[b]) / (network_qa * network_qb);
    return m;
}

std::vector<chessboard> sample_boards() {
    std::vector<chessboard> boards;
    for (char const* fen : {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
                            testing::kiwipete, "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
                            "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
                            "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
                            "4k3/8/8/8/8/8/8/4K2R b K - 0 1", "8/8/1k6/8/2pP4/8/5BK1/8 b - d3 0 1",
                            "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4"})
        boards.push_back(testing::board_from(fen));
    return boards;
}

// A network with weights of a trained one's size: accumulators spread over [0, 1] and past it, and
// output weights of either sign up to about 1, so that rounding errors have room to add up.
training::network_model spread_network(int hidden) {
    auto m = training::make_network(hidden, 11);
    training::splitmix_random rng{3};
    for (std::size_t i = 0; i < m.w2_offset(); ++i)
        m.values[i] = rng.uniform(0.12f) + (i >= m.b1_offset() ? 0.3f : 0.0f);
    for (std::size_t i = m.w2_offset(); i < m.b2_offset(); ++i) m.values[i] = rng.uniform(1.0f);
    for (int b = 0; b < network_output_buckets; ++b)
        m.values[m.b2_offset() + std::size_t(b)] = 0.05f - 0.02f * float(b);
    training::clip_network(m);
    return m;
}

TEST(NetworkFile, IntegerEvaluationIsTheQuantisedWeightsExactly) {
    auto const net = quantise(spread_network(64));
    auto const same = dequantised(net);
    for (auto const& board : sample_boards()) {
        double const f = float_evaluation(same, board);
        int const q = quantised_evaluation(net, board);
        // Only the final divisions truncate: less than one centipawn, towards zero. (The float
        // sum, of evaluations up to thousands of centipawns, is itself off by a few thousandths.)
        EXPECT_LE(std::abs(q - f), 1.02) << write_fen(board) << ": " << q << " vs " << f;
        EXPECT_LE(std::abs(q), std::abs(f) + 0.02) << write_fen(board);
    }
}

// A network trained a little on the material balance of positions from random games: its
// evaluations reach several hundred centipawns, and its weights are a trained net's, not
// independent draws.
training::network_model trained_network(int hidden, std::vector<chessboard> const& boards) {
    std::vector<training::training_record> records;
    for (auto const& board : boards)
        records.push_back(training::encode_record(board, testing::material_balance(board), 1, 1));
    auto state = training::start_training(hidden, 4);
    training::network_training_settings settings;
    settings.lambda = 0;
    settings.batch = 64;
    settings.epochs = 10;
    settings.learning_rate = 0.01f;
    training::train_network(state, records, {}, settings, {});
    return state.model;
}

// The rounding of the weights costs a few centipawns: mostly W2's steps of 1/64, each neuron's
// error adding to the others' at random. Rounding down instead of to nearest, or a scale applied
// wrongly, would cost tens or hundreds.
TEST(NetworkFile, IntegerEvaluationFollowsTheFloatNetwork) {
    auto const boards = testing::random_game_positions(600, 9);
    auto const model = trained_network(32, boards);
    auto const net = quantise(model);
    double largest = 0, total_error = 0, largest_error = 0;
    for (auto const& board : boards) {
        double const f = float_evaluation(model, board);
        double const error = std::abs(quantised_evaluation(net, board) - f);
        total_error += error;
        largest_error = std::max(largest_error, error);
        largest = std::max(largest, std::abs(f));
    }
    EXPECT_LE(total_error / double(boards.size()), 6.0);
    // With output buckets each bucket's W2 learns from a share of the positions and ends larger,
    // so the worst position's rounding errors add up a little further.
    EXPECT_LE(largest_error, network_output_buckets > 1 ? 25.0 : 20.0);
    // A net whose every evaluation is near 0 would agree without showing anything.
    EXPECT_GT(largest, 400.0);
}

TEST(NetworkFile, IntegerEvaluationTakesTheSideToMove) {
    auto const model = spread_network(32);
    auto const net = quantise(model);
    auto const board = testing::board_from(testing::kiwipete);
    auto flipped =
        testing::board_from("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1");
    // Same pieces, other side to move: the two perspectives trade places.
    std::array<int, 32> w{}, b{};
    int const n = network_features(board, white, w);
    network_features(board, black, b);
    int const bucket = network_output_bucket(n);
    EXPECT_EQ(quantised_evaluation(net, board),
              quantised_evaluation(net, std::span(w.data(), std::size_t(n)),
                                   std::span(b.data(), std::size_t(n)), bucket));
    EXPECT_EQ(quantised_evaluation(net, flipped),
              quantised_evaluation(net, std::span(b.data(), std::size_t(n)),
                                   std::span(w.data(), std::size_t(n)), bucket));
    EXPECT_NE(quantised_evaluation(net, board), quantised_evaluation(net, flipped));
}

// Each output bucket's bias alone: a net of no weights scores a position by its material's bucket.
// (Multiples of 5 centipawns are whole numbers of QA * QB / scale = 40.8 steps.)
TEST(NetworkFile, TheMaterialPicksTheOutputBucket) {
    auto net = zero_network();
    for (int b = 0; b < network_output_buckets; ++b)
        net.b2[std::size_t(b)] = (10 + 15 * b) * network_qa * network_qb / network_scale;
    std::vector<std::string> const fens{
        std::string(start_position_fen), testing::kiwipete,
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", "4k3/8/8/8/8/8/8/4K2R b K - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1"};
    for (auto const& fen : fens) {
        auto const board = testing::board_from(fen);
        int const bucket = network_output_bucket(board.occupied().count());
        EXPECT_EQ(quantised_evaluation(net, board), 10 + 15 * bucket) << fen;
    }
}

} // namespace
} // namespace varnel::eval
