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
#include "effects/Effects.h"
#include "engine/ImageEngine.h"
#include "platform/crt/Crt.h"

namespace {

using E = orv::CImageEngine;
using orv::bench::TimeAgainstMemcpy;
#define POINT_BENCH(name, call) \
    BENCHMARK_CAPTURE(TimeAgainstMemcpy, name, [](E& e) { call; })->Unit(benchmark::kMillisecond)->UseManualTime()

POINT_BENCH(Desaturate, orv::fx::Desaturate(e));
POINT_BENCH(Saturate, orv::fx::Saturate(e, 150));
POINT_BENCH(Contrast, orv::fx::Contrast(e, 130));
POINT_BENCH(Brightness, orv::fx::Brightness(e, 20, -10, 30));
POINT_BENCH(Temperature, orv::fx::Temperature(e, 30));
POINT_BENCH(Lightness, orv::fx::Lightness(e, 90, 110, 120));
POINT_BENCH(NoiseGrey, orv::fx::Noise(e, 0, 40));
POINT_BENCH(NoiseColour, orv::fx::Noise(e, 1, 40));
POINT_BENCH(Invert, orv::fx::Invert(e));
POINT_BENCH(Monochrome, orv::fx::Monochrome(e, 128, 0xFFFFFFFFu, 0xFF000000u));
POINT_BENCH(Hue, orv::fx::Hue(e, 200, 120, 60));
POINT_BENCH(Sepia, orv::fx::Sepia(e));
POINT_BENCH(Gamma, orv::fx::Gamma(e, 1.8));
POINT_BENCH(Autocolor, orv::fx::Autocolor(e));
POINT_BENCH(Autocontrast, orv::fx::Autocontrast(e));
POINT_BENCH(Autolevels, orv::fx::Autolevels(e));

// The bare history step, for reading the numbers above: what is left of an
// effect's time once its copy is taken away.
POINT_BENCH(HistoryStepOnly, e.PushHistory());

}  // namespace
