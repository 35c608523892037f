// Accept of a filled rectangle and a filled ellipse covering the whole
// 4000 x 3000 photo (the history step, the drawing and the refresh of a
// 1920 x 1080 view at fit zoom included) beside a memcpy of the image; and the
// redraw of the view while a rectangle track is dragged over it, against the
// UpdateView budget of 8 ms.
#include <benchmark/benchmark.h>

#include "bench/PhotoWindow.h"

namespace {

using namespace orv;


class Window : public bench::PhotoWindow {
public:
    // A box over the whole image frame, drawn with the mouse.
    void DrawBoxOverImage() {
        const ViewRect r = control.Engine().ImageViewRect();
        Send(ui::WM_LBUTTONDOWN, r.Left, r.Top, ui::MK_LBUTTON);
        Send(ui::WM_MOUSEMOVE, r.Left + r.Width - 1, r.Top + r.Height - 1, ui::MK_LBUTTON);
        Send(ui::WM_LBUTTONUP, r.Left + r.Width - 1, r.Top + r.Height - 1, 0);
    }
};

void TimeAccept(benchmark::State& state, LONG tool) {
    Window w;
    w.c->put_PaintStatus(tool);
    w.DrawBoxOverImage();
    const LONG before = w.control.Engine().Count;
    const img::Bitmap* image = w.control.Engine().CurrentImage();
    bench::TimeBesideMemcpy(state, image->ByteSize(), [&] { w.c->Accept(); },
                            [&] {
                                w.c->Undo();
                                w.DrawBoxOverImage();
                            });
    if (w.control.Engine().Count != before) state.SkipWithError("the shape was not undone");
}

void AcceptFilledRectangle(benchmark::State& state) { TimeAccept(state, 11); }
void AcceptFilledEllipse(benchmark::State& state) { TimeAccept(state, 8); }

// One drag step of a complete rectangle: the move and the refresh it causes.
void DragRectangleRedraw(benchmark::State& state) {
    Window w;
    w.c->put_PaintStatus(11);
    w.Send(ui::WM_LBUTTONDOWN, 400, 300, ui::MK_LBUTTON);
    w.Send(ui::WM_MOUSEMOVE, 1200, 800, ui::MK_LBUTTON);
    w.Send(ui::WM_LBUTTONUP, 1200, 800, 0);
    w.Send(ui::WM_LBUTTONDOWN, 800, 500, ui::MK_LBUTTON);  // inside: the box moves
    const std::uint64_t before = w.site.PresentCount();
    int step = 0;
    bench::TimeBesideMemcpy(state, w.control.BackBuffer()->ByteSize(), [&] {
        step = (step + 1) % 2;
        w.Send(ui::WM_MOUSEMOVE, 800 + step * 10, 500, ui::MK_LBUTTON);
    });
    if (w.site.PresentCount() == before) state.SkipWithError("the drag presented nothing");
}

BENCHMARK(AcceptFilledRectangle)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(AcceptFilledEllipse)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(DragRectangleRedraw)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
