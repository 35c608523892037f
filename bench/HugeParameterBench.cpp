// Effects whose parameter reaches far beyond the image: the largest radius or
// pass count on a 64 x 64 image. Their cost must follow the image, not the
// parameter (GaussianBlur's far rings in closed form, Glow's normalising sum
// bracketed instead of added up 2^31 times, SoftFocus stopping once a pass
// changes nothing); beside each the same effect at a parameter that just
// covers the image, for comparison.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "effects/Effects.h"
#include "engine/ImageEngine.h"

namespace {

constexpr int Side = 64;
constexpr std::int32_t Max32 = 2147483647;

// Gradients with grain and a few bright spots, reloaded before every run.
std::vector<std::uint8_t> SmallPicture() {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(Side) * Side * 4);
    std::uint32_t state = 12345;
    for (int y = 0; y < Side; ++y)
        for (int x = 0; x < Side; ++x) {
            state = state * 1664525u + 1013904223u;
            const int grain = static_cast<int>(state >> 28) - 8;
            const bool spot = (x * 7 + y * 3) % 23 == 0;
            std::uint8_t* p = &bytes[(static_cast<std::size_t>(y) * Side + x) * 4];
            p[0] = static_cast<std::uint8_t>(spot ? 250 : 60 + 2 * y + grain);
            p[1] = static_cast<std::uint8_t>(spot ? 245 : 40 + 3 * x + grain);
            p[2] = static_cast<std::uint8_t>(spot ? 255 : 90 + x + y / 2);
            p[3] = 255;
        }
    return bytes;
}

void TimeOnSmallPicture(benchmark::State& state, const std::function<void(orv::CImageEngine&)>& edit) {
    static const std::vector<std::uint8_t> picture = SmallPicture();
    orv::CImageEngine e;
    for (auto _ : state) {
        state.PauseTiming();
        e.LoadFromImageArray(picture.data(), picture.size(), Side, Side);
        state.ResumeTiming();
        edit(e);
    }
}

using E = orv::CImageEngine;
#define HUGE_BENCH(name, call) \
    BENCHMARK_CAPTURE(TimeOnSmallPicture, name, [](E& e) { call; })->Unit(benchmark::kMillisecond)

HUGE_BENCH(GaussianBlur_r63, orv::fx::GaussianBlur(e, 63, 1));
HUGE_BENCH(GaussianBlur_rMax_B1, orv::fx::GaussianBlur(e, Max32, 1));
HUGE_BENCH(GaussianBlur_rMax_BMax, orv::fx::GaussianBlur(e, Max32, Max32));
HUGE_BENCH(Glow_r90, orv::fx::Glow(e, 200, 90, 1000));
HUGE_BENCH(Glow_rMax, orv::fx::Glow(e, 200, Max32, 1000));
HUGE_BENCH(GlowingEdge_rMax, orv::fx::GlowingEdge(e, 60, Max32, Max32));
HUGE_BENCH(SoftFocus_3, orv::fx::SoftFocus(e, 3, 4, 8, 32, 32));
HUGE_BENCH(SoftFocus_nMax, orv::fx::SoftFocus(e, Max32, 4, 8, 32, 32));

}  // namespace
