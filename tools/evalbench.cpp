// morvath-evalbench: the speed of the static evaluation and of the exchange test.
//   morvath-evalbench [GAMES] [ROUNDS]   (defaults 40 and 200)
// Plays GAMES random games from the start (fixed seed, at most 160 plies each), then evaluates
// every position reached ROUNDS times. Prints evaluations per second, exchange tests per second,
// and a signature of all scores and answers, which every build variant must print alike.
#include "board/chessboard.h"
#include "board/cpu.h"
#include "eval/evaluation.h"
#include "eval/see.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

using namespace varnel;

std::vector<chessboard> random_game_positions(int games) {
    std::mt19937 rng(20261213);
    std::vector<chessboard> out;
    for (int g = 0; g < games; ++g) {
        chessboard b;
        b.setup(start_position_fen);
        for (int ply = 0; ply < 160; ++ply) {
            auto const moves = b.list_moves();
            if (moves.empty()) break;
            b.do_move(moves[rng() % moves.size()]);
            out.push_back(b);
        }
    }
    return out;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
    int const games = argc > 1 ? std::atoi(argv[1]) : 40;
    int const rounds = argc > 2 ? std::atoi(argv[2]) : 200;
    if (games <= 0 || rounds <= 0) {
        std::fprintf(stderr, "usage: %s [GAMES] [ROUNDS]\n", argv[0]);
        return 2;
    }
    auto const positions = random_game_positions(games);
    auto const params = eval::make_evaluation_parameters();

    // Signature: a running hash of every score, identical in every build variant.
    std::uint64_t signature = 1469598103934665603ull;
    for (auto const& b : positions) {
        int const score = eval::default_evaluation<int, eval::evaluation_parameters_t>(b, params);
        signature = (signature ^ std::uint32_t(score)) * 1099511628211ull;
    }
    std::vector<std::pair<std::size_t, move>> exchanges;
    for (std::size_t i = 0; i < positions.size(); ++i)
        for (move m : positions[i].list_moves()) exchanges.emplace_back(i, m);
    for (auto const& [i, m] : exchanges)
        signature = (signature ^ unsigned(eval::see(positions[i], m))) * 1099511628211ull;

    long long sink = 0;
    auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < rounds; ++r)
        for (auto const& b : positions)
            sink += eval::default_evaluation<int, eval::evaluation_parameters_t>(b, params);
    double const eval_seconds = seconds_since(start);

    int const see_rounds = rounds / 10 > 0 ? rounds / 10 : 1;
    start = std::chrono::steady_clock::now();
    for (int r = 0; r < see_rounds; ++r)
        for (auto const& [i, m] : exchanges) sink += eval::see(positions[i], m);
    double const see_seconds = seconds_since(start);

    double const evaluations = double(positions.size()) * rounds;
    double const tests = double(exchanges.size()) * see_rounds;
    std::printf("variant %s\n", cpu::variant_name);
    std::printf("positions %zu, exchange tests %zu\n", positions.size(), exchanges.size());
    std::printf("evaluations per second %.0f (%.0f ns each)\n", evaluations / eval_seconds,
                eval_seconds / evaluations * 1e9);
    std::printf("exchange tests per second %.0f (%.0f ns each)\n", tests / see_seconds,
                see_seconds / tests * 1e9);
    std::printf("checksum %lld\n", sink);
    std::printf("signature %016llx\n", static_cast<unsigned long long>(signature));
    return 0;
}
