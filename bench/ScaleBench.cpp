// Resampling of the 4000 x 3000 photo, each beside a memcpy timed alternately
// in the same run.
//
// ScaleImage 0.5 and 2.0 with their history step (memcpy of the photo's
// 48 MB): every pixel of the new image is resampled with the triangle filter,
// on every core (--threads=1 for one). 0.37 and 3.7 take the general taps
// (0.5 and 2 have power-of-two weights).
//
// UpdateView of a 1920 x 1080 client with the photo at zoom 0.5, 1 and 2,
// centred (memcpy of the back buffer): the stretched draw of the visible part
// of the image (at 1 its pixels as they are), the navigator over it.
#include <benchmark/benchmark.h>

#include <stdexcept>

#include "bench/BenchSupport.h"
#include "bench/PhotoWindow.h"

namespace {

using namespace orv;

void TimeScaleImage(benchmark::State& state, double factor) {
    bench::TimeAgainstMemcpy(state, [factor](CImageEngine& e) {
        e.ScaleImage(factor, factor);
        if (e.CurrentWidth() == bench::Width) throw std::runtime_error("nothing was scaled");
    });
}

void ScaleImageHalf(benchmark::State& state) { TimeScaleImage(state, 0.5); }
void ScaleImageDouble(benchmark::State& state) { TimeScaleImage(state, 2.0); }
void ScaleImageShrink037(benchmark::State& state) { TimeScaleImage(state, 0.37); }
void ScaleImageEnlarge37(benchmark::State& state) { TimeScaleImage(state, 3.7); }
BENCHMARK(ScaleImageHalf)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(ScaleImageDouble)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(ScaleImageShrink037)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(ScaleImageEnlarge37)->Unit(benchmark::kMillisecond)->UseManualTime();

void TimeZoomedView(benchmark::State& state, double zoom) {
    bench::PhotoWindow w;
    CImageEngine& e = w.control.Engine();
    e.SetZoom(zoom);  // centred
    w.control.UpdateView();  // warm up
    const std::uint64_t before = w.site.PresentCount();
    bench::TimeBesideMemcpy(state, w.control.BackBuffer()->ByteSize(), [&] { w.control.UpdateView(); });
    if (w.site.PresentCount() == before) state.SkipWithError("nothing was presented");
    state.counters["zoom"] = e.Zoom;
}

void UpdateViewZoomHalf(benchmark::State& state) { TimeZoomedView(state, 0.5); }
void UpdateViewZoomOne(benchmark::State& state) { TimeZoomedView(state, 1.0); }
void UpdateViewZoomDouble(benchmark::State& state) { TimeZoomedView(state, 2.0); }
BENCHMARK(UpdateViewZoomHalf)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(UpdateViewZoomOne)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(UpdateViewZoomDouble)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
