// Minimal, Maximal and the local ranges on the 4000 x 3000 photo.
//
// Effect rows: the members with their history step (beside a memcpy, as in
// bench/NeighbourhoodBench.cpp, which has radii 1, 4 and 16), here radii 2,
// 3 and 64. Kernel rows: the filter alone into a buffer, by radius and
// schedule (bands: both passes per block of rows; strips: the column pass in
// strips, then the rows in place), and the ranges SmartBlur and SharpenEdge
// take. The radius sweeps should stay nearly flat.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "bench/BenchSupport.h"
#include "effects/Effects.h"
#include "effects/Extrema.h"
#include "engine/ImageEngine.h"
#include "platform/crt/Simd.h"

namespace {

using E = orv::CImageEngine;
using orv::bench::TimeAgainstMemcpy;
using orv::fx::ExtremaSchedule;

#define EXTREMA_EFFECT(name, call) \
    BENCHMARK_CAPTURE(TimeAgainstMemcpy, name, [](E& e) { call; })->Unit(benchmark::kMillisecond)->UseManualTime()

EXTREMA_EFFECT(Minimal_r2, orv::fx::Minimal(e, 2));
EXTREMA_EFFECT(Minimal_r3, orv::fx::Minimal(e, 3));
EXTREMA_EFFECT(Minimal_r64, orv::fx::Minimal(e, 64));
EXTREMA_EFFECT(Maximal_r2, orv::fx::Maximal(e, 2));
EXTREMA_EFFECT(Maximal_r64, orv::fx::Maximal(e, 64));

// The photo's pixels, made once.
const std::vector<std::uint32_t>& Photo() {
    static const std::vector<std::uint32_t> pixels = [] {
        E e;
        orv::bench::LoadPhoto(e);
        const std::vector<std::uint8_t> bytes = e.ImageBytes();
        std::vector<std::uint32_t> p(bytes.size() / 4);
        std::memcpy(p.data(), bytes.data(), bytes.size());
        return p;
    }();
    return pixels;
}

void ExtremumKernel(benchmark::State& state) {
    const std::vector<std::uint32_t>& p = Photo();
    const orv::fx::SourceImage src{p.data(), orv::bench::Width, orv::bench::Height};
    std::vector<std::uint32_t> out(p.size());
    const auto schedule = static_cast<ExtremaSchedule>(state.range(1));
    orv::bench::TimeBesideMemcpy(state, p.size() * 4, [&] {
        orv::fx::ExtremumFilter<orv::fx::MinOp>(src, out.data(), state.range(0), schedule);
    });
}
BENCHMARK(ExtremumKernel)
    ->ArgNames({"r", "schedule"})
    ->ArgsProduct({{1, 2, 4, 5, 16, 64, 400}, {static_cast<int>(ExtremaSchedule::Bands), static_cast<int>(ExtremaSchedule::Strips)}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

void LocalRangesKernel(benchmark::State& state) {
    const std::vector<std::uint32_t>& p = Photo();
    const orv::fx::SourceImage src{p.data(), orv::bench::Width, orv::bench::Height};
    orv::bench::TimeBesideMemcpy(state, p.size() * 4, [&] {
        benchmark::DoNotOptimize(orv::fx::LocalRanges(src, state.range(0)));
    });
}
BENCHMARK(LocalRangesKernel)->ArgName("r")->Arg(1)->Arg(2)->Arg(16)->Unit(benchmark::kMillisecond)->UseManualTime();

// The filter on 24 rows of the photo, which stay in cache: the kernels' own
// speed at each instruction set (0 SSE2, 1 AVX2, 2 AVX-512, as far as the
// processor has them).
void ExtremumInCache(benchmark::State& state) {
    const std::vector<std::uint32_t>& p = Photo();
    const int h = 24;
    const orv::fx::SourceImage src{p.data(), orv::bench::Width, h};
    std::vector<std::uint32_t> out(static_cast<std::size_t>(orv::bench::Width) * h);
    const orv::simd::ScopedLevel level(static_cast<orv::simd::Level>(state.range(1)));
    for (auto _ : state)
        orv::fx::ExtremumFilter<orv::fx::MinOp>(src, out.data(), state.range(0), ExtremaSchedule::Bands);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(out.size()) * 4);
}
BENCHMARK(ExtremumInCache)->ArgNames({"r", "level"})->ArgsProduct({{1, 2, 3, 4, 16}, {0, 1, 2}});

}  // namespace
