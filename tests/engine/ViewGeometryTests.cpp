#include <gtest/gtest.h>

#include <cmath>

#include "tests/TestSupport.h"

namespace orv {
namespace {

TEST(ViewGeometry, MappingsAtZoomOne) {
    CImageEngine e;
    e.SetViewSize(400, 300);
    e.NewImage(101, 51);
    EXPECT_EQ(e.WindowToImage(1.0, 150, 125), (IntPoint{0, 0}));
    EXPECT_EQ(e.WindowToImage(1.0, 250, 175), (IntPoint{100, 50}));
    // The window's outer size decides the one-pixel offset of the reverse mapping.
    EXPECT_EQ(e.ImageToWindow(1.0, 0, 0, 400, 300), (IntPoint{150, 125}));
    EXPECT_EQ(e.ImageToWindow(1.0, 0, 0, 401, 301), (IntPoint{151, 126}));
}

TEST(ViewGeometry, MappingsAtOtherZooms) {
    CImageEngine e;
    e.SetViewSize(400, 300);
    e.NewImage(100, 50);
    e.SetZoom(2.0);
    // The image spans 100..299 x 100..199 in the window.
    EXPECT_EQ(e.ImageViewRect(), (ViewRect{101, 101, 200, 100}));
    EXPECT_EQ(e.ImageToWindow(2.0, 0, 0, 400, 300), (IntPoint{100, 100}));
    EXPECT_EQ(e.ImageToWindow(2.0, 10, 5, 400, 300), (IntPoint{120, 110}));
    for (auto [ix, iy] : {std::pair{0, 0}, {10, 5}, {99, 49}, {50, 25}}) {
        const IntPoint w = e.ImageToWindow(2.0, ix, iy, 400, 300);
        EXPECT_EQ(e.WindowToImage(2.0, w.X, w.Y), (IntPoint{ix, iy}));
    }
    // Points just outside the image are not clamped.
    EXPECT_LT(e.WindowToImage(2.0, 50, 50).X, 0);
}

TEST(ViewGeometry, ZoomStepsStopOneStepPastTheLimits) {
    CImageEngine e;
    e.SetViewSize(300, 200);
    int steps = 0;
    while (e.ZoomInStep()) ++steps;
    EXPECT_EQ(steps, 22);
    EXPECT_EQ(e.Zoom, 8.140274938683989);
    const double previous = e.PreviousZoom;
    e.ViewCentre = {7, 9};
    EXPECT_FALSE(e.ZoomInStep());
    EXPECT_EQ(e.PreviousZoom, previous);
    EXPECT_EQ(e.ViewCentre, (IntPoint{7, 9}));  // a refused step leaves the view alone
    e.SetZoom(1.0);
    steps = 0;
    while (e.ZoomOutStep()) ++steps;
    EXPECT_EQ(steps, 25);
    EXPECT_EQ(e.Zoom, 0.09229599817706413);
}

TEST(ViewGeometry, SetZoomClampsAndRecentres) {
    CImageEngine e;
    e.SetViewSize(300, 200);
    e.ViewCentre = {1, 1};
    for (auto [in, out] : {std::pair{100.0, 8.0}, {0.0, 0.1}, {-3.0, 0.1}, {2.5, 2.5}, {1.0, 1.0}}) {
        EXPECT_TRUE(e.SetZoom(in));
        EXPECT_EQ(e.Zoom, out);
    }
    EXPECT_EQ(e.ViewCentre, (IntPoint{150, 100}));
    EXPECT_FALSE(e.SetZoom(std::nan("")));
    EXPECT_EQ(e.Zoom, 1.0);
}

TEST(ViewGeometry, PanningNeverUncoversTheBackground) {
    CImageEngine e;
    e.SetViewSize(200, 100);
    e.NewImage(400, 50);  // overflows horizontally only
    e.StartPan(100, 50);
    ASSERT_EQ(e.DragAnchor, (IntPoint{100, 50}));
    EXPECT_TRUE(e.PanTo(110, 80));  // vertical movement is ignored
    EXPECT_EQ(e.ViewCentre, (IntPoint{110, 50}));
    // Left edge at 1 - 90 = -89; a drag of +100 would bring it to 11 and show the background.
    EXPECT_TRUE(e.PanTo(210, 80));
    EXPECT_EQ(e.ViewCentre, (IntPoint{110, 50}));
    EXPECT_EQ(e.DragAnchor, (IntPoint{210, 80}));  // the anchor moves anyway
    e.EndPan();
    EXPECT_FALSE(e.PanTo(0, 0));

    CImageEngine fits;
    fits.SetViewSize(200, 100);
    fits.NewImage(50, 50);
    fits.StartPan(10, 10);
    EXPECT_EQ(fits.DragAnchor, (IntPoint{-1, -1}));  // nothing to pan
}

TEST(ViewGeometry, SetViewOriginPutsAnImagePointAtTheEdge) {
    CImageEngine e;
    e.SetViewSize(200, 100);
    e.NewImage(400, 300);
    ASSERT_TRUE(e.OverflowX && e.OverflowY);
    e.SetViewOrigin(50, 40);
    EXPECT_EQ(e.ViewCentre, (IntPoint{150, 110}));
    EXPECT_EQ(e.ImageViewRect().Left + 50, 1);  // image column 50 lands at the left edge
    EXPECT_EQ(e.ImageViewRect().Top + 40, 1);
}

}  // namespace
}  // namespace orv
