// The region tracks (crop, selection, red-eye) driven through the control
// window: starting a region on the image only, discarding clicks and slivers,
// the handles held to the image frame, moving, the cursors, the veil, the
// marching ants and their timer, and the re-mapping after a zoom step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "tests/tracks/TrackWindow.h"
#include "tracks/RegionTracks.h"

namespace orv {
namespace {

struct Corners {
    std::int32_t x1, y1, x2, y2;
    friend bool operator==(const Corners&, const Corners&) = default;
};

std::ostream& operator<<(std::ostream& os, const Corners& c) {
    return os << "(" << c.x1 << ", " << c.y1 << ", " << c.x2 << ", " << c.y2 << ")";
}

constexpr Corners None{-1, -1, -1, -1};

// A grey 200 x 150 image centred in the 400 x 300 window at zoom 1: it covers
// columns 101 to 300 and rows 76 to 225.
constexpr std::uint32_t Grey = 0x808080u;
constexpr std::int32_t Left = 101, Top = 76, LastX = 300, LastY = 225;

class RegionTrack : public test::TrackWindow {
protected:
    void SetUp() override {
        TrackWindow::SetUp();
        site.SetTimerSink([this](unsigned id) { control.WindowProc(ui::WM_TIMER, id, 0); });
        test::LoadPixels(control.Engine(), 200, 150, [](int, int) { return 0xFF000000u | Grey; });
        control.Engine().CentreView();
        // A resize hands the new image frame to the region tracks.
        control.WindowProc(ui::WM_SIZE, 0, ui::MakeLParam(400, 300));
    }
    CRegionTrack* Select(LONG code) {
        Tool(code);
        return dynamic_cast<CRegionTrack*>(control.Track(code));
    }
    static Corners Of(const CRegionTrack& r) { return {r.X1, r.Y1, r.X2, r.Y2}; }
    static std::uint32_t At(const std::vector<std::uint32_t>& frame, int x, int y) {
        return frame[static_cast<std::size_t>(y) * 400 + x];
    }
    // Grey under white at alpha 180, each channel within one step.
    static bool Veiled(std::uint32_t rgb) {
        const int expected = 128 + (255 - 128) * 180 / 255;
        for (int shift : {0, 8, 16})
            if (std::abs(static_cast<int>((rgb >> shift) & 0xFF) - expected) > 1) return false;
        return true;
    }
    // Counts of the kinds of pixel inside the image frame.
    struct Kinds {
        int grey = 0, white = 0, veiled = 0, black = 0, other = 0;
    };
    static Kinds InFrame(const std::vector<std::uint32_t>& frame) {
        Kinds k;
        for (int y = Top; y <= LastY; ++y)
            for (int x = Left; x <= LastX; ++x) {
                const std::uint32_t p = At(frame, x, y);
                if (p == Grey) ++k.grey;
                else if (p == 0xFFFFFFu) ++k.white;
                else if (p == 0x000000u) ++k.black;
                else if (Veiled(p)) ++k.veiled;
                else ++k.other;
            }
        return k;
    }
};

// The region (150, 100) to (250, 200) and its handles clockwise from the
// top-left corner.
constexpr Corners Drawn{150, 100, 250, 200};
constexpr img::Point HandleAt[8] = {{150, 100}, {200, 100}, {250, 100}, {250, 150},
                                    {250, 200}, {200, 200}, {150, 200}, {150, 150}};

TEST_F(RegionTrack, TheImageFrameReachesAllThreeTracks) {
    const ViewRect expected{Left, Top, 200, 150};
    ASSERT_EQ(control.Engine().ImageViewRect(), expected);
    for (const LONG code : {17L, 18L, 19L}) {
        CRegionTrack* region = Select(code);
        ASSERT_NE(region, nullptr) << code;
        EXPECT_EQ(region->Frame, expected) << code;
    }
    EXPECT_NE(dynamic_cast<CSelectionTrack*>(control.Track(18)), nullptr);
}

TEST_F(RegionTrack, APressOutsideTheImageStartsNothing) {
    CRegionTrack* crop = Select(17);
    for (const img::Point p : {img::Point{100, 150}, img::Point{301, 150}, img::Point{200, 75},
                               img::Point{200, 226}, img::Point{20, 20}}) {
        SCOPED_TRACE(testing::Message() << p.X << ", " << p.Y);
        Stroke(p.X, p.Y, 200, 150);
        EXPECT_EQ(Of(*crop), None);
        EXPECT_FALSE(crop->Complete);
        EXPECT_FALSE(crop->SecondPointSet());
    }
    // The frame's first and last pixels are on the image.
    Down(Left, Top);
    EXPECT_EQ(Of(*crop), (Corners{Left, Top, Left, Top}));
    Up(Left, Top);
    Down(LastX, LastY);
    EXPECT_EQ(Of(*crop), (Corners{LastX, LastY, LastX, LastY}));
    Up(LastX, LastY);
}

TEST_F(RegionTrack, DrawingFollowsThePointerAndTheReleaseNormalises) {
    CRegionTrack* crop = Select(17);
    Down(250, 200);
    Drag(180, 120);
    EXPECT_EQ(Of(*crop), (Corners{250, 200, 180, 120}));
    EXPECT_FALSE(crop->Complete);
    Up(150, 100);
    EXPECT_TRUE(crop->Complete);
    EXPECT_EQ(Of(*crop), Drawn);
    EXPECT_EQ(crop->Region(), (img::Rect{150, 100, 100, 100}));
}

TEST_F(RegionTrack, AClickWithoutDragIsDiscardedAndNothingIsVeiled) {
    CRegionTrack* crop = Select(17);
    const auto before = Frame();
    Stroke(150, 100, 150, 100);
    EXPECT_EQ(Of(*crop), None);
    EXPECT_FALSE(crop->Complete);
    EXPECT_EQ(Frame(), before);
}

TEST_F(RegionTrack, RegionsUnderNineSquarePixelsAreDiscarded) {
    struct Case {
        int w, h;
        bool kept;
    };
    // The area decides, not the sides.
    const Case cases[] = {{2, 4, false}, {4, 2, false}, {3, 3, true}, {1, 8, false}, {1, 9, true}, {0, 50, false}};
    CRegionTrack* crop = Select(17);
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.w << " x " << k.h);
        ASSERT_EQ(c->ResetTrack(), S_OK);
        Stroke(150, 100, 150 + k.w, 100 + k.h);
        EXPECT_EQ(crop->Complete, k.kept);
        EXPECT_EQ(Of(*crop), k.kept ? (Corners{150, 100, 150 + k.w, 100 + k.h}) : None);
    }
}

