// The rotate controls: their layout, the slider's thumb, its ends and the
// angle label, the hover colours of the buttons and what the panels look like.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/ui/Pictures.h"
#include "tests/view/WidgetWindow.h"

namespace orv {
namespace {

using test::Over;
using test::WidgetWindow;

// A 600 x 400 window: the controls' top at 350, the slider from x = 100 to
// 340, its thumb's centre travelling from 108 to 333.
class RotateControls : public ::testing::Test {
protected:
    static constexpr std::uint32_t Image = 0xFF406080u;
    // The image covers the window (the navigator is not shown with the tool).
    void SetUp() override {
        w.FlatImage(800, 600, Image);
        ASSERT_EQ(w.c->put_PaintStatus(20), S_OK);
    }
    // A press on the thumb where it is now, a drag to x and the release.
    void SlideTo(int x) {
        const img::Rect thumb = w.Rotate().ThumbRect();
        w.Down(thumb.X + 5, thumb.Y + 5);
        w.Drag(x, 360);
        w.Up(x, 360);
    }
    WidgetWindow w{600, 400};
};

TEST_F(RotateControls, LaidOutAlongTheBottomWithTheirCaptions) {
    using P = view::CRotateControls;
    const view::CRotateControls& r = w.Rotate();
    EXPECT_EQ(r.At(P::Label).Rect, (img::Rect{50, 350, 40, 26}));
    EXPECT_EQ(r.At(P::Slider).Rect, (img::Rect{100, 350, 240, 26}));
    EXPECT_EQ(r.At(P::ApplyButton).Rect, (img::Rect{360, 350, 60, 26}));
    EXPECT_EQ(r.At(P::CancelButton).Rect, (img::Rect{430, 350, 60, 26}));
    EXPECT_EQ(r.At(P::Label).Text, "0");
    EXPECT_EQ(r.At(P::ApplyButton).Text, "APPLY");
    EXPECT_EQ(r.At(P::CancelButton).Text, "CANCEL");
    for (const P::Part part : {P::Label, P::Slider, P::ApplyButton, P::CancelButton})
        EXPECT_EQ(r.At(part).Colour, 0x78000000u) << part;
    // The thumb is the module's bitmap 205.
    ASSERT_NE(r.Thumb(), nullptr);
    EXPECT_EQ(r.Thumb()->Width(), 14);
    EXPECT_EQ(r.Thumb()->Height(), 23);
    EXPECT_EQ(r.ThumbRect(), (img::Rect{213, 352, 14, 23}));
    // A resize moves them with the bottom edge, even off the window.
    w.control.WindowProc(ui::WM_SIZE, 0, ui::MakeLParam(300, 30));
    EXPECT_EQ(r.At(P::Label).Rect, (img::Rect{50, -20, 40, 26}));
    EXPECT_EQ(r.At(P::CancelButton).Rect, (img::Rect{430, -20, 60, 26}));
    w.Paint();  // nothing to draw on, partly: nothing breaks
    w.control.WindowProc(ui::WM_SIZE, 0, ui::MakeLParam(0, 0));
    w.Paint();
}

TEST_F(RotateControls, TheSliderRunsFromMinus45To45AndTheLabelFollows) {
    struct Case {
        int x;
        std::int32_t value;
        const char* label;
    } const cases[] = {
        {20, -45, "-45"},   // fully left, past the end
        {108, -45, "-45"},  // the left end
        {202, -7, "-7"},
        {220, 0, "0"},      // the middle: -0.2 turns toward zero
        {230, 3, "3"},
        {333, 45, "45"},    // the right end
        {590, 45, "45"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.x);
        SlideTo(k.x);
        EXPECT_EQ(w.Rotate().Value(), k.value);
        EXPECT_EQ(w.Rotate().At(view::CRotateControls::Label).Text, k.label);
        EXPECT_EQ(w.control.Engine().RotateAngle, static_cast<float>(k.value));
        EXPECT_FALSE(w.Rotate().SliderDragging());
    }
    // The thumb sits at the ends of its track.
    SlideTo(0);
    EXPECT_EQ(w.Rotate().ThumbRect().X, 101);
    SlideTo(599);
    EXPECT_EQ(w.Rotate().ThumbRect().X, 326);
    // Entering the tool again starts from 0.
    w.c->put_PaintStatus(0);
    w.c->put_PaintStatus(20);
    EXPECT_EQ(w.Rotate().Value(), 0);
    EXPECT_EQ(w.Rotate().At(view::CRotateControls::Label).Text, "0");
    EXPECT_EQ(w.control.Engine().RotateAngle, 0.0f);
}

TEST_F(RotateControls, OnlyAPressOnTheThumbDragsIt) {
    std::uint64_t renders = w.control.RenderCount();
    w.Down(150, 360);  // on the slider, beside the thumb
    w.Drag(300, 360);
    EXPECT_EQ(w.Rotate().Value(), 0);
    EXPECT_EQ(w.control.RenderCount(), renders);
    w.Up(300, 360);
    // The thumb's rectangle is half-open.
    w.Down(227, 360);
    EXPECT_FALSE(w.Rotate().SliderDragging());
    w.Up(227, 360);
    w.Down(213, 352);
    EXPECT_TRUE(w.Rotate().SliderDragging());
    renders = w.control.RenderCount();
    w.Drag(213, 352);  // every held move of the thumb refreshes, moved or not
    EXPECT_EQ(w.control.RenderCount(), renders + 1);
    w.Up(213, 352);
    EXPECT_FALSE(w.Rotate().SliderDragging());
}

TEST(RotateControlsAlone, WithoutAThumbTheSliderCannotBeDragged) {
    CImageEngine engine;
    view::CRotateControls r(engine);
    r.Layout(view::CRotateControls::Slider, img::Rect{100, 350, 240, 26});
    EXPECT_EQ(r.ThumbRect(), img::Rect{});
    for (int x = 90; x < 350; x += 7) EXPECT_EQ(r.ButtonDown(x, 360), view::RotateControls::Hit::None);
    EXPECT_FALSE(r.SliderDragging());
    EXPECT_FALSE(r.SliderDrag(300, 360));
    EXPECT_EQ(r.Value(), 0);
}

TEST(RotateControlsAlone, AngleLabels) {
    const std::pair<float, const char*> cases[] = {
        {-45.0f, "-45"}, {-7.0f, "-7"}, {0.0f, "0"}, {9.0f, "9"}, {45.0f, "45"}, {-12.75f, "-12"}, {30.5f, "30"},
    };
    for (const auto& [angle, label] : cases) EXPECT_EQ(view::CRotateControls::AngleLabel(angle), label) << angle;
}

TEST_F(RotateControls, ButtonsTakeTheirHoverColourOneAtATime) {
    const view::CRotateControls& r = w.Rotate();
    auto apply = [&] { return r.At(view::CRotateControls::ApplyButton).Colour; };
    auto cancel = [&] { return r.At(view::CRotateControls::CancelButton).Colour; };
    const std::uint64_t renders = w.control.RenderCount();
    w.Hover(380, 360);
    EXPECT_EQ(apply(), 0x78641464u);
    EXPECT_EQ(w.control.RenderCount(), renders + 1);
    w.Hover(385, 362);  // no change, no refresh
    EXPECT_EQ(w.control.RenderCount(), renders + 1);
    // Straight from APPLY onto CANCEL: this move only takes APPLY back.
    w.Hover(450, 360);
    EXPECT_EQ(apply(), 0x78000000u);
    EXPECT_EQ(cancel(), 0x78000000u);
    w.Hover(451, 360);
    EXPECT_EQ(cancel(), 0x78641464u);
    EXPECT_EQ(w.control.RenderCount(), renders + 3);
    // Held moves change them too.
    w.Drag(10, 10);
    EXPECT_EQ(cancel(), 0x78000000u);
    // The hover colour is what the panel is filled with.
    w.Hover(380, 360);
    EXPECT_EQ(w.Shown(364, 362), Over(0x78641464u, Image));
}

// The panels over a flat image: the fill inside, the light-grey frame along
// the edges, the corners left to the image; the thumb's own picture.
TEST_F(RotateControls, PanelsAndThumbAsDrawn) {
    const std::uint32_t image = Image & 0xFFFFFFu;
    const std::uint32_t fill = Over(0x78000000u, Image);
    w.Paint();
    struct Probe {
        int x, y;
        std::uint32_t shown;
        const char* what;
    } const probes[] = {
        {150, 362, fill, "the slider's panel"},
        {300, 356, fill, "the slider's panel, right of the thumb"},
        {150, 350, 0xD3D3D3, "the slider's frame, top"},
        {150, 376, 0xD3D3D3, "the slider's frame, bottom"},
        {100, 362, 0xD3D3D3, "the slider's frame, left"},
        {340, 362, 0xD3D3D3, "the slider's frame, right"},
        {99, 347, image, "outside the top-left corner"},
        {345, 362, image, "between the slider and APPLY"},
        {218, 357, 0xD8D8D8, "the thumb's face"},
        {213, 352, 0xF8F8F8, "the thumb's light edge"},
        {226, 360, 0x404040, "the thumb's dark edge"},
        {434, 360, fill, "CANCEL's panel, left of its caption"},
        {52, 365, fill, "the label's panel"},
    };
    for (const Probe& p : probes) EXPECT_EQ(w.Shown(p.x, p.y), p.shown) << p.what;
}

TEST(RotateThumbPicture, TheModuleBitmapIsTheDrawingInResources) {
    std::unique_ptr<img::Bitmap> thumb = ui::LoadModuleBitmap(205);
    ASSERT_NE(thumb, nullptr);
    ui::PictureImage drawing;
    std::ifstream file(std::string(ORVANTA_SOURCE_DIR) + "/resources/bitmaps/rotate-thumb.picture");
    std::ostringstream text;
    text << file.rdbuf();
    ASSERT_TRUE(ui::ParsePicture(text.str(), drawing));
    ASSERT_EQ(thumb->Width(), drawing.Width);
    ASSERT_EQ(thumb->Height(), drawing.Height);
    for (int y = 0; y < drawing.Height; ++y)
        for (int x = 0; x < drawing.Width; ++x) {
            std::uint32_t v = 0;
            thumb->GetPixel(x, y, &v);
            EXPECT_EQ(v, 0xFF000000u | drawing.Rgb[static_cast<std::size_t>(y) * drawing.Width + x]) << x << "," << y;
        }
    EXPECT_EQ(ui::LoadModuleBitmap(7777), nullptr);
}

}  // namespace
}  // namespace orv
