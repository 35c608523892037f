// Win32 windows: the child window a control lives in, the top-level window
// our hosts hold controls in, and what a host does with any window by its
// handle.
//
// A host (orvanta.exe, a test program) links its own copy of this code
// beside the copy inside Orvanta.dll and knows a control's window only by its
// HWND. So what the control asked of its window and the system cannot tell
// (its cursor kind, its timers, how many frames it presented) is kept on the
// window itself as window properties.
#include <array>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ui/NativeWindow.h"
#include "platform/ui/windows/SystemClipboard.h"
#include "platform/imaging/windows/Gdiplus.h"

#include <shellapi.h>
#include <shlobj.h>

namespace orv::ui {

namespace {

// The properties of a control window. The cursor kind is stored plus one, so
// that kind 0 is told from a window without it.
const wchar_t* const CursorKindProperty = L"Orvanta.CursorKind";
const wchar_t* const PresentsProperty = L"Orvanta.Presents";
const wchar_t* const PresentsHighProperty = L"Orvanta.PresentsHigh";
std::wstring TimerProperty(unsigned id) { return L"Orvanta.Timer." + std::to_wstring(id); }

HANDLE PropertyValue(std::uintptr_t value) { return reinterpret_cast<HANDLE>(value); }
std::uintptr_t PropertyNumber(HANDLE value) { return reinterpret_cast<std::uintptr_t>(value); }

// The module holding this code (Orvanta.dll or the program that links it)
// has the window classes and the cursors.
using ::orv::win::ThisModule;

// Registers a class of this module once. A class of the same name left by an
// earlier copy of this module (a DLL unloaded and loaded again) has a window
// procedure that is gone: it is replaced.
bool RegisterOnce(const wchar_t* name, WNDPROC proc, UINT style, HCURSOR cursor, HBRUSH background) {
    static std::mutex lock;
    std::lock_guard<std::mutex> hold(lock);
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof existing;
    if (GetClassInfoExW(ThisModule(), name, &existing)) {
        if (existing.lpfnWndProc == proc) return true;
        UnregisterClassW(name, ThisModule());
    }
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = style;
    wc.lpfnWndProc = proc;
    wc.hInstance = ThisModule();
    wc.hCursor = cursor;
    wc.hbrBackground = background;
    wc.lpszClassName = name;
    return RegisterClassExW(&wc) != 0;
}

const wchar_t* const ControlClass = L"OrvantaControlWindow";
const wchar_t* const HostClass = L"OrvantaHostWindow";

// The cursor of a kind: the system's shapes, then the control's own cursor
// resources, the cross where this module has none of them.
HCURSOR LoadKindCursor(int kind) {
    // The system's shapes (resource numbers, spelt as ANSI names without UNICODE).
    static const LPCSTR system[] = {IDC_ARROW, IDC_SIZENS, IDC_SIZEWE, IDC_SIZENWSE, IDC_SIZENESW, IDC_SIZEALL};
    static const WORD resources[] = {201, 202, 206, 207};
    if (kind >= 6 && kind < CursorKindCount) {
        HANDLE own = LoadImageW(ThisModule(), MAKEINTRESOURCEW(resources[kind - 6]), IMAGE_CURSOR, 0, 0, LR_SHARED);
        return own ? static_cast<HCURSOR>(own) : LoadCursorA(nullptr, IDC_CROSS);
    }
    if (kind < 0 || kind >= 6) kind = 0;
    return LoadCursorA(nullptr, system[kind]);
}

// The messages whose answer is the control's: the ones it handles, and the
// private ones (WM_USER and up), which the default handling ignores. Every
// other message goes on to the default handling after the control has seen
// it, and the default's answer is the window's.
bool TargetAnswers(UINT message) {
    switch (message) {
        case WM_CREATE:
        case WM_DESTROY:
        case WM_SIZE:
        case WM_PAINT:
        case WM_ERASEBKGND:  // 0: nothing erased; there is no brush to erase with
        case WM_TIMER:
        case WM_DROPFILES:
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONUP:
        case WM_MBUTTONDBLCLK:
            return true;
        default:
            // WM_RBUTTONUP stays with the default handling, which turns it
            // into WM_CONTEXTMENU for the container.
            return message >= WM_USER;
    }
}

// A frame's header for the system: top-down rows (negative height), 24 or
// 32 bits; our rows have the system's padding.
BITMAPINFOHEADER FrameHeader(const img::Bitmap& frame) {
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = frame.Width();
    h.biHeight = -frame.Height();
    h.biPlanes = 1;
    h.biBitCount = frame.Format() == img::PixelFormat::Rgb24 ? 24 : 32;
    h.biCompression = BI_RGB;
    return h;
}

class Win32NativeWindow final : public NativeWindow {
public:
    explicit Win32NativeWindow(MessageTarget& target) : m_target(target) {}
    ~Win32NativeWindow() override { Destroy(); }
    Win32NativeWindow(const Win32NativeWindow&) = delete;
    Win32NativeWindow& operator=(const Win32NativeWindow&) = delete;