TEST_F(RegionTrack, EachHandleMovesItsSides) {
    const Corners expected[8] = {{156, 104, 250, 200}, {150, 104, 250, 200}, {150, 104, 256, 200},
                                 {150, 100, 256, 200}, {150, 100, 256, 204}, {150, 100, 250, 204},
                                 {156, 100, 250, 204}, {156, 100, 250, 200}};
    CRegionTrack* crop = Select(17);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(c->ResetTrack(), S_OK);
        Stroke(150, 100, 250, 200);
        Stroke(HandleAt[i].X, HandleAt[i].Y, HandleAt[i].X + 6, HandleAt[i].Y + 4);
        EXPECT_EQ(crop->Handle, i);
        EXPECT_EQ(Of(*crop), expected[i]);
    }
}

TEST_F(RegionTrack, ACornerDraggedPastTheOppositeOneTurnsTheRegion) {
    CRegionTrack* crop = Select(17);
    Stroke(150, 100, 250, 200);
    Down(150, 100);
    ASSERT_EQ(crop->Handle, 0);
    Drag(280, 210);
    EXPECT_EQ(crop->Handle, 4);  // the pointer still holds the moving corner
    EXPECT_EQ(Of(*crop), (Corners{250, 200, 280, 210}));
    Up(290, 220);
    EXPECT_EQ(Of(*crop), (Corners{250, 200, 290, 220}));
}

TEST_F(RegionTrack, TheBottomRightCornerStopsAtTheImageAndFollowsBackInside) {
    CRegionTrack* crop = Select(17);
    Stroke(150, 100, 250, 200);
    Down(250, 200);
    ASSERT_EQ(crop->Handle, 4);
    Drag(380, 290);
    EXPECT_EQ(Of(*crop), (Corners{150, 100, LastX, LastY}));
    Drag(280, 210);
    EXPECT_EQ(Of(*crop), (Corners{150, 100, 280, 210}));
    // Off to the right only: the right side stops at the last column, the
    // bottom stays where it was.
    Drag(350, 180);
    EXPECT_EQ(Of(*crop), (Corners{150, 100, LastX, 210}));
    Up(350, 180);
    EXPECT_EQ(Of(*crop), (Corners{150, 100, LastX, 210}));

    // Released off the image straight after a move inside it, the corner
    // stays where that move put it.
    Down(LastX, 210);
    ASSERT_EQ(crop->Handle, 4);
    Drag(280, 200);
    Up(380, 180);
    EXPECT_EQ(Of(*crop), (Corners{150, 100, 280, 200}));
}

