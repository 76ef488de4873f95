// The search's signature (search/bench.h): prints the time, the nodes per second and, on its last
// line, the total node count.
//
// Usage: morvath-bench [DEPTH [LINES]]   (default depth 10, one line)
#include "search/bench.h"
#include "app/bench_report.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    int const depth = argc > 1 ? std::atoi(argv[1]) : int(varnel::engine::default_bench_depth);
    // Several lines per search (MultiPV) show what analysis costs against one.
    int const lines = argc > 2 ? std::atoi(argv[2]) : 1;
    // Depth 0 would mean the deepest search there is: a bench that never ends.
    if (depth <= 0 || lines <= 0 || lines > 256) {
        std::fprintf(stderr, "usage: %s [DEPTH [LINES]]   (DEPTH at least 1, LINES 1 to 256)\n",
                     argv[0]);
        return 2;
    }
    auto const result = varnel::engine::run_bench(unsigned(depth), unsigned(lines));
    std::fputs(varnel::app::bench_report(result, unsigned(depth), unsigned(lines)).c_str(), stdout);
    return 0;
}
