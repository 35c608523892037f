// The neighbourhood filters on a 4000 x 3000 photograph-like image (smooth
// gradients plus noise), each with its history step and effect frame, beside
// a memcpy of the image's bytes timed alternately in the same run
// (x_memcpy = effect time / memcpy time). The radius sweeps show how the cost
// grows with the window: Blur and the rank filters should stay flat,
// GaussianBlur grows linearly (one box sum per ring).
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
#include "engine/ImageEngine.h"

namespace {

using E = orv::CImageEngine;
using orv::bench::TimeAgainstMemcpy;
#define FILTER_BENCH(name, call) \
    BENCHMARK_CAPTURE(TimeAgainstMemcpy, name, [](E& e) { call; })->Unit(benchmark::kMillisecond)->UseManualTime()

const std::int32_t Kernel3[9] = {1, 2, 1, 0, 4, 0, -1, -2, -1};
const std::int32_t Kernel5[25] = {1, 0, 2, 0, 1, 0, 3, 0, 3, 0, 2, 0, 8, 0, 2, 0, 3, 0, 3, 0, 1, 0, 2, 0, 1};

FILTER_BENCH(Emboss, e.Emboss(3, 1));
FILTER_BENCH(Blur_r1, e.Blur(1));
FILTER_BENCH(Blur_r4, e.Blur(4));
FILTER_BENCH(Blur_r16, e.Blur(16));
FILTER_BENCH(Blur_r64, e.Blur(64));
FILTER_BENCH(Average_0_2, e.Average(0, 2));
FILTER_BENCH(GaussianBlur_r1, e.GaussianBlur(1, 1));
FILTER_BENCH(GaussianBlur_r4, e.GaussianBlur(4, 1));
FILTER_BENCH(GaussianBlur_r16, e.GaussianBlur(16, 1));
FILTER_BENCH(SmartBlur_2_30, e.SmartBlur(2, 30));
FILTER_BENCH(SharpenEdge_20, e.SharpenEdge(20));
FILTER_BENCH(Sharpen, e.Sharpen());
FILTER_BENCH(Laplas, e.Laplas());
FILTER_BENCH(Sobel, e.Sobel(0));
FILTER_BENCH(UserEffect_3x3, e.UserEffect(Kernel3, 3));
FILTER_BENCH(UserEffect_5x5, e.UserEffect(Kernel5, 5));
FILTER_BENCH(Minimal_r1, e.Minimal(1));
FILTER_BENCH(Minimal_r4, e.Minimal(4));
FILTER_BENCH(Minimal_r16, e.Minimal(16));
FILTER_BENCH(Maximal_r1, e.Maximal(1));
FILTER_BENCH(Maximal_r4, e.Maximal(4));
FILTER_BENCH(Maximal_r16, e.Maximal(16));
FILTER_BENCH(Median_r1, e.Median(1));  // the 3 x 3 selection network
FILTER_BENCH(Median_r2, e.Median(2));  // from here on the sliding histograms
FILTER_BENCH(Median_r4, e.Median(4));
FILTER_BENCH(Median_r16, e.Median(16));

}  // namespace