    // NativeWindow
    bool Create(WindowHandle parent, const img::Rect& position) override {
        if (m_hwnd || !IsWindow(parent)) return false;
        if (!RegisterOnce(ControlClass, &Win32NativeWindow::Proc, CS_HREDRAW | CS_VREDRAW, nullptr, nullptr))
            return false;
        // Every resize repaints the whole window (CS_HREDRAW | CS_VREDRAW):
        // the control centres its view, so a smaller window shows it moved.
        m_sizeSent = false;
        HWND hwnd = CreateWindowExW(0, ControlClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                                    position.X, position.Y, position.Width, position.Height, parent, nullptr,
                                    ThisModule(), this);
        if (!hwnd) return false;
        // The system sends WM_SIZE while it creates a visible window; should
        // it not, the control still gets its size before Create returns.
        if (!m_sizeSent && m_hwnd == hwnd) {
            RECT rc{};
            GetClientRect(hwnd, &rc);
            SendMessageW(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(rc.right, rc.bottom));
        }
        return m_hwnd == hwnd;
    }
    void Destroy() override {
        if (m_hwnd) DestroyWindow(m_hwnd);
    }
    WindowHandle Handle() const override { return m_hwnd; }
    void Move(const img::Rect& position) override {
        if (m_hwnd) MoveWindow(m_hwnd, position.X, position.Y, position.Width, position.Height, TRUE);
    }
    void Show(bool visible) override {
        if (m_hwnd) ShowWindow(m_hwnd, visible ? SW_SHOWNA : SW_HIDE);
    }
    void Focus() override {
        if (m_hwnd) SetFocus(m_hwnd);
    }
    void Invalidate() override {
        if (m_hwnd) InvalidateRect(m_hwnd, nullptr, FALSE);
    }

