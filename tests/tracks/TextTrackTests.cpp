// The text track on the screen: where DrawString puts it, the box measured
// from the text at every drawing, its frame and glyphs, the hover cursor and
// the drag, the font made anew for each drawing, and its point after a zoom.
// Glyph shapes differ between the platform's text backends, so the checks
// are of positions, extents and the colours of flat areas.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/tracks/TextWindow.h"

namespace orv {
namespace {

using TextTrack = test::TextWindow;

TEST_F(TextTrack, DrawStringPlacesTheTextOnePixelInsideTheImageCorner) {
    ASSERT_EQ(control.Engine().ImageViewRect(), (ViewRect{40, 30, 322, 242}));
    ASSERT_EQ(control.ImageToWindow(1.0, 0, 0), (IntPoint{40, 30}));
    FontSize(60);
    ASSERT_EQ(c->put_FontStyleBold(VARIANT_TRUE), S_OK);
    Place("Hi");
    LONG tool = 0;
    ASSERT_EQ(c->get_PaintStatus(&tool), S_OK);
    EXPECT_EQ(tool, 14);
    EXPECT_EQ(text->X, 41);
    EXPECT_EQ(text->Y, 31);
    // The box was measured by the drawing: a 60-pixel font is about that tall.
    EXPECT_GE(text->H, 60);
    EXPECT_LE(text->H, 80);
    EXPECT_GT(text->W, 40);

    const std::vector<std::uint32_t> frame = Frame();
    auto at = [&](int x, int y) { return frame[static_cast<std::size_t>(y) * 400 + x]; };
    // The glyphs, filled with the brush: the stems of a bold 60-pixel text
    // hold pixels of exactly its colour, all of them inside the box.
    int brown = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x)
            if (at(x, y) == Brown) {
                ++brown;
                EXPECT_TRUE(Inside(text->Box(), x, y)) << x << "," << y;
            }
    EXPECT_GT(brown, 100);
    // The striped frame: three pixels wide on the box's outline, red and
    // white; the image is white again just outside it (to the right and
    // below; left and above lies the image's edge).
    int red = 0;
    for (int y = text->Y + 2; y < text->Y + text->H - 2; ++y) {
        for (const int x : {text->X - 1, text->X, text->X + 1}) {
            red += at(x, y) == 0xFF0000u;
            EXPECT_TRUE(at(x, y) == 0xFF0000u || at(x, y) == 0xFFFFFFu) << x << "," << y;
        }
        EXPECT_EQ(at(text->X + text->W + 2, y), 0xFFFFFFu);
    }
    EXPECT_GT(red, text->H);
    for (int x = text->X + 2; x < text->X + text->W - 2; ++x) {
        EXPECT_EQ(at(x, text->Y + text->H + 2), 0xFFFFFFu);
    }
}

TEST_F(TextTrack, TheTextFollowsADragPixelForPixel) {
    FontSize(40);
    Place("Move me");
    std::vector<std::uint32_t> before = Frame();
    const img::Rect box = text->Box();
    const img::Rect ink = WindowInk(before);
    ASSERT_GT(ink.Width, 0);

    EXPECT_EQ(HoverKind(box.X + 5, box.Y + 5), 5);
    Down(box.X + 5, box.Y + 5);
    Drag(box.X + 60, box.Y + 40);
    Drag(box.X + 105, box.Y + 85);
    Up(box.X + 105, box.Y + 85);
    EXPECT_EQ(text->Box(), (img::Rect{box.X + 100, box.Y + 80, box.Width, box.Height}));

    // Moved by whole pixels, the glyphs are the same pixels, shifted.
    const std::vector<std::uint32_t> after = Frame();
    EXPECT_EQ(WindowInk(after), (img::Rect{ink.X + 100, ink.Y + 80, ink.Width, ink.Height}));
    for (int y = ink.Y; y < ink.Y + ink.Height; ++y)
        for (int x = ink.X; x < ink.X + ink.Width; ++x)
            ASSERT_EQ(after[static_cast<std::size_t>(y + 80) * 400 + x + 100], before[static_cast<std::size_t>(y) * 400 + x])
                << x << "," << y;
    // Where it was is the plain image again.
    EXPECT_EQ(after[static_cast<std::size_t>(box.Y + 5) * 400 + box.X + 5], 0xFFFFFFu);
    EXPECT_EQ(HoverKind(box.X + 5, box.Y + 5), 0);
    EXPECT_EQ(HoverKind(box.X + 105, box.Y + 85), 5);
}

TEST_F(TextTrack, TheHoverCursorIsTheMoveCursorOverTheTextOnly) {
    Place("Hover");
    Frame();
    const img::Rect box = text->Box();
    struct Case {
        int x, y, kind;
    };
    for (const Case k : {Case{box.X, box.Y, 5}, Case{box.X + box.Width - 1, box.Y + box.Height - 1, 5},
                         Case{box.X - 1, box.Y, 0}, Case{box.X, box.Y - 1, 0}, Case{box.X + box.Width, box.Y, 0},
                         Case{box.X, box.Y + box.Height, 0}}) {
        EXPECT_EQ(HoverKind(k.x, k.y), k.kind) << k.x << "," << k.y;
    }
}

// Without text, or without a font, the track draws nothing at all, shows
// the arrow and cannot be grabbed; tool 14 is active all the same.
TEST_F(TextTrack, NoTextOrNoFontDrawsNothing) {
    Tool(25);
    const std::vector<std::uint32_t> plain = Frame();
    struct Case {
        const char* what;
        const char* text;
        LONG fontIndex;
    };
    LONG fonts = 0, start = 0;
    ASSERT_EQ(c->get_FontCount(&fonts), S_OK);
    ASSERT_EQ(c->get_FontIndex(&start), S_OK);
    for (const Case k : {Case{"empty text", "", start}, Case{"index -1", "Hello", -1},
                         Case{"index past the list", "Hello", fonts}}) {
        SCOPED_TRACE(k.what);
        // A text measured before leaves no box behind.
        ASSERT_EQ(c->put_FontIndex(start), S_OK);
        Place("Wide text before");
        ASSERT_GT(text->W, 0);
        ASSERT_EQ(c->put_FontIndex(k.fontIndex), S_OK);
        Place(k.text);
        LONG tool = 0;
        ASSERT_EQ(c->get_PaintStatus(&tool), S_OK);
        EXPECT_EQ(tool, 14);
        EXPECT_EQ(Frame(), plain);
        EXPECT_EQ(text->W, 0);
        EXPECT_EQ(text->H, 0);
        EXPECT_EQ(HoverKind(text->X + 2, text->Y + 2), 0);
        Down(text->X, text->Y);
        EXPECT_EQ(text->Handle, -1);
        Up(text->X, text->Y);
    }
}

// The font is made from the settings for every drawing: a put while the
// text tool is active shows at once; a size outside 8..128 is ignored.
TEST_F(TextTrack, FontPutsRedrawTheTextAtOnce) {
    Place("Size");
    const std::int32_t h20 = text->H, w20 = text->W;
    FontSize(40);
    EXPECT_GT(text->H, h20 * 3 / 2);
    EXPECT_GT(text->W, w20 * 3 / 2);
    const img::Rect at40 = text->Box();
    for (const BYTE ignored : {BYTE{7}, BYTE{129}, BYTE{0}, BYTE{255}}) {
        FontSize(ignored);
        EXPECT_EQ(text->Box(), at40) << int(ignored);
    }
    FontSize(128);
    EXPECT_GT(text->H, 128);
    FontSize(8);
    EXPECT_LT(text->H, h20);
    EXPECT_GT(text->H, 0);

    // A bold text is wider; the box follows the style at once too.
    FontSize(40);
    ASSERT_EQ(c->put_FontStyleBold(VARIANT_TRUE), S_OK);
    EXPECT_GT(text->W, at40.Width);
    EXPECT_EQ(text->X, at40.X);
}

TEST_F(TextTrack, TheGradientSpansTheFrameAndNoBrushLeavesOnlyTheFrame) {
    FontSize(40);
    ASSERT_EQ(c->put_BrushStyle(1), S_OK);
    Place("Gradient");
    const img::Rect box = text->Box();
    EXPECT_EQ(control.Brush().GradientRect, (img::Rect{box.X - 1, box.Y - 1, box.Width + 2, box.Height + 2}));
    // Dragged, the next drawing moves the gradient with it.
    Stroke(box.X + 3, box.Y + 3, box.X + 33, box.Y + 23);
    EXPECT_EQ(control.Brush().GradientRect, (img::Rect{box.X + 29, box.Y + 19, box.Width + 2, box.Height + 2}));

    // Style 4 has no brush: the frame is drawn, the glyphs are not.
    ASSERT_EQ(c->put_BrushStyle(4), S_OK);
    const std::vector<std::uint32_t> frame = Frame();
    EXPECT_EQ(WindowInk(frame).Width, 0);
    EXPECT_EQ(frame[static_cast<std::size_t>(text->Y + text->H / 2) * 400 + text->X - 1] & 0xFFFF, 0u) << "red frame";
}

// After a zoom the text starts over the same image pixel; its box keeps its
// size, since the font is in window pixels on the screen.
TEST_F(TextTrack, AZoomMovesOnlyTheStartOfTheText) {
    FontSize(30);
    Place("Zoom");
    const img::Rect before = text->Box();
    const IntPoint image = control.Engine().WindowToImage(1.0, before.X, before.Y);
    ASSERT_EQ(image, (IntPoint{1, 1}));
    for (int step = 0; step < 3; ++step) ASSERT_EQ(c->ZoomIn(), S_OK);
    const double zoom = control.Engine().Zoom;
    ASSERT_GT(zoom, 1.3);
    EXPECT_EQ((IntPoint{text->X, text->Y}), control.ImageToWindow(zoom, 1, 1));
    EXPECT_EQ(text->W, before.Width);
    EXPECT_EQ(text->H, before.Height);
}

TEST_F(TextTrack, AnotherToolOrANewImageEmptiesTheTrack) {
    Place("Gone");
    Tool(11);
    EXPECT_EQ(text->Text, "");
    EXPECT_EQ(text->Box(), (img::Rect{0, 0, 0, 0}));
    Place("Gone again");
    ASSERT_EQ(c->NewImage(100, 100), S_OK);
    EXPECT_EQ(text->Text, "");

    // Without an image DrawString does nothing at all, not even a refresh.
    Tool(11);
    ASSERT_EQ(c->Empty(), S_OK);
    const std::uint64_t requests = control.UpdateRequests();
    Place("No image");
    LONG tool = 0;
    ASSERT_EQ(c->get_PaintStatus(&tool), S_OK);
    EXPECT_EQ(tool, 11);
    EXPECT_EQ(text->Text, "");
    EXPECT_EQ(control.UpdateRequests(), requests);
}

}  // namespace
}  // namespace orv
