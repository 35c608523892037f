// Accept commits the line and box tracks into the image as one history step:
// the window box maps corner by corner, the curved shapes shrink by the pen
// width, and the track is emptied afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>

#include "tests/FailingAllocations.h"
#include "tests/HistoryChecks.h"
#include "tests/tracks/TrackWindow.h"
#include "tracks/BoxTracks.h"
#include "tracks/LineTrack.h"
#include "tracks/PointTracks.h"
#include "tracks/RegionTracks.h"

namespace orv {
namespace {

// The smallest rectangle holding every pixel that is not white; width 0
// when there is none.
img::Rect Painted(const CImageEngine& e) {
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    const std::vector<std::uint32_t> px = test::AllPixels(e);
    const int w = e.CurrentWidth();
    for (std::size_t i = 0; i < px.size(); ++i) {
        if (px[i] == 0xFFFFFFFFu) continue;
        const int x = static_cast<int>(i % static_cast<std::size_t>(w)), y = static_cast<int>(i / static_cast<std::size_t>(w));
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
    }
    if (left == INT_MAX) return {};
    return {left, top, right - left + 1, bottom - top + 1};
}

class Accept : public test::TrackWindow {
protected:
    // Pen width 3 with no pen: only the fill reaches the image, so its extent
    // shows the committed rectangle.
    void FillOnly() {
        ASSERT_EQ(c->put_PenWidth(3), S_OK);
        ASSERT_EQ(c->put_PenStyle(5), S_OK);
        ASSERT_EQ(control.Pen().Pen, nullptr);
    }
    // The history position: a new step moves it on by one (the tests stay
    // well inside the ring, so it does not wrap).
    std::int32_t Steps() const { return control.Engine().Current + 1; }
    void Click(int x, int y) {
        Down(x, y);
        Up(x, y);
    }
    void Clicks(const std::vector<img::Point>& points) {
        for (const img::Point p : points) Click(p.X, p.Y);
    }
};

TEST_F(Accept, RectangleKeepsTheBoxWhileTheEllipseShrinksByThePenWidth) {
    FillOnly();
    Tool(11);
    Stroke(10, 10, 20, 15);
    const IntPoint at = control.Engine().WindowToImage(1.0, 10, 10);
    ASSERT_EQ(c->Accept(), S_OK);
    EXPECT_EQ(Painted(control.Engine()), (img::Rect{at.X, at.Y, 10, 5}));
    ASSERT_EQ(c->Undo(), S_OK);

    // The same box as an ellipse: 10 x 5 less 3 on every side leaves nothing.
    Tool(8);
    const std::int32_t before = Steps();
    Stroke(10, 10, 20, 15);
    ASSERT_EQ(c->Accept(), S_OK);
    EXPECT_EQ(Steps(), before + 1);
    EXPECT_EQ(Painted(control.Engine()).Width, 0);

    // A larger ellipse fills inside the box shrunk by 3.
    Stroke(10, 10, 50, 40);
    ASSERT_EQ(c->Accept(), S_OK);
    const img::Rect e = Painted(control.Engine());
    EXPECT_GE(e.X, 13);
    EXPECT_GE(e.Y, 13);
    EXPECT_LE(e.X + e.Width, 47);
    EXPECT_LE(e.Y + e.Height, 37);
    EXPECT_GE(e.Width, 32);
    EXPECT_GE(e.Height, 22);
}

TEST_F(Accept, ZoomedBoxMapsItsFirstAndLastPixel) {
    ASSERT_EQ(c->ZoomIn(), S_OK);
    const double zoom = control.Engine().Zoom;
    ASSERT_GT(zoom, 1.0);
    FillOnly();
    Tool(11);
    Stroke(101, 81, 181, 141);
    const IntPoint first = control.Engine().WindowToImage(zoom, 101, 81);
    const IntPoint last = control.Engine().WindowToImage(zoom, 180, 140);
    ASSERT_NE(control.Engine().WindowToImage(zoom, 181, 141), last);  // the case tells the two apart
    ASSERT_EQ(c->Accept(), S_OK);
    EXPECT_EQ(Painted(control.Engine()), (img::Rect{first.X, first.Y, last.X - first.X + 1, last.Y - first.Y + 1}));
}

TEST_F(Accept, EveryShapeIsOneStepThatUndoRemoves) {
    ASSERT_EQ(c->put_PenWidth(2), S_OK);
    const std::vector<std::uint32_t> original = test::AllPixels(control.Engine());
    for (const LONG code : {1L, 6L, 8L, 9L, 11L}) {
        SCOPED_TRACE(code);
        Tool(code);
        Stroke(60, 50, 200, 160);
        const std::int32_t before = Steps();
        const auto requests = control.UpdateRequests();
        ASSERT_EQ(c->Accept(), S_OK);
        EXPECT_EQ(Steps(), before + 1);
        EXPECT_EQ(control.UpdateRequests(), requests + 1);
        const img::Rect shape = Painted(control.Engine());
        EXPECT_GT(shape.Width, 100);
        EXPECT_GE(shape.X, 58);
        EXPECT_LE(shape.X + shape.Width, 203);
        // The track is empty again and the tool stays.
        EXPECT_FALSE(control.Track(code)->Complete);
        EXPECT_FALSE(control.Track(code)->SecondPointSet());
        ASSERT_EQ(c->Undo(), S_OK);
        EXPECT_EQ(test::AllPixels(control.Engine()), original);
    }
}

TEST_F(Accept, LineBeforeAnyLineAddsAStepAndNoVisibleChange) {
    Tool(1);
    const std::vector<std::uint32_t> original = test::AllPixels(control.Engine());
    const std::int32_t before = Steps();
    ASSERT_EQ(c->Accept(), S_OK);
    EXPECT_EQ(Steps(), before + 1);
    EXPECT_EQ(test::AllPixels(control.Engine()), original);
}

TEST_F(Accept, WithoutAPenLineAndArcCommitNothingButEmptyTheTrack) {
    ASSERT_EQ(c->put_PenStyle(5), S_OK);
    for (const LONG code : {1L, 6L}) {
        SCOPED_TRACE(code);
        Tool(code);
        Stroke(60, 50, 200, 160);
        const std::int32_t before = Steps();
        ASSERT_EQ(c->Accept(), S_OK);
        EXPECT_EQ(Steps(), before);
        EXPECT_FALSE(control.Track(code)->SecondPointSet());
    }
}

TEST_F(Accept, OtherToolsAndNoImageDoNothing) {
    for (const LONG code : {0L, 3L, 18L, 21L, 25L}) {
        SCOPED_TRACE(code);
        Tool(code);
        const std::int32_t before = Steps();
        const auto requests = control.UpdateRequests();
        ASSERT_EQ(c->Accept(), S_OK);
        EXPECT_EQ(Steps(), before);
        // The view is refreshed only while a tool is chosen.
        EXPECT_EQ(control.UpdateRequests(), requests + (code != 0 ? 1 : 0));
    }

    Tool(11);
    Stroke(60, 50, 200, 160);
    control.Engine().Empty();
    ASSERT_EQ(c->Accept(), S_OK);
    EXPECT_EQ(Steps(), 0);
    EXPECT_TRUE(control.Track(11)->Complete);  // nothing to commit into
}

TEST_F(Accept, GradientTakesTheImagePositionAndTheWindowSize) {
    ASSERT_EQ(c->ZoomIn(), S_OK);
    const double zoom = control.Engine().Zoom;
    ASSERT_EQ(c->put_BrushStyle(1), S_OK);
    Tool(11);
    Stroke(100, 80, 180, 140);
    const IntPoint at = control.Engine().WindowToImage(zoom, 100, 80);
    ASSERT_EQ(c->Accept(), S_OK);
    EXPECT_EQ(control.Brush().GradientRect, (img::Rect{at.X, at.Y, 80, 60}));
}

// Whatever allocation fails, the history stays whole, the image either has
// the shape (or the crop) or is as it was, and a shape that was not drawn is
// either still there or emptied.
TEST_F(Accept, FailuresLeaveTheHistoryWholeAndTheTrackEmpty) {
    const std::vector<std::uint32_t> original = test::AllPixels(control.Engine());
    for (const LONG tool : {11L, 10L, 17L}) {
        for (const test::FailureKind kind : {test::FailureKind::OperatorNew, test::FailureKind::BitmapCreate}) {
            for (std::uint64_t nth = 1; nth < 200; ++nth) {
                SCOPED_TRACE(std::to_string(tool) + " " + std::to_string(nth));
                Tool(tool);
                if (tool == 10) Clicks({{60, 50}, {200, 160}, {60, 160}});
                else Stroke(60, 50, 200, 160);
                const std::int32_t before = Steps();
                test::ArmFailure(kind, nth);
                const HRESULT hr = c->Accept();
                const bool failed = !test::FailurePending(kind);
                test::DisarmFailures();
                EXPECT_EQ(hr, S_OK);
                ASSERT_TRUE(test::HistoryConsistent(control.Engine()));
                if (tool != 10) {
                    EXPECT_FALSE(control.Track(tool)->Complete);
                }
                if (Steps() == before) {
                    EXPECT_EQ(test::AllPixels(control.Engine()), original);
                } else {
                    ASSERT_EQ(c->Undo(), S_OK);
                    ASSERT_EQ(test::AllPixels(control.Engine()), original);
                }
                ASSERT_EQ(c->ResetTrack(), S_OK);
                if (!failed) break;
            }
        }
    }
}

// Each point-list tool commits once it holds the points its shape needs;
// with one point fewer Accept leaves the image and the list alone.
TEST_F(Accept, PointListsCommitFromTheirLeastCount) {
    struct Case {
        LONG tool;
        std::size_t needed;
    };
    const std::vector<img::Point> clicks = {{60, 60}, {200, 80}, {120, 200}, {40, 150}};
    ASSERT_EQ(c->put_PenWidth(2), S_OK);
    for (const Case k : {Case{2, 2}, Case{4, 2}, Case{5, 3}, Case{10, 2}}) {
        SCOPED_TRACE(k.tool);
        Tool(k.tool);
        auto* list = dynamic_cast<CPointTrack*>(control.Track(k.tool));
        ASSERT_NE(list, nullptr);
        Clicks({clicks.begin(), clicks.begin() + static_cast<std::ptrdiff_t>(k.needed - 1)});
        std::int32_t before = Steps();
        ASSERT_EQ(c->Accept(), S_OK);
        EXPECT_EQ(Steps(), before);
        EXPECT_EQ(list->Count(), static_cast<std::int32_t>(k.needed - 1));

        Click(clicks[k.needed - 1].X, clicks[k.needed - 1].Y);
        before = Steps();
        ASSERT_EQ(c->Accept(), S_OK);
        EXPECT_EQ(Steps(), before + 1);
        EXPECT_EQ(list->Count(), 0);
        // The shape lies about its mapped points (the splines bulge a little).
        const img::Rect shape = Painted(control.Engine());
        EXPECT_GT(shape.Width, 100);
        EXPECT_GE(shape.X, 45);
        EXPECT_LE(shape.X + shape.Width, 215);
        ASSERT_EQ(c->Undo(), S_OK);
        EXPECT_EQ(Painted(control.Engine()).Width, 0);
    }
}

// Two vertices make a polygon of one edge: nothing filled on screen, but the
// commit draws its outline.
TEST_F(Accept, TwoVertexPolygonCommitsItsEdge) {
    Tool(10);
    Clicks({{50, 100}, {250, 100}});
    ASSERT_EQ(c->Accept(), S_OK);
    const IntPoint a = control.Engine().WindowToImage(1.0, 50, 100);
    const IntPoint b = control.Engine().WindowToImage(1.0, 250, 100);
    EXPECT_EQ(Painted(control.Engine()), (img::Rect{a.X, a.Y, b.X - a.X + 1, 1}));
}

TEST_F(Accept, BezierNeedsTwoWholeSegments) {
    Tool(13);
    auto* bezier = dynamic_cast<CBezierTrack*>(control.Track(13));
    ASSERT_NE(bezier, nullptr);
    Clicks({{40, 200}, {60, 150}, {120, 60}, {160, 150}});  // P0 P1 M1 P2 P3 M3: one segment
    ASSERT_EQ(bezier->Count(), 6);
    ASSERT_EQ(bezier->CurveCount, 4);
    std::int32_t before = Steps();
    ASSERT_EQ(c->Accept(), S_OK);
    EXPECT_EQ(Steps(), before);
    EXPECT_EQ(bezier->Count(), 6);  // still editable

    Clicks({{250, 60}, {300, 150}});  // two segments
    ASSERT_EQ(bezier->CurveCount, 7);
    before = Steps();
    ASSERT_EQ(c->Accept(), S_OK);
    EXPECT_EQ(Steps(), before + 1);
    EXPECT_EQ(bezier->CurveCount, -2);
    // The curve runs from P1 to the last anchor; P0 is not on it.
    const img::Rect shape = Painted(control.Engine());
    EXPECT_GE(shape.X, 57);
    EXPECT_LE(shape.X + shape.Width, 301);
    EXPECT_GT(shape.Width, 200);
}

// The closed curve and the polygon move the gradient rectangle their
// drawing set to the image position of its corner, keeping its size.
TEST_F(Accept, FilledListsKeepTheirGradientSizeAtTheImagePosition) {
    ASSERT_EQ(c->ZoomIn(), S_OK);
    ASSERT_EQ(c->put_BrushStyle(1), S_OK);
    for (const LONG tool : {5L, 10L}) {
        SCOPED_TRACE(tool);
        Tool(tool);
        Clicks({{100, 80}, {200, 90}, {150, 190}});
        control.WindowProc(ui::WM_PAINT, 0, 0);
        const img::Rect drawn = control.Brush().GradientRect;
        const IntPoint at = control.Engine().WindowToImage(control.Engine().Zoom, drawn.X, drawn.Y);
        ASSERT_EQ(c->Accept(), S_OK);
        EXPECT_EQ(control.Brush().GradientRect, (img::Rect{at.X, at.Y, drawn.Width, drawn.Height}));
    }
}

TEST_F(Accept, CropCutsTheImageToTheRegionAndCentresIt) {
    Tool(17);
    Stroke(50, 40, 250, 140);
    const IntPoint a = control.Engine().WindowToImage(1.0, 50, 40);
    const IntPoint b = control.Engine().WindowToImage(1.0, 250, 140);
    const std::int32_t before = Steps();
    ASSERT_EQ(c->Accept(), S_OK);
    EXPECT_EQ(Steps(), before + 1);
    EXPECT_EQ(control.Engine().CurrentWidth(), b.X - a.X + 1);
    EXPECT_EQ(control.Engine().CurrentHeight(), b.Y - a.Y + 1);
    EXPECT_EQ(control.Engine().ViewCentre, (IntPoint{200, 150}));
    EXPECT_FALSE(control.Track(17)->SecondPointSet());
    // The frame of the regions follows the new image.
    EXPECT_EQ(dynamic_cast<CRegionTrack&>(*control.Track(17)).Frame, control.Engine().ImageViewRect());
    ASSERT_EQ(c->Undo(), S_OK);
    EXPECT_EQ(control.Engine().CurrentWidth(), 400);
}

// A region released on the frame's right and bottom edge keeps its corner
// one pixel past the image: the crop keeps what lies on the image, and never
// makes it smaller than 4 x 4.
TEST_F(Accept, CropAtTheImageEdgeClipsAndSmallCropsDoNothing) {
    test::LoadPixels(control.Engine(), 200, 150, [](int, int) { return 0xFFFFFFFFu; });
    control.Engine().CentreView();
    control.WindowProc(ui::WM_SIZE, 0, ui::MakeLParam(400, 300));
    const ViewRect frame = control.Engine().ImageViewRect();
    Tool(17);
    Stroke(frame.Left + 50, frame.Top + 40, frame.Left + frame.Width, frame.Top + frame.Height);
    ASSERT_EQ(dynamic_cast<CRegionTrack&>(*control.Track(17)).X2, frame.Left + frame.Width);
    const IntPoint a = control.Engine().WindowToImage(1.0, frame.Left + 50, frame.Top + 40);
    ASSERT_EQ(c->Accept(), S_OK);
    EXPECT_EQ(control.Engine().CurrentWidth(), 200 - a.X);
    EXPECT_EQ(control.Engine().CurrentHeight(), 150 - a.Y);

    const ViewRect small = control.Engine().ImageViewRect();
    Tool(17);
    Stroke(small.Left + 10, small.Top + 10, small.Left + 12, small.Top + 12);  // 2 x 2: discarded
    EXPECT_FALSE(control.Track(17)->SecondPointSet());
    Stroke(small.Left + 10, small.Top + 10, small.Left + 13, small.Top + 13);  // 3 x 3: kept, crops 4 x 4
    ASSERT_TRUE(control.Track(17)->Complete);
    ASSERT_EQ(c->Accept(), S_OK);
    EXPECT_EQ(control.Engine().CurrentWidth(), 4);
    EXPECT_EQ(control.Engine().CurrentHeight(), 4);
}

TEST_F(Accept, SelectAllSpreadsTheSelectionOverTheImage) {
    Tool(11);
    const auto requests = control.UpdateRequests();
    ASSERT_EQ(c->SelectAll(), S_OK);
    EXPECT_EQ(control.UpdateRequests(), requests);  // the selection's timer refreshes
    LONG tool = 0;
    ASSERT_EQ(c->get_PaintStatus(&tool), S_OK);
    EXPECT_EQ(tool, 18);
    EXPECT_TRUE(site.TimerSet(1));
    auto& selection = dynamic_cast<CSelectionTrack&>(*control.Track(18));
    const ViewRect frame = control.Engine().ImageViewRect();
    EXPECT_EQ(selection.Region(), (img::Rect{frame.Left, frame.Top, frame.Width, frame.Height}));
    EXPECT_FALSE(selection.Complete);
    // Accept leaves the selection to Copy and Cut.
    const std::int32_t before = Steps();
    ASSERT_EQ(c->Accept(), S_OK);
    EXPECT_EQ(Steps(), before);
    EXPECT_TRUE(selection.SecondPointSet());

    control.Engine().Empty();
    Tool(0);
    ASSERT_EQ(c->SelectAll(), S_OK);  // no image: nothing
    ASSERT_EQ(c->get_PaintStatus(&tool), S_OK);
    EXPECT_EQ(tool, 18);
}

}  // namespace
}  // namespace orv