    // WindowSite
    int ClientWidth() const override { return ClientRect().right; }
    int ClientHeight() const override { return ClientRect().bottom; }
    img::Rect WindowRect() const override {
        RECT rc{};
        if (!m_hwnd || !GetWindowRect(m_hwnd, &rc)) return {};
        return {rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top};
    }
    void Present(const img::Bitmap& frame) override {
        if (!m_hwnd) return;
        if (HDC dc = GetDC(m_hwnd)) {
            BITMAPINFOHEADER header = FrameHeader(frame);
            SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(frame.Width()), static_cast<DWORD>(frame.Height()), 0, 0, 0,
                              static_cast<UINT>(frame.Height()), frame.Bits(), reinterpret_cast<BITMAPINFO*>(&header),
                              DIB_RGB_COLORS);
            ReleaseDC(m_hwnd, dc);
        }
        ++m_presents;
        SetPropW(m_hwnd, PresentsProperty, PropertyValue(static_cast<std::uint32_t>(m_presents)));
        SetPropW(m_hwnd, PresentsHighProperty, PropertyValue(static_cast<std::uint32_t>(m_presents >> 32)));
    }
    void CaptureMouse() override {
        if (m_hwnd) SetCapture(m_hwnd);
    }
    void ReleaseMouse() override {
        if (MouseCaptured()) ReleaseCapture();
    }
    bool MouseCaptured() const override { return m_hwnd && GetCapture() == m_hwnd; }
    void SetCursorKind(int kind) override {
        m_cursorKind = kind;
        if (!m_hwnd) return;
        SetPropW(m_hwnd, CursorKindProperty, PropertyValue(static_cast<std::uintptr_t>(kind + 1)));
        // The new shape shows at once when the pointer is over the window
        // (or the window has it captured), not at the next move.
        POINT pt{};
        if (GetCapture() == m_hwnd || (GetCursorPos(&pt) && WindowFromPoint(pt) == m_hwnd)) SetCursor(KindCursor());
    }
    void SetTimer(unsigned id, unsigned periodMs) override {
        if (!m_hwnd || !::SetTimer(m_hwnd, id, periodMs, nullptr)) return;
        const unsigned period = periodMs ? periodMs : 1;
        m_timers[id] = period;
        SetPropW(m_hwnd, TimerProperty(id).c_str(), PropertyValue(period));
    }
    void KillTimer(unsigned id) override {
        if (!m_hwnd) return;
        ::KillTimer(m_hwnd, id);
        m_timers.erase(id);
        RemovePropW(m_hwnd, TimerProperty(id).c_str());
    }
    void AcceptDroppedFiles(bool accept) override {
        if (m_hwnd) DragAcceptFiles(m_hwnd, accept ? TRUE : FALSE);
    }
    img::Point CursorPosition() const override {
        POINT pt{};
        if (!GetCursorPos(&pt)) return {};
        if (m_hwnd) ScreenToClient(m_hwnd, &pt);
        return {pt.x, pt.y};
    }
    ui::Clipboard* GetClipboard() override { return &m_clipboard; }

private:
    RECT ClientRect() const {
        RECT rc{};
        if (m_hwnd) GetClientRect(m_hwnd, &rc);
        return rc;
    }
    HCURSOR KindCursor() {
        const int kind = m_cursorKind >= 0 && m_cursorKind < CursorKindCount ? m_cursorKind : 0;
        if (!m_cursors[static_cast<std::size_t>(kind)]) m_cursors[static_cast<std::size_t>(kind)] = LoadKindCursor(kind);
        return m_cursors[static_cast<std::size_t>(kind)];
    }

    // The window comes and goes with these two.
    void Attach(HWND hwnd) {
        m_hwnd = hwnd;
        m_presents = 0;
        m_timers.clear();
        m_clipboard.SetOwner(hwnd);
        SetPropW(hwnd, CursorKindProperty, PropertyValue(static_cast<std::uintptr_t>(m_cursorKind + 1)));
    }
    void Detach() {
        m_clipboard.SetOwner(nullptr);
        RemovePropW(m_hwnd, CursorKindProperty);
        RemovePropW(m_hwnd, PresentsProperty);
        RemovePropW(m_hwnd, PresentsHighProperty);
        for (const auto& timer : m_timers) RemovePropW(m_hwnd, TimerProperty(timer.first).c_str());
        m_timers.clear();
        SetWindowLongPtrW(m_hwnd, GWLP_USERDATA, 0);
        m_hwnd = nullptr;
    }

