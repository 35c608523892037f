// A zoom change moves the window points of the active track so that the shape
// stays over the same image pixels.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "tests/tracks/TrackWindow.h"
#include "tracks/BoxTracks.h"
#include "tracks/LineTrack.h"

namespace orv {
namespace {

class Remap : public test::TrackWindow {
protected:
    // The image pixel under a window point at the present zoom.
    IntPoint ImagePixel(IntPoint p) { return control.Engine().WindowToImage(control.Engine().Zoom, p.X, p.Y); }
    static bool Near(IntPoint a, IntPoint b) { return std::abs(a.X - b.X) <= 1 && std::abs(a.Y - b.Y) <= 1; }
};

// How each tool's stored points are read back.
struct ShapeCase {
    LONG tool;
    std::function<std::vector<IntPoint>(CTrack&)> points;
};

std::vector<IntPoint> LinePoints(CTrack& t) {
    auto& line = dynamic_cast<CLineTrack&>(t);
    return {{line.X[0], line.Y[0]}, {line.X[1], line.Y[1]}};
}
std::vector<IntPoint> BoxPoints(CTrack& t) {
    auto& box = dynamic_cast<CBoxTrack&>(t);
    return {{box.X1, box.Y1}, {box.X2, box.Y2}};
}

TEST_F(Remap, ZoomingKeepsTheShapeOverTheSamePixels) {
    const std::vector<ShapeCase> cases = {{1, LinePoints}, {6, BoxPoints}, {8, BoxPoints}, {9, BoxPoints},
                                          {11, BoxPoints}};
    for (const ShapeCase& k : cases) {
        SCOPED_TRACE(k.tool);
        ASSERT_EQ(c->ActialSize(), S_OK);
        Tool(k.tool);
        Stroke(150, 120, 250, 180);
        CTrack& track = *control.Track(k.tool);
        std::vector<IntPoint> pixels;
        for (const IntPoint p : k.points(track)) pixels.push_back(ImagePixel(p));

        ASSERT_EQ(c->ZoomIn(), S_OK);
        ASSERT_NE(control.Engine().Zoom, 1.0);
        const std::vector<IntPoint> zoomed = k.points(track);
        ASSERT_EQ(zoomed.size(), pixels.size());
        for (std::size_t i = 0; i < zoomed.size(); ++i) {
            EXPECT_TRUE(Near(ImagePixel(zoomed[i]), pixels[i]))
                << i << ": " << zoomed[i].X << "," << zoomed[i].Y << " shows " << ImagePixel(zoomed[i]).X << ","
                << ImagePixel(zoomed[i]).Y << " not " << pixels[i].X << "," << pixels[i].Y;
        }
        // The window points moved away from the view centre.
        EXPECT_GT(std::abs(zoomed[1].X - zoomed[0].X), 100);
    }
}

TEST_F(Remap, AnEmptyTrackOrAZoomThatChangesNothingKeepsItsPoints) {
    Tool(11);
    auto& box = dynamic_cast<CBoxTrack&>(*control.Track(11));
    ASSERT_EQ(c->ZoomIn(), S_OK);  // nothing drawn: stays empty
    EXPECT_EQ(box.X1, -1);
    EXPECT_EQ(box.X2, -1);

    ASSERT_EQ(c->ActialSize(), S_OK);
    Stroke(150, 120, 250, 180);
    ASSERT_EQ(c->ActialSize(), S_OK);  // already at 1: no change, no remap
    EXPECT_EQ(box.Box(), (img::Rect{150, 120, 100, 60}));

    // A line just started (no end yet) maps its start only.
    Tool(1);
    auto& line = dynamic_cast<CLineTrack&>(*control.Track(1));
    Down(150, 120);
    ASSERT_EQ(c->ZoomIn(), S_OK);
    EXPECT_EQ(line.X[1], -1);
    EXPECT_NE(line.X[0], 150);
}

}  // namespace
}  // namespace orv
