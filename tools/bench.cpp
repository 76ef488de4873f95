// The search's signature (search/bench.h): prints the time, the nodes per second and, on its last
// line, the total node count.
//
// Usage: morvath-bench [DEPTH [LINES]]   (default depth 11, one line)
#include "search/bench.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    int const depth = argc > 1 ? std::atoi(argv[1]) : 11;
    // Several lines per search (MultiPV) show what analysis costs against one.
    int const lines = argc > 2 ? std::atoi(argv[2]) : 1;
    // Depth 0 would mean the deepest search there is: a bench that never ends.
    if (depth <= 0 || lines <= 0 || lines > 256) {
        std::fprintf(stderr, "usage: %s [DEPTH [LINES]]   (DEPTH at least 1, LINES 1 to 256)\n",
                     argv[0]);
        return 2;
    }
    auto const result = varnel::engine::run_bench(unsigned(depth), unsigned(lines));
    long long const ms = result.milliseconds;
    std::printf("positions %zu depth %d%s time %lld ms nps %llu\n",
                varnel::engine::bench_positions().size(), depth,
                lines > 1 ? (" lines " + std::to_string(lines)).c_str() : "", ms,
                static_cast<unsigned long long>(result.nodes * 1000 /
                                                static_cast<unsigned long long>(ms > 0 ? ms : 1)));
    std::printf("nodes %llu\n", static_cast<unsigned long long>(result.nodes));
    return 0;
}
