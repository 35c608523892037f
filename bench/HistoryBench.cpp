// PushHistory beside a plain memcpy of the same bytes, in the same run. When
// the ring slot already holds a bitmap of the size, a history step should cost
// one copy (target: at most 1.3 x memcpy).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "engine/ImageEngine.h"

namespace {

constexpr int W = 4000, H = 3000;

void BM_Memcpy(benchmark::State& state) {
    std::vector<std::uint8_t> a(static_cast<std::size_t>(W) * H * 4, 1), b(a.size());
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size());
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(a.size()));
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);

// Times a history step and a memcpy of the same size alternately, so both see
// the same machine state, and reports their ratio.
void BM_PushHistoryReusedSlot(benchmark::State& state) {
    orv::CImageEngine e;
    e.NewImage(W, H);
    for (int i = 0; i < 8; ++i) e.PushHistory();  // fill the ring so every slot is reused
    std::vector<std::uint8_t> a(static_cast<std::size_t>(W) * H * 4, 1), b(a.size());
    double pushSeconds = 0, copySeconds = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        e.PushHistory();
        benchmark::ClobberMemory();
        auto t1 = std::chrono::steady_clock::now();
        std::memcpy(b.data(), a.data(), a.size());
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
        auto t2 = std::chrono::steady_clock::now();
        pushSeconds += std::chrono::duration<double>(t1 - t0).count();
        copySeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["x_memcpy"] = copySeconds > 0 ? pushSeconds / copySeconds : 0;
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(W) * H * 4);
}
BENCHMARK(BM_PushHistoryReusedSlot)->Unit(benchmark::kMillisecond);

void BM_PushHistoryFreshSlots(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        orv::CImageEngine e;
        e.NewImage(W, H);
        state.ResumeTiming();
        e.PushHistory();
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(W) * H * 4);
}
BENCHMARK(BM_PushHistoryFreshSlots)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

namespace {

// The fixed cost every source/target effect pays: history step, scratch
// image, and the composite back onto the image (the work itself is a copy).
void BM_EffectFrame(benchmark::State& state) {
    orv::CImageEngine e;
    e.NewImage(W, H);
    for (auto _ : state) {
        e.RunEffect([](const std::uint32_t* src, std::uint32_t* dst, int w, int h) {
            std::memcpy(dst, src, static_cast<std::size_t>(w) * h * 4);
        });
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_EffectFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
