// The freehand tools on the 4000 x 3000 photo shown at fit zoom in a
// 1920 x 1080 window, each beside a memcpy of the image: a spray held for
// 100 ticks at radius 50 (every tick a burst of 245 dots and a refresh of
// the view) and then released, and the release alone, whose commit is one
// history step and a blend per dot; and the commit of a brush stroke of
// 1000 samples with the disc tip at size 11, one stamp per point of its
// 8-connected path.
#include <benchmark/benchmark.h>

#include <cmath>

#include "bench/PhotoWindow.h"

namespace {

using namespace orv;


using Window = bench::PhotoWindow;

constexpr int SprayX = 960, SprayY = 540;

void PressAndHoldSpray(Window& w) {
    w.Send(ui::WM_LBUTTONDOWN, SprayX, SprayY, ui::MK_LBUTTON);
    w.site.Tick(100);
}

void StartSpray(Window& w) {
    w.c->put_PaintStatus(7);
    w.c->put_SprayRadius(50);
    w.c->put_PenTransparency(128);
}

// Press, 100 ticks of 50 ms (a burst and a refresh each), release.
void SprayHeld100Ticks(benchmark::State& state) {
    Window w;
    StartSpray(w);
    const std::uint64_t presents = w.site.PresentCount();
    bench::TimeBesideMemcpy(state, w.ImageBytes(), [&] {
        PressAndHoldSpray(w);
        w.Send(ui::WM_LBUTTONUP, SprayX, SprayY, 0);
    }, [&] { w.c->Undo(); });
    if (w.site.PresentCount() < presents + 100) state.SkipWithError("the ticks did not refresh the view");
}

// The release alone: the history step and 24,500 blends.
void SprayCommit(benchmark::State& state) {
    Window w;
    StartSpray(w);
    PressAndHoldSpray(w);
    bench::TimeBesideMemcpy(state, w.ImageBytes(), [&] { w.Send(ui::WM_LBUTTONUP, SprayX, SprayY, 0); },
                            [&] {
                                w.c->Undo();
                                PressAndHoldSpray(w);
                            });
    w.Send(ui::WM_LBUTTONUP, SprayX, SprayY, 0);
}

// A wavy stroke of 1000 samples across the image, 1 to 2 window pixels apart.
void DrawStroke(Window& w) {
    const ViewRect r = w.control.Engine().ImageViewRect();
    const int left = r.Left + 100, mid = r.Top + r.Height / 2;
    w.Send(ui::WM_LBUTTONDOWN, left, mid, ui::MK_LBUTTON);
    for (int i = 1; i < 1000; ++i) {
        const int y = mid + static_cast<int>(std::lround(200 * std::sin(i / 80.0)));
        w.Send(ui::WM_MOUSEMOVE, left + i, y, ui::MK_LBUTTON);
    }
}

void BrushStrokeCommit(benchmark::State& state) {
    Window w;
    w.c->put_PaintStatus(12);
    w.c->put_ToolBrushStyle(5);
    w.c->put_ToolBrushSize(11);
    // Rendering while the stroke is drawn is not what is timed here.
    w.c->BeginUpdate();
    DrawStroke(w);
    bench::TimeBesideMemcpy(state, w.ImageBytes(), [&] { w.Send(ui::WM_LBUTTONUP, 0, 0, 0); },
                            [&] {
                                w.c->Undo();
                                DrawStroke(w);
                            });
    w.Send(ui::WM_LBUTTONUP, 0, 0, 0);
    w.c->EndUpdate();
}

BENCHMARK(SprayHeld100Ticks)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(SprayCommit)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BrushStrokeCommit)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
