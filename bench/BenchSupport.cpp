#include "bench/BenchSupport.h"

#include <chrono>
#include <cstring>
#include <vector>

namespace orv::bench {

void TimeBesideMemcpy(benchmark::State& state, std::size_t bytes, const std::function<void()>& run,
                      const std::function<void()>& after) {
    std::vector<std::uint8_t> a(bytes, 1), b(bytes, 2);
    double runSeconds = 0, copySeconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        run();
        benchmark::ClobberMemory();
        const auto t1 = std::chrono::steady_clock::now();
        std::memcpy(b.data(), a.data(), a.size());
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
        const auto t2 = std::chrono::steady_clock::now();
        after();
        const double seconds = std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(seconds);
        runSeconds += seconds;
        copySeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["x_memcpy"] = copySeconds > 0 ? runSeconds / copySeconds : 0;
    state.counters["memcpy_ms"] =
        state.iterations() > 0 ? copySeconds * 1e3 / static_cast<double>(state.iterations()) : 0;
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

void TimeAgainstMemcpy(benchmark::State& state, const std::function<void(CImageEngine&)>& edit) {
    CImageEngine e;
    LoadPhoto(e);
    for (int i = 0; i < 2; ++i) {  // warm the ring slot and the scratch image
        edit(e);
        e.Undo();
    }
    TimeBesideMemcpy(state, static_cast<std::size_t>(Width) * Height * 4, [&] { edit(e); }, [&] { e.Undo(); });
}

}  // namespace orv::bench