TEST_F(RegionTrack, TheTopEdgeGoesToTheImageTopWhereverThePointerLeavesIt) {
    CRegionTrack* crop = Select(17);
    for (const img::Point p : {img::Point{200, 10}, img::Point{350, 150}, img::Point{200, 280}, img::Point{30, 290},
                               img::Point{Left - 1, 150}}) {
        SCOPED_TRACE(testing::Message() << p.X << ", " << p.Y);
        ASSERT_EQ(c->ResetTrack(), S_OK);
        Stroke(150, 100, 250, 200);
        Down(200, 102);  // two pixels below the top edge grabs it
        ASSERT_EQ(crop->Handle, 1);
        Drag(p.X, p.Y);
        EXPECT_EQ(Of(*crop), (Corners{150, Top, 250, 200}));
        Up(p.X, p.Y);
        EXPECT_EQ(Of(*crop), (Corners{150, Top, 250, 200}));
    }
}

TEST_F(RegionTrack, AMovedSelectionSlidesAlongTheImageEdges) {
    struct Case {
        int x, y;
        img::Rect region;
    };
    // A 50 x 40 selection at (150, 100), grabbed at (175, 120) and dragged
    // past each edge of the image; it keeps its size.
    const Case cases[] = {{100, 120, {Left, 100, 50, 40}},
                          {175, 50, {150, Top, 50, 40}},
                          {300, 130, {LastX - 50, 110, 50, 40}},
                          {185, 240, {160, LastY - 40, 50, 40}}};
    CRegionTrack* selection = Select(18);
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.x << ", " << k.y);
        ASSERT_EQ(c->ResetTrack(), S_OK);
        Stroke(150, 100, 200, 140);
        Down(175, 120);
        EXPECT_EQ(selection->Handle, -1);
        EXPECT_EQ(selection->AnchorX, 175);
        Drag(k.x, k.y);
        EXPECT_EQ(selection->Region(), k.region);
        Up(k.x, k.y);
        EXPECT_EQ(selection->AnchorX, -1);
        EXPECT_EQ(selection->Region(), k.region);
    }

    // Pressed against the right edge and pushed on, it slides down along it.
    ASSERT_EQ(c->ResetTrack(), S_OK);
    Stroke(150, 100, 200, 140);
    Down(175, 120);
    Drag(300, 130);
    Drag(320, 150);
    Up(320, 150);
    EXPECT_EQ(selection->Region(), (img::Rect{LastX - 50, 130, 50, 40}));
}

TEST_F(RegionTrack, AMoveThatWouldTakeACornerOffTheWindowIsUndone) {
    CRegionTrack* crop = Select(17);
    Stroke(150, 100, 200, 140);
    Down(175, 120);
    Drag(15, 120);  // the left side would be at -10
    EXPECT_EQ(Of(*crop), (Corners{150, 100, 200, 140}));
    Up(15, 120);
    EXPECT_EQ(Of(*crop), (Corners{150, 100, 200, 140}));
    EXPECT_TRUE(crop->Complete);
}

TEST_F(RegionTrack, PressingOutsideAfterHoveringAndDraggingMovesNothing) {
    CRegionTrack* crop = Select(17);
    Stroke(150, 100, 250, 200);
    EXPECT_EQ(HoverKind(200, 150), 5);
    Down(280, 215);
    EXPECT_EQ(crop->Handle, -1);
    Drag(300, 225);
    Drag(350, 260);
    Up(350, 260);
    EXPECT_EQ(Of(*crop), Drawn);

    // Nor after a handle inside the region was dragged: the press on the
    // handle does not count as a grab of the whole region.
    Stroke(150, 150, 160, 150);  // the left edge
    ASSERT_EQ(Of(*crop), (Corners{160, 100, 250, 200}));
    Down(140, 150);
    Drag(141, 150);
    Up(141, 150);
    EXPECT_EQ(Of(*crop), (Corners{160, 100, 250, 200}));
}

TEST_F(RegionTrack, CursorsOverCornersEdgesInsideAndOutside) {
    struct Case {
        int x, y, kind;
    };
    const Case cases[] = {
        {150, 100, 3}, {250, 200, 3}, {250, 100, 4}, {150, 200, 4},  // corners
        {200, 100, 1}, {200, 200, 1}, {250, 150, 2}, {150, 150, 2},  // edges
        {200, 103, 1}, {200, 104, 5}, {247, 150, 2}, {246, 150, 5},  // edges reach 3 pixels
        {146, 100, 3}, {145, 100, 0}, {153, 96, 3}, {154, 97, 1},    // a corner's box, then the top edge
        {200, 150, 5}, {280, 215, 0}, {50, 50, 0},                    // inside, outside
    };
    Select(17);
    EXPECT_EQ(HoverKind(200, 150), 0);  // nothing drawn yet
    Down(150, 100);
    Drag(250, 200);
    EXPECT_EQ(HoverKind(200, 150), 0);  // not complete
    Up(250, 200);
    for (const Case& k : cases) EXPECT_EQ(HoverKind(k.x, k.y), k.kind) << k.x << ", " << k.y;

    // The selection answers the same way.
    Select(18);
    Stroke(150, 100, 250, 200);
    EXPECT_EQ(HoverKind(250, 100), 4);
    EXPECT_EQ(HoverKind(150, 150), 2);
    EXPECT_EQ(HoverKind(200, 150), 5);
}

