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

#include "bench/BenchSupport.h"
#include "engine/ImageEngine.h"
#include "platform/crt/Crt.h"

namespace {

using E = orv::CImageEngine;
using orv::bench::TimeAgainstMemcpy;
#define POINT_BENCH(name, call) \
    BENCHMARK_CAPTURE(TimeAgainstMemcpy, name, [](E& e) { call; })->Unit(benchmark::kMillisecond)->UseManualTime()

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
