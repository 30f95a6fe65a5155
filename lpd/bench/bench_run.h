// The main of an LPD benchmark: the benchmarks run only after a set-up that succeeded.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>

namespace lpdbench {

// Runs the benchmarks after a set-up that succeeded. A failed set-up (no peer, no root) is
// reported and still ends with 0, so that a machine without the peer does not fail a bench run.
template <class TearDown>
int run_benchmarks(bool set_up, const char* set_up_failed, int& argc, char** argv,
                   TearDown tear_down) {
    if (!set_up) {
        std::fprintf(stderr, "%s\n", set_up_failed);
        tear_down();
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    tear_down();
    return 0;
}

} // namespace lpdbench
