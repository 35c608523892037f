// The headless window site and the in-process clipboard.
#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/Headless.h"

namespace orv::ui {
namespace {

std::unique_ptr<img::Bitmap> Filled(int w, int h, img::PixelFormat format, std::uint32_t rgb) {
    auto b = img::Bitmap::Create(w, h, format);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b->SetPixel(x, y, 0xFF000000u | rgb);
    return b;
}

TEST(HeadlessWindowSite, NeverPaintedWindowIsBlackAtClientSize) {
    HeadlessWindowSite site(7, 5);
    ASSERT_NE(site.Shown(), nullptr);
    EXPECT_EQ(site.Shown()->Width(), 7);
    EXPECT_EQ(site.Shown()->Height(), 5);
    EXPECT_EQ(site.Shown()->Format(), img::PixelFormat::Rgb24);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) EXPECT_EQ(site.ShownPixel(x, y), 0u);
    EXPECT_EQ(site.PresentCount(), 0u);
    EXPECT_EQ(site.CursorKind(), 0);
    EXPECT_FALSE(site.MouseCaptured());
    EXPECT_FALSE(site.AcceptsDroppedFiles());
}

TEST(HeadlessWindowSite, WindowRectIsTheClientAreaAtItsScreenOrigin) {
    HeadlessWindowSite site(320, 200);
    EXPECT_EQ(site.WindowRect(), (img::Rect{HeadlessWindowSite::ScreenX, HeadlessWindowSite::ScreenY, 320, 200}));
    site.SetClientSize(10, -4);
    EXPECT_EQ(site.ClientWidth(), 10);
    EXPECT_EQ(site.ClientHeight(), 0);
    EXPECT_EQ(site.Shown(), nullptr);
}

// Frames of both formats are shown unscaled at the top-left; a frame larger
// than the client is clipped, a smaller one leaves the rest as it was.
TEST(HeadlessWindowSite, PresentShowsTheFrameAndCountsIt) {
    for (img::PixelFormat format : {img::PixelFormat::Rgb24, img::PixelFormat::Argb32}) {
        SCOPED_TRACE(format == img::PixelFormat::Rgb24 ? "rgb24" : "argb32");
        HeadlessWindowSite site(6, 4);
        site.Present(*Filled(9, 9, format, 0x112233));
        site.Present(*Filled(3, 2, format, 0xA0B0C0));
        EXPECT_EQ(site.PresentCount(), 2u);
        EXPECT_EQ(site.ShownPixel(0, 0), 0xA0B0C0u);
        EXPECT_EQ(site.ShownPixel(2, 1), 0xA0B0C0u);
        EXPECT_EQ(site.ShownPixel(3, 1), 0x112233u);
        EXPECT_EQ(site.ShownPixel(5, 3), 0x112233u);
    }
}

TEST(HeadlessWindowSite, ResizeKeepsTheTopLeftAndBlackensNewParts) {
    HeadlessWindowSite site(4, 4);
    site.Present(*Filled(4, 4, img::PixelFormat::Rgb24, 0x405060));
    site.SetClientSize(6, 2);
    EXPECT_EQ(site.ShownPixel(3, 1), 0x405060u);
    EXPECT_EQ(site.ShownPixel(4, 1), 0u);
    site.SetClientSize(0, 3);
    site.Present(*Filled(4, 4, img::PixelFormat::Rgb24, 0x405060));  // nothing to show, still a present
    EXPECT_EQ(site.PresentCount(), 2u);
    site.SetClientSize(2, 2);
    EXPECT_EQ(site.ShownPixel(0, 0), 0u);
}

TEST(HeadlessWindowSite, TimerFiresOncePerTickOnlyWhileSet) {
    HeadlessWindowSite site(10, 10);
    std::vector<unsigned> fired;
    site.SetTimerSink([&](unsigned id) { fired.push_back(id); });
    site.Tick(3);  // no timer: lost
    EXPECT_TRUE(fired.empty());
    site.SetTimer(1, 50);
    EXPECT_TRUE(site.TimerSet(1));
    EXPECT_EQ(site.TimerPeriod(1), 50u);
    site.Tick(4);
    EXPECT_EQ(fired, (std::vector<unsigned>{1, 1, 1, 1}));
    site.KillTimer(1);
    site.Tick(5);
    EXPECT_EQ(fired.size(), 4u);
    EXPECT_EQ(site.NowMs(), 12u * HeadlessWindowSite::TickMs);
}

// A handler may kill its own timer: the rest of the ticks are lost. A longer
// period fires only when it has passed.
TEST(HeadlessWindowSite, TimerHandlerCanKillTheTimerAndPeriodsCount) {
    HeadlessWindowSite site(10, 10);
    int fired = 0;
    site.SetTimerSink([&](unsigned id) {
        if (++fired == 2) site.KillTimer(id);
    });
    site.SetTimer(1, 50);
    site.Tick(10);
    EXPECT_EQ(fired, 2);
    EXPECT_FALSE(site.TimerSet(1));

    fired = 0;
    site.SetTimerSink([&](unsigned) { ++fired; });
    site.SetTimer(1, 120);
    site.Tick(2);
    EXPECT_EQ(fired, 0);
    site.Tick(1);  // 150 ms
    EXPECT_EQ(fired, 1);
    site.SetTimer(1, 50);  // setting again restarts
    site.Tick(1);
    EXPECT_EQ(fired, 2);
}

TEST(HeadlessWindowSite, KeepsWhatTheControlAsked) {
    HeadlessWindowSite site(10, 10);
    site.CaptureMouse();
    EXPECT_TRUE(site.MouseCaptured());
    site.ReleaseMouse();
    EXPECT_FALSE(site.MouseCaptured());
    site.SetCursorKind(8);
    EXPECT_EQ(site.CursorKind(), 8);
    site.AcceptDroppedFiles(true);
    EXPECT_TRUE(site.AcceptsDroppedFiles());
    site.SetCursorPosition({-3, 12});
    EXPECT_EQ(site.CursorPosition(), (img::Point{-3, 12}));
    WindowSite& asSite = site;
    EXPECT_EQ(asSite.GetClipboard(), &site.SiteClipboard());
}

TEST(Clipboard, OpenEmptySetGetClose) {
    MemoryClipboard clip;
    std::vector<std::uint8_t> out;
    EXPECT_FALSE(clip.SetData(CF_DIB, {1}));  // not open
    EXPECT_FALSE(clip.Empty());
    EXPECT_FALSE(clip.Close());
    ASSERT_TRUE(clip.Open());
    EXPECT_FALSE(clip.Open());  // one opener at a time
    EXPECT_TRUE(clip.SetData(CF_DIB, {1, 2, 3}));
    EXPECT_TRUE(clip.SetData(CF_TEXT, {'h', 'i'}));
    EXPECT_TRUE(clip.Close());
    EXPECT_TRUE(clip.IsFormatAvailable(CF_DIB));
    EXPECT_FALSE(clip.GetData(CF_DIB, out));  // reading needs it open
    ASSERT_TRUE(clip.Open());
    ASSERT_TRUE(clip.GetData(CF_DIB, out));
    EXPECT_EQ(out, (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_TRUE(clip.Empty());
    EXPECT_FALSE(clip.GetData(CF_TEXT, out));
    EXPECT_TRUE(clip.Close());
    EXPECT_FALSE(clip.IsFormatAvailable(CF_DIB));
}

TEST(Clipboard, PutReplacesEveryFormatAndLockStopsOpen) {
    MemoryClipboard clip;
    ASSERT_TRUE(clip.Put(CF_DIB, {9}));
    ASSERT_TRUE(clip.Put(CF_TEXT, {'a'}));
    EXPECT_FALSE(clip.IsFormatAvailable(CF_DIB));
    EXPECT_TRUE(clip.IsFormatAvailable(CF_TEXT));
    clip.Lock();
    EXPECT_FALSE(clip.Open());
    EXPECT_FALSE(clip.Put(CF_DIB, {9}));
    EXPECT_FALSE(clip.Clear());
    EXPECT_TRUE(clip.IsFormatAvailable(CF_TEXT));  // what is on it stays visible
    clip.Unlock();
    EXPECT_TRUE(clip.Clear());
    EXPECT_FALSE(clip.IsFormatAvailable(CF_TEXT));
}

}  // namespace
}  // namespace orv::ui
