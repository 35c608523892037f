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

#include "bench/BenchSupport.h"
#include "effects/Effects.h"
#include "engine/ImageEngine.h"
#include "platform/imaging/Parallel.h"

namespace {

constexpr int W = orv::bench::Width, H = orv::bench::Height;
using orv::bench::TimeAgainstMemcpy;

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
    TimeAgainstMemcpy(state, [=](orv::CImageEngine& e) { orv::fx::BlurMotion(e, radius, direction); });
}
BENCHMARK(BM_BlurMotion)
    ->ArgNames({"direction", "radius", "threads"})
    ->ArgsProduct({{0, 1, 2, 3}, {1, 4, 8, 16}, {0}})
    ->ArgsProduct({{0, 1, 2, 3}, {1, 4, 8, 16}, {1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Args: strength, threads.
void BM_BlurZoom(benchmark::State& state) {
    const orv::img::ScopedMaxThreads threads(static_cast<int>(state.range(1)));
    const auto strength = static_cast<std::int32_t>(state.range(0));
    TimeAgainstMemcpy(state, [=](orv::CImageEngine& e) { orv::fx::BlurZoom(e, W / 2, H / 2, strength); });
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
    TimeAgainstMemcpy(state, [=](orv::CImageEngine& e) { orv::fx::BlurRadial(e, W / 2, H / 2, angle); });
}
BENCHMARK(BM_BlurRadial)
    ->ArgNames({"angle", "threads"})
    ->Args({10, 0})
    ->Args({60, 0})
    ->Args({10, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