    static ::LRESULT CALLBACK Proc(HWND hwnd, ::UINT message, ::WPARAM wParam, ::LPARAM lParam) {
        if (message == WM_NCCREATE) {
            auto* self = static_cast<Win32NativeWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
            self->Attach(hwnd);
        }
        auto* self = reinterpret_cast<Win32NativeWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (!self) return DefWindowProcW(hwnd, message, wParam, lParam);
        // The control may destroy the window, or the object, while it handles
        // a message: after the call only hwnd and locals are used.
        MessageTarget& target = self->m_target;
        switch (message) {
            case WM_PAINT: {
                PAINTSTRUCT ps;
                BeginPaint(hwnd, &ps);
                const LRESULT result = target.WindowProc(message, wParam, lParam);
                EndPaint(hwnd, &ps);
                return result;
            }
            case WM_SETCURSOR:
                target.WindowProc(message, wParam, lParam);
                if (LOWORD(lParam) == HTCLIENT) {
                    if (auto* still = reinterpret_cast<Win32NativeWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA))) {
                        SetCursor(still->KindCursor());
                        return TRUE;
                    }
                }
                return DefWindowProcW(hwnd, message, wParam, lParam);
            case WM_DROPFILES: {
                const auto drop = reinterpret_cast<HDROP>(wParam);
                DroppedFiles files;
                const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
                for (UINT i = 0; i < count; ++i) {
                    const UINT length = DragQueryFileW(drop, i, nullptr, 0);
                    if (length == 0) continue;  // no file (Wine counts an empty list as one empty name)
                    std::wstring path(length + 1, L'\0');
                    const UINT copied = DragQueryFileW(drop, i, path.data(), length + 1);
                    files.Paths.push_back(img::win::Utf8(path.c_str(), static_cast<int>(copied)));
                }
                const LRESULT result = target.WindowProc(message, DropHandle(&files), lParam);
                DragFinish(drop);
                return result;
            }
            case WM_SIZE:
                self->m_sizeSent = true;
                break;
            case WM_NCDESTROY: {
                target.WindowProc(message, wParam, lParam);
                if (auto* still = reinterpret_cast<Win32NativeWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)))
                    still->Detach();
                return DefWindowProcW(hwnd, message, wParam, lParam);
            }
            default:
                break;
        }
        const LRESULT result = target.WindowProc(message, wParam, lParam);
        return TargetAnswers(message) ? result : DefWindowProcW(hwnd, message, wParam, lParam);
    }

    MessageTarget& m_target;
    HWND m_hwnd = nullptr;
    bool m_sizeSent = false;
    int m_cursorKind = 0;
    std::array<HCURSOR, CursorKindCount> m_cursors{};
    unsigned long long m_presents = 0;
    std::map<unsigned, unsigned> m_timers;
    win::SystemClipboard m_clipboard;
};

