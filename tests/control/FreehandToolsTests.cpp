// The freehand tools driven through the control window: what the pencil,
// spray, brush stroke, eraser and red-eye tools paint into the image when
// the button is released, as one history step each; the spray's dots and
// the brush and eraser previews on screen; and the members of their settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "platform/crt/Crt.h"
#include "tests/tracks/TrackWindow.h"
#include "tracks/FreehandTracks.h"
#include "tracks/PointTracks.h"
#include "tracks/RegionTracks.h"

namespace orv {
namespace {

constexpr std::uint32_t White = 0xFFFFFFFFu;
constexpr std::uint32_t Red = 0xFFFF0000u;  // the default pen

class Freehand : public test::TrackWindow {
protected:
    void SetUp() override {
        test::TrackWindow::SetUp();
        site.SetTimerSink([this](unsigned id) { control.WindowProc(ui::WM_TIMER, id, 0); });
    }
    // A new w x h image of one colour, centred in the window at zoom 1.
    void ShowImage(int w, int h, std::uint32_t colour = White) {
        test::LoadPixels(control.Engine(), w, h, [=](int, int) { return colour; });
        control.Engine().CentreView();
        control.WindowProc(ui::WM_SIZE, 0, ui::MakeLParam(400, 300));
    }
    IntPoint ImagePoint(int x, int y) const {
        return control.Engine().WindowToImage(control.Engine().Zoom, x, y);
    }
    std::uint32_t Pixel(int ix, int iy) const { return test::PixelAt(control.Engine(), ix, iy); }
    // The image pixels that are not the colour given.
    std::set<std::pair<int, int>> Changed(std::uint32_t from) const {
        std::set<std::pair<int, int>> out;
        const CImageEngine& e = control.Engine();
        for (int y = 0; y < e.CurrentHeight(); ++y)
            for (int x = 0; x < e.CurrentWidth(); ++x)
                if (test::PixelAt(e, x, y) != from) out.insert({x, y});
        return out;
    }
    void Hover(int x, int y) {
        site.SetCursorPosition({x, y});
        Send(ui::WM_MOUSEMOVE, x, y);
    }
    LONG Get(HRESULT (ORV_STDCALL ITavlen::*get)(LONG*)) {
        LONG v = -99;
        EXPECT_EQ((c.Get()->*get)(&v), S_OK);
        return v;
    }
    CSprayTrack& Spray() { return *dynamic_cast<CSprayTrack*>(control.Track(7)); }
    CStrokeTrack& Stroke(std::int32_t code) { return *dynamic_cast<CStrokeTrack*>(control.Track(code)); }
};

// ---------------------------------------------------------------- settings

TEST_F(Freehand, SettingsKeepTheirRangesAndRefreshByTheirOwnRules) {
    struct Setting {
        const char* name;
        HRESULT (ORV_STDCALL ITavlen::*get)(LONG*);
        HRESULT (ORV_STDCALL ITavlen::*put)(LONG);
        LONG initial, low, high;
        bool refreshes;
    };
    const Setting settings[] = {
        {"SprayRadius", &ITavlen::get_SprayRadius, &ITavlen::put_SprayRadius, 16, 8, 50, false},
        {"ToolBrushSize", &ITavlen::get_ToolBrushSize, &ITavlen::put_ToolBrushSize, 4, 1, 11, true},
        {"ToolBrushStyle", &ITavlen::get_ToolBrushStyle, &ITavlen::put_ToolBrushStyle, 3, 0, 5, true},
        {"EraserSize", &ITavlen::get_EraserSize, &ITavlen::put_EraserSize, 3, 1, 11, true},
    };
    for (const Setting& s : settings) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(Get(s.get), s.initial);
        for (const LONG value : {s.low, s.high, s.low + 1}) {
            const auto requests = control.UpdateRequests();
            EXPECT_EQ((c.Get()->*s.put)(value), S_OK);
            EXPECT_EQ(Get(s.get), value);
            EXPECT_EQ(control.UpdateRequests(), requests + (s.refreshes ? 1 : 0));
        }
        // Out of range: ignored, and refreshed all the same where the put refreshes.
        for (const LONG value : {s.low - 1, s.high + 1, LONG{INT32_MIN}, LONG{INT32_MAX}}) {
            const auto requests = control.UpdateRequests();
            EXPECT_EQ((c.Get()->*s.put)(value), S_OK);
            EXPECT_EQ(Get(s.get), s.low + 1);
            EXPECT_EQ(control.UpdateRequests(), requests + (s.refreshes ? 1 : 0));
        }
        EXPECT_EQ((c.Get()->*s.get)(nullptr), E_POINTER);
    }
    // The settings live in the tools' tracks.
    EXPECT_EQ(Spray().SprayRadius, 9);
    EXPECT_EQ(Stroke(12).NibSize, 2);
    EXPECT_EQ(Stroke(12).NibStyle, 1);
    EXPECT_EQ(Stroke(15).NibSize, 2);
    // Without an image they are kept too.
    ASSERT_EQ(c->Empty(), S_OK);
    ASSERT_EQ(c->put_EraserSize(11), S_OK);
    EXPECT_EQ(Get(&ITavlen::get_EraserSize), 11);
}

// ---------------------------------------------------------------- spray

TEST_F(Freehand, SprayHeldStillAndMovedPaintsItsBurstsAsOneStep) {
    ShowImage(400, 300);
    Tool(7);
    ASSERT_EQ(c->put_SprayRadius(8), S_OK);
    ASSERT_EQ(c->put_PenTransparency(128), S_OK);
    crt::SeedRand(1);
    const std::int32_t before = control.Engine().Count;
    Down(100, 100);
    EXPECT_EQ(Spray().Count(), 0);  // the press only sets the centre
    site.Tick(1);                   // held still: one burst per 50 ms
    EXPECT_EQ(Spray().Count(), 6);
    Drag(40, 40);                   // a move: the centre follows, one more burst
    EXPECT_EQ(Spray().Count(), 12);
    const std::vector<img::Point> dots(Spray().Points(), Spray().Points() + 12);
    EXPECT_EQ(dots.front(), (img::Point{105, 103}));
    EXPECT_EQ(dots.back(), (img::Point{42, 55}));
    // While spraying the dots show in the pen colour, unblended.
    Frame();
    for (const img::Point p : dots) EXPECT_EQ(site.ShownPixel(p.X, p.Y), 0xFF0000u);

    Up(40, 40);
    EXPECT_EQ(control.Engine().Count, before + 1);
    EXPECT_EQ(Spray().Count(), 0);
    EXPECT_FALSE(Spray().SprayCentreSet());
    site.Tick(3);  // the button is up: no more bursts
    EXPECT_EQ(Spray().Count(), 0);
    std::set<std::pair<int, int>> expected;
    for (const img::Point p : dots) {
        const IntPoint q = ImagePoint(p.X, p.Y);
        expected.insert({q.X, q.Y});
        EXPECT_EQ(Pixel(q.X, q.Y), 0xFFFF7F7Fu);  // red at alpha 128 over white
    }
    EXPECT_EQ(Changed(White), expected);
    ASSERT_EQ(c->Undo(), S_OK);
    EXPECT_TRUE(Changed(White).empty());
}

TEST_F(Freehand, SprayPaintsOnlyTheDotsInsideTheImageAndADotTwiceTwice) {
    ShowImage(100, 60);  // at (151, 121) in the window
    Tool(7);
    ASSERT_EQ(c->put_SprayRadius(50), S_OK);
    ASSERT_EQ(c->put_PenTransparency(100), S_OK);
    crt::SeedRand(12345);
    Down(140, 110);  // near the top-left corner of the image: the disc spills over it
    for (int i = 0; i < 4; ++i) site.Tick(1);
    ASSERT_EQ(Spray().Count(), 4 * 245);
    std::map<std::pair<int, int>, int> hits;
    int outside = 0;
    for (std::int32_t i = 0; i < Spray().Count(); ++i) {
        const img::Point p = Spray().PointAt(i);
        const IntPoint q = ImagePoint(p.X, p.Y);
        if (q.X < 0 || q.Y < 0 || q.X >= 100 || q.Y >= 60)
            ++outside;
        else
            ++hits[{q.X, q.Y}];
    }
    ASSERT_GT(outside, 0);
    ASSERT_GT(hits.size(), 0u);
    ASSERT_TRUE(std::any_of(hits.begin(), hits.end(), [](const auto& h) { return h.second > 1; }));
    const std::int32_t before = control.Engine().Count;
    Up(140, 110);
    EXPECT_EQ(control.Engine().Count, before + 1);
    // Each hit blends once more: red over white at alpha 100 is 255 - 255 * 100 / 255 = 155.
    auto blended = [](int times) {
        int g = 255;
        for (int i = 0; i < times; ++i) g = static_cast<int>((0 - g) * (100 * 0.00392156862745098) + g);
        return 0xFFFF0000u | static_cast<std::uint32_t>(g) << 8 | static_cast<std::uint32_t>(g);
    };
    std::set<std::pair<int, int>> painted;
    for (const auto& [p, times] : hits) {
        painted.insert(p);
        EXPECT_EQ(Pixel(p.first, p.second), blended(times)) << p.first << "," << p.second << " x" << times;
    }
    EXPECT_EQ(Changed(White), painted);
}

TEST_F(Freehand, ASprayClickWithoutABurstStillMakesItsStep) {
    ShowImage(100, 60);
    Tool(7);
    const std::int32_t before = control.Engine().Count;
    Down(200, 150);
    Up(200, 150);
    EXPECT_EQ(control.Engine().Count, before + 1);
    EXPECT_TRUE(Changed(White).empty());
    // A tool change does not empty the spray; its commit does.
    Down(200, 150);
    site.Tick(1);
    ASSERT_GT(Spray().Count(), 0);
    ASSERT_EQ(c->ResetTrack(), S_OK);
    EXPECT_GT(Spray().Count(), 0);
    Up(200, 150);
    EXPECT_EQ(Spray().Count(), 0);
}

// ---------------------------------------------------------------- brush stroke

TEST_F(Freehand, ABrushClickDrawsTheBarOfItsTipInOpaqueBrushColour) {
    ShowImage(400, 300);
    Tool(12);
    ASSERT_EQ(c->put_ToolBrushStyle(0), S_OK);
    ASSERT_EQ(c->put_BrushTransparency(60), S_OK);  // the stroke is opaque all the same
    const std::int32_t before = control.Engine().Count;
    Down(200, 150);
    Up(200, 150);
    EXPECT_EQ(control.Engine().Count, before + 1);
    EXPECT_TRUE(control.Track(12)->PointListEmpty());
    const IntPoint m = ImagePoint(200, 150);
    for (int d = -3; d <= 3; ++d) EXPECT_EQ(Pixel(m.X + d, m.Y), 0xFFA52A2Au) << d;
    for (const auto& [x, y] : Changed(White)) {
        EXPECT_EQ(y, m.Y);
        EXPECT_LE(std::abs(x - m.X), 4);
    }
}

TEST_F(Freehand, SquareAndDiscTipsStampAtEveryPointOfThePath) {
    for (const LONG style : {4, 5}) {
        SCOPED_TRACE(style);
        ShowImage(400, 300);
        Tool(12);
        ASSERT_EQ(c->put_ToolBrushStyle(style), S_OK);
        ASSERT_EQ(c->put_ToolBrushSize(3), S_OK);
        Down(100, 100);
        Drag(140, 112);
        Drag(150, 112);
        const CStrokeTrack& t = Stroke(12);
        ASSERT_EQ(t.StampCount(), 51);  // 41 steps to (140, 112), 10 more to (150, 112)
        std::set<std::pair<int, int>> squares, centres;
        for (std::int32_t i = 0; i < t.StampCount(); ++i) {
            const IntPoint q = ImagePoint(t.StampAt(i).X, t.StampAt(i).Y);
            centres.insert({q.X, q.Y});
            for (int y = q.Y - 3; y <= q.Y + 3; ++y)
                for (int x = q.X - 3; x <= q.X + 3; ++x) squares.insert({x, y});
        }
        const std::int32_t before = control.Engine().Count;
        Up(150, 112);
        EXPECT_EQ(control.Engine().Count, before + 1);
        const auto changed = Changed(White);
        if (style == 4) {
            EXPECT_EQ(changed, squares);
        } else {
            for (const auto& p : changed) EXPECT_TRUE(squares.count(p)) << p.first << "," << p.second;
            for (const auto& [x, y] : centres)
                for (const auto& [dx, dy] : {std::pair{0, 0}, {2, 0}, {-2, 0}, {0, 2}, {0, -2}})
                    EXPECT_TRUE(changed.count({x + dx, y + dy})) << x + dx << "," << y + dy;
        }
        for (const auto& [x, y] : changed) EXPECT_EQ(Pixel(x, y), 0xFFA52A2Au);
    }
}

TEST_F(Freehand, BarTipsSweepTheStrokeAsOneStep) {
    ShowImage(400, 300);
    Tool(12);
    ASSERT_EQ(c->put_ToolBrushStyle(2), S_OK);  // vertical bar dragged sideways: a band
    ASSERT_EQ(c->put_ToolBrushSize(5), S_OK);
    ASSERT_EQ(c->put_BrushColor1(0xFF0000), S_OK);  // blue, as &HBBGGRR
    Down(100, 100);
    Drag(130, 100);
    Drag(160, 100);
    const std::int32_t before = control.Engine().Count;
    Up(160, 100);
    EXPECT_EQ(control.Engine().Count, before + 1);
    const IntPoint a = ImagePoint(100, 100), b = ImagePoint(160, 100);
    for (int x = a.X + 1; x < b.X; ++x)
        for (int y = a.Y - 4; y <= a.Y + 4; ++y) ASSERT_EQ(Pixel(x, y), 0xFF0000FFu) << x << "," << y;
    for (const auto& [x, y] : Changed(White)) {
        EXPECT_LE(std::abs(y - a.Y), 5);
        EXPECT_GE(x, a.X - 1);
        EXPECT_LE(x, b.X + 1);
    }
    ASSERT_EQ(c->Undo(), S_OK);
    EXPECT_TRUE(Changed(White).empty());
}

TEST_F(Freehand, TheStrokeShowsWhileItIsDrawn) {
    ShowImage(400, 300);
    Tool(12);
    ASSERT_EQ(c->put_ToolBrushStyle(4), S_OK);
    ASSERT_EQ(c->put_ToolBrushSize(2), S_OK);
    site.SetCursorPosition({300, 250});  // the preview is elsewhere
    Down(50, 50);
    Drag(80, 50);
    const auto frame = Frame();
    for (int x = 50; x <= 80; ++x) EXPECT_EQ(frame[static_cast<std::size_t>(50 * 400 + x)], 0xA52A2Au) << x;
    EXPECT_EQ(frame[static_cast<std::size_t>(56 * 400 + 65)], 0xFFFFFFu);
    Up(80, 50);
}

// ---------------------------------------------------------------- eraser

TEST_F(Freehand, TheEraserPaintsSquaresOfItsSizeInTheBackgroundColourItWasMadeWith) {
    // Later background colours do not change the eraser's.
    ASSERT_EQ(c->put_BitmapBackColor(0x00FF00), S_OK);
    for (const LONG size : {3, 5}) {
        SCOPED_TRACE(size);
        ShowImage(400, 300, Red);
        Tool(15);
        ASSERT_EQ(c->put_EraserSize(size), S_OK);
        const std::int32_t before = control.Engine().Count;
        Down(200, 150);
        Up(200, 150);
        EXPECT_EQ(control.Engine().Count, before + 1);
        const IntPoint m = ImagePoint(200, 150);
        std::set<std::pair<int, int>> square;
        for (int y = m.Y - size; y <= m.Y + size; ++y)
            for (int x = m.X - size; x <= m.X + size; ++x) square.insert({x, y});
        EXPECT_EQ(Changed(Red), square);
        EXPECT_EQ(Pixel(m.X, m.Y), White);
        ASSERT_EQ(c->Undo(), S_OK);
        EXPECT_TRUE(Changed(Red).empty());
    }
    // A drag erases the squares along the path.
    ASSERT_EQ(c->put_EraserSize(1), S_OK);
    Down(10, 10);
    Drag(20, 13);
    const CStrokeTrack& t = Stroke(15);
    ASSERT_EQ(t.StampCount(), 11);
    std::set<std::pair<int, int>> squares;
    for (std::int32_t i = 0; i < t.StampCount(); ++i) {
        const IntPoint q = ImagePoint(t.StampAt(i).X, t.StampAt(i).Y);
        for (int y = q.Y - 1; y <= q.Y + 1; ++y)
            for (int x = q.X - 1; x <= q.X + 1; ++x) squares.insert({x, y});
    }
    Up(20, 13);
    EXPECT_EQ(Changed(Red), squares);
}

TEST_F(Freehand, BrushAndEraserWithoutPointsCommitNothing) {
    ShowImage(100, 60);
    for (const LONG tool : {12, 15}) {
        Tool(tool);
        const std::int32_t before = control.Engine().Count;
        Up(200, 150);  // a release with no press before it
        EXPECT_EQ(control.Engine().Count, before) << tool;
    }
}

// ---------------------------------------------------------------- pencil

TEST_F(Freehand, PencilAtZoomTwoLandsAtHalfTheWindowOffsets) {
    ShowImage(100, 60);
    ASSERT_TRUE(control.Engine().SetZoom(2.0));
    control.WindowProc(ui::WM_SIZE, 0, ui::MakeLParam(400, 300));
    const ViewRect r = control.Engine().ImageViewRect();
    ASSERT_EQ(r.Width, 200);
    Tool(3);
    const std::int32_t before = control.Engine().Count;
    Down(r.Left + 40, r.Top + 30);
    Drag(r.Left + 80, r.Top + 30);
    Drag(r.Left + 80, r.Top + 70);
    Up(r.Left + 80, r.Top + 70);
    EXPECT_EQ(control.Engine().Count, before + 1);
    EXPECT_TRUE(control.Track(3)->PointListEmpty());
    // Image pixels (20, 15) to (40, 15) to (40, 35), each within a pixel.
    const auto changed = Changed(White);
    ASSERT_FALSE(changed.empty());
    int minX = 1000, maxX = -1, minY = 1000, maxY = -1;
    for (const auto& [x, y] : changed) {
        EXPECT_EQ(Pixel(x, y), Red);
        minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
    EXPECT_NEAR(minX, 20, 1);
    EXPECT_NEAR(maxX, 40, 1);
    EXPECT_NEAR(minY, 15, 1);
    EXPECT_NEAR(maxY, 35, 1);
    EXPECT_LT(changed.size(), 50u);  // two one-pixel lines, not a band
}

TEST_F(Freehand, APencilClickMakesAStepAndAnEmptyPencilNone) {
    ShowImage(100, 60);
    Tool(3);
    const std::int32_t before = control.Engine().Count;
    Up(200, 150);
    EXPECT_EQ(control.Engine().Count, before);
    Down(200, 150);
    Up(200, 150);
    EXPECT_EQ(control.Engine().Count, before + 1);
}

// ---------------------------------------------------------------- red eye

TEST_F(Freehand, RedEyeCorrectsThePupilInTheDraggedRectangle) {
    // A red pupil of radius 5 with a white highlight, in a grey face.
    const std::uint32_t pupil = 0xFFC83C32u, grey = 0xFF707070u;
    test::LoadPixels(control.Engine(), 100, 60, [&](int x, int y) {
        const int dx = x - 50, dy = y - 30;
        if (x == 51 && y == 28) return White;
        return dx * dx + dy * dy <= 25 ? pupil : grey;
    });
    control.Engine().CentreView();
    control.WindowProc(ui::WM_SIZE, 0, ui::MakeLParam(400, 300));
    Tool(19);
    // A click is no region: nothing is corrected, and no step is made.
    const std::int32_t before = control.Engine().Count;
    Down(201, 151);
    Up(201, 151);
    EXPECT_EQ(control.Engine().Count, before);
    // The rectangle around the eye, in window points.
    const ViewRect r = control.Engine().ImageViewRect();
    Down(r.Left + 38, r.Top + 18);
    Drag(r.Left + 62, r.Top + 42);
    Up(r.Left + 62, r.Top + 42);
    EXPECT_EQ(control.Engine().Count, before + 1);
    EXPECT_EQ(Pixel(50, 30), 0xFF643C32u);
    EXPECT_EQ(Pixel(51, 28), White);
    // Every pixel of the disc of radius 6 that is not bright loses half its red.
    EXPECT_EQ(Pixel(56, 30), 0xFF387070u);
    EXPECT_EQ(Pixel(57, 30), grey);
    EXPECT_EQ(Pixel(10, 10), grey);
    auto* region = dynamic_cast<CRegionTrack*>(control.Track(19));
    ASSERT_NE(region, nullptr);
    EXPECT_LT(region->X1, 0);  // reset by the commit
}

// ---------------------------------------------------------------- previews

TEST_F(Freehand, BrushAndEraserPreviewsFollowThePointer) {
    ShowImage(400, 300);
    Tool(12);
    ASSERT_EQ(c->put_ToolBrushStyle(4), S_OK);
    ASSERT_EQ(c->put_ToolBrushSize(5), S_OK);
    Hover(100, 80);
    auto at = [&](int x, int y) { return site.ShownPixel(x, y); };
    EXPECT_EQ(at(96, 76), 0xA52A2Au);
    EXPECT_EQ(at(104, 84), 0xA52A2Au);
    EXPECT_EQ(at(110, 76), 0xFFFFFFu);
    Hover(300, 200);
    EXPECT_EQ(at(96, 76), 0xFFFFFFu);
    EXPECT_EQ(at(296, 196), 0xA52A2Au);

    // The eraser: a square of its colour outlined in black.
    ShowImage(400, 300, Red);
    Tool(15);
    ASSERT_EQ(c->put_EraserSize(4), S_OK);
    Hover(100, 80);
    EXPECT_EQ(at(97, 77), 0xFFFFFFu);
    EXPECT_EQ(at(96, 76), 0x000000u);
    EXPECT_EQ(at(105, 79), 0x000000u);
    EXPECT_EQ(at(110, 70), 0xFF0000u);
    // Off the window: the arrow, and the preview stays where the pointer left.
    Hover(-50, 80);
    EXPECT_EQ(site.CursorKind(), 0);
}

TEST_F(Freehand, ThePreviewIsInWindowPixelsAtAnyZoom) {
    ShowImage(100, 60);
    ASSERT_TRUE(control.Engine().SetZoom(2.0));
    control.WindowProc(ui::WM_SIZE, 0, ui::MakeLParam(400, 300));
    Tool(15);
    ASSERT_EQ(c->put_EraserSize(3), S_OK);
    Hover(200, 150);
    // The square fills 197..203, 7 window pixels, its outline along 197 and 204.
    EXPECT_EQ(site.ShownPixel(197, 148), 0x000000u);
    EXPECT_EQ(site.ShownPixel(199, 148), 0xFFFFFFu);
    EXPECT_EQ(site.ShownPixel(203, 148), 0xFFFFFFu);
    EXPECT_EQ(site.ShownPixel(204, 148), 0x000000u);
    EXPECT_NE(site.ShownPixel(206, 148), 0x000000u);
}

}  // namespace
}  // namespace orv
