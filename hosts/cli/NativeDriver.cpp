#include "hosts/cli/NativeDriver.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/ui/Headless.h"

namespace orv::cli {

NativeDriver::NativeDriver(IUnknown* control) : m_control(ComPtr<IUnknown>::Share(control)) {}

NativeDriver::~NativeDriver() { Destroy(); }

Outcome NativeDriver::Activate(int width, int height) {
    const RECT position{0, 0, width, height};
    m_host = ui::CreateHostWindow(width, height);
    if (!m_host) return {ExitFailed, "the window system makes no host window (is there a display?)"};
    if (FAILED(m_control->QueryInterface(IID_IOleObject, m_object.OutVoid())) || !m_object) {
        Destroy();
        return {ExitFailed, "the control cannot be embedded: it has no IOleObject"};
    }
    m_site = ComPtr<InPlaceSite>::Adopt(InPlaceSite::Create(m_host->Handle(), position));
    HRESULT hr = m_object->SetClientSite(m_site.Get());
    if (SUCCEEDED(hr))
        hr = m_object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, m_site.Get(), 0, m_host->Handle(), &position);
    if (FAILED(hr)) {
        Destroy();
        if (hr == E_NOTIMPL) return {ExitNotBuilt, "activation in place is not built yet"};
        return {ExitFailed, "the control could not be activated in place (" + HresultToString(hr) + ")"};
    }
    ui::WindowHandle window = nullptr;
    if (SUCCEEDED(m_object->QueryInterface(IID_IOleInPlaceObject, m_inPlace.OutVoid())) && m_inPlace)
        hr = m_inPlace->GetWindow(&window);
    else
        hr = E_NOINTERFACE;
    if (FAILED(hr) || !window) {
        Destroy();
        return {ExitFailed, "the control, activated in place, gives no window of its own (" + HresultToString(hr) + ")"};
    }
    m_window = window;
    return {};
}

Outcome NativeDriver::Window(int width, int height) {
    const unsigned long long presented = m_window ? ui::WindowPresentCount(m_window) : 0;
    if (!m_window) {
        Outcome o = Activate(width, height);
        if (o.Code != ExitOk) return o;
    } else {
        const RECT position{0, 0, width, height};
        m_host->SetClientSize(width, height);
        m_site->SetPosition(position);
        const HRESULT hr = m_inPlace->SetObjectRects(&position, &position);
        if (FAILED(hr)) return {ExitFailed, "the control refused its new rectangle (" + HresultToString(hr) + ")"};
    }
    ui::ProcessPendingMessages();
    // The window system paints a window it has just shown or sized, when it
    // finds something to paint; where it did not, the window is painted now,
    // so that a .window ends with a painted window as it does headless.
    if (ui::WindowPresentCount(m_window) == presented) {
        ui::PaintWindow(m_window);
        ui::ProcessPendingMessages();
    }
    return {};
}

void NativeDriver::Destroy() {
    if (!m_host && !m_object) return;
    UnlockClipboard();
    if (m_object) m_object->Close(OLECLOSE_NOSAVE);  // deactivates: the control's window goes
    if (m_inPlace) m_inPlace->InPlaceDeactivate();   // nothing left to do after Close
    if (m_object) m_object->SetClientSite(nullptr);
    m_inPlace = ComPtr<IOleInPlaceObject>();
    m_object = ComPtr<IOleObject>();
    m_window = nullptr;
    ui::ProcessPendingMessages();
    m_site = ComPtr<InPlaceSite>();
    m_host.reset();
    ui::ProcessPendingMessages();
    // A new window starts a new clock, as its timers start afresh.
    m_nowMs = 0;
    m_timerPeriod = 0;
    m_timerDueMs = 0;
}

void NativeDriver::Mouse(ui::UINT message, ui::WPARAM buttons, int x, int y) {
    ui::SendWindowMessage(m_window, message, buttons, ui::MakeLParam(x, y));
    ui::ProcessPendingMessages();
}

Outcome NativeDriver::Paint() {
    if (!ui::PaintWindow(m_window)) return {ExitFailed, "the control's window could not be painted"};
    ui::ProcessPendingMessages();
    return {};
}

void NativeDriver::WatchTimer() {
    const unsigned period = ui::WindowTimerPeriod(m_window, 1);
    if (period == m_timerPeriod) return;
    // Set (or set anew with another period) since the last look: it counts
    // from now, as a timer set then would have. One set again with the same
    // period between two ticks goes on counting.
    m_timerPeriod = period;
    m_timerDueMs = m_nowMs + std::max(period, 1u);
}

// The ticks count as the headless window's do: each moves the clock 50 ms,
// and the timer fires once on the tick that completes its period (however
// many periods passed). The window system's own timer messages are left
// out of the pending messages, so the ticks alone decide what happens.
void NativeDriver::Tick(unsigned n) {
    constexpr unsigned long long TickMs = ui::HeadlessWindowSite::TickMs;
    for (unsigned t = 0; t < n; ++t) {
        WatchTimer();
        if (m_timerPeriod == 0) {  // nothing can fire: the rest of the ticks pass at once
            m_nowMs += static_cast<unsigned long long>(n - t) * TickMs;
            return;
        }
        m_nowMs += TickMs;
        if (m_timerDueMs > m_nowMs) continue;
        m_timerDueMs = m_nowMs + m_timerPeriod;
        ui::SendWindowMessage(m_window, ui::WM_TIMER, 1, 0);
        ui::ProcessPendingMessages();
    }
}

void NativeDriver::Drop(ui::DroppedFiles& files) {
    ui::SendWindowMessage(m_window, ui::WM_DROPFILES, ui::DropHandle(&files), 0);
    ui::ProcessPendingMessages();
}

void NativeDriver::ClientSize(int& width, int& height) const {
    if (!ui::WindowClientSize(m_window, width, height)) width = height = 0;
}

std::unique_ptr<img::Bitmap> NativeDriver::Shown() const { return ui::CaptureWindow(m_window); }

bool NativeDriver::LockClipboard() {
    if (!m_clipboardHeld) m_clipboardHeld = m_host->GetClipboard().Open();
    return m_clipboardHeld;
}

void NativeDriver::UnlockClipboard() {
    if (!m_clipboardHeld) return;
    m_host->GetClipboard().Close();
    m_clipboardHeld = false;
}

}  // namespace orv::cli