::LRESULT CALLBACK HostProc(HWND hwnd, ::UINT message, ::WPARAM wParam, ::LPARAM lParam) {
    switch (message) {
        case WM_GETMINMAXINFO: {
            // The client area is what the host asks for, however small or
            // large: no limits on the window's size.
            auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
            info->ptMinTrackSize = {0, 0};
            info->ptMaxTrackSize = {0x7FFF, 0x7FFF};
            return 0;
        }
        case WM_CLOSE:
            return 0;  // the host destroys it, not the user
        default:
            return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

constexpr DWORD HostStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;

// The outer size of a window of the given style whose client area is w x h.
SIZE OuterSize(DWORD style, DWORD exStyle, int width, int height) {
    RECT rc{0, 0, width, height};
    AdjustWindowRectEx(&rc, style, FALSE, exStyle);
    return {rc.right - rc.left, rc.bottom - rc.top};
}

class Win32HostWindow final : public HostWindow {
public:
    explicit Win32HostWindow(HWND hwnd) : m_hwnd(hwnd), m_clipboard(hwnd) {}
    ~Win32HostWindow() override {
        m_clipboard.SetOwner(nullptr);
        DestroyWindow(m_hwnd);
    }
    Win32HostWindow(const Win32HostWindow&) = delete;
    Win32HostWindow& operator=(const Win32HostWindow&) = delete;

    WindowHandle Handle() const override { return m_hwnd; }
    void SetClientSize(int width, int height) override {
        const DWORD style = static_cast<DWORD>(GetWindowLongW(m_hwnd, GWL_STYLE));
        const DWORD exStyle = static_cast<DWORD>(GetWindowLongW(m_hwnd, GWL_EXSTYLE));
        const SIZE outer = OuterSize(style, exStyle, width < 0 ? 0 : width, height < 0 ? 0 : height);
        SetWindowPos(m_hwnd, nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    Clipboard& GetClipboard() override { return m_clipboard; }

private:
    HWND m_hwnd;
    win::SystemClipboard m_clipboard;
};

// A drop for the system: DROPFILES followed by the wide paths, each NUL
// terminated, and one more NUL. Null when no memory can be had.
HGLOBAL MakeDrop(const DroppedFiles& files) {
    std::wstring list;
    for (const std::string& path : files.Paths) {
        list += img::win::Wide(path);
        list += L'\0';
    }
    list += L'\0';
    if (files.Paths.empty()) list += L'\0';  // an empty list is an empty name and the end
    const std::size_t bytes = sizeof(DROPFILES) + list.size() * sizeof(wchar_t);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    if (!block) return nullptr;
    auto* header = static_cast<DROPFILES*>(GlobalLock(block));
    if (!header) {
        GlobalFree(block);
        return nullptr;
    }
    header->pFiles = sizeof(DROPFILES);
    header->fWide = TRUE;
    std::memcpy(reinterpret_cast<std::uint8_t*>(header) + sizeof(DROPFILES), list.data(), list.size() * sizeof(wchar_t));
    GlobalUnlock(block);
    return block;
}

}  // namespace

std::unique_ptr<NativeWindow> CreateNativeWindow(MessageTarget& target) {
    return std::make_unique<Win32NativeWindow>(target);
}

std::unique_ptr<HostWindow> CreateHostWindow(int width, int height) {
    // Black where no control covers it, as a host window of the other system.
    if (!RegisterOnce(HostClass, &HostProc, 0, LoadCursorA(nullptr, IDC_ARROW),
                      static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))))
        return nullptr;
    const SIZE outer = OuterSize(HostStyle, 0, width < 0 ? 0 : width, height < 0 ? 0 : height);
    HWND hwnd = CreateWindowExW(0, HostClass, L"Orvanta", HostStyle, CW_USEDEFAULT, CW_USEDEFAULT, outer.cx, outer.cy,
                                nullptr, nullptr, ThisModule(), nullptr);
    if (!hwnd) return nullptr;
    ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    UpdateWindow(hwnd);
    return std::make_unique<Win32HostWindow>(hwnd);
}

LRESULT SendWindowMessage(WindowHandle window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!IsWindow(window)) return 0;
    if (message != WM_DROPFILES || !wParam) return SendMessageW(window, message, wParam, lParam);
    // The drop becomes the system's; as with a drop from the shell, the
    // receiver owns it from here and releases it with DragFinish.
    HGLOBAL drop = MakeDrop(*reinterpret_cast<const DroppedFiles*>(wParam));
    if (!drop) return 0;
    return SendMessageW(window, message, reinterpret_cast<WPARAM>(drop), lParam);
}

void ProcessPendingMessages() {
    // Two filter ranges around WM_TIMER: a timer's message is neither made
    // nor taken out of the queue here.
    MSG msg;
    for (;;) {
        if (!PeekMessageW(&msg, nullptr, 0, WM_TIMER - 1, PM_REMOVE) &&
            !PeekMessageW(&msg, nullptr, WM_TIMER + 1, 0xFFFFFFFF, PM_REMOVE))
            return;
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));  // left for the host's own loop
            return;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

