// The text tool on the 4000 x 3000 photo in a 1920 x 1080 view at fit zoom:
// Accept of a 40-character line at 20 and at 128 pixels (the history step,
// the font made for the commit, the glyphs and the refresh of the view) beside
// a memcpy of the image; and one drag step of the placed text, which makes
// the font, measures and draws the text again in the refresh.
#include <benchmark/benchmark.h>

#include "bench/PhotoWindow.h"
#include "tracks/TextTrack.h"

namespace {

using namespace orv;

constexpr int ClientW = bench::PhotoWindow::ClientW, ClientH = bench::PhotoWindow::ClientH;
constexpr const char* Line = "Pack my box with five dozen liquor jugs.";  // 40 characters

class Window : public bench::PhotoWindow {
public:
    // The line placed and dragged into the middle of the view.
    void PlaceLine() {
        const Bstr text(Line);
        c->DrawString(text.Get());
        const auto* track = dynamic_cast<CTextTrack*>(control.Track(14));
        if (!track) return;
        Send(ui::WM_LBUTTONDOWN, track->X + 2, track->Y + 2, ui::MK_LBUTTON);
        Send(ui::WM_MOUSEMOVE, ClientW / 2, ClientH / 2, ui::MK_LBUTTON);
        Send(ui::WM_LBUTTONUP, ClientW / 2, ClientH / 2, 0);
    }
};

void TimeAcceptText(benchmark::State& state, BYTE size) {
    Window w;
    w.c->put_FontSize(size);
    w.PlaceLine();
    const LONG before = w.control.Engine().Count;
    const img::Bitmap* image = w.control.Engine().CurrentImage();
    bench::TimeBesideMemcpy(state, image->ByteSize(), [&] { w.c->Accept(); },
                            [&] {
                                w.c->Undo();
                                w.PlaceLine();
                            });
    if (w.control.Engine().Count != before) state.SkipWithError("the text was not undone");
}

void AcceptText40At20px(benchmark::State& state) { TimeAcceptText(state, 20); }
void AcceptText40At128px(benchmark::State& state) { TimeAcceptText(state, 128); }

// One drag step of the placed text: the move and the refresh it causes.
void DragTextRedraw(benchmark::State& state) {
    Window w;
    w.PlaceLine();
    const auto* track = dynamic_cast<CTextTrack*>(w.control.Track(14));
    if (!track || track->W <= 0) {
        state.SkipWithError("no text to drag");
        return;
    }
    w.Send(ui::WM_LBUTTONDOWN, track->X + 2, track->Y + 2, ui::MK_LBUTTON);
    const int x = track->X + 2, y = track->Y + 2;
    const std::uint64_t before = w.site.PresentCount();
    int step = 0;
    bench::TimeBesideMemcpy(state, w.control.BackBuffer()->ByteSize(), [&] {
        step = (step + 1) % 2;
        w.Send(ui::WM_MOUSEMOVE, x + step * 10, y, ui::MK_LBUTTON);
    });
    if (w.site.PresentCount() == before) state.SkipWithError("the drag presented nothing");
}

BENCHMARK(AcceptText40At20px)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(AcceptText40At128px)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(DragTextRedraw)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
