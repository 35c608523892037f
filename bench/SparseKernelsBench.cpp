// The weighted kernels and Emboss on the 4000 x 3000 photo, beside a memcpy
// of the image's bytes timed alternately in the same run: the effects with
// their history step (the rest of the family is in NeighbourhoodBench.cpp),
// and the kernel passes alone at each instruction set, so the vector rows
// can be compared level by level.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "bench/BenchSupport.h"
#include "effects/Effects.h"
#include "effects/NeighbourhoodFilters.h"
#include "engine/ImageEngine.h"
#include "platform/crt/Simd.h"

namespace {

using E = orv::CImageEngine;
using orv::bench::TimeAgainstMemcpy;
#define KERNEL_BENCH(name, call) \
    BENCHMARK_CAPTURE(TimeAgainstMemcpy, name, [](E& e) { call; })->Unit(benchmark::kMillisecond)->UseManualTime()

// Sums of 32 bits: weights 100 .. 400 (divisor 1200), and the usual 5 x 5
// Gaussian of total 273.
const std::int32_t Wide3[9] = {100, 200, 100, 0, 400, 0, 100, 200, 100};
const std::int32_t Gauss5[25] = {1, 4, 7, 4, 1, 4, 16, 26, 16, 4, 7, 26, 41, 26, 7, 4, 16, 26, 16, 4, 1, 4, 7, 4, 1};
const std::int32_t Sparse5[25] = {1, 0, 2, 0, 1, 0, 3, 0, 3, 0, 2, 0, 8, 0, 2, 0, 3, 0, 3, 0, 1, 0, 2, 0, 1};
const std::int32_t Sobel0[9] = {-1, -2, -1, 0, 0, 0, 1, 2, 1};

KERNEL_BENCH(Sobel_1, orv::fx::Sobel(e, 1));
KERNEL_BENCH(Sobel_2, orv::fx::Sobel(e, 2));
KERNEL_BENCH(Sobel_3, orv::fx::Sobel(e, 3));
KERNEL_BENCH(UserEffect_3x3_wide, orv::fx::UserEffect(e, Wide3, 3));
KERNEL_BENCH(UserEffect_5x5_gauss273, orv::fx::UserEffect(e, Gauss5, 5));
KERNEL_BENCH(Emboss_1_4, orv::fx::Emboss(e, 1, 4));
KERNEL_BENCH(Emboss_10_6, orv::fx::Emboss(e, 10, 6));

// KernelPass alone, source and target buffers of the photo's size, capped
// at one instruction set.
void KernelPassAtLevel(benchmark::State& state, orv::simd::Level level, const std::int32_t* kernel, int n) {
    E e;
    orv::bench::LoadPhoto(e);
    const std::vector<std::uint8_t> bytes = e.ImageBytes();
    std::vector<std::uint32_t> source(bytes.size() / 4), target(source.size());
    std::memcpy(source.data(), bytes.data(), bytes.size());
    const orv::fx::SourceImage src{source.data(), orv::bench::Width, orv::bench::Height};
    const orv::simd::ScopedLevel cap(level);
    orv::fx::KernelPass(src, target.data(), kernel, n);  // the target's pages
    orv::bench::TimeBesideMemcpy(state, bytes.size(), [&] { orv::fx::KernelPass(src, target.data(), kernel, n); });
}

#define PASS_BENCH(name, kernel, n)                                                                         \
    BENCHMARK_CAPTURE(KernelPassAtLevel, name##_base, orv::simd::Level::Base, kernel, n)                    \
        ->Unit(benchmark::kMillisecond)                                                                     \
        ->UseManualTime();                                                                                  \
    BENCHMARK_CAPTURE(KernelPassAtLevel, name##_avx2, orv::simd::Level::Avx2, kernel, n)                    \
        ->Unit(benchmark::kMillisecond)                                                                     \
        ->UseManualTime();                                                                                  \
    BENCHMARK_CAPTURE(KernelPassAtLevel, name##_avx512, orv::simd::Level::Avx512, kernel, n)                \
        ->Unit(benchmark::kMillisecond)                                                                     \
        ->UseManualTime()

PASS_BENCH(Sharpen, orv::fx::SharpenKernel, 3);
PASS_BENCH(Sobel_0, Sobel0, 3);
PASS_BENCH(Sparse_5x5, Sparse5, 5);
PASS_BENCH(Wide_3x3, Wide3, 3);
PASS_BENCH(Gauss273_5x5, Gauss5, 5);

}  // namespace