bool PaintWindow(WindowHandle window) {
    return IsWindow(window) && RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

std::unique_ptr<img::Bitmap> CaptureWindow(WindowHandle window) {
    RECT rc{};
    if (!IsWindow(window) || !GetClientRect(window, &rc) || rc.right <= 0 || rc.bottom <= 0) return nullptr;
    const int width = rc.right, height = rc.bottom;
    auto shot = img::Bitmap::Create(width, height, img::PixelFormat::Rgb24);
    if (!shot) return nullptr;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!section) return nullptr;
    bool copied = false;
    if (HDC memory = CreateCompatibleDC(nullptr)) {
        HGDIOBJ old = SelectObject(memory, section);
        if (HDC screen = GetDC(window)) {
            copied = BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY) != 0;
            ReleaseDC(window, screen);
        }
        GdiFlush();
        SelectObject(memory, old);
        DeleteDC(memory);
    }
    if (copied) {
        // Both have rows of 3 bytes a pixel padded to 4 bytes.
        const std::size_t row = (static_cast<std::size_t>(width) * 3 + 3) & ~static_cast<std::size_t>(3);
        for (int y = 0; y < height; ++y)
            std::memcpy(shot->Bits() + static_cast<std::size_t>(y) * shot->Stride(),
                        static_cast<const std::uint8_t*>(bits) + static_cast<std::size_t>(y) * row,
                        static_cast<std::size_t>(width) * 3);
    }
    DeleteObject(section);
    return copied ? std::move(shot) : nullptr;
}

bool WindowClientSize(WindowHandle window, int& width, int& height) {
    RECT rc{};
    if (!IsWindow(window) || !GetClientRect(window, &rc)) return false;
    width = rc.right;
    height = rc.bottom;
    return true;
}

WindowHandle ChildWindowAt(WindowHandle parent, int x, int y) {
    if (!IsWindow(parent)) return nullptr;
    // A hidden child is at no point.
    HWND child = ChildWindowFromPointEx(parent, POINT{x, y}, CWP_SKIPINVISIBLE);
    return child ? child : parent;
}

bool WindowHasCapture(WindowHandle window) { return window && GetCapture() == window; }

int WindowCursorKind(WindowHandle window) {
    if (!IsWindow(window)) return -1;
    const std::uintptr_t stored = PropertyNumber(GetPropW(window, CursorKindProperty));
    return stored ? static_cast<int>(stored) - 1 : -1;
}

unsigned WindowTimerPeriod(WindowHandle window, unsigned id) {
    if (!IsWindow(window)) return 0;
    return static_cast<unsigned>(PropertyNumber(GetPropW(window, TimerProperty(id).c_str())));
}

unsigned long long WindowPresentCount(WindowHandle window) {
    if (!IsWindow(window)) return 0;
    const auto low = static_cast<unsigned long long>(PropertyNumber(GetPropW(window, PresentsProperty)) & 0xFFFFFFFFu);
    const auto high = static_cast<unsigned long long>(PropertyNumber(GetPropW(window, PresentsHighProperty)) & 0xFFFFFFFFu);
    return high << 32 | low;
}

bool WindowAcceptsFiles(WindowHandle window) {
    return IsWindow(window) && (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) != 0;
}

bool DrawOnDevice(DeviceHandle device, const img::Rect& bounds, const img::Bitmap& frame) {
    if (!device) return false;
    BITMAPINFOHEADER header = FrameHeader(frame);
    const int oldMode = SetStretchBltMode(device, COLORONCOLOR);
    const int lines = StretchDIBits(device, bounds.X, bounds.Y, bounds.Width, bounds.Height, 0, 0, frame.Width(),
                                    frame.Height(), frame.Bits(), reinterpret_cast<BITMAPINFO*>(&header),
                                    DIB_RGB_COLORS, SRCCOPY);
    if (oldMode) SetStretchBltMode(device, oldMode);
    return lines != 0 && lines != static_cast<int>(GDI_ERROR);
}

}  // namespace orv::ui
