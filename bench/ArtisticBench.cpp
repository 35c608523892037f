// The artistic, distortion, mosaic and scatter effects on a 12-megapixel
// photo-like image, each timed alternately with a memcpy of the image's bytes
// in the same run; x_memcpy is the ratio of the two. Every effect includes
// its history step and its frame (scratch image and composite), as a host
// call pays them.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "bench/BenchSupport.h"
#include "effects/Effects.h"
#include "engine/ImageEngine.h"

namespace {

#define ART_BENCH(Name, Call)                                                              \
    void BM_##Name(benchmark::State& state) {                                               \
        orv::bench::TimeAgainstMemcpy(state, [](orv::CImageEngine& e) { Call; });                        \
    }                                                                                       \
    BENCHMARK(BM_##Name)->Unit(benchmark::kMillisecond)->UseManualTime()

ART_BENCH(Aquarelle1, orv::fx::Aquarelle(e, 1));
ART_BENCH(Glow200_8_5, orv::fx::Glow(e, 200, 8, 5));
ART_BENCH(GlowingEdge60_4_5, orv::fx::GlowingEdge(e, 60, 4, 5));
ART_BENCH(SoftFocus2, orv::fx::SoftFocus(e, 2, 300, 400, 2000, 1500));
ART_BENCH(FocalBW, orv::fx::FocalBW(e, 300, 400, 2000, 1500));
ART_BENCH(Twirl90, orv::fx::Twirl(e, 90));
ART_BENCH(MosaicCentre5, orv::fx::Mosaic(e, 0, 5));
ART_BENCH(MosaicAverage5, orv::fx::Mosaic(e, 1, 5));
ART_BENCH(Diffuse3, orv::fx::Diffuse(e, 3));

}  // namespace
