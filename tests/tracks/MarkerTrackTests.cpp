// The track point and the placed-object base, driven through the control
// window: grabbing the cross, its events in image pixels, its drawing; and
// dragging a placed object by a press inside it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/com/TypeInfo.h"
#include "tests/tracks/TrackWindow.h"
#include "tracks/MarkerTrack.h"
#include "tracks/PlacedTrack.h"

namespace orv {
namespace {

// Logs the events as "DISPID x y".
class EventLog final : public test::SinkBase {
public:
    HRESULT ORV_STDCALL Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
        std::string entry = std::to_string(id);
        for (UINT k = params->cArgs; k-- > 0;) entry += " " + std::to_string(params->rgvarg[k].lVal);
        events.push_back(entry);
        return S_OK;
    }
    std::vector<std::string> events;
};

class MarkerTrack : public test::TrackWindow {
protected:
    void SetUp() override {
        TrackWindow::SetUp();
        ComPtr<IConnectionPointContainer> container;
        ASSERT_EQ(c->QueryInterface(IID_IConnectionPointContainer, container.OutVoid()), S_OK);
        ASSERT_EQ(container->FindConnectionPoint(DIID__ITavlenEvents, point.Out()), S_OK);
        ASSERT_EQ(point->Advise(&sink, &cookie), S_OK);
        Tool(21);
        cross = dynamic_cast<CMarkerTrack*>(control.Track(21));
        ASSERT_NE(cross, nullptr);
    }
    void TearDown() override {
        point->Unadvise(cookie);
        TrackWindow::TearDown();
    }
    EventLog sink;
    ComPtr<IConnectionPoint> point;
    DWORD cookie = 0;
    CMarkerTrack* cross = nullptr;
};

TEST_F(MarkerTrack, ChoosingTheToolCentresTheCross) {
    EXPECT_EQ(cross->X, 200);
    EXPECT_EQ(cross->Y, 150);
    Stroke(200, 150, 50, 40);
    EXPECT_EQ(cross->X, 50);
    Tool(21);  // chosen again: back to the centre
    EXPECT_EQ(cross->X, 200);
    EXPECT_EQ(cross->Y, 150);
}

TEST_F(MarkerTrack, APressWithinFifteenPixelsGrabsTheCross) {
    struct Case {
        int dx, dy;
        bool grabs;
    };
    for (const Case& k : {Case{15, 15, true}, Case{-15, -15, true}, Case{16, 0, false}, Case{0, -16, false},
                          Case{-16, 0, false}, Case{0, 16, false}}) {
        SCOPED_TRACE(std::to_string(k.dx) + "," + std::to_string(k.dy));
        cross->PlacePoint(200, 150);
        Down(200 + k.dx, 150 + k.dy);
        EXPECT_EQ(cross->Handle, k.grabs ? 0 : -1);
        Drag(100, 100);
        EXPECT_EQ(cross->X, k.grabs ? 100 : 200);
        Up(100, 100);
        EXPECT_EQ(cross->Handle, -1);  // the release ends the grab
    }
}

TEST_F(MarkerTrack, ReportsItsGrabMovesAndReleaseInImagePixels) {
    Down(205, 150);
    Drag(210, 160);
    Drag(500, 160);  // outside the window: the cross stays, nothing reported
    Up(220, 170);
    // Zoom 1, the image fills the window: the mapping reads the pixel up and
    // to the left of the pointer.
    EXPECT_EQ(control.Engine().WindowToImage(1.0, 205, 150), (IntPoint{204, 149}));
    EXPECT_EQ(sink.events, (std::vector<std::string>{"2 204 149", "3 209 159", "4 219 169"}));
    EXPECT_EQ(cross->X, 220);  // the release moves the cross too
    EXPECT_EQ(cross->Y, 170);

    sink.events.clear();
    Stroke(0, 0, 10, 10);  // far from the cross
    EXPECT_TRUE(sink.events.empty());
    EXPECT_EQ(cross->X, 220);
}

TEST_F(MarkerTrack, ResetKeepsThePosition) {
    Stroke(200, 150, 60, 70);
    ASSERT_EQ(c->ResetTrack(), S_OK);
    EXPECT_EQ(cross->X, 60);
    EXPECT_EQ(cross->Y, 70);
}

TEST_F(MarkerTrack, DrawsARedCrossWithAGapInTheMiddle) {
    const std::vector<std::uint32_t> frame = Frame();
    auto at = [&](int x, int y) { return frame[static_cast<std::size_t>(y) * 400 + x]; };
    constexpr std::uint32_t red = 0xFF0000, white = 0xFFFFFF;
    for (const int d : {4, 9, 14}) {
        SCOPED_TRACE(d);
        EXPECT_EQ(at(200 - d, 150), red);
        EXPECT_EQ(at(200 + d, 150), red);
        EXPECT_EQ(at(200, 150 - d), red);
        EXPECT_EQ(at(200, 150 + d), red);
    }
    for (const int d : {0, 1}) {  // the gap
        EXPECT_EQ(at(200 + d, 150), white);
        EXPECT_EQ(at(200, 150 - d), white);
    }
    EXPECT_EQ(at(200 - 18, 150), white);  // beyond the arms
    EXPECT_EQ(at(210, 160), white);       // between them
}

// A placed object of its own: the base's behaviour with a frame to look at.
class FramedTrack final : public CPlacedTrack {
public:
    void Reset() override { Handle = -1; }
    void Draw(img::Graphics& graphics) override { DrawFrame(graphics); }
};

class PlacedTrack : public test::TrackWindow {
protected:
    void SetUp() override {
        TrackWindow::SetUp();
        auto owned = std::make_unique<FramedTrack>();
        placed = owned.get();
        control.SetTrack(16, std::move(owned));
        control.WindowProc(ui::WM_SIZE, 0, ui::MakeLParam(400, 300));  // its bounds
        Tool(16);
        placed->SetRect(100, 100, 60, 40);
    }
    FramedTrack* placed = nullptr;
};

TEST_F(PlacedTrack, DragsByAPressInsideAndMayLeaveTheWindow) {
    Down(110, 110);
    Drag(130, 100);
    EXPECT_EQ(placed->Box(), (img::Rect{120, 90, 60, 40}));
    Drag(530, 100);  // outside the window: followed anyway
    EXPECT_EQ(placed->Box(), (img::Rect{520, 90, 60, 40}));
    Up(530, 100);
    Drag(130, 100);  // the release kept the grab: the object still follows
    EXPECT_EQ(placed->X, 120);
}

TEST_F(PlacedTrack, APressOutsideEndsTheDrag) {
    Stroke(110, 110, 120, 110);
    ASSERT_EQ(placed->X, 110);
    Down(300, 250);
    Drag(320, 260);
    EXPECT_EQ(placed->Box(), (img::Rect{110, 100, 60, 40}));
    // The right button does not grab.
    Send(ui::WM_RBUTTONDOWN, 120, 110, ui::MK_RBUTTON);
    EXPECT_EQ(placed->Handle, -1);
}

TEST_F(PlacedTrack, HoverShowsTheMoveCursorOverTheObjectInsideTheWindow) {
    EXPECT_EQ(HoverKind(120, 120), 5);
    EXPECT_EQ(HoverKind(99, 120), 0);
    EXPECT_EQ(placed->HitCursor(160, 120), 0);  // right edge excluded
    placed->SetRect(380, 280, 60, 40);          // partly outside the window
    EXPECT_EQ(placed->HitCursor(390, 290), 5);
    EXPECT_EQ(placed->HitCursor(410, 310), 0);
}

TEST(PlacedTrackFrame, IsStripedRedAndWhiteThreePixelsWide) {
    FramedTrack placed;
    placed.SetRect(10, 10, 60, 40);
    auto bitmap = img::Bitmap::Create(80, 60);
    ASSERT_NE(bitmap, nullptr);
    img::Graphics g(bitmap.get());
    g.Clear(0xFF0000FFu);
    placed.Draw(g);
    auto at = [&](int x, int y) {
        std::uint32_t argb = 0;
        bitmap->GetPixel(x, y, &argb);
        return argb;
    };
    int red = 0, white = 0;
    for (int x = 10; x <= 70; ++x) {
        red += at(x, 10) == 0xFFFF0000u;
        white += at(x, 10) == 0xFFFFFFFFu;
    }
    // White diagonal hatch lines, one pixel in eight, on red.
    EXPECT_GE(white, 6);
    EXPECT_GE(red, 40);
    EXPECT_EQ(red + white, 61);
    for (const int y : {9, 10, 11}) EXPECT_NE(at(40, y), 0xFF0000FFu) << y;  // 3 wide, centred on the edge
    EXPECT_EQ(at(40, 8), 0xFF0000FFu);
    EXPECT_EQ(at(40, 12), 0xFF0000FFu);
    EXPECT_EQ(at(40, 30), 0xFF0000FFu);  // the inside is left alone
}

TEST_F(PlacedTrack, RemapSetsTheBoxFromItsMappedCorners) {
    auto twice = [](IntPoint p) { return IntPoint{2 * p.X - 50, 2 * p.Y}; };
    placed->Remap(twice, 400, 300);
    EXPECT_EQ(placed->Box(), (img::Rect{150, 200, 120, 80}));
}

}  // namespace
}  // namespace orv
