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
#include "engine/ImageEngine.h"

namespace {

#define ART_BENCH(Name, Call)                                                              \
    void BM_##Name(benchmark::State& state) {                                               \
        orv::bench::TimeAgainstMemcpy(state, [](orv::CImageEngine& e) { Call; });                        \
    }                                                                                       \
    BENCHMARK(BM_##Name)->Unit(benchmark::kMillisecond)->UseManualTime()

ART_BENCH(Aquarelle1, e.Aquarelle(1));
ART_BENCH(Glow200_8_5, e.Glow(200, 8, 5));
ART_BENCH(GlowingEdge60_4_5, e.GlowingEdge(60, 4, 5));
ART_BENCH(SoftFocus2, e.SoftFocus(2, 300, 400, 2000, 1500));
ART_BENCH(FocalBW, e.FocalBW(300, 400, 2000, 1500));
ART_BENCH(Twirl90, e.Twirl(90));
ART_BENCH(MosaicCentre5, e.Mosaic(0, 5));
ART_BENCH(MosaicAverage5, e.Mosaic(1, 5));
ART_BENCH(Diffuse3, e.Diffuse(3));

}  // namespace
