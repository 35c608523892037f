// The median on the 4000 x 3000 photo: the pass alone (source and target
// buffers, no history step) at each instruction set for the selection
// networks and across the radii for the sliding histograms, and the effect
// with its history step over the radii the neighbourhood sweep leaves out.
// Run with --threads=1 for one core.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "bench/BenchSupport.h"
#include "effects/Effects.h"
#include "effects/Median.h"
#include "engine/ImageEngine.h"
#include "platform/crt/Simd.h"

namespace {

using namespace orv;

// A buffer of pixels aligned to 64 bytes, as the engine's images are.
struct AlignedPixels {
    explicit AlignedPixels(std::size_t count) : Memory(count + 16, 0) {
        const auto at = reinterpret_cast<std::uintptr_t>(Memory.data());
        Pixels = Memory.data() + (64 - at % 64) % 64 / 4;
    }
    std::vector<std::uint32_t> Memory;
    std::uint32_t* Pixels;
};

// The photo's pixels as a plain buffer.
const AlignedPixels& PhotoPixels() {
    static const AlignedPixels pixels = [] {
        CImageEngine e;
        bench::LoadPhoto(e);
        const std::vector<std::uint8_t> bytes = e.ImageBytes();
        AlignedPixels p(bytes.size() / 4);
        std::memcpy(p.Pixels, bytes.data(), bytes.size());
        return p;
    }();
    return pixels;
}

// Arguments: radius, instruction set (0 base, 1 AVX2, 2 AVX-512).
void MedianPass(benchmark::State& state) {
    const int r = static_cast<int>(state.range(0));
    const simd::ScopedLevel cap(static_cast<simd::Level>(state.range(1)));
    const std::size_t count = static_cast<std::size_t>(bench::Width) * bench::Height;
    AlignedPixels out(count);
    const fx::SourceImage src{PhotoPixels().Pixels, bench::Width, bench::Height};
    bench::TimeBesideMemcpy(state, count * 4, [&] { fx::Median(src, out.Pixels, r); });
}
BENCHMARK(MedianPass)
    ->ArgNames({"r", "level"})
    ->ArgsProduct({{1, 2, 3}, {0, 1, 2}})
    ->Args({4, 2})
    ->Args({16, 0})->Args({16, 1})->Args({16, 2})
    ->Args({64, 2})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

using bench::TimeAgainstMemcpy;
#define MEDIAN_BENCH(name, call) \
    BENCHMARK_CAPTURE(TimeAgainstMemcpy, name, [](CImageEngine& e) { call; })->Unit(benchmark::kMillisecond)->UseManualTime()

MEDIAN_BENCH(Median_r3, fx::Median(e, 3));
MEDIAN_BENCH(Median_r64, fx::Median(e, 64));

}  // namespace
