// The rotate tool end to end: the slider turns the preview, APPLY turns the
// image as one history step and CANCEL leaves it; both end the tool before
// their event reaches the host.
#include <gtest/gtest.h>

#include "tests/view/WidgetWindow.h"

namespace orv {
namespace {

using test::WidgetWindow;

std::uint32_t Pattern(int x, int y) {
    return 0xFF000000u | static_cast<std::uint32_t>((x * 7) & 0xFF) << 16 |
           static_cast<std::uint32_t>((y * 5) & 0xFF) << 8 | static_cast<std::uint32_t>((x + y) & 0xFF);
}

// A 400 x 300 window: the controls' top at 250, APPLY at x 360..419 and
// CANCEL at 430..489 (beyond the window's right edge, as laid out).
class RotateTool : public ::testing::Test {
protected:
    void SetUp() override {
        test::LoadPixels(w.control.Engine(), 402, 302, Pattern);
        w.control.Engine().CentreView();
        ASSERT_EQ(w.c->put_PaintStatus(20), S_OK);
    }
    void SlideTo(int x) {
        const img::Rect thumb = w.Rotate().ThumbRect();
        w.Down(thumb.X + 5, thumb.Y + 5);
        w.Drag(x, 260);
        w.Up(x, 260);
    }
    WidgetWindow w;
};

// The image 2 pixels larger than the window each way lies at (0, 0): its
// pixels and the window's are the same points, and what the preview shows is
// what APPLY makes of the image.
TEST_F(RotateTool, ApplyMakesWhatThePreviewShowed) {
    ASSERT_EQ(w.control.Engine().ImageViewRect(), (ViewRect{0, 0, 402, 302}));
    SlideTo(202);
    ASSERT_EQ(w.control.Engine().RotateAngle, -7.0f);
    std::vector<std::uint32_t> preview;
    for (int y = 0; y < 245; ++y)
        for (int x = 0; x < 400; ++x) preview.push_back(w.Shown(x, y));
    EXPECT_NE(preview[0], Pattern(0, 0) & 0xFFFFFFu);  // turned
    w.Down(380, 260);  // APPLY
    EXPECT_EQ(w.events.log, std::vector<std::string>{"event 5"});
    std::size_t differ = 0;
    for (int y = 0; y < 245; ++y)
        for (int x = 0; x < 400; ++x)
            if ((test::PixelAt(w.control.Engine(), x, y) & 0xFFFFFFu) != preview[static_cast<std::size_t>(y) * 400 + x])
                ++differ;
    EXPECT_EQ(differ, 0u);
}

TEST_F(RotateTool, ApplyIsOneStepAndItsEventComesAfterTheWork) {
    const CImageEngine& e = w.control.Engine();
    const std::vector<std::uint32_t> before = test::AllPixels(e);
    const std::int32_t count = e.Count;
    SlideTo(300);
    const std::uint64_t renders = w.control.RenderCount();
    bool checked = false;
    w.events.onEvent = [&](DISPID id) {
        ASSERT_EQ(id, 5);
        LONG tool = -1;
        w.c->get_PaintStatus(&tool);
        EXPECT_EQ(tool, 0);
        EXPECT_FALSE(e.RotatePreview);
        EXPECT_EQ(e.Count, count + 1);
        EXPECT_GT(w.control.RenderCount(), renders);
        checked = true;
    };
    w.Down(365, 255);
    ASSERT_TRUE(checked);
    EXPECT_NE(test::AllPixels(e), before);
    w.events.onEvent = nullptr;
    w.c->Undo();
    EXPECT_EQ(test::AllPixels(e), before);
    VARIANT_BOOL undo = VARIANT_TRUE;
    w.c->get_UndoEnable(&undo);
    EXPECT_EQ(undo, VARIANT_FALSE);
}

TEST_F(RotateTool, AHandlerThatUndoesBringsBackTheUnturnedImage) {
    const std::vector<std::uint32_t> before = test::AllPixels(w.control.Engine());
    SlideTo(130);
    w.events.onEvent = [&](DISPID) { w.c->Undo(); };
    w.Down(380, 260);
    EXPECT_EQ(w.events.log, std::vector<std::string>{"event 5"});
    EXPECT_EQ(test::AllPixels(w.control.Engine()), before);
    VARIANT_BOOL redo = VARIANT_FALSE;
    w.c->get_RedoEnable(&redo);
    EXPECT_EQ(redo, VARIANT_TRUE);
}

TEST_F(RotateTool, ApplyAtAngleZeroStillMakesAStep) {
    const std::vector<std::uint32_t> before = test::AllPixels(w.control.Engine());
    w.Down(380, 260);
    EXPECT_EQ(w.control.Engine().Count, 2);
    EXPECT_EQ(test::AllPixels(w.control.Engine()), before);
    EXPECT_EQ(w.events.log, std::vector<std::string>{"event 5"});
}

TEST_F(RotateTool, CancelLeavesImageAndHistory) {
    // CANCEL lies beyond a 400-pixel window; a wider one shows it.
    w.control.WindowProc(ui::WM_SIZE, 0, ui::MakeLParam(600, 300));
    const CImageEngine& e = w.control.Engine();
    const std::vector<std::uint32_t> before = test::AllPixels(e);
    const std::int32_t count = e.Count, current = e.Current;
    SlideTo(150);
    ASSERT_NE(e.RotateAngle, 0.0f);
    bool checked = false;
    w.events.onEvent = [&](DISPID id) {
        EXPECT_EQ(id, 6);
        LONG tool = -1;
        w.c->get_PaintStatus(&tool);
        EXPECT_EQ(tool, 0);
        checked = true;
    };
    w.Down(460, 260);
    ASSERT_TRUE(checked);
    EXPECT_EQ(w.events.log, std::vector<std::string>{"event 6"});
    EXPECT_EQ(e.Count, count);
    EXPECT_EQ(e.Current, current);
    EXPECT_FALSE(e.Modified);
    EXPECT_FALSE(e.RotatePreview);
    EXPECT_EQ(test::AllPixels(e), before);
    // The view shows the image unturned again.
    EXPECT_EQ(w.Shown(110, 10), Pattern(10, 10) & 0xFFFFFFu);
}

TEST_F(RotateTool, APressBesideTheButtonsKeepsTheTool) {
    for (const auto& [x, y] : {std::pair{359, 260}, {420, 260}, {380, 249}, {380, 276}, {95, 260}}) {
        w.Down(x, y);
        w.Up(x, y);
    }
    LONG tool = 0;
    w.c->get_PaintStatus(&tool);
    EXPECT_EQ(tool, 20);
    EXPECT_TRUE(w.events.log.empty());
    EXPECT_EQ(w.control.Engine().Count, 1);
}

}  // namespace
}  // namespace orv