TEST_F(RegionTrack, TheCropVeilsTheImageOutsideTheRegionAndOutlinesIt) {
    Select(17);
    const auto blank = Frame();
    Down(150, 100);
    Drag(250, 200);
    const auto drawing = Frame();
    Up(250, 200);
    const auto done = Frame();

    // While it is drawn: only the outline, no veil.
    const Kinds d = InFrame(drawing);
    EXPECT_EQ(d.veiled, 0);
    EXPECT_EQ(d.white, 400);
    EXPECT_EQ(d.grey, 200 * 150 - 400);

    // Complete: the region's inside stays grey, its outline is white, the
    // rest of the image is veiled.
    const Kinds k = InFrame(done);
    EXPECT_EQ(k.grey, 99 * 99);
    EXPECT_EQ(k.white, 400);
    EXPECT_EQ(k.veiled, 200 * 150 - 99 * 99 - 400);
    EXPECT_EQ(k.other, 0);
    EXPECT_TRUE(Veiled(At(done, 149, 150)));  // left band
    EXPECT_TRUE(Veiled(At(done, 251, 150)));  // right band
    EXPECT_TRUE(Veiled(At(done, 200, 99)));   // top band
    EXPECT_TRUE(Veiled(At(done, 200, 201)));  // bottom band
    EXPECT_TRUE(Veiled(At(done, Left, Top)));
    EXPECT_TRUE(Veiled(At(done, LastX, LastY)));
    for (const img::Point p : HandleAt) EXPECT_EQ(At(done, p.X, p.Y), 0xFFFFFFu);
    EXPECT_EQ(At(done, 151, 101), Grey);

    // Nothing outside the image frame changes.
    for (int y = 0; y < 300; ++y) {
        for (int x = 0; x < 400; ++x) {
            const bool nearImage = x >= Left - 1 && x <= LastX + 1 && y >= Top - 1 && y <= LastY + 1;
            if (nearImage) continue;
            ASSERT_EQ(At(done, x, y), At(blank, x, y)) << x << ", " << y;
        }
    }
}

TEST_F(RegionTrack, ARegionReachingTheImageEdgeHasNoBandBeyondIt) {
    Select(17);
    // Released on the frame's right and bottom edges: the region's right
    // and bottom sides lie just off the image, and no band is left there.
    Stroke(200, 150, LastX + 1, LastY + 1);
    const auto frame = Frame();
    const Kinds k = InFrame(frame);
    EXPECT_EQ(k.other, 0);
    EXPECT_EQ(k.grey, 100 * 75);            // columns 201..300, rows 151..225
    EXPECT_EQ(k.white, 101 + 75);           // the top and left sides
    EXPECT_EQ(k.veiled, 200 * 150 - 100 * 75 - 101 - 75);
    EXPECT_EQ(At(frame, LastX, 180), Grey);
    EXPECT_EQ(At(frame, 250, LastY), Grey);
}

