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

#include "engine/ImageEngine.h"

namespace {

constexpr int W = 4000, H = 3000;

// Smooth colour gradients, fine grain, and a few bright highlights (close to
// 8 % of the pixels have every channel at 200 or more), so Glow has light to
// spread as it would on a photograph with sky and reflections.
void LoadPhoto(orv::CImageEngine& e) {
    e.NewImage(W, H);
    e.LockPixels();
    auto* px = reinterpret_cast<std::uint32_t*>(e.Pixels);
    std::uint32_t noise = 12345;
    const double spots[][3] = {{800, 600, 450}, {2600, 900, 650}, {3400, 2300, 400}, {1500, 2200, 350}};
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            noise = noise * 1664525u + 1013904223u;
            const int grain = static_cast<int>(noise >> 28) - 8;
            double r = 120 + 70 * std::sin(x / 410.0) * std::cos(y / 330.0);
            double g = 110 + 60 * std::cos(x / 270.0 + y / 520.0);
            double b = 100 + 80 * std::sin((x + y) / 640.0);
            for (const auto& s : spots) {
                const double d = std::hypot(x - s[0], y - s[1]);
                if (d < s[2]) {
                    const double k = 1.0 - d / s[2];
                    r += 330 * k;
                    g += 320 * k;
                    b += 310 * k;
                }
            }
            auto ch = [grain](double v) {
                const int c = static_cast<int>(v) + grain;
                return static_cast<std::uint32_t>(c < 0 ? 0 : c > 255 ? 255 : c);
            };
            px[static_cast<std::size_t>(y) * W + x] = 0xFF000000u | ch(r) << 16 | ch(g) << 8 | ch(b);
        }
    e.UnlockPixels();
}

void RunAgainstMemcpy(benchmark::State& state, const std::function<void(orv::CImageEngine&)>& effect) {
    orv::CImageEngine e;
    LoadPhoto(e);
    for (int i = 0; i < 2; ++i) {  // warm the ring slot that the effect reuses
        effect(e);
        e.Undo();
    }
    std::vector<std::uint8_t> a(static_cast<std::size_t>(W) * H * 4, 1), b(a.size());
    double effectSeconds = 0, copySeconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        effect(e);
        benchmark::ClobberMemory();
        const auto t1 = std::chrono::steady_clock::now();
        std::memcpy(b.data(), a.data(), a.size());
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
        const auto t2 = std::chrono::steady_clock::now();
        effectSeconds += std::chrono::duration<double>(t1 - t0).count();
        copySeconds += std::chrono::duration<double>(t2 - t1).count();
        // Back to the photograph, so every round works on the same input.
        state.PauseTiming();
        e.Undo();
        state.ResumeTiming();
    }
    state.counters["x_memcpy"] = copySeconds > 0 ? effectSeconds / copySeconds : 0;
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(W) * H * 4);
}

#define ART_BENCH(Name, Call)                                                              \
    void BM_##Name(benchmark::State& state) {                                               \
        RunAgainstMemcpy(state, [](orv::CImageEngine& e) { Call; });                        \
    }                                                                                       \
    BENCHMARK(BM_##Name)->Unit(benchmark::kMillisecond)->UseRealTime()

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
