// GaussianBlur on the 4000 x 3000 photo-like image, with its history step,
// beside a memcpy of the image (x_memcpy = effect time / memcpy time): the
// radius sweep r = 1, 4, 16, 64 at B = 1 (the cost grows by one box sum per
// ring of distinct weight), and B large enough that the weight total leaves
// the exact range of doubles and the sums go 64-bit.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/BenchSupport.h"
#include "effects/Effects.h"
#include "engine/ImageEngine.h"

namespace {

using E = orv::CImageEngine;
using orv::bench::TimeAgainstMemcpy;
#define GAUSS_BENCH(name, call) \
    BENCHMARK_CAPTURE(TimeAgainstMemcpy, name, [](E& e) { call; })->Unit(benchmark::kMillisecond)->UseManualTime()

GAUSS_BENCH(Gaussian_r1, orv::fx::GaussianBlur(e, 1, 1));
GAUSS_BENCH(Gaussian_r4, orv::fx::GaussianBlur(e, 4, 1));
GAUSS_BENCH(Gaussian_r16, orv::fx::GaussianBlur(e, 16, 1));
GAUSS_BENCH(Gaussian_r64, orv::fx::GaussianBlur(e, 64, 1));
GAUSS_BENCH(Gaussian_r16_b1000, orv::fx::GaussianBlur(e, 16, 1000));
GAUSS_BENCH(Gaussian_r64_bmax, orv::fx::GaussianBlur(e, 64, 2147483647));

}  // namespace