TEST_F(RegionTrack, TheSelectionMarchesItsAntsWithTheTimer) {
    CRegionTrack* region = Select(18);
    auto* selection = dynamic_cast<CSelectionTrack*>(region);
    ASSERT_NE(selection, nullptr);
    EXPECT_EQ(selection->DashOffset, 10000.0f);
    ASSERT_TRUE(site.TimerSet(1));

    // Drawn while being drawn too, and never veiled: white and black dashes.
    Down(150, 100);
    Drag(250, 200);
    const Kinds drawing = InFrame(Frame());
    EXPECT_EQ(drawing.veiled, 0);
    EXPECT_GT(drawing.white, 100);
    EXPECT_GT(drawing.black, 100);
    EXPECT_EQ(drawing.white + drawing.black, 400);
    Up(250, 200);
    const auto first = Frame();
    const Kinds done = InFrame(first);
    EXPECT_EQ(done.veiled, 0);
    EXPECT_EQ(done.white + done.black, 400);
    EXPECT_EQ(done.grey, 200 * 150 - 400);

    // One tick moves the dashes; a whole dash and gap (9 pixels) later the
    // outline looks as before.
    site.Tick(1);
    EXPECT_EQ(selection->DashOffset, 9999.0f);
    EXPECT_NE(Frame(), first);
    site.Tick(8);
    EXPECT_EQ(selection->DashOffset, 9991.0f);
    EXPECT_EQ(Frame(), first);

    // Three seconds: 60 steps.
    ASSERT_EQ(c->ResetTrack(), S_OK);
    EXPECT_EQ(selection->DashOffset, 10000.0f);
    site.Tick(3000 / ui::HeadlessWindowSite::TickMs);
    EXPECT_EQ(selection->DashOffset, 9940.0f);

    // Leaving the tool resets the tracks and stops the timer.
    Tool(17);
    EXPECT_FALSE(site.TimerSet(1));
    EXPECT_EQ(selection->DashOffset, 10000.0f);
    site.Tick(10);
    EXPECT_EQ(selection->DashOffset, 10000.0f);
}

TEST_F(RegionTrack, TheReleaseHoldsOnlyTheRightAndBottomToTheImage) {
    struct Case {
        int x, y;
        Corners expected;
    };
    // Drawn from (200, 150) and released at (x, y).
    const Case cases[] = {
        {50, 20, {50, 20, 200, 150}},        // toward the top left: where released
        {380, 290, {200, 150, LastX, LastY}},  // toward the bottom right: the last column and row
        {50, 290, {50, 150, 200, LastY}},
        {380, 20, {200, 20, LastX, 150}},
        {LastX + 1, LastY + 1, {200, 150, LastX + 1, LastY + 1}},  // the frame's own right and bottom stay
    };
    CRegionTrack* crop = Select(17);
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.x << ", " << k.y);
        ASSERT_EQ(c->ResetTrack(), S_OK);
        Down(200, 150);
        Drag(k.x, k.y);
        Up(k.x, k.y);
        EXPECT_TRUE(crop->Complete);
        EXPECT_EQ(Of(*crop), k.expected);
    }
}

TEST_F(RegionTrack, TheRedEyeRegionIsDroppedAtTheRelease) {
    CRegionTrack* redEye = Select(19);
    Down(150, 100);
    Drag(250, 200);
    EXPECT_EQ(Of(*redEye), (Corners{150, 100, 250, 200}));
    EXPECT_FALSE(redEye->Complete);
    Up(250, 200);
    EXPECT_EQ(Of(*redEye), None);
    // Outside the image it starts nothing either.
    Stroke(50, 50, 150, 100);
    EXPECT_EQ(Of(*redEye), None);
}

TEST_F(RegionTrack, AZoomStepRemapsTheCornersWhileBothStayInTheWindow) {
    CRegionTrack* crop = Select(17);
    // Drawn from the image toward the window's top-left corner.
    Down(200, 150);
    Drag(30, 30);
    Up(30, 30);
    ASSERT_EQ(Of(*crop), (Corners{30, 30, 200, 150}));

    // Both corners keep their distance from the view's centre in image
    // pixels: the far corner moves out by the zoom factor (give or take the
    // mapping's truncation).
    ASSERT_EQ(c->ZoomIn(), S_OK);
    const Corners once = Of(*crop);
    EXPECT_NEAR(once.x1, 200 - 1.1 * 170, 3);
    EXPECT_NEAR(once.y1, 150 - 1.1 * 120, 3);
    EXPECT_NEAR(once.x2, 200, 3);
    EXPECT_NEAR(once.y2, 150, 3);
    EXPECT_EQ(crop->Frame, control.Engine().ImageViewRect());

    // The next step would put the far corner left of the window: the
    // corners stay where they were.
    ASSERT_EQ(c->ZoomIn(), S_OK);
    EXPECT_EQ(Of(*crop), once);

    // An empty region stays empty.
    ASSERT_EQ(c->ResetTrack(), S_OK);
    ASSERT_EQ(c->ZoomOut(), S_OK);
    EXPECT_EQ(Of(*crop), None);
}

TEST_F(RegionTrack, SelectFrameSpreadsOverTheImageWithoutCompleting) {
    CRegionTrack* selection = Select(18);
    selection->SelectFrame();
    EXPECT_EQ(Of(*selection), (Corners{Left, Top, LastX + 1, LastY + 1}));
    EXPECT_FALSE(selection->Complete);
    EXPECT_TRUE(selection->SecondPointSet());
    EXPECT_EQ(selection->Region(), (img::Rect{Left, Top, 200, 150}));
}

}  // namespace
}  // namespace orv
