#pragma once
// The window statements on a window of the window system: the control is
// activated in place in a host window, as a container activates it, and the
// statements reach its window by its handle.
#include <memory>

#include "hosts/cli/InPlaceSite.h"
#include "hosts/cli/Script.h"
#include "platform/com/Ole.h"
#include "platform/ui/NativeWindow.h"

namespace orv::cli {

class NativeDriver final : public WindowDriver {
public:
    // control is any interface of the control (it is asked for IOleObject).
    explicit NativeDriver(IUnknown* control);
    ~NativeDriver() override;

    bool HasWindow() const override { return m_window != nullptr; }
    // First time: makes the host window and activates the control in place
    // in it (SetClientSite, DoVerb OLEIVERB_INPLACEACTIVATE); later: sizes
    // the host window and the control's rectangle. Then the window has painted.
    Outcome Window(int width, int height) override;
    // Closes the object (its window goes), takes the site back and destroys
    // the host window.
    void Destroy() override;
    void Mouse(ui::UINT message, ui::WPARAM buttons, int x, int y) override;
    Outcome Paint() override;
    void Tick(unsigned n) override;
    void Drop(ui::DroppedFiles& files) override;
    void ClientSize(int& width, int& height) const override;
    std::unique_ptr<img::Bitmap> Shown() const override;
    int CursorKind() const override { return ui::WindowCursorKind(m_window); }
    bool MouseCaptured() const override { return ui::WindowHasCapture(m_window); }
    unsigned long long PresentCount() const override { return ui::WindowPresentCount(m_window); }
    // The host window's clipboard; the host holds it open while it is locked.
    ui::Clipboard& WindowClipboard() override { return m_host->GetClipboard(); }
    bool LockClipboard() override;
    void UnlockClipboard() override;
    bool ClipboardLocked() const override { return m_clipboardHeld; }

    // The control's window (null while there is none) and the host window's.
    ui::WindowHandle ControlWindow() const { return m_window; }
    ui::WindowHandle HostWindowHandle() const { return m_host ? m_host->Handle() : nullptr; }

private:
    Outcome Activate(int width, int height);
    // Looks at the control's timer 1 and restarts the count when it changed.
    void WatchTimer();

    ComPtr<IUnknown> m_control;
    std::unique_ptr<ui::HostWindow> m_host;
    ComPtr<InPlaceSite> m_site;
    ComPtr<IOleObject> m_object;
    ComPtr<IOleInPlaceObject> m_inPlace;
    ui::WindowHandle m_window = nullptr;
    bool m_clipboardHeld = false;
    // The clock of .timer: ticks of 50 ms; the timer's period as last seen
    // and when it is due next.
    unsigned long long m_nowMs = 0;
    unsigned m_timerPeriod = 0;
    unsigned long long m_timerDueMs = 0;
};

}  // namespace orv::cli
