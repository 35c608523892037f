// Accept with the text tool: the text is drawn into the image at the image
// point of its window position, in the font the settings name (its size in
// image pixels, its style bits) and filled with the brush, as one history
// step; the gradient spans the text's box; the track is emptied. Glyph
// shapes differ between the text backends, so the checks are of positions,
// extents and the colours of flat areas.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/FailingAllocations.h"
#include "tests/HistoryChecks.h"
#include "tests/tracks/TextWindow.h"
#include "tracks/BoxTracks.h"

namespace orv {
namespace {

class TextTool : public test::TextWindow {
protected:
    // The pixels of the image, less its alpha, under the window pixel (x, y).
    std::uint32_t ImageUnder(int x, int y) const {
        const IntPoint p = control.Engine().WindowToImage(control.Engine().Zoom, x, y);
        return test::PixelAt(control.Engine(), p.X, p.Y) & 0xFFFFFFu;
    }
    // The ink of the text in the current image, as committed from (41, 31).
    img::Rect CommittedInk(const std::string& s) {
        Place(s);
        EXPECT_EQ(c->Accept(), S_OK);
        const img::Rect ink = ImageInk();
        EXPECT_EQ(c->Undo(), S_OK);
        return ink;
    }
    // The number of image pixels that are not white.
    int InkPixels() const {
        int n = 0;
        for (const std::uint32_t p : test::AllPixels(control.Engine())) n += p != White;
        return n;
    }
};

// At zoom 1 the image takes the very pixels the window showed inside the
// text's frame, also for a text dragged partly off the image, whose part
// outside it is clipped.
TEST_F(TextTool, AcceptDrawsWhatTheWindowShowed) {
    struct Case {
        const char* what;
        int dx, dy;
    };
    FontSize(36);
    for (const Case k : {Case{"where DrawString put it", 0, 0}, Case{"dragged into the middle", 90, 100},
                         Case{"dragged partly off the left and top", -60, -20},
                         Case{"dragged partly off the right", 250, 60}}) {
        SCOPED_TRACE(k.what);
        Place("Text 42");
        Stroke(text->X + 4, text->Y + 4, text->X + 4 + k.dx, text->Y + 4 + k.dy);
        const std::vector<std::uint32_t> shown = Frame();
        const img::Rect box = text->Box();
        const img::Rect ink = WindowInk(shown);
        ASSERT_GT(ink.Width, 0);
        const std::int32_t before = Steps();
        ASSERT_EQ(c->Accept(), S_OK);
        EXPECT_EQ(Steps(), before + 1);
        EXPECT_EQ(text->Text, "");
        LONG tool = 0;
        ASSERT_EQ(c->get_PaintStatus(&tool), S_OK);
        EXPECT_EQ(tool, 14);

        const ViewRect image = control.Engine().ImageViewRect();
        const img::Rect onImage{image.Left, image.Top, image.Width, image.Height};
        int compared = 0;
        for (int y = box.Y + 2; y < box.Y + box.Height - 2; ++y)
            for (int x = box.X + 2; x < box.X + box.Width - 2; ++x) {
                if (!Inside(onImage, x, y)) continue;
                ASSERT_EQ(ImageUnder(x, y), shown[static_cast<std::size_t>(y) * 400 + x]) << x << "," << y;
                ++compared;
            }
        EXPECT_GT(compared, 0);
        // Nothing lands outside the frame.
        const img::Rect drawn = ImageInk();
        const IntPoint corner = control.Engine().WindowToImage(1.0, box.X, box.Y);
        EXPECT_GE(drawn.X, corner.X);
        EXPECT_GE(drawn.Y, corner.Y);
        EXPECT_LE(drawn.X + drawn.Width, corner.X + box.Width);
        EXPECT_LE(drawn.Y + drawn.Height, corner.Y + box.Height);

        ASSERT_EQ(c->Undo(), S_OK);
        EXPECT_EQ(ImageInk().Width, 0);
    }
}

TEST_F(TextTool, TheFlatAreasOfTheGlyphsTakeTheBrushColour) {
    FontSize(80);
    ASSERT_EQ(c->put_FontStyleBold(VARIANT_TRUE), S_OK);
    ASSERT_EQ(c->put_BrushColor1(0xFF0000), S_OK);  // blue, as OLE_COLOR
    Place("IH");
    ASSERT_EQ(c->Accept(), S_OK);
    int blue = 0, other = 0;
    for (const std::uint32_t p : test::AllPixels(control.Engine())) {
        if (p == 0xFF0000FFu) ++blue;
        else if (p != White) ++other;  // the antialiased edges
        // Edges blend blue into white: never another hue.
        EXPECT_TRUE((p & 0xFF) == 0xFF && (p >> 8 & 0xFF) == (p >> 16 & 0xFF)) << std::hex << p;
    }
    // Two bold stems of an 80-pixel font, and the bar of the H.
    EXPECT_GT(blue, 1000);
    EXPECT_LT(other, blue);
}

// No text, no font or no brush: Accept still adds its step, draws nothing
// and empties the track.
TEST_F(TextTool, NothingToDrawStillMakesAStep) {
    struct Case {
        const char* what;
        const char* text;
        LONG fontIndex;
        LONG brushStyle;
    };
    LONG start = 0;
    ASSERT_EQ(c->get_FontIndex(&start), S_OK);
    for (const Case k : {Case{"empty text", "", start, 0}, Case{"no font", "Text", -1, 0},
                         Case{"no brush", "Text", start, 4}, Case{"brush style 7", "Text", start, 7}}) {
        SCOPED_TRACE(k.what);
        ASSERT_EQ(c->put_FontIndex(k.fontIndex), S_OK);
        ASSERT_EQ(c->put_BrushStyle(k.brushStyle), S_OK);
        Place(k.text);
        const std::int32_t before = Steps();
        ASSERT_EQ(c->Accept(), S_OK);
        EXPECT_EQ(Steps(), before + 1);
        EXPECT_EQ(ImageInk().Width, 0);
        EXPECT_EQ(text->Text, "");
        EXPECT_EQ(text->Box(), (img::Rect{0, 0, 0, 0}));
    }
    // Without an image there is nothing to commit to.
    ASSERT_EQ(c->Empty(), S_OK);
    ASSERT_EQ(c->Accept(), S_OK);
    EXPECT_EQ(control.Engine().Count, 0);
}

// The font size counts in image pixels on commit: at another zoom the text
// lands as large as at zoom 1, although the window showed it at its own
// size over a zoomed image.
TEST_F(TextTool, TheCommittedSizeIsInImagePixels) {
    FontSize(40);
    const img::Rect atOne = CommittedInk("Tall");
    ASSERT_GT(atOne.Height, 20);
    for (int step = 0; step < 4; ++step) ASSERT_EQ(c->ZoomIn(), S_OK);
    Place("Tall");
    ASSERT_EQ(c->Accept(), S_OK);
    const img::Rect zoomed = ImageInk();
    EXPECT_NEAR(zoomed.Width, atOne.Width, 1);
    EXPECT_NEAR(zoomed.Height, atOne.Height, 1);
    // It starts at the image point of the window point it was placed at.
    EXPECT_NEAR(zoomed.X, atOne.X, 1);
    EXPECT_NEAR(zoomed.Y, atOne.Y, 1);

    // The size guards hold for the commit too: 129 is ignored, 128 is taken.
    ASSERT_EQ(c->Undo(), S_OK);
    ASSERT_EQ(c->ActialSize(), S_OK);
    FontSize(129);
    EXPECT_EQ(CommittedInk("Tall"), atOne);
    FontSize(128);
    EXPECT_GT(CommittedInk("Tall").Height, atOne.Height * 2);
}

// Each style bit reaches the committed glyphs. "ll" has no bar and no
// descender, so an underline shows as ink below the plain text, a strikeout
// as ink between the stems, bold as more ink and italic as a lean.
TEST_F(TextTool, TheStyleBitsShapeTheCommittedText) {
    FontSize(60);
    const img::Rect plain = CommittedInk("ll");
    Place("ll");
    ASSERT_EQ(c->Accept(), S_OK);
    const int plainPixels = InkPixels();
    ASSERT_EQ(c->Undo(), S_OK);
    ASSERT_GT(plain.Height, 30);

    ASSERT_EQ(c->put_FontStyleUnderline(VARIANT_TRUE), S_OK);
    const img::Rect underlined = CommittedInk("ll");
    EXPECT_GT(underlined.Y + underlined.Height, plain.Y + plain.Height);
    EXPECT_EQ(underlined.Y, plain.Y);
    ASSERT_EQ(c->put_FontStyleUnderline(VARIANT_FALSE), S_OK);

    ASSERT_EQ(c->put_FontStyleStrikeout(VARIANT_TRUE), S_OK);
    Place("ll");
    ASSERT_EQ(c->Accept(), S_OK);
    // The row through the middle of the stems is inked from the first stem
    // to the second.
    const int mid = plain.Y + plain.Height / 2;
    int gapRun = 0;
    for (int y = mid - plain.Height / 4; y <= mid + plain.Height / 4; ++y) {
        int run = 0;
        for (int x = plain.X; x < plain.X + plain.Width; ++x) run += test::PixelAt(control.Engine(), x, y) != White;
        gapRun = std::max(gapRun, run);
    }
    EXPECT_GE(gapRun, plain.Width - 2);
    const img::Rect struck = ImageInk();
    EXPECT_EQ(struck.Y, plain.Y);
    EXPECT_EQ(struck.Y + struck.Height, plain.Y + plain.Height);
    ASSERT_EQ(c->Undo(), S_OK);
    ASSERT_EQ(c->put_FontStyleStrikeout(VARIANT_FALSE), S_OK);

    ASSERT_EQ(c->put_FontStyleBold(VARIANT_TRUE), S_OK);
    Place("ll");
    ASSERT_EQ(c->Accept(), S_OK);
    EXPECT_GT(InkPixels(), plainPixels * 5 / 4);
    ASSERT_EQ(c->Undo(), S_OK);
    ASSERT_EQ(c->put_FontStyleBold(VARIANT_FALSE), S_OK);

    // Italic: the top row of the ink lies to the right of the bottom row.
    ASSERT_EQ(c->put_FontStyleItalic(VARIANT_TRUE), S_OK);
    Place("ll");
    ASSERT_EQ(c->Accept(), S_OK);
    const img::Rect leaning = ImageInk();
    auto firstInk = [&](int y) {
        for (int x = leaning.X; x < leaning.X + leaning.Width; ++x)
            if (test::PixelAt(control.Engine(), x, y) != White) return x;
        return -1;
    };
    EXPECT_GT(firstInk(leaning.Y + 1), firstInk(leaning.Y + leaning.Height - 2) + 4);
}

// With the gradient brush the commit spans the gradient over the text's box
// as the window measured it, moved to the image point of its corner and
// one pixel wider on every side; its size stays in window pixels.
TEST_F(TextTool, TheGradientSpansTheMeasuredBox) {
    FontSize(30);
    ASSERT_EQ(c->put_BrushStyle(1), S_OK);
    for (const int zoomSteps : {0, 2}) {
        SCOPED_TRACE(zoomSteps);
        for (int step = 0; step < zoomSteps; ++step) ASSERT_EQ(c->ZoomIn(), S_OK);
        Place("Shade");
        Stroke(text->X + 2, text->Y + 2, text->X + 32, text->Y + 22);
        const std::unique_ptr<img::Font> font = control.Fonts().MakeFont();
        ASSERT_NE(font, nullptr);
        img::Graphics measure(nullptr);
        img::RectF box;
        ASSERT_EQ(measure.MeasureString("Shade", *font, img::PointF{float(text->X), float(text->Y)}, &box), img::Status::Ok);
        const IntPoint corner = control.Engine().WindowToImage(control.Engine().Zoom, int(box.X), int(box.Y));
        ASSERT_EQ(c->Accept(), S_OK);
        EXPECT_EQ(control.Brush().GradientRect,
                  (img::Rect{corner.X - 1, corner.Y - 1, int(box.Width) + 2, int(box.Height) + 2}));
        // Filled with the gradient: the colour runs from colour 1 (brown) on
        // the left towards colour 2 (green) on the right. The darkest pixel
        // of either quarter of the ink is one the glyphs cover.
        const img::Rect ink = ImageInk();
        ASSERT_GT(ink.Width, 20);
        auto darkest = [&](int from, int to) {
            std::uint32_t best = White;
            auto sum = [](std::uint32_t p) { return (p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF); };
            for (int y = ink.Y; y < ink.Y + ink.Height; ++y)
                for (int x = from; x < to; ++x)
                    if (const std::uint32_t p = test::PixelAt(control.Engine(), x, y); sum(p) < sum(best)) best = p;
            return best;
        };
        const std::uint32_t left = darkest(ink.X, ink.X + ink.Width / 4);
        const std::uint32_t right = darkest(ink.X + ink.Width * 3 / 4, ink.X + ink.Width);
        EXPECT_GT(left >> 16 & 0xFF, left >> 8 & 0xFF) << std::hex << left;
        EXPECT_GT(right >> 8 & 0xFF, right >> 16 & 0xFF) << std::hex << right;
        ASSERT_EQ(c->ActialSize(), S_OK);
    }
}

// DrawString chooses the text tool without emptying the other tracks.
TEST_F(TextTool, DrawStringKeepsTheOtherShapes) {
    Tool(11);
    Stroke(100, 100, 150, 140);
    auto* rectangle = dynamic_cast<CRectangleTrack*>(control.Track(11));
    ASSERT_NE(rectangle, nullptr);
    const img::Rect box = rectangle->Box();
    ASSERT_GT(box.Width, 0);
    Place("Text");
    EXPECT_EQ(rectangle->Box(), box);
    EXPECT_TRUE(rectangle->Complete);
}

// Whatever allocation fails, the history stays whole, the image either has
// the text or is as it was, and the text is either still there or emptied.
TEST_F(TextTool, FailuresLeaveTheHistoryWhole) {
    const std::vector<std::uint32_t> original = test::AllPixels(control.Engine());
    FontSize(30);
    for (const test::FailureKind kind : {test::FailureKind::OperatorNew, test::FailureKind::BitmapCreate}) {
        for (std::uint64_t nth = 1; nth < 300; ++nth) {
            SCOPED_TRACE(std::string(test::KindName(kind)) + " " + std::to_string(nth));
            Place("Fail");
            const std::int32_t before = Steps();
            test::ArmFailure(kind, nth);
            const HRESULT hr = c->Accept();
            const bool failed = !test::FailurePending(kind);
            test::DisarmFailures();
            EXPECT_EQ(hr, S_OK);
            ASSERT_TRUE(test::HistoryConsistent(control.Engine()));
            EXPECT_TRUE(text->Text.empty() || text->Text == "Fail");
            if (Steps() != before) {
                ASSERT_EQ(c->Undo(), S_OK);
            }
            ASSERT_EQ(test::AllPixels(control.Engine()), original);
            ASSERT_EQ(c->ResetTrack(), S_OK);
            if (!failed) break;
        }
    }
}

}  // namespace
}  // namespace orv
