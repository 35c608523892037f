// The rotate tool and the navigator on the 4000 x 3000 photo.
//
// ApplyRotation at 30 degrees (its history step included) beside a memcpy of
// the image timed alternately in the same run: every pixel is resampled
// bilinearly through the turned and enlarged transform, on every core.
// Target: at most 10 x memcpy.
//
// UpdateView of a 1920 x 1080 client with the navigator shown (the photo at
// zoom 1, panned, and at zoom 0.5), beside a memcpy of the back buffer:
// within the view's budget of 8 ms.
#include <benchmark/benchmark.h>

#include <stdexcept>

#include "bench/BenchSupport.h"
#include "bench/PhotoWindow.h"

namespace {

using namespace orv;

void ApplyRotation30(benchmark::State& state) {
    bench::TimeAgainstMemcpy(state, [](CImageEngine& e) {
        e.RotateAngle = 30.0f;
        if (!e.ApplyRotation()) throw std::runtime_error("no rotation");
    });
}
BENCHMARK(ApplyRotation30)->Unit(benchmark::kMillisecond)->UseManualTime();

void TimeViewWithNavigator(benchmark::State& state, double zoom) {
    bench::PhotoWindow w;
    CImageEngine& e = w.control.Engine();
    e.SetZoom(zoom);
    e.ViewCentre = {bench::PhotoWindow::ClientW / 2 + 300, bench::PhotoWindow::ClientH / 2 - 200};
    if (!e.OverflowX && !e.OverflowY) state.SkipWithError("the photo fits the window: no navigator");
    w.control.UpdateView();  // warm up
    const std::uint64_t before = w.site.PresentCount();
    bench::TimeBesideMemcpy(state, w.control.BackBuffer()->ByteSize(), [&] { w.control.UpdateView(); });
    if (w.site.PresentCount() == before) state.SkipWithError("nothing was presented");
    state.counters["zoom"] = e.Zoom;
}

void UpdateViewNavigatorZoomOne(benchmark::State& state) { TimeViewWithNavigator(state, 1.0); }
void UpdateViewNavigatorZoomHalf(benchmark::State& state) { TimeViewWithNavigator(state, 0.5); }
BENCHMARK(UpdateViewNavigatorZoomOne)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(UpdateViewNavigatorZoomHalf)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
