#pragma once
// A control in a headless window, with an event sink that writes down the
// events it is sent, for the tests of the navigator and the rotate controls.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/imaging/Graphics.h"
#include "platform/ui/Headless.h"
#include "tests/TestSupport.h"
#include "view/Navigator.h"
#include "view/RotateControls.h"

namespace orv::test {

class EventNames final : public SinkBase {
public:
    HRESULT ORV_STDCALL Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        log.push_back("event " + std::to_string(id));
        if (onEvent) onEvent(id);
        return S_OK;
    }
    std::vector<std::string> log;
    std::function<void(DISPID)> onEvent;
};

class WidgetWindow {
public:
    explicit WidgetWindow(int width = 400, int height = 300) : site(width, height) {
        ComPtr<IConnectionPointContainer> container;
        EXPECT_EQ(c->QueryInterface(IID_IConnectionPointContainer, container.OutVoid()), S_OK);
        EXPECT_EQ(container->FindConnectionPoint(DIID__ITavlenEvents, point.Out()), S_OK);
        EXPECT_EQ(point->Advise(&events, &cookie), S_OK);
        control.SetWindowSite(&site);
        control.WindowProc(ui::WM_CREATE, 0, 0);
        control.WindowProc(ui::WM_SIZE, 0, ui::MakeLParam(width, height));
    }
    ~WidgetWindow() {
        control.WindowProc(ui::WM_DESTROY, 0, 0);
        control.SetWindowSite(nullptr);
        point->Unadvise(cookie);
    }
    WidgetWindow(const WidgetWindow&) = delete;
    WidgetWindow& operator=(const WidgetWindow&) = delete;

    // A new image of one colour (ARGB, opaque).
    void FlatImage(int w, int h, std::uint32_t argb) {
        c->put_BitmapBackColor(OleColorFromArgb(argb));
        c->NewImage(w, h);
    }
    void Send(ui::UINT message, int x, int y, ui::WPARAM buttons = 0) {
        control.WindowProc(message, buttons, ui::MakeLParam(x, y));
    }
    void Down(int x, int y) { Send(ui::WM_LBUTTONDOWN, x, y, ui::MK_LBUTTON); }
    void Drag(int x, int y) { Send(ui::WM_MOUSEMOVE, x, y, ui::MK_LBUTTON); }
    void Hover(int x, int y) { Send(ui::WM_MOUSEMOVE, x, y); }
    void Up(int x, int y) { Send(ui::WM_LBUTTONUP, x, y); }
    void Paint() { control.WindowProc(ui::WM_PAINT, 0, 0); }
    // What the window shows at (x, y), as 0xRRGGBB.
    std::uint32_t Shown(int x, int y) const { return site.ShownPixel(x, y); }

    view::CScrollWindow& Navigator() { return dynamic_cast<view::CScrollWindow&>(*control.Navigator()); }
    view::CRotateControls& Rotate() { return dynamic_cast<view::CRotateControls&>(*control.RotateControls()); }

    ui::HeadlessWindowSite site;
    ComPtr<ITavlen> c = NewControl();
    CTavlen& control = Impl(c);
    EventNames events;
    ComPtr<IConnectionPoint> point;
    DWORD cookie = 0;
};

// colour laid over an opaque background, as the window shows it (0xRRGGBB).
inline std::uint32_t Over(std::uint32_t colour, std::uint32_t background) {
    return img::BlendSourceOver(colour, background | 0xFF000000u) & 0xFFFFFFu;
}

}  // namespace orv::test
