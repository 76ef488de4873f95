#include "search/bench.h"

#include "board/fen.h"
#include "search/engine.h"
#include "search/search_settings.h"

#include <atomic>
#include <chrono>
#include <memory>

namespace varnel::engine {
namespace {

// Part of the signature: adding, dropping or editing an entry changes the total node count. Each
// entry must parse, since std::get in run_bench throws on any other result of read_fen.
constexpr std::string_view positions[] = {
    // Openings
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "rnbqkb1r/pppp1ppp/5n2/4p3/2B1P3/8/PPPP1PPP/RNBQK1NR w KQkq - 2 3",
    "r1bqkbnr/pppp1ppp/2n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 3",
    "rnbqkb1r/pp2pppp/3p1n2/8/3NP3/8/PPP2PPP/RNBQKB1R w KQkq - 1 5",
    "rnbqk2r/ppp1ppbp/3p1np1/8/2PPP3/2N5/PP3PPP/R1BQKBNR w KQkq - 1 5",
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
    "rnbqkbnr/pp3ppp/4p3/2ppP3/3P4/8/PPP2PPP/RNBQKBNR w KQkq c6 0 4",
    "rnbqkb1r/p1pp1ppp/1p2pn2/8/2PP4/5N2/PP2PPPP/RNBQKB1R w KQkq - 0 4",
    // Middle games
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8",
    "r2q1rk1/pp1bppbp/2np1np1/8/3NP3/2N1BP2/PPPQ2PP/R3KB1R w KQ - 3 9",
    "r1bq1rk1/ppp2ppp/2np1n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQ1RK1 w - - 0 7",
    "2rq1rk1/pp1bppbp/3p1np1/4n3/3NP3/1BN1BP2/PPPQ2PP/2KR3R w - - 9 13",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "r1b2rk1/2q1bppp/p2ppn2/1p6/3BPP2/2N2B2/PPPQ2PP/2KR3R w - - 0 13",
    "r2qr1k1/1b1nbppp/p2p1n2/1pp1p3/4P3/2PP1N1P/PPBN1PP1/R1BQR1K1 w - - 0 13",
    "3r1rk1/pp3pp1/2n1bq1p/2bpp3/2P5/2NPBNP1/PP3PBP/R2Q1RK1 w - - 0 14",
    "r1bqr1k1/pp1n1pbp/2pp1np1/4p3/2PPP3/2N1BP2/PP2N1PP/R2QKB1R w KQ - 4 9",
    "2r2rk1/1bqnbppp/p2ppn2/1p6/3NP3/1BN1BP2/PPPQ2PP/2KR3R w - - 2 13",
    "r2q1rk1/ppp2ppp/2n1bn2/2bpp3/4P3/2PP1N2/PP1NBPPP/R1BQ1RK1 w - - 2 7",
    // Tactical
    "r1bqkb1r/pppp1Qpp/2n2n2/4p3/2B1P3/8/PPPP1PPP/RNB1K1NR b KQkq - 0 4",
    "r1b1kb1r/pppp1ppp/5q2/4n3/3KP3/2N3PN/PPP4P/R1BQ1B1R b kq - 0 1",
    "2r3k1/pp3ppp/8/3R4/8/8/PPr2PPP/3R2K1 w - - 0 1",
    "r3r1k1/pp3pbp/1qp3p1/2B5/2BP2b1/Q1n2N2/P4PPP/3R1K1R b - - 0 17",
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
    "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/3P1N2/PPP2PPP/RNBQK2R w KQkq - 1 5",
    "1k1r4/pp1b1R2/3q2pp/4p3/2B5/4Q3/PPP2B2/2K5 b - - 0 1",
    "3r1k2/4npp1/1ppr3p/p6P/P2PPPP1/1NR5/5K2/2R5 w - - 0 1",
    "2q1rr1k/3bbnnp/p2p1pp1/2pPp3/PpP1P1P1/1P2BNNP/2BQ1PRK/7R b - - 0 1",
    "rnbqkb1r/p3pppp/1p6/2ppP3/3N4/2P5/PPP1QPPP/R1B1KB1R w KQkq - 0 1",
    // Endgames
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "8/8/8/8/5k2/8/4P3/4K3 w - - 0 1",
    "8/8/1p1k4/p1p5/P1P5/1P2K3/8/8 w - - 0 1",
    "8/5pk1/6p1/8/8/6P1/5PK1/3R4 w - - 0 1",
    "4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1",
    "8/8/4kpp1/3p1b2/p6P/2B5/6P1/6K1 b - - 0 47",
    "8/3k4/8/8/3KB3/8/8/4N3 w - - 0 1",
    "6k1/6p1/6Pp/ppp5/3pn2P/1P3K2/1PP2P2/3N4 b - - 0 1",
    "8/6pk/1p6/8/PP3p1p/5P2/4KP1q/3Q4 w - - 0 1",
    "5rk1/5ppp/8/8/8/8/5PPP/1R4K1 b - - 0 1",
};

// Keeps the node count of the latest report, which counts every node since the search began.
struct node_count final : search_sink {
    std::uint64_t nodes = 0;
    void depth_done(depth_report const& report) override { nodes = report.nodes; }
};

} // namespace

// The span views a static array, so it stays valid for the whole program.
std::span<std::string_view const> bench_positions() { return positions; }

bench_result run_bench(unsigned depth, unsigned lines, std::atomic<std::uint64_t> const* stops,
                       std::uint64_t issued_at) {
    // 32 MiB of cache: keep it off the stack.
    auto const engine = std::make_unique<morvath>();
    engine->multipv = lines;
    std::atomic<std::uint64_t> const never{0}; // without a counter every search runs to its depth
    stop_request const stop = stops ? stop_request{stops, issued_at} : stop_request{&never, 0};
    bench_result result;
    // The cache's memory comes fresh from the system, which hands out its pages as they are first
    // written: the first clear below would pay for every page of it, the allocation's cost rather
    // than the search's, and on a small bench a large share of its time. It is paid here, before
    // the clock starts.
    engine->forget();
    auto const start = std::chrono::steady_clock::now();
    for (auto fen : positions) {
        if ((result.stopped = stop.requested())) break;
        // The positions are this file's own, and a test reads every one of them.
        engine->board = std::get<chessboard>(read_fen(fen));
        engine->forget();
        search_settings settings;
        settings.depth = depth;
        node_count count;
        engine->search(go_control{stop, &count}, settings);
        result.nodes += count.nodes;
    }
    result.stopped = result.stopped || stop.requested(); // the last search may have been cut
    result.milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now() - start)
                              .count();
    return result;
}

} // namespace varnel::engine
