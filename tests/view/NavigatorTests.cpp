// The navigator: where its parts go, what it shows over a flat image, its
// colour and visibility members, the marker of the visible part and its drag,
// the close box, and the images too thin for a thumbnail side.
#include <gtest/gtest.h>

#include "tests/view/WidgetWindow.h"

namespace orv {
namespace {

using test::Over;
using test::WidgetWindow;

TEST(NavigatorLayout, ThumbnailPanelAndCloseBoxFollowTheImageShape) {
    struct Case {
        int vw, vh, iw, ih;
        img::Rect panel, thumbnail, closeBox;
    } const cases[] = {
        // The worked layout: a wide image in a 400 x 300 window.
        {400, 300, 1000, 500, {271, 195, 128, 94}, {281, 215, 108, 54}, {380, 200, 10, 10}},
        // A tall one: the panel keeps 115 for a thumbnail narrower than 95.
        {400, 300, 500, 1000, {284, 141, 115, 148}, {314, 161, 54, 108}, {380, 146, 10, 10}},
        // Nearly square and tall: thumbnail 102 wide, panel 20 wider.
        {400, 300, 950, 1000, {277, 141, 122, 148}, {287, 161, 102, 108}, {380, 146, 10, 10}},
        // A square counts as tall.
        {640, 480, 700, 700, {511, 321, 128, 148}, {521, 341, 108, 108}, {620, 326, 10, 10}},
        // Thin images round a side to nothing.
        {400, 300, 2, 300, {284, 141, 115, 148}, {341, 161, 0, 108}, {380, 146, 10, 10}},
        {400, 300, 300, 2, {271, 249, 128, 40}, {281, 269, 108, 0}, {380, 254, 10, 10}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.iw) + " x " + std::to_string(k.ih));
        const view::NavigatorLayout l = view::LayOutNavigator(k.vw, k.vh, k.iw, k.ih);
        EXPECT_EQ(l.Panel, k.panel);
        EXPECT_EQ(l.Thumbnail, k.thumbnail);
        EXPECT_EQ(l.CloseBox, k.closeBox);
    }
}

TEST(NavigatorLayout, ZoomTextIsTheWholePercent) {
    const std::pair<double, const char*> cases[] = {
        {1.0, "Zoomed to 100%"}, {1.5, "Zoomed to 150%"}, {0.333, "Zoomed to 33%"},
        {0.0999, "Zoomed to 9%"}, {8.140274938683989, "Zoomed to 814%"}, {1.1, "Zoomed to 110%"},
    };
    for (const auto& [zoom, text] : cases) EXPECT_EQ(view::ZoomText(zoom), text) << zoom;
}

// A flat 1000 x 500 image at zoom 1 in a 400 x 300 window overflows both ways.
class Navigator : public ::testing::Test {
protected:
    static constexpr std::uint32_t Image = 0xFF204060u;
    void SetUp() override {
        w.FlatImage(1000, 500, Image);
        w.Paint();
    }
    WidgetWindow w;
};

TEST_F(Navigator, MarksTheVisiblePartOfTheImage) {
    view::CScrollWindow& n = w.Navigator();
    EXPECT_EQ(n.Thumbnail(), (img::Rect{281, 215, 108, 54}));
    EXPECT_EQ(n.CloseBox(), (img::Rect{380, 200, 10, 10}));
    // Window (0, 0) shows image pixel (299, 99) and (399, 299) shows (698, 398).
    EXPECT_EQ(n.ViewCorners(), (view::CScrollWindow::Corners{300, 100, 699, 399}));
    ASSERT_TRUE(n.MarkerShown());
    EXPECT_EQ(n.Marker().Region(), (img::Rect{313, 225, 43, 33}));
}

TEST_F(Navigator, DrawsItsPanelThumbnailVeilAndCloseBox) {
    const std::uint32_t panel = Over(view::CScrollWindow::DefaultColour, Image);
    const std::uint32_t veiled = Over(view::CScrollWindow::MarkerVeil, Image);
    const std::uint32_t image = Image & 0xFFFFFFu;
    struct Probe {
        int x, y;
        std::uint32_t shown;
        const char* what;
    } const probes[] = {
        {272, 197, panel, "panel, top left"},
        {397, 287, panel, "panel, bottom right"},
        {267, 240, panel, "the strip of the rounded corners"},
        {264, 196, image, "outside the top-left rounding"},
        {399, 240, image, "1 pixel from the right edge"},
        {300, 290, image, "below the panel"},
        {284, 218, veiled, "thumbnail outside the marker"},
        {380, 265, veiled, "thumbnail outside the marker, lower right"},
        {330, 240, image, "inside the marker: the thumbnail of a flat image"},
        {313, 240, 0xFFFFFF, "the marker's outline"},
        {382, 206, 0x8B0000, "the close box"},
        {200, 100, image, "the view"},
    };
    for (const Probe& p : probes) EXPECT_EQ(w.Shown(p.x, p.y), p.shown) << p.what;
}

TEST_F(Navigator, ColourKeepsAlpha140AndComesBackWithoutIt) {
    OLE_COLOR colour = 0;
    ASSERT_EQ(w.c->get_ScrollWindowColor(&colour), S_OK);
    EXPECT_EQ(colour, 0x787878u);
    const std::uint64_t requests = w.control.UpdateRequests();
    ASSERT_EQ(w.c->put_ScrollWindowColor(0xFF0000FFu), S_OK);  // red, with a top byte that is dropped
    EXPECT_EQ(w.control.UpdateRequests(), requests + 1);
    ASSERT_EQ(w.c->get_ScrollWindowColor(&colour), S_OK);
    EXPECT_EQ(colour, 0x0000FFu);
    EXPECT_EQ(w.Navigator().Colour(), 0x8CFF0000u);
    EXPECT_EQ(w.Shown(272, 197), Over(0x8CFF0000u, Image));

    // Hidden, a new colour is kept without a refresh and shows once it is shown.
    ASSERT_EQ(w.c->put_ScrollWindowVisible(VARIANT_FALSE), S_OK);
    EXPECT_EQ(w.Shown(272, 197), Image & 0xFFFFFFu);
    const std::uint64_t hidden = w.control.UpdateRequests();
    ASSERT_EQ(w.c->put_ScrollWindowColor(0x00FF00u), S_OK);
    EXPECT_EQ(w.control.UpdateRequests(), hidden);
    ASSERT_EQ(w.c->put_ScrollWindowVisible(2), S_OK);  // any non-zero value is true
    VARIANT_BOOL visible = 0;
    ASSERT_EQ(w.c->get_ScrollWindowVisible(&visible), S_OK);
    EXPECT_EQ(visible, VARIANT_TRUE);
    EXPECT_EQ(w.Shown(272, 197), Over(0x8C00FF00u, Image));
    EXPECT_EQ(w.c->get_ScrollWindowVisible(nullptr), E_POINTER);
    EXPECT_EQ(w.c->get_ScrollWindowColor(nullptr), E_POINTER);
}

TEST_F(Navigator, NotDrawnWhileTheRotateToolIsActiveNorWhenTheImageFits) {
    const std::uint32_t image = Image & 0xFFFFFFu;
    ASSERT_EQ(w.c->put_PaintStatus(20), S_OK);
    EXPECT_EQ(w.Shown(272, 197), image);
    EXPECT_EQ(w.Shown(382, 206), image);
    // Nor does it take the mouse: the close box there fires nothing.
    w.Down(382, 206);
    w.Up(382, 206);
    EXPECT_TRUE(w.events.log.empty());
    EXPECT_TRUE(w.Navigator().Visible());
    ASSERT_EQ(w.c->put_PaintStatus(0), S_OK);
    EXPECT_EQ(w.Shown(272, 197), Over(view::CScrollWindow::DefaultColour, Image));

    w.FlatImage(100, 60, Image);
    EXPECT_EQ(w.Shown(272, 197), 0x00008Bu);  // BackColor1 around the image
}

TEST_F(Navigator, TheCloseBoxFiresOnThePressAndHidesOnTheRelease) {
    const std::uint64_t renders = w.control.RenderCount();
    w.Down(385, 205);
    EXPECT_EQ(w.events.log, std::vector<std::string>{"event 7"});
    EXPECT_TRUE(w.Navigator().Visible());
    EXPECT_EQ(w.control.RenderCount(), renders);  // the press does nothing else
    w.Up(389, 209);
    VARIANT_BOOL visible = VARIANT_TRUE;
    w.c->get_ScrollWindowVisible(&visible);
    EXPECT_EQ(visible, VARIANT_FALSE);
    EXPECT_EQ(w.Shown(272, 197), Image & 0xFFFFFFu);
    // Hidden, the press there pans the view like any other.
    w.Down(385, 205);
    EXPECT_EQ(w.events.log.size(), 1u);
    EXPECT_TRUE(w.site.MouseCaptured());
    w.Up(385, 205);
    // The box is half-open: its right and bottom edges are outside.
    w.c->put_ScrollWindowVisible(VARIANT_TRUE);
    w.Down(390, 205);
    w.Up(390, 205);
    w.Down(385, 210);
    w.Up(385, 210);
    EXPECT_EQ(w.events.log.size(), 1u);
}

// The marker's top-left corner in thumbnail pixels, (mx, my), scrolls the
// view so that image point ((mx - 281) * 1000 / 108, (my - 215) * 500 / 54)
// lies at the window's top-left corner.
TEST_F(Navigator, DraggingTheMarkerScrollsTheView) {
    w.Down(330, 240);
    EXPECT_TRUE(w.Navigator().Dragging());
    EXPECT_FALSE(w.site.MouseCaptured());  // not a pan
    w.Drag(340, 245);
    EXPECT_EQ(w.Navigator().Marker().Region(), (img::Rect{323, 230, 43, 33}));
    // (42 * 1000 / 108, 15 * 500 / 54) = (388, 138) at the window's corner.
    EXPECT_EQ(w.control.Engine().ViewCentre, (IntPoint{500 - 388, 250 - 138}));
    EXPECT_EQ(w.control.Engine().WindowToImage(1.0, 0, 0), (IntPoint{387, 137}));
    // While it is dragged the marker follows the mouse, not the view.
    EXPECT_EQ(w.Navigator().ViewCorners(), (view::CScrollWindow::Corners{300, 100, 699, 399}));
    w.Up(340, 245);
    EXPECT_FALSE(w.Navigator().Dragging());
    w.Paint();
    EXPECT_EQ(w.Navigator().ViewCorners(), (view::CScrollWindow::Corners{388, 138, 787, 437}));
    EXPECT_TRUE(w.events.log.empty());
}

TEST_F(Navigator, TheMarkerStaysInsideTheThumbnailAcross) {
    w.Down(330, 240);
    w.Drag(370, 240);  // beyond the thumbnail's right edge
    EXPECT_EQ(w.Navigator().Marker().Region(), (img::Rect{281 + 108 - 1 - 43, 225, 43, 33}));
    // (345 - 281) * 1000 / 108 = 592 at the window's left edge.
    EXPECT_EQ(w.control.Engine().WindowToImage(1.0, 0, 0).X, 592 - 1);
    // A move that would take a corner out of the window is undone: the
    // marker stays where it was.
    w.Drag(440, 240);
    EXPECT_EQ(w.Navigator().Marker().Region().X, 345);
    w.Up(440, 240);
}

TEST_F(Navigator, APressNearTheMarkersEdgeMovesItToo) {
    // Two pixels inside the left edge, where the region's edge handle lies.
    w.Down(315, 240);
    ASSERT_TRUE(w.Navigator().Dragging());
    w.Drag(325, 240);
    EXPECT_EQ(w.Navigator().Marker().Region().X, 323);
    EXPECT_NE(w.control.Engine().ViewCentre, (IntPoint{200, 150}));
    w.Up(325, 240);
}

TEST_F(Navigator, APressOutsideTheMarkerGoesOnToTheTool) {
    w.Down(290, 220);  // on the thumbnail, outside the marker: the view pans
    EXPECT_FALSE(w.Navigator().Dragging());
    EXPECT_TRUE(w.site.MouseCaptured());
    w.Up(290, 220);
    // Without a button, a move over the thumbnail releases the capture.
    w.control.SetToolCursor(6);
    ASSERT_TRUE(w.site.MouseCaptured());
    w.Hover(300, 230);
    EXPECT_FALSE(w.site.MouseCaptured());
}

TEST_F(Navigator, ADragReleasedOverTheCloseBoxEndsAndHides) {
    w.Down(330, 240);
    w.Drag(331, 241);
    w.Up(385, 205);
    EXPECT_FALSE(w.Navigator().Visible());
    EXPECT_FALSE(w.Navigator().Dragging());
    // Shown again, the marker follows the view.
    w.c->put_ScrollWindowVisible(VARIANT_TRUE);
    const IntPoint corner = w.control.Engine().WindowToImage(1.0, 0, 0);
    EXPECT_EQ(w.Navigator().ViewCorners().X1, corner.X + 1);
}

TEST(NavigatorThinImage, NoMarkerAndNoDivisionByZero) {
    for (const auto& [iw, ih] : {std::pair{2, 300}, {300, 2}}) {
        SCOPED_TRACE(std::to_string(iw) + " x " + std::to_string(ih));
        WidgetWindow w(100, 100);
        test::LoadAnySize(w.control.Engine(), iw, ih, std::vector<std::uint32_t>(static_cast<std::size_t>(iw) * ih, 0xFF102030u));
        w.control.Engine().SetViewSize(100, 100);
        ASSERT_TRUE(w.control.Engine().OverflowX || w.control.Engine().OverflowY);
        w.Paint();
        view::CScrollWindow& n = w.Navigator();
        EXPECT_FALSE(n.MarkerShown());
        EXPECT_EQ(n.Thumbnail().Width * n.Thumbnail().Height, 0);
        // A press on where the thumbnail lies takes nothing and a drag scrolls nothing.
        IntPoint origin;
        EXPECT_FALSE(n.TakeClick(n.Thumbnail().X, n.Thumbnail().Y));
        EXPECT_FALSE(n.DragTo(n.Thumbnail().X + 5, n.Thumbnail().Y + 5, origin));
        w.Down(n.Thumbnail().X, n.Thumbnail().Y + 10);
        w.Drag(n.Thumbnail().X + 5, n.Thumbnail().Y + 20);
        w.Up(n.Thumbnail().X + 5, n.Thumbnail().Y + 20);
        EXPECT_FALSE(n.Dragging());
    }
}

TEST(NavigatorThumbnail, FollowsEditsOfTheImage) {
    WidgetWindow w;
    w.FlatImage(1000, 500, 0xFF204060u);
    w.Paint();
    EXPECT_EQ(w.Shown(330, 240), 0x204060u);
    // An edit in place of the pixels (no new bitmap): the thumbnail follows.
    w.c->Invert();
    EXPECT_EQ(w.Shown(330, 240), 0xDFBF9Fu);
    w.c->Undo();
    EXPECT_EQ(w.Shown(330, 240), 0x204060u);
    CImageEngine& e = w.control.Engine();
    e.LockPixels();
    for (int i = 0; i < 1000 * 500; ++i) reinterpret_cast<std::uint32_t*>(e.Pixels)[i] = 0xFF00FF00u;
    e.UnlockPixels();
    w.Paint();
    EXPECT_EQ(w.Shown(330, 240), 0x00FF00u);
}

}  // namespace
}  // namespace orv
