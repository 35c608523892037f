// Paste of the 4000 x 3000 photo as a 24-bit DIB (the block read from the
// clipboard, decoded, styled as the stamp, placed, and the 1920 x 1080 view
// at fit zoom refreshed with the stamp stretched over it), plain, with a
// radial fade, and between BeginUpdate and EndUpdate (no refresh: what the
// paste costs by itself); and Copy of the whole image after SelectAll. Each
// beside a memcpy of the image.
#include <benchmark/benchmark.h>

#include "bench/PhotoWindow.h"
#include "platform/ui/Clipboard.h"

namespace {

using namespace orv;


using Window = bench::PhotoWindow;

void TimePaste(benchmark::State& state, LONG style, bool refresh = true) {
    Window w;
    w.c->put_ImageStyle(style);
    if (!refresh) w.c->BeginUpdate();
    if (!w.site.SiteClipboard().Put(ui::CF_DIB, ui::PackDib24(*w.control.Engine().CurrentImage()))) {
        state.SkipWithError("the clipboard took no DIB");
        return;
    }
    bench::TimeBesideMemcpy(state, w.ImageBytes(), [&] { w.c->Paste(); }, [&] {
        LONG tool = 0;
        w.c->get_PaintStatus(&tool);
        if (tool != 16) state.SkipWithError("nothing was pasted");
        w.c->ResetTrack();
    });
}

void PasteDib24(benchmark::State& state) { TimePaste(state, 0); }
void PasteDib24RadialFade(benchmark::State& state) { TimePaste(state, 5); }
void PasteDib24WithoutRefresh(benchmark::State& state) { TimePaste(state, 0, false); }

void CopyWholeImage(benchmark::State& state) {
    Window w;
    w.c->SelectAll();
    bench::TimeBesideMemcpy(state, w.ImageBytes(), [&] { w.c->Copy(); });
    VARIANT_BOOL available = VARIANT_FALSE;
    w.c->get_IsClipboardAvailable(&available);
    if (!available) state.SkipWithError("nothing was copied");
}

BENCHMARK(PasteDib24)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(PasteDib24RadialFade)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(PasteDib24WithoutRefresh)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(CopyWholeImage)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
