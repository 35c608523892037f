// The control window: its site, its message map and its life cycle.
#include "control/Tavlen.h"

namespace orv {

void CTavlen::SetWindowSite(ui::WindowSite* site) { m_site = site; }

const img::Bitmap* CTavlen::RefreshedFrame() {
    if (!HasLiveWindow() || !m_backBuffer) return nullptr;
    UpdateView();
    return m_backBuffer.get();
}

ui::LRESULT CTavlen::WindowProc(ui::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) {
    // A handler may fire an event whose sink drops the host's last reference;
    // this one keeps the control alive until the message is done.
    struct Hold {
        CTavlen* control;
        explicit Hold(CTavlen* c) : control(c) { control->AddRef(); }
        ~Hold() { control->Release(); }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
    } hold(this);
    ui::LRESULT result = 0;
    GuardedCall([&] {
        switch (message) {
        case ui::WM_PAINT:
            UpdateView();
            break;
        case ui::WM_SIZE:
            OnSize(ui::LowWord(lParam), ui::HighWord(lParam));
            break;
        case ui::WM_LBUTTONDOWN:
        case ui::WM_RBUTTONDOWN:
        case ui::WM_MOUSEMOVE:
        case ui::WM_LBUTTONUP:
            result = OnMouseMessage(message, wParam, lParam);
            break;
        case ui::WM_TIMER:
            result = OnTimerMessage(wParam);
            break;
        case ui::WM_DESTROY:
            OnDestroy();
            break;
        case ui::WM_CREATE:
            if (m_site) m_site->AcceptDroppedFiles(true);
            m_hasWindow = true;
            break;
        case ui::WM_DROPFILES:
            OnDropFiles(wParam);
            break;
        case ui::WM_ERASEBKGND:
            // Nothing is erased: every paint covers the whole client area.
            break;
        default:
            // Focus, mouse activation and everything else: the default handling.
            break;
        }
    }, S_OK, S_OK);
    return result;
}

void CTavlen::OnSize(int width, int height) {
    m_backBuffer.reset();
    // A zero side gives no buffer; rendering waits for a real size.
    m_backBuffer = img::Bitmap::Create(width, height, img::PixelFormat::Rgb24);
    m_engine.SetViewSize(width, height);
    RefreshImageFrames();
    // Every track but the spray and the rotate controls is bounded by the window.
    for (std::int32_t code = 1; code <= 21; ++code)
        if (code != 7 && code != 20) m_tools->SetTrackBounds(code, width, height);
    // The rotate controls along the bottom edge: label, slider, APPLY, CANCEL.
    const int top = height - 50;
    m_tools->LayoutRotateControl(0, img::Rect{50, top, 40, 26});
    m_tools->LayoutRotateControl(1, img::Rect{100, top, 240, 26});
    m_tools->LayoutRotateControl(2, img::Rect{360, top, 60, 26});
    m_tools->LayoutRotateControl(3, img::Rect{430, top, 60, 26});
    m_tools->SetNavigatorWindowSize(width, height);
    // No refresh: the paint that follows a resize renders the view.
}

void CTavlen::OnDestroy() {
    if (m_site && (m_paintStatus == 7 || m_paintStatus == 18)) m_site->KillTimer(1);
    if (m_mouseCaptured) ReleaseMouse();
    m_mouseCaptured = false;
    m_hasWindow = false;
}

void CTavlen::OnDropFiles(ui::WPARAM drop) {
    if (ui::DroppedFileCount(drop) == 0) return;
    // Only the first file is reported; the host decides whether to load it.
    Bstr name(ui::DroppedFilePath(drop, 0));
    if (name.Get()) Fire_OnDropFile(name.Get());
    ui::FinishDrop(drop);
}

}  // namespace orv
