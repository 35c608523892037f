// The point-list tracks driven through the control window: adding points,
// the pencil's repeated samples, dragging and removing points, the hover
// cursor, what each shape draws, the gradient rectangles, the Bezier chain
// and its mirrored control points, failed growth and the zoom remap.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "tests/FailingAllocations.h"
#include "tests/tracks/TrackWindow.h"
#include "tracks/PointTracks.h"

namespace orv {
namespace {

constexpr std::uint32_t Red = 0xFF0000u;     // the default pen
constexpr std::uint32_t Fill = 0xA52A2Au;    // the default solid brush
constexpr std::uint32_t Black = 0x000000u;   // handles, tangents
constexpr std::uint32_t White = 0xFFFFFFu;   // the image
constexpr std::uint32_t Yellow = 0xFFFF00u;  // Bezier control points

using Points = std::vector<img::Point>;

class PointTrack : public test::TrackWindow {
protected:
    CPointTrack* Select(LONG code) {
        Tool(code);
        return dynamic_cast<CPointTrack*>(control.Track(code));
    }
    void Click(int x, int y) {
        Down(x, y);
        Up(x, y);
    }
    void Clicks(std::initializer_list<img::Point> points) {
        for (const img::Point p : points) Click(p.X, p.Y);
    }
    void RightClick(int x, int y) { Send(ui::WM_RBUTTONDOWN, x, y, ui::MK_RBUTTON); }
    static Points ListOf(const CPointTrack& t) {
        Points out;
        for (std::int32_t i = 0; i < t.Count(); ++i) out.push_back(t.PointAt(i));
        return out;
    }
    static int CountOf(const std::vector<std::uint32_t>& frame, std::uint32_t rgb) {
        return static_cast<int>(std::count(frame.begin(), frame.end(), rgb));
    }
    // The black pixels of one handle square: one click on an empty track.
    int HandlePixels(LONG code) {
        Select(code);
        Click(200, 150);
        const int n = CountOf(Frame(), Black);
        EXPECT_EQ(c->ResetTrack(), S_OK);
        return n;
    }
    static std::uint32_t At(const std::vector<std::uint32_t>& frame, int x, int y) {
        return frame[static_cast<std::size_t>(y * 400 + x)];
    }
};

// The tracks that add a point per click and share the base editing.
constexpr LONG ClickTools[] = {2, 4, 5, 10};

// ---------------------------------------------------------------- adding points

TEST_F(PointTrack, ClicksAddPointsInOrder) {
    for (const LONG code : ClickTools) {
        SCOPED_TRACE(code);
        CPointTrack* t = Select(code);
        ASSERT_NE(t, nullptr);
        EXPECT_TRUE(t->PointListEmpty());
        EXPECT_EQ(t->Points(), nullptr);
        Clicks({{50, 60}, {150, 70}, {120, 200}});
        EXPECT_EQ(ListOf(*t), (Points{{50, 60}, {150, 70}, {120, 200}}));
        EXPECT_FALSE(t->PointListEmpty());
        EXPECT_EQ(t->Points()[2], (img::Point{120, 200}));
        EXPECT_FALSE(t->Complete);  // a point list never completes
        EXPECT_EQ(t->Handle, -1);
    }
}

TEST_F(PointTrack, SecondClickOnAPointTakesItInsteadOfAddingOne) {
    // A press on an existing point always grabs it, so a click on the spot of
    // the last vertex cannot add an equal vertex; a click just beside the hit
    // box adds one.
    CPointTrack* t = Select(2);
    Click(100, 100);
    Down(100, 100);
    EXPECT_EQ(t->Handle, 0);
    Up(100, 100);
    EXPECT_EQ(ListOf(*t), (Points{{100, 100}}));
    Click(105, 100);
    EXPECT_EQ(ListOf(*t), (Points{{100, 100}, {105, 100}}));
}

TEST_F(PointTrack, PencilAddsARepeatedSampleOnce) {
    CPointTrack* t = Select(3);
    ASSERT_NE(t, nullptr);
    EXPECT_FALSE(t->HandlesVisible);
    EXPECT_TRUE(control.Track(2)->HandlesVisible);
    Down(10, 10);
    Drag(10, 10);  // the same pixel as the press
    EXPECT_EQ(ListOf(*t), (Points{{10, 10}}));
    Drag(11, 10);
    Drag(11, 10);
    Drag(10, 10);  // back to an earlier point: not the last one, so added
    EXPECT_EQ(ListOf(*t), (Points{{10, 10}, {11, 10}, {10, 10}}));
    Up(10, 10);  // the release commits the stroke and empties the track
    EXPECT_TRUE(t->PointListEmpty());
    EXPECT_EQ(t->Capacity(), 0);
}

// ---------------------------------------------------------------- dragging

TEST_F(PointTrack, HitBoxOfAPoint) {
    // The hit box of (100, 100) is [100 - r, 100 + r + 2) on both axes.
    struct Case {
        LONG penWidth;
        int dx, dy;
        bool hit;
    };
    const Case cases[] = {
        {1, 0, 0, true},    {1, -3, -3, true},  {1, 4, 4, true},    {1, -4, 0, false},
        {1, 5, 0, false},   {1, 0, -4, false},  {1, 0, 5, false},   {8, -9, 10, true},
        {8, -10, 0, false}, {8, 11, 0, false},  {8, 0, 11, false},
    };
    for (const LONG code : ClickTools) {
        CPointTrack* t = Select(code);
        for (const Case& k : cases) {
            SCOPED_TRACE(testing::Message() << "code " << code << " width " << k.penWidth << " at " << k.dx << ","
                                            << k.dy);
            ASSERT_EQ(c->put_PenWidth(k.penWidth), S_OK);
            ASSERT_EQ(c->ResetTrack(), S_OK);
            Click(100, 100);
            EXPECT_EQ(HoverKind(100 + k.dx, 100 + k.dy), k.hit ? 6 : 0);
            Down(100 + k.dx, 100 + k.dy);
            EXPECT_EQ(t->Handle, k.hit ? 0 : -1);
            Drag(200, 150);
            Up(200, 150);
            EXPECT_EQ(t->Handle, -1);
            if (k.hit)
                EXPECT_EQ(ListOf(*t), (Points{{200, 150}}));
            else
                EXPECT_EQ(ListOf(*t), (Points{{100, 100}, {100 + k.dx, 100 + k.dy}}));
        }
    }
}

TEST_F(PointTrack, TheFirstPointHitIsDragged) {
    CPointTrack* t = Select(10);
    Clicks({{100, 100}, {200, 100}, {103, 102}});  // the third lies in the first's hit box: grabs it
    EXPECT_EQ(ListOf(*t), (Points{{100, 100}, {200, 100}}));
    Click(150, 200);
    Click(104, 106);  // its hit box overlaps the first point's
    EXPECT_EQ(t->Count(), 4);
    Down(103, 104);  // in both hit boxes
    EXPECT_EQ(t->Handle, 0);
    Drag(50, 50);
    Up(50, 50);
    EXPECT_EQ(ListOf(*t), (Points{{50, 50}, {200, 100}, {150, 200}, {104, 106}}));
}

TEST_F(PointTrack, DragsOutsideTheWindowAreIgnored) {
    CPointTrack* t = Select(2);
    Clicks({{100, 100}, {300, 200}});
    Down(300, 200);
    Drag(400, 200);  // one past the right edge
    Drag(250, 300);  // one past the bottom
    Drag(-1, 50);
    EXPECT_EQ(t->PointAt(1), (img::Point{300, 200}));
    Drag(399, 299);
    EXPECT_EQ(t->PointAt(1), (img::Point{399, 299}));
    Drag(450, 100);
    Up(450, 100);
    EXPECT_EQ(ListOf(*t), (Points{{100, 100}, {399, 299}}));
    // The drag is over: moving with the button down changes nothing.
    Down(20, 20);  // adds a point
    Drag(30, 30);
    EXPECT_EQ(ListOf(*t), (Points{{100, 100}, {399, 299}, {20, 20}}));
}

TEST_F(PointTrack, MoveWithoutAGrabbedPointChangesNothing) {
    CPointTrack* t = Select(4);
    Down(100, 100);  // adds, does not grab
    Drag(150, 150);
    Up(150, 150);
    EXPECT_EQ(ListOf(*t), (Points{{100, 100}}));
}

// ---------------------------------------------------------------- removing points

TEST_F(PointTrack, RightPressRemovesThePointHitKeepingTheOrder) {
    for (const LONG code : ClickTools) {
        SCOPED_TRACE(code);
        CPointTrack* t = Select(code);
        Clicks({{50, 50}, {150, 40}, {200, 120}, {140, 220}, {60, 180}});
        RightClick(201, 122);
        EXPECT_EQ(ListOf(*t), (Points{{50, 50}, {150, 40}, {140, 220}, {60, 180}}));
        RightClick(300, 280);  // nothing there
        EXPECT_EQ(ListOf(*t), (Points{{50, 50}, {150, 40}, {140, 220}, {60, 180}}));
        RightClick(60, 180);  // the last
        RightClick(50, 50);   // the first
        EXPECT_EQ(ListOf(*t), (Points{{150, 40}, {140, 220}}));
        RightClick(150, 40);
        RightClick(140, 220);
        EXPECT_TRUE(t->PointListEmpty());
        RightClick(140, 220);  // on an empty list
        EXPECT_TRUE(t->PointListEmpty());
    }
}

TEST_F(PointTrack, RightPressRemovesOnlyTheFirstOfOverlappingPoints) {
    CPointTrack* t = Select(10);
    Clicks({{100, 100}, {200, 100}, {106, 100}});
    RightClick(103, 100);  // in the hit boxes of both (100, 100) and (106, 100)
    EXPECT_EQ(ListOf(*t), (Points{{200, 100}, {106, 100}}));
}

// ---------------------------------------------------------------- cursor

TEST_F(PointTrack, HoverCursorOverPoints) {
    for (const LONG code : {2L, 4L, 5L, 10L, 13L}) {
        SCOPED_TRACE(code);
        Select(code);
        EXPECT_EQ(HoverKind(100, 100), 0);  // empty
        Clicks({{100, 100}, {250, 150}});
        EXPECT_EQ(HoverKind(100, 100), 6);
        EXPECT_EQ(HoverKind(251, 151), 6);
        EXPECT_EQ(HoverKind(175, 125), 0);
        EXPECT_EQ(HoverKind(10, 280), 0);
    }
}

// ---------------------------------------------------------------- drawing

TEST_F(PointTrack, PolygonNeedsThreeVerticesForItsShape) {
    const int handle = HandlePixels(10);
    EXPECT_GE(handle, 24);  // the outline of a square of side 7 at least
    Select(10);
    const auto empty = Frame();
    EXPECT_EQ(CountOf(empty, Black), 0);
    Clicks({{100, 100}, {300, 100}});
    const auto two = Frame();
    EXPECT_EQ(CountOf(two, Red), 0);
    EXPECT_EQ(CountOf(two, Fill), 0);
    EXPECT_EQ(CountOf(two, Black), 2 * handle);
    Click(200, 250);
    const auto three = Frame();
    EXPECT_EQ(At(three, 200, 150), Fill);
    EXPECT_EQ(At(three, 200, 100), Red);  // the top edge
    EXPECT_EQ(At(three, 200, 90), White);
    EXPECT_EQ(At(three, 110, 200), White);  // outside the triangle
    EXPECT_EQ(CountOf(three, Black), 3 * handle);  // the handles are drawn over the shape
    EXPECT_GT(CountOf(three, Fill), 5000);
}

TEST_F(PointTrack, EachShapeNeedsItsPointCount) {
    struct Case {
        LONG code;
        int fewer;  // the largest count that draws only handles
    };
    for (const Case k : {Case{2, 1}, Case{4, 1}, Case{5, 2}, Case{10, 2}}) {
        SCOPED_TRACE(k.code);
        const int handle = HandlePixels(k.code);
        Select(k.code);
        const img::Point pts[] = {{100, 100}, {300, 120}, {200, 250}};
        for (int n = 0; n < 3; ++n) {
            Click(pts[n].X, pts[n].Y);
            const auto frame = Frame();
            EXPECT_EQ(CountOf(frame, Black), (n + 1) * handle);
            if (n + 1 <= k.fewer)
                EXPECT_EQ(CountOf(frame, Red), 0) << n + 1;
            else
                EXPECT_GT(CountOf(frame, Red), 100) << n + 1;
        }
    }
}

TEST_F(PointTrack, FilledShapesFillAndOpenOnesDoNot) {
    for (const LONG code : ClickTools) {
        SCOPED_TRACE(code);
        Select(code);
        Clicks({{100, 100}, {300, 100}, {200, 250}});
        const auto frame = Frame();
        const bool filled = code == 5 || code == 10;
        EXPECT_EQ(At(frame, 200, 160), filled ? Fill : White);
    }
}

TEST_F(PointTrack, PencilShowsNoHandles) {
    Select(2);
    Clicks({{50, 50}, {250, 50}});
    const auto polyline = Frame();
    EXPECT_GT(CountOf(polyline, Black), 0);

    Select(3);
    Down(50, 50);
    Drag(250, 50);
    const auto pencil = Frame();
    EXPECT_EQ(CountOf(pencil, Black), 0);
    EXPECT_EQ(At(pencil, 150, 50), Red);
    EXPECT_EQ(At(pencil, 50, 50), Red);
    Up(250, 50);
}

TEST_F(PointTrack, WithoutPenAndBrushOnlyTheHandlesAreDrawn) {
    ASSERT_EQ(c->put_PenStyle(5), S_OK);
    ASSERT_EQ(c->put_BrushStyle(4), S_OK);
    for (const LONG code : {2L, 4L, 5L, 10L, 13L}) {
        SCOPED_TRACE(code);
        Select(code);
        Clicks({{50, 50}, {300, 60}, {200, 250}, {80, 200}, {150, 150}});
        const auto frame = Frame();
        EXPECT_EQ(CountOf(frame, Red), 0);
        EXPECT_EQ(CountOf(frame, Fill), 0);
        EXPECT_GT(CountOf(frame, Black), 24);
    }
}

TEST_F(PointTrack, GradientRectangles) {
    // Points spanning x 100..200, y 100..180: the box (100, 100, 101, 81).
    struct Case {
        LONG code;
        img::Rect expected;
    };
    for (const Case k : {Case{5, {90, 92, 121, 97}}, Case{10, {100, 100, 101, 81}}}) {
        SCOPED_TRACE(k.code);
        ASSERT_EQ(c->put_BrushStyle(1), S_OK);
        Select(k.code);
        Clicks({{100, 100}, {200, 120}});
        const img::Rect before = control.Brush().GradientRect;
        Frame();  // two points: no shape, no gradient rectangle
        EXPECT_EQ(control.Brush().GradientRect, before);
        Click(150, 180);
        const auto frame = Frame();
        EXPECT_EQ(control.Brush().GradientRect, k.expected);
        EXPECT_NE(At(frame, 150, 130), White);  // filled with the gradient

        // Other brush styles leave the rectangle alone.
        ASSERT_EQ(c->put_BrushStyle(0), S_OK);
        Stroke(150, 180, 150, 220);
        Frame();
        EXPECT_EQ(control.Brush().GradientRect, k.expected);
    }
}

TEST_F(PointTrack, GradientRectangleOfASmallClosedCurve) {
    // A box narrower than 10 pixels grows by nothing across.
    ASSERT_EQ(c->put_BrushStyle(1), S_OK);
    Select(5);
    Clicks({{100, 100}, {108, 100}, {104, 130}});
    Frame();
    EXPECT_EQ(control.Brush().GradientRect, (img::Rect{100, 97, 9, 37}));
}

// ---------------------------------------------------------------- Bezier

class BezierTrack : public PointTrack {
protected:
    void SetUp() override {
        PointTrack::SetUp();
        bezier = dynamic_cast<CBezierTrack*>(Select(13));
        ASSERT_NE(bezier, nullptr);
    }
    CBezierTrack* bezier = nullptr;
};

// P0 P1 P2 P3 P4; the list becomes P0 P1 M1 P2 P3 M3 with Mi = 2 Pi - P(i-1).
constexpr img::Point P0{60, 200}, P1{100, 150}, P2{200, 60}, P3{300, 150}, P4{340, 220};
constexpr img::Point M1{140, 100}, M3{400, 240};

TEST_F(BezierTrack, ClicksAddAnchorsAndMirroredControlPoints) {
    EXPECT_EQ(bezier->CurveCount, -2);
    const int curveCounts[] = {-2, 1, 1, 4};
    const img::Point clicks[] = {P0, P1, P2, P3};
    for (int i = 0; i < 4; ++i) {
        Click(clicks[i].X, clicks[i].Y);
        EXPECT_EQ(bezier->CurveCount, curveCounts[i]) << i;
    }
    EXPECT_EQ(ListOf(*bezier), (Points{P0, P1, M1, P2, P3, M3}));
    Click(P4.X, P4.Y);
    Click(250, 280);
    EXPECT_EQ(ListOf(*bezier), (Points{P0, P1, M1, P2, P3, M3, P4, {250, 280}, {160, 340}}));
    EXPECT_EQ(bezier->CurveCount, 7);

    ASSERT_EQ(c->ResetTrack(), S_OK);
    EXPECT_EQ(bezier->CurveCount, -2);
    EXPECT_TRUE(bezier->PointListEmpty());
    EXPECT_EQ(bezier->Points(), nullptr);
}

TEST_F(BezierTrack, OneSegmentIsDrawnFromTheSixthPoint) {
    // A straight chain along y = 150: the curve from P1 to P3 lies on the line.
    Clicks({{50, 150}, {100, 150}, {250, 150}});
    ASSERT_EQ(bezier->Count(), 4);
    const auto four = Frame();
    EXPECT_EQ(CountOf(four, Red), 0);
    EXPECT_GT(CountOf(four, Yellow), 0);  // the control points
    EXPECT_EQ(At(four, 75, 150), Black);  // the tangent through P1, from point 0 to point 2
    EXPECT_EQ(At(four, 200, 150), White);
    Click(300, 150);
    ASSERT_EQ(bezier->Count(), 6);
    const auto six = Frame();
    EXPECT_EQ(At(six, 200, 150), Red);
    EXPECT_EQ(At(six, 120, 150), Black);  // tangents are drawn over the curve
    EXPECT_EQ(At(six, 200, 149), White);
    EXPECT_EQ(At(six, 330, 150), Black);  // the tangent through P3, to M3 at (340, 150)
    // Four yellow discs (points 0, 2, 3, 5) where there were three.
    EXPECT_EQ(3 * CountOf(six, Yellow), 4 * CountOf(four, Yellow));
}

TEST_F(BezierTrack, DraggingAControlPointMirrorsTheOther) {
    Clicks({P0, P1, P2, P3});
    Stroke(M1.X, M1.Y, 120, 90);  // M1 (index 2), outgoing of P1
    EXPECT_EQ(ListOf(*bezier), (Points{{80, 210}, P1, {120, 90}, P2, P3, M3}));
    Stroke(P2.X, P2.Y, 260, 80);  // index 3, incoming of P3
    EXPECT_EQ(ListOf(*bezier), (Points{{80, 210}, P1, {120, 90}, {260, 80}, P3, {340, 220}}));
    Stroke(340, 220, 330, 170);  // M3 (index 5), outgoing of P3
    EXPECT_EQ(ListOf(*bezier), (Points{{80, 210}, P1, {120, 90}, {270, 130}, P3, {330, 170}}));
    Stroke(80, 210, 90, 180);  // P0 (index 0), incoming of P1
    EXPECT_EQ(ListOf(*bezier), (Points{{90, 180}, P1, {110, 120}, {270, 130}, P3, {330, 170}}));
}

TEST_F(BezierTrack, DraggingAnAnchorCarriesItsControlPoints) {
    Clicks({P0, P1, P2, P3});
    Stroke(P1.X, P1.Y, 110, 140);
    EXPECT_EQ(ListOf(*bezier), (Points{{70, 190}, {110, 140}, {150, 90}, P2, P3, M3}));
    Down(P3.X, P3.Y);
    Drag(310, 150);
    Drag(310, 160);
    Up(310, 160);
    EXPECT_EQ(ListOf(*bezier), (Points{{70, 190}, {110, 140}, {150, 90}, {210, 70}, {310, 160}, {410, 250}}));
}

TEST_F(BezierTrack, ControlPointBeforeItsAnchorMovesAlone) {
    Clicks({P0, P1, P2});  // P2 is the incoming control point of an anchor not placed yet
    Stroke(P2.X, P2.Y, 220, 40);
    EXPECT_EQ(ListOf(*bezier), (Points{P0, P1, M1, {220, 40}}));
    Stroke(P0.X, P0.Y, 50, 210);  // with its anchor present, P0 still mirrors M1
    EXPECT_EQ(ListOf(*bezier), (Points{{50, 210}, P1, {150, 90}, {220, 40}}));
}

TEST_F(BezierTrack, FirstPointAloneMovesAlone) {
    Click(P0.X, P0.Y);
    Stroke(P0.X, P0.Y, 90, 90);
    EXPECT_EQ(ListOf(*bezier), (Points{{90, 90}}));
    EXPECT_EQ(bezier->CurveCount, -2);
}

TEST_F(BezierTrack, DragsOutsideTheWindowAreIgnored) {
    Clicks({P0, P1, P2, P3});
    Down(P1.X, P1.Y);
    Drag(P1.X, 300);
    Drag(400, P1.Y);
    Up(400, P1.Y);
    EXPECT_EQ(ListOf(*bezier), (Points{P0, P1, M1, P2, P3, M3}));
}

TEST_F(BezierTrack, IgnoresTheRightButton) {
    Clicks({P0, P1, P2, P3});
    RightClick(P1.X, P1.Y);
    RightClick(M1.X, M1.Y);
    RightClick(20, 20);
    EXPECT_EQ(ListOf(*bezier), (Points{P0, P1, M1, P2, P3, M3}));
    EXPECT_EQ(bezier->CurveCount, 4);
}

// ---------------------------------------------------------------- growth

TEST(PointArray, GrowthRule) {
    struct Case {
        std::int32_t capacity, grown;
    };
    const Case cases[] = {
        {0, 1},
        {1, 2},
        {2, 4},
        {5, 10},
        {PointArray::MaxCount / 2, (PointArray::MaxCount / 2) * 2},
        {PointArray::MaxCount / 2 + 1, 0},  // doubling would pass the largest count
        {INT32_MAX, 0},
    };
    for (const Case& k : cases) EXPECT_EQ(PointArray::GrownCapacity(k.capacity), k.grown) << k.capacity;
    if (sizeof(void*) == 8) {
        EXPECT_EQ(PointArray::MaxCount, INT32_MAX);
    }
}

TEST(PointArray, GrowsByDoublingAndKeepsItsPoints) {
    PointArray a;
    std::vector<std::int32_t> capacities;
    for (int i = 0; i < 9; ++i) {
        ASSERT_TRUE(a.Append({i, -i}));
        capacities.push_back(a.Capacity());
    }
    EXPECT_EQ(capacities, (std::vector<std::int32_t>{1, 2, 4, 4, 8, 8, 8, 8, 16}));
    for (int i = 0; i < 9; ++i) EXPECT_EQ(a[i], (img::Point{i, -i}));
    a.RemoveAt(0);
    a.RemoveAt(7);
    a.RemoveAt(3);
    EXPECT_EQ(a.Count(), 6);
    const img::Point left[] = {{1, -1}, {2, -2}, {3, -3}, {5, -5}, {6, -6}, {7, -7}};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(a[i], left[i]);
    a.Clear();
    EXPECT_EQ(a.Count(), 0);
    EXPECT_EQ(a.Capacity(), 0);
    EXPECT_EQ(a.Data(), nullptr);
}

TEST_F(PointTrack, CapacityDoublesAsPointsAreClicked) {
    CPointTrack* t = Select(10);
    std::vector<std::int32_t> capacities;
    for (int i = 0; i < 5; ++i) {
        Click(20 + 40 * i, 50 + 30 * i);
        capacities.push_back(t->Capacity());
    }
    EXPECT_EQ(capacities, (std::vector<std::int32_t>{1, 2, 4, 4, 8}));
    RightClick(20, 50);
    EXPECT_EQ(t->Capacity(), 8);  // removal keeps the array
    ASSERT_EQ(c->ResetTrack(), S_OK);
    EXPECT_EQ(t->Count(), 0);
    EXPECT_EQ(t->Capacity(), 0);
}

TEST_F(PointTrack, FailedGrowthDropsThePoint) {
    for (const LONG code : {2L, 3L, 4L, 5L, 10L}) {
        SCOPED_TRACE(code);
        // The pencil collects its points in one stroke: the release ends it.
        const bool pencil = code == 3;
        CPointTrack* t = Select(code);
        Down(100, 100);  // capacity 1
        if (!pencil) Up(100, 100);
        test::ArmFailure(test::FailureKind::OperatorNew, 1);
        if (pencil)
            Drag(200, 150);
        else
            Down(200, 150);  // needs capacity 2
        const bool failed = !test::FailurePending(test::FailureKind::OperatorNew);
        test::DisarmFailures();
        ASSERT_TRUE(failed);
        EXPECT_EQ(ListOf(*t), (Points{{100, 100}}));
        EXPECT_EQ(t->Capacity(), 1);
        if (!pencil) Up(200, 150);
        // The list still works.
        if (pencil) {
            Drag(200, 150);
        } else {
            Down(200, 150);
            Up(200, 150);
        }
        EXPECT_EQ(ListOf(*t), (Points{{100, 100}, {200, 150}}));
        EXPECT_EQ(t->Capacity(), 2);
        Frame();
        if (pencil) Up(200, 150);
    }
}

TEST_F(BezierTrack, FailedGrowthAddsNeitherAnchorNorMirror) {
    // The second click needs two growths: to 2 for the anchor, to 4 for its
    // mirror. Whichever fails, the list keeps only P0.
    for (const std::uint64_t nth : {1u, 2u}) {
        SCOPED_TRACE(nth);
        ASSERT_EQ(c->ResetTrack(), S_OK);
        Click(P0.X, P0.Y);
        test::ArmFailure(test::FailureKind::OperatorNew, nth);
        Down(P1.X, P1.Y);
        const bool failed = !test::FailurePending(test::FailureKind::OperatorNew);
        test::DisarmFailures();
        ASSERT_TRUE(failed);
        Up(P1.X, P1.Y);
        EXPECT_EQ(ListOf(*bezier), (Points{P0}));
        EXPECT_EQ(bezier->CurveCount, -2);
        Clicks({P1, P2, P3});
        EXPECT_EQ(ListOf(*bezier), (Points{P0, P1, M1, P2, P3, M3}));
        EXPECT_EQ(bezier->CurveCount, 4);
    }
}

// ---------------------------------------------------------------- remap

TEST_F(PointTrack, RemapMovesEveryPoint) {
    for (const LONG code : {2L, 13L}) {
        SCOPED_TRACE(code);
        CPointTrack* t = Select(code);
        int calls = 0;
        auto map = [&](IntPoint p) {
            ++calls;
            return IntPoint{2 * p.X - 10, p.Y / 2 + 5};
        };
        t->Remap(map, 400, 300);
        EXPECT_EQ(calls, 0);  // empty list
        Clicks({{100, 100}, {150, 80}, {200, 120}, {250, 60}});
        const std::int32_t n = t->Count();
        Points expected;
        for (const img::Point p : ListOf(*t)) expected.push_back({2 * p.X - 10, p.Y / 2 + 5});
        t->Remap(map, 400, 300);
        EXPECT_EQ(calls, n);
        EXPECT_EQ(ListOf(*t), expected);
    }
}

TEST_F(PointTrack, ZoomKeepsThePointsOverTheSameImagePixels) {
    CPointTrack* t = Select(10);
    Clicks({{100, 100}, {300, 100}, {200, 250}});
    ASSERT_EQ(c->ZoomIn(), S_OK);
    const Points zoomed = ListOf(*t);
    EXPECT_NE(zoomed, (Points{{100, 100}, {300, 100}, {200, 250}}));
    ASSERT_EQ(c->ActialSize(), S_OK);
    const Points back = ListOf(*t);
    const Points original{{100, 100}, {300, 100}, {200, 250}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(back[i].X, original[i].X, 1) << i;
        EXPECT_NEAR(back[i].Y, original[i].Y, 1) << i;
    }
}

}  // namespace
}  // namespace orv
