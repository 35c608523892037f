// The neighbourhood filters on a 4000 x 3000 photograph-like image (smooth
// gradients plus noise), each with its history step and effect frame, beside
// a memcpy of the image's bytes timed alternately in the same run
// (x_memcpy = effect time / memcpy time). The radius sweeps show how the cost
// grows with the window: Blur and the rank filters should stay flat,
// GaussianBlur grows with its count of distinct ring weights (one box sum each).
//
// Each iteration undoes its effect afterwards, so every run sees the same
// input and the history step reuses its ring slot.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <vector>

#include "bench/BenchSupport.h"
#include "effects/Effects.h"
#include "engine/ImageEngine.h"

namespace {

using E = orv::CImageEngine;
using orv::bench::TimeAgainstMemcpy;
#define FILTER_BENCH(name, call) \
    BENCHMARK_CAPTURE(TimeAgainstMemcpy, name, [](E& e) { call; })->Unit(benchmark::kMillisecond)->UseManualTime()

const std::int32_t Kernel3[9] = {1, 2, 1, 0, 4, 0, -1, -2, -1};
const std::int32_t Kernel5[25] = {1, 0, 2, 0, 1, 0, 3, 0, 3, 0, 2, 0, 8, 0, 2, 0, 3, 0, 3, 0, 1, 0, 2, 0, 1};

FILTER_BENCH(Emboss, orv::fx::Emboss(e, 3, 1));
FILTER_BENCH(Blur_r1, orv::fx::Blur(e, 1));
FILTER_BENCH(Blur_r4, orv::fx::Blur(e, 4));
FILTER_BENCH(Blur_r16, orv::fx::Blur(e, 16));
FILTER_BENCH(Blur_r64, orv::fx::Blur(e, 64));
FILTER_BENCH(Average_0_2, orv::fx::Average(e, 0, 2));
FILTER_BENCH(GaussianBlur_r1, orv::fx::GaussianBlur(e, 1, 1));
FILTER_BENCH(GaussianBlur_r4, orv::fx::GaussianBlur(e, 4, 1));
FILTER_BENCH(GaussianBlur_r16, orv::fx::GaussianBlur(e, 16, 1));
FILTER_BENCH(SmartBlur_2_30, orv::fx::SmartBlur(e, 2, 30));
FILTER_BENCH(SharpenEdge_20, orv::fx::SharpenEdge(e, 20));
FILTER_BENCH(Sharpen, orv::fx::Sharpen(e));
FILTER_BENCH(Laplas, orv::fx::Laplas(e));
FILTER_BENCH(Sobel, orv::fx::Sobel(e, 0));
FILTER_BENCH(UserEffect_3x3, orv::fx::UserEffect(e, Kernel3, 3));
FILTER_BENCH(UserEffect_5x5, orv::fx::UserEffect(e, Kernel5, 5));
FILTER_BENCH(Minimal_r1, orv::fx::Minimal(e, 1));
FILTER_BENCH(Minimal_r4, orv::fx::Minimal(e, 4));
FILTER_BENCH(Minimal_r16, orv::fx::Minimal(e, 16));
FILTER_BENCH(Maximal_r1, orv::fx::Maximal(e, 1));
FILTER_BENCH(Maximal_r4, orv::fx::Maximal(e, 4));
FILTER_BENCH(Maximal_r16, orv::fx::Maximal(e, 16));
FILTER_BENCH(Median_r1, orv::fx::Median(e, 1));  // the 3 x 3 selection network
FILTER_BENCH(Median_r2, orv::fx::Median(e, 2));  // from here on the sliding histograms
FILTER_BENCH(Median_r4, orv::fx::Median(e, 4));
FILTER_BENCH(Median_r16, orv::fx::Median(e, 16));

}  // namespace
