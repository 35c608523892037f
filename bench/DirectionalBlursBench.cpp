// The directional blurs on a 4000 x 3000 photo-like image, each timed
// alternately with a memcpy of the same bytes in the same run (x_memcpy is
// the ratio). BlurMotion is swept over the radius: its running sums should
// keep the time flat. The time reported is the effect's alone, history step
// and composite included, as a caller sees it; FrameOnly is that frame with a
// plain copy as the work, the floor under every source-and-target effect.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "engine/ImageEngine.h"
#include "platform/imaging/Parallel.h"

namespace {

constexpr int W = 4000, H = 3000;

// Smooth gradients, a fine texture, noise and a few hard-edged blocks, so
// that no channel is flat and the branches see realistic data.
std::uint32_t PhotoPixel(int x, int y) {
    std::uint32_t hash = static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(y) * 19349663u;
    hash ^= hash >> 13;
    hash *= 0x5bd1e995u;
    const int noise = static_cast<int>(hash >> 28) - 8;
    const double u = static_cast<double>(x) / W, v = static_cast<double>(y) / H;
    int r = static_cast<int>(200 * u + 30 * std::sin(x * 0.05) + 20) + noise;
    int g = static_cast<int>(180 * v + 25 * std::sin((x + y) * 0.03) + 30) + noise;
    int b = static_cast<int>(120 * (1 - u * v) + 40 * std::cos(y * 0.02) + 40) + noise;
    if ((x / 400 + y / 300) % 5 == 0) r = 255 - r, b /= 2;
    const auto clamp = [](int c) { return static_cast<std::uint32_t>(c < 0 ? 0 : (c > 255 ? 255 : c)); };
    return 0xFF000000u | clamp(r) << 16 | clamp(g) << 8 | clamp(b);
}

void LoadPhoto(orv::CImageEngine& e) {
    e.NewImage(W, H);
    e.LockPixels();
    auto* px = reinterpret_cast<std::uint32_t*>(e.Pixels);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) px[static_cast<std::size_t>(y) * W + x] = PhotoPixel(x, y);
    e.UnlockPixels();
}

// Times the effect and a memcpy of the image's bytes alternately; Undo
// between runs keeps the input the same photo.
void TimeAgainstMemcpy(benchmark::State& state, const std::function<void(orv::CImageEngine&)>& effect) {
    orv::CImageEngine e;
    LoadPhoto(e);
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
        e.Undo();
        const double seconds = std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(seconds);
        effectSeconds += seconds;
        copySeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["x_memcpy"] = copySeconds > 0 ? effectSeconds / copySeconds : 0;
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(W) * H * 4);
}

// The floor under every source-and-target effect: history step, scratch
// image, a plain copy as the "work", and the composite.
void BM_DirectionalBlursFrameOnly(benchmark::State& state) {
    TimeAgainstMemcpy(state, [](orv::CImageEngine& e) {
        e.RunEffect([](const std::uint32_t* source, std::uint32_t* target, int width, int height) {
            std::memcpy(target, source, static_cast<std::size_t>(width) * height * 4);
        });
    });
}
BENCHMARK(BM_DirectionalBlursFrameOnly)->UseManualTime()->Unit(benchmark::kMillisecond);

// Args: direction, radius, threads (0 = every core).
void BM_BlurMotion(benchmark::State& state) {
    const orv::img::ScopedMaxThreads threads(static_cast<int>(state.range(2)));
    const auto direction = static_cast<std::int32_t>(state.range(0));
    const auto radius = static_cast<std::int32_t>(state.range(1));
    TimeAgainstMemcpy(state, [=](orv::CImageEngine& e) { e.BlurMotion(radius, direction); });
}
BENCHMARK(BM_BlurMotion)
    ->ArgNames({"direction", "radius", "threads"})
    ->ArgsProduct({{0, 1, 2, 3}, {1, 4, 16}, {0}})
    ->Args({0, 4, 1})
    ->Args({1, 4, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Args: strength, threads.
void BM_BlurZoom(benchmark::State& state) {
    const orv::img::ScopedMaxThreads threads(static_cast<int>(state.range(1)));
    const auto strength = static_cast<std::int32_t>(state.range(0));
    TimeAgainstMemcpy(state, [=](orv::CImageEngine& e) { e.BlurZoom(W / 2, H / 2, strength); });
}
BENCHMARK(BM_BlurZoom)
    ->ArgNames({"strength", "threads"})
    ->Args({10, 0})
    ->Args({100, 0})
    ->Args({10, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Args: angle, threads.
void BM_BlurRadial(benchmark::State& state) {
    const orv::img::ScopedMaxThreads threads(static_cast<int>(state.range(1)));
    const auto angle = static_cast<std::int32_t>(state.range(0));
    TimeAgainstMemcpy(state, [=](orv::CImageEngine& e) { e.BlurRadial(W / 2, H / 2, angle); });
}
BENCHMARK(BM_BlurRadial)
    ->ArgNames({"angle", "threads"})
    ->Args({10, 0})
    ->Args({60, 0})
    ->Args({10, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
