#pragma once
// The control in a 1920 x 1080 window of the headless site showing the photo
// at fit zoom, as the benchmarks of tools and members that refresh the view
// use it. Due timers reach the control as WM_TIMER.
#include "bench/BenchSupport.h"
#include "control/Tavlen.h"
#include "platform/com/ComPtr.h"
#include "platform/ui/Headless.h"

namespace orv::bench {

class PhotoWindow {
public:
    static constexpr int ClientW = 1920, ClientH = 1080;

    PhotoWindow() {
        site.SetTimerSink([this](unsigned id) { control.WindowProc(ui::WM_TIMER, id, 0); });
        control.SetWindowSite(&site);
        control.WindowProc(ui::WM_CREATE, 0, 0);
        control.WindowProc(ui::WM_SIZE, 0, ui::MakeLParam(ClientW, ClientH));
        LoadPhoto(control.Engine());
        c->ZoomToFit();
    }
    ~PhotoWindow() {
        control.WindowProc(ui::WM_DESTROY, 0, 0);
        control.SetWindowSite(nullptr);
    }
    PhotoWindow(const PhotoWindow&) = delete;
    PhotoWindow& operator=(const PhotoWindow&) = delete;

    void Send(ui::UINT message, int x, int y, ui::WPARAM buttons) {
        control.WindowProc(message, buttons, ui::MakeLParam(x, y));
    }
    std::size_t ImageBytes() const { return control.Engine().CurrentImage()->ByteSize(); }

    ComPtr<ITavlen> c = ComPtr<ITavlen>::Adopt(CTavlen::Create());
    CTavlen& control = *static_cast<CTavlen*>(c.Get());
    ui::HeadlessWindowSite site{ClientW, ClientH};
};

}  // namespace orv::bench
