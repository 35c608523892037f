// The point effects (colour adjustments, automatic corrections) on a 4000 x
// 3000 image, each with its history step, beside a memcpy of the image's
// bytes timed alternately in the same run. Target: at most 3 x memcpy.
//
// Each iteration undoes its effect afterwards (Undo copies nothing), so
// every run sees the same input and the history step reuses its ring slot,
// as it does in a long editing session.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <vector>

#include "engine/ImageEngine.h"
#include "platform/crt/Crt.h"

namespace {

constexpr int W = 4000, H = 3000;

// A photograph-like spread of values, not a uniform image whose lookups
// would all hit the same table entry.
void FillImage(orv::CImageEngine& e) {
    e.NewImage(W, H);
    e.LockPixels();
    auto* px = reinterpret_cast<std::uint32_t*>(e.Pixels);
    std::uint32_t state = 2463534242u;
    for (std::size_t i = 0; i < static_cast<std::size_t>(W) * H; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        px[i] = 0xFF000000u | (state & 0x00FFFFFFu);
    }
    e.UnlockPixels();
    for (int i = 0; i < orv::CImageEngine::HistorySize; ++i) e.PushHistory();  // every slot holds a bitmap
}

void PointEffect(benchmark::State& state, const std::function<void(orv::CImageEngine&)>& effect) {
    orv::CImageEngine e;
    FillImage(e);
    orv::crt::SeedRand(1);
    std::vector<std::uint8_t> a(static_cast<std::size_t>(W) * H * 4, 1), b(a.size(), 2);
    double effectSeconds = 0, copySeconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        effect(e);
        benchmark::ClobberMemory();
        const auto t1 = std::chrono::steady_clock::now();
        std::memcpy(b.data(), a.data(), a.size());
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
        const auto t2 = std::chrono::steady_clock::now();
        e.Undo();
        const double seconds = std::chrono::duration<double>(t1 - t0).count();
        effectSeconds += seconds;
        copySeconds += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(seconds);
    }
    state.counters["x_memcpy"] = copySeconds > 0 ? effectSeconds / copySeconds : 0;
    state.counters["memcpy_ms"] = state.iterations() > 0 ? copySeconds * 1e3 / static_cast<double>(state.iterations()) : 0;
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(W) * H * 4);
}

using E = orv::CImageEngine;
#define POINT_BENCH(name, call) \
    BENCHMARK_CAPTURE(PointEffect, name, [](E& e) { call; })->Unit(benchmark::kMillisecond)->UseManualTime()

POINT_BENCH(Desaturate, e.Desaturate());
POINT_BENCH(Saturate, e.Saturate(150));
POINT_BENCH(Contrast, e.Contrast(130));
POINT_BENCH(Brightness, e.Brightness(20, -10, 30));
POINT_BENCH(Temperature, e.Temperature(30));
POINT_BENCH(Lightness, e.Lightness(90, 110, 120));
POINT_BENCH(NoiseGrey, e.Noise(0, 40));
POINT_BENCH(NoiseColour, e.Noise(1, 40));
POINT_BENCH(Invert, e.Invert());
POINT_BENCH(Monochrome, e.Monochrome(128, 0xFFFFFFFFu, 0xFF000000u));
POINT_BENCH(Hue, e.Hue(200, 120, 60));
POINT_BENCH(Sepia, e.Sepia());
POINT_BENCH(Gamma, e.Gamma(1.8));
POINT_BENCH(Autocolor, e.Autocolor());
POINT_BENCH(Autocontrast, e.Autocontrast());
POINT_BENCH(Autolevels, e.Autolevels());

// The bare history step, for reading the numbers above: what is left of an
// effect's time once its copy is taken away.
POINT_BENCH(HistoryStepOnly, e.PushHistory());

}  // namespace
