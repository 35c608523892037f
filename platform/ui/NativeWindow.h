#pragma once
// Windows of the window system. A control that a container activates in
// place lives in a NativeWindow: a child of the container's window that hands
// every message to the control and is the control's WindowSite. Hosts of our
// own (the scripting host, tests) make a HostWindow to hold a control and
// reach any window by its handle: they send it messages and read its pixels.
//
// On Windows these are Win32 windows and the handles are HWNDs. On Linux
// without a window system they are windows of this process only: the handle
// names a live window object, messages are calls, and the pixels are the
// last frame the control presented.
#include <memory>

#include "platform/imaging/Bitmap.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Window.h"

struct HWND__;
struct HDC__;

namespace orv::ui {

// The handle types have the system's definitions on Windows.
using WindowHandle = ::HWND__*;
using DeviceHandle = ::HDC__*;

// Receives the messages of a window.
class MessageTarget {
public:
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) = 0;

protected:
    ~MessageTarget() = default;
};

class NativeWindow : public WindowSite {
public:
    // Makes the window, visible, as a child of parent at position (in the
    // parent's client coordinates). The target receives WM_CREATE and then
    // WM_SIZE with the client size before this returns; it may use the site
    // from WM_CREATE on. False when the window system refuses (a parent that
    // is no window) or a window exists already.
    virtual bool Create(WindowHandle parent, const img::Rect& position) = 0;
    // Destroys the window; the target receives WM_DESTROY. Nothing happens
    // without a window.
    virtual void Destroy() = 0;
    // Null while there is no window.
    virtual WindowHandle Handle() const = 0;
    // Moves and sizes the window in its parent; WM_SIZE follows a new size.
    virtual void Move(const img::Rect& position) = 0;
    virtual void Show(bool visible) = 0;
    // Gives the window the keyboard focus.
    virtual void Focus() = 0;
    // Asks for a paint: WM_PAINT reaches the target soon (on Linux at once).
    virtual void Invalidate() = 0;
};

// A window for a control; every message goes to target, which must outlive
// the window object. Null when no window object can be made.
std::unique_ptr<NativeWindow> CreateNativeWindow(MessageTarget& target);

// A top-level window that hosts hold controls in. Its client area is the
// given size; it is shown but never takes part in anything but holding.
class HostWindow {
public:
    virtual ~HostWindow() = default;
    virtual WindowHandle Handle() const = 0;
    virtual void SetClientSize(int width, int height) = 0;
    // The clipboard as this window opens it.
    virtual Clipboard& GetClipboard() = 0;
};
// Null when the window system cannot make one (no display).
std::unique_ptr<HostWindow> CreateHostWindow(int width, int height);

// Sends a message to a window and waits for its answer; 0 when the handle
// names no window. On Windows WM_DROPFILES takes a DroppedFiles* (DropHandle)
// here too: the call turns it into the system's drop before it sends it.
LRESULT SendWindowMessage(WindowHandle window, UINT message, WPARAM wParam, LPARAM lParam);
// Delivers every message already waiting for this thread's windows (the
// paints a resize asked for) except timers: a host that wants a timer's
// ticks sends WM_TIMER itself, so what happens does not depend on the clock.
void ProcessPendingMessages();
// Paints the whole client area now (WM_PAINT to the window, which must
// present its frame); false when the handle names no window.
bool PaintWindow(WindowHandle window);
// The client area's pixels as the screen shows them, RGB24, client size; null
// when the handle names no window or the client area is empty.
std::unique_ptr<img::Bitmap> CaptureWindow(WindowHandle window);
// The client size of a window; false when the handle names no window.
bool WindowClientSize(WindowHandle window, int& width, int& height);
// The child window of parent at client point (x, y) of the parent, or the
// parent itself; null when parent is no window.
WindowHandle ChildWindowAt(WindowHandle parent, int x, int y);
// What a control window asked of the window system, as a host can tell:
// whether it holds the mouse capture, the cursor kind it shows (the kinds of
// WindowSite::SetCursorKind; -1 for a window that is not a control window),
// the period of its timer id (0 while it is not set), how many frames it has
// presented, and whether it accepts dropped files.
bool WindowHasCapture(WindowHandle window);
int WindowCursorKind(WindowHandle window);
unsigned WindowTimerPeriod(WindowHandle window, unsigned id);
unsigned long long WindowPresentCount(WindowHandle window);
bool WindowAcceptsFiles(WindowHandle window);

// Draws a frame (RGB24 or ARGB32, colour only) on a device into bounds,
// scaled to it. False when the device is unusable. On Linux a device handle
// is the address of an ARGB32 img::Bitmap to draw on.
bool DrawOnDevice(DeviceHandle device, const img::Rect& bounds, const img::Bitmap& frame);

}  // namespace orv::ui
