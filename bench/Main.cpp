// The benchmarks' main: Google Benchmark's flags, and --threads=N to cap the
// cores the effects use (1 for single-thread figures; 0, the default, is all).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "platform/imaging/Parallel.h"

int main(int argc, char** argv) {
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--threads=", 10) == 0) {
            orv::img::SetMaxThreads(std::atoi(argv[i] + 10));
            continue;
        }
        argv[kept++] = argv[i];
    }
    argc = kept;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
