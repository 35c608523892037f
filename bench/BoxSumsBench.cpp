// The box sums on their own, without the history step and the effect frame:
// BoxKernelPass (Blur's box) and LineMeanPass (BlurMotion's lines) from the
// 4000 x 3000 photo into a target of the same size, at each instruction set
// (level 0 SSE2, 1 AVX2, 2 AVX-512; capped at what the processor has) and
// over the radius, beside a memcpy of the image's bytes. --threads=1 gives the
// one-core figures. The effects with their frame: NeighbourhoodBench.cpp
// (Blur_r*) and DirectionalBlursBench.cpp (BM_BlurMotion).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "bench/BenchSupport.h"
#include "effects/BoxLines.h"
#include "effects/BoxSums.h"
#include "engine/ImageEngine.h"
#include "platform/crt/Simd.h"

namespace {

constexpr int W = orv::bench::Width, H = orv::bench::Height;

// The photo's pixels, made once.
const std::vector<std::uint32_t>& Photo() {
    static const std::vector<std::uint32_t> pixels = [] {
        orv::CImageEngine e;
        orv::bench::LoadPhoto(e);
        std::vector<std::uint32_t> copy(static_cast<std::size_t>(W) * H);
        e.RunEffect([&](const std::uint32_t* source, std::uint32_t*, int width, int height) {
            std::memcpy(copy.data(), source, static_cast<std::size_t>(width) * height * 4);
        });
        return copy;
    }();
    return pixels;
}

template <class Pass>
void TimePass(benchmark::State& state, int level, const Pass& pass) {
    const orv::simd::ScopedLevel cap(static_cast<orv::simd::Level>(level));
    const std::vector<std::uint32_t>& photo = Photo();
    std::vector<std::uint32_t> target(photo.size(), 0u);
    const orv::fx::SourceImage src{photo.data(), W, H};
    pass(src, target.data());  // every page of the target mapped before timing
    orv::bench::TimeBesideMemcpy(state, photo.size() * 4, [&] { pass(src, target.data()); });
}

// Args: radius, level.
void BM_BoxKernel(benchmark::State& state) {
    const std::int64_t r = state.range(0);
    TimePass(state, static_cast<int>(state.range(1)), [r](const orv::fx::SourceImage& src, std::uint32_t* dst) {
        orv::fx::BoxKernelPass(src, dst, r, 1, orv::fx::EveryPixel{});
    });
}
BENCHMARK(BM_BoxKernel)
    ->ArgNames({"radius", "level"})
    ->ArgsProduct({{1, 4, 16, 64}, {0, 1, 2}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Average's centre weight: the weighted quotient. Args: level.
void BM_BoxKernelWeighted(benchmark::State& state) {
    TimePass(state, static_cast<int>(state.range(0)), [](const orv::fx::SourceImage& src, std::uint32_t* dst) {
        orv::fx::BoxKernelPass(src, dst, 2, 0, orv::fx::EveryPixel{});
    });
}
BENCHMARK(BM_BoxKernelWeighted)->ArgNames({"level"})->DenseRange(0, 2)->UseManualTime()->Unit(benchmark::kMillisecond);

// Args: direction (0 row, 1 down-right, 2 column, 3 down-left), radius, level.
void BM_LineMean(benchmark::State& state) {
    static constexpr orv::fx::BoxLine lines[] = {orv::fx::BoxLine::Row, orv::fx::BoxLine::DownRight,
                                                 orv::fx::BoxLine::Column, orv::fx::BoxLine::DownLeft};
    const orv::fx::BoxLine line = lines[state.range(0)];
    const std::int64_t r = state.range(1);
    TimePass(state, static_cast<int>(state.range(2)), [=](const orv::fx::SourceImage& src, std::uint32_t* dst) {
        orv::fx::LineMeanPass(src, dst, r, line);
    });
}
BENCHMARK(BM_LineMean)
    ->ArgNames({"direction", "radius", "level"})
    ->ArgsProduct({{0, 1, 2, 3}, {1, 4, 16, 200}, {0, 1, 2}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
