#pragma once
// A window site without a window system, for tests and the scripting host.
// The host sets the client size and the pointer position and drives a
// virtual clock; the site keeps what the control asked of its window (the
// frame shown, capture, cursor kind, timers, whether files may be dropped)
// and owns an in-process clipboard.
#include <functional>
#include <map>
#include <memory>

#include "platform/ui/Clipboard.h"
#include "platform/ui/Window.h"

namespace orv::ui {

class HeadlessWindowSite final : public WindowSite {
public:
    // Each tick of the virtual clock stands for this many milliseconds.
    static constexpr unsigned TickMs = 50;
    // The window has no border; its client area starts at this screen point.
    static constexpr int ScreenX = 40;
    static constexpr int ScreenY = 30;

    // Receives a due timer: the host sends WM_TIMER with wParam id to the control.
    using TimerSink = std::function<void(unsigned id)>;

    explicit HeadlessWindowSite(int width = 0, int height = 0);
    ~HeadlessWindowSite() override;

    // The size the window system gives the client area (negative sides count
    // as 0). What the window shows keeps its top-left part; new parts are black.
    void SetClientSize(int width, int height);
    // Where the pointer is, in client coordinates.
    void SetCursorPosition(img::Point p) { m_cursor = p; }
    void SetTimerSink(TimerSink sink) { m_timerSink = std::move(sink); }
    // Advances the virtual clock by n ticks. After each tick every timer whose
    // period has passed fires once through the sink (a timer set during a tick
    // starts counting then). Ticks while no timer is set are lost.
    void Tick(unsigned n);
    unsigned long long NowMs() const { return m_nowMs; }

    // What the window shows now: RGB24, client size; black where nothing was
    // presented. Null while a side of the client area is 0.
    const img::Bitmap* Shown() const { return m_shown.get(); }
    // One pixel of it as 0xRRGGBB (0 outside).
    std::uint32_t ShownPixel(int x, int y) const;
    unsigned long long PresentCount() const { return m_presents; }
    int CursorKind() const { return m_cursorKind; }
    bool TimerSet(unsigned id) const { return m_timers.count(id) != 0; }
    unsigned TimerPeriod(unsigned id) const;
    bool AcceptsDroppedFiles() const { return m_acceptFiles; }
    ui::MemoryClipboard& SiteClipboard() { return m_clipboard; }

    // WindowSite
    int ClientWidth() const override { return m_width; }
    int ClientHeight() const override { return m_height; }
    img::Rect WindowRect() const override { return {ScreenX, ScreenY, m_width, m_height}; }
    void Present(const img::Bitmap& frame) override;
    void CaptureMouse() override { m_captured = true; }
    void ReleaseMouse() override { m_captured = false; }
    bool MouseCaptured() const override { return m_captured; }
    void SetCursorKind(int kind) override { m_cursorKind = kind; }
    void SetTimer(unsigned id, unsigned periodMs) override;
    void KillTimer(unsigned id) override { m_timers.erase(id); }
    void AcceptDroppedFiles(bool accept) override { m_acceptFiles = accept; }
    img::Point CursorPosition() const override { return m_cursor; }
    ui::Clipboard* GetClipboard() override { return &m_clipboard; }

private:
    struct Timer {
        unsigned PeriodMs = 0;
        unsigned long long DueMs = 0;
    };
    int m_width = 0;
    int m_height = 0;
    std::unique_ptr<img::Bitmap> m_shown;
    unsigned long long m_presents = 0;
    bool m_captured = false;
    int m_cursorKind = 0;
    std::map<unsigned, Timer> m_timers;
    unsigned long long m_nowMs = 0;
    TimerSink m_timerSink;
    bool m_acceptFiles = false;
    img::Point m_cursor;
    ui::MemoryClipboard m_clipboard;
};

}  // namespace orv::ui
