#pragma once
// A control in a 400 x 300 headless window showing a white 400 x 300 image at
// zoom 1, so that window and image points coincide; the mouse reaches the
// tracks through the window's message map.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/ui/Headless.h"
#include "tests/TestSupport.h"

namespace orv::test {

class TrackWindow : public ::testing::Test {
protected:
    void SetUp() override {
        control.SetWindowSite(&site);
        control.WindowProc(ui::WM_CREATE, 0, 0);
        control.WindowProc(ui::WM_SIZE, 0, ui::MakeLParam(400, 300));
        LoadPixels(control.Engine(), 400, 300, [](int, int) { return 0xFFFFFFFFu; });
        control.Engine().CentreView();
        // The resize hands the image frame of the new image to the regions.
        control.WindowProc(ui::WM_SIZE, 0, ui::MakeLParam(400, 300));
        // The image fills the window, so it counts as overflowing: the
        // navigator would lie over its bottom-right corner and take the mouse there.
        c->put_ScrollWindowVisible(VARIANT_FALSE);
    }
    void TearDown() override {
        control.WindowProc(ui::WM_DESTROY, 0, 0);
        control.SetWindowSite(nullptr);
    }

    void Tool(LONG code) { ASSERT_EQ(c->put_PaintStatus(code), S_OK); }
    void Send(ui::UINT message, int x, int y, ui::WPARAM buttons = 0) {
        control.WindowProc(message, buttons, ui::MakeLParam(x, y));
    }
    void Down(int x, int y) { Send(ui::WM_LBUTTONDOWN, x, y, ui::MK_LBUTTON); }
    void Drag(int x, int y) { Send(ui::WM_MOUSEMOVE, x, y, ui::MK_LBUTTON); }
    void Up(int x, int y) { Send(ui::WM_LBUTTONUP, x, y); }
    // The cursor kind shown while hovering over (x, y) with no button down.
    int HoverKind(int x, int y) {
        Send(ui::WM_MOUSEMOVE, x, y);
        return site.CursorKind();
    }
    // A press, one drag step and a release.
    void Stroke(int x1, int y1, int x2, int y2) {
        Down(x1, y1);
        Drag(x2, y2);
        Up(x2, y2);
    }
    // Paints the window and returns the frame it showed, as 0xRRGGBB.
    std::vector<std::uint32_t> Frame() {
        control.WindowProc(ui::WM_PAINT, 0, 0);
        std::vector<std::uint32_t> out;
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 400; ++x) out.push_back(site.ShownPixel(x, y));
        return out;
    }

    ui::HeadlessWindowSite site{400, 300};
    ComPtr<ITavlen> c = NewControl();
    CTavlen& control = Impl(c);
};

}  // namespace orv::test
