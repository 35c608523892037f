// The windows of this process on Linux, where no window system stands behind
// a control that a container activates: each window is an object listed
// under its handle, messages are calls, a paint happens at once, and what a
// window shows is the last frame it presented (a host window shows its
// visible children over black). Used on one thread, as windows are.
#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "platform/crt/ProcessObjects.h"
#include "platform/ui/Headless.h"
#include "platform/ui/NativeWindow.h"

namespace orv::ui {

namespace {

class WindowObject;

// Every live window by its handle: a handle names a window only while it is here.
// The table is the process's (crt::ProcessObject): a control from the loaded
// library opens its window in a host window that the program made.
std::unordered_map<WindowHandle, WindowObject*>& LiveWindows() {
    return crt::ProcessObject<std::unordered_map<WindowHandle, WindowObject*>>("orv.ui.windows");
}

// The one clipboard of the process, shared by every window in it.
MemoryClipboard& ProcessClipboard() { return crt::ProcessObject<MemoryClipboard>("orv.ui.clipboard"); }

class WindowObject {
public:
    virtual ~WindowObject() { Unlist(); }
    WindowHandle Handle() const { return m_listed ? reinterpret_cast<WindowHandle>(const_cast<WindowObject*>(this)) : nullptr; }
    virtual LRESULT Deliver(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    // The client size and what the client area shows (null while it is empty).
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual std::unique_ptr<img::Bitmap> Capture() const = 0;
    // For control windows: what the control asked of the window system.
    virtual bool HasCapture() const { return false; }
    virtual int CursorKind() const { return -1; }
    virtual unsigned TimerPeriod(unsigned) const { return 0; }
    virtual unsigned long long PresentCount() const { return 0; }
    virtual bool AcceptsFiles() const { return false; }
    virtual void ParentDestroyed() {}

    // Children in creation order, with their position in this window.
    WindowObject* Parent() const { return m_parent; }
    img::Rect Position() const { return m_position; }
    bool Visible() const { return m_visible; }
    const std::vector<WindowObject*>& Children() const { return m_children; }
    // Screen position of the client area: a top-level window's is fixed, a
    // child's follows its parent.
    img::Point ScreenOrigin() const {
        if (!m_parent) return {HeadlessWindowSite::ScreenX, HeadlessWindowSite::ScreenY};
        const img::Point p = m_parent->ScreenOrigin();
        return {p.X + m_position.X, p.Y + m_position.Y};
    }

protected:
    void List(WindowObject* parent, const img::Rect& position) {
        m_parent = parent;
        m_position = position;
        m_listed = true;
        LiveWindows()[Handle()] = this;
        if (parent) parent->m_children.push_back(this);
    }
    void Unlist() {
        if (!m_listed) return;
        LiveWindows().erase(Handle());
        m_listed = false;
        if (m_parent) {
            auto& siblings = m_parent->m_children;
            siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
        }
        m_parent = nullptr;
    }
    // Destroys the children first, as the window system does.
    void DestroyChildren() {
        while (!m_children.empty()) m_children.back()->ParentDestroyed();
    }
    void SetPosition(const img::Rect& position) { m_position = position; }
    void SetVisible(bool visible) { m_visible = visible; }

private:
    WindowObject* m_parent = nullptr;
    img::Rect m_position{};
    bool m_visible = true;
    bool m_listed = false;
    std::vector<WindowObject*> m_children;
};

WindowObject* Find(WindowHandle handle) {
    if (!handle) return nullptr;
    const auto it = LiveWindows().find(handle);
    return it == LiveWindows().end() ? nullptr : it->second;
}

// Copies src (RGB24) into dst (RGB24) with its top-left corner at (x, y), clipped.
void Blit(img::Bitmap& dst, const img::Bitmap& src, int x, int y) {
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int x1 = std::min(x + src.Width(), dst.Width()), y1 = std::min(y + src.Height(), dst.Height());
    if (x0 >= x1 || y0 >= y1) return;
    for (int row = y0; row < y1; ++row)
        std::memcpy(dst.Bits() + static_cast<std::size_t>(row) * dst.Stride() + static_cast<std::size_t>(x0) * 3,
                    src.Bits() + static_cast<std::size_t>(row - y) * src.Stride() + static_cast<std::size_t>(x0 - x) * 3,
                    static_cast<std::size_t>(x1 - x0) * 3);
}

// What a window and its visible children show, composed.
std::unique_ptr<img::Bitmap> Compose(const WindowObject& window, std::unique_ptr<img::Bitmap> own) {
    if (!own) return own;
    for (const WindowObject* child : window.Children()) {
        if (!child->Visible()) continue;
        if (auto shown = child->Capture()) Blit(*own, *shown, child->Position().X, child->Position().Y);
    }
    return own;
}

class ControlWindow final : public NativeWindow, public WindowObject {
public:
    explicit ControlWindow(MessageTarget& target) : m_target(target) {}
    ~ControlWindow() override { Destroy(); }

    bool Create(WindowHandle parent, const img::Rect& position) override {
        WindowObject* parentWindow = Find(parent);
        if (!parentWindow || WindowObject::Handle()) return false;
        List(parentWindow, position);
        SetVisible(true);
        m_state->SetClientSize(position.Width, position.Height);
        Deliver(WM_CREATE, 0, 0);
        Deliver(WM_SIZE, 0, MakeLParam(m_state->ClientWidth(), m_state->ClientHeight()));
        return true;
    }
    void Destroy() override {
        if (!WindowObject::Handle()) return;
        DestroyChildren();
        Deliver(WM_DESTROY, 0, 0);
        // What the window asked for ends with it.
        m_state = std::make_unique<HeadlessWindowSite>();
        Unlist();
    }
    WindowHandle Handle() const override { return WindowObject::Handle(); }
    void Move(const img::Rect& position) override {
        if (!WindowObject::Handle()) return;
        const bool resized = position.Width != Position().Width || position.Height != Position().Height;
        SetPosition(position);
        if (!resized) return;
        m_state->SetClientSize(position.Width, position.Height);
        Deliver(WM_SIZE, 0, MakeLParam(m_state->ClientWidth(), m_state->ClientHeight()));
    }
    void Show(bool visible) override { SetVisible(visible); }
    void Focus() override {}
    void Invalidate() override {
        if (WindowObject::Handle()) Deliver(WM_PAINT, 0, 0);
    }

    LRESULT Deliver(UINT message, WPARAM wParam, LPARAM lParam) override {
        // The pointer is where the last mouse message put it.
        if (message == WM_MOUSEMOVE || message == WM_LBUTTONDOWN || message == WM_LBUTTONUP ||
            message == WM_RBUTTONDOWN)
            m_state->SetCursorPosition({XFromLParam(lParam), YFromLParam(lParam)});
        return m_target.WindowProc(message, wParam, lParam);
    }
    int Width() const override { return m_state->ClientWidth(); }
    int Height() const override { return m_state->ClientHeight(); }
    std::unique_ptr<img::Bitmap> Capture() const override {
        const img::Bitmap* shown = m_state->Shown();
        if (!shown) return nullptr;
        auto copy = img::Bitmap::Create(shown->Width(), shown->Height(), img::PixelFormat::Rgb24);
        if (copy) std::memcpy(copy->Bits(), shown->Bits(), shown->ByteSize());
        return Compose(*this, std::move(copy));
    }
    bool HasCapture() const override { return m_state->MouseCaptured(); }
    int CursorKind() const override { return m_state->CursorKind(); }
    unsigned TimerPeriod(unsigned id) const override { return m_state->TimerPeriod(id); }
    unsigned long long PresentCount() const override { return m_state->PresentCount(); }
    bool AcceptsFiles() const override { return m_state->AcceptsDroppedFiles(); }
    void ParentDestroyed() override { Destroy(); }

    // WindowSite
    int ClientWidth() const override { return m_state->ClientWidth(); }
    int ClientHeight() const override { return m_state->ClientHeight(); }
    img::Rect WindowRect() const override {
        const img::Point origin = ScreenOrigin();
        return {origin.X, origin.Y, m_state->ClientWidth(), m_state->ClientHeight()};
    }
    void Present(const img::Bitmap& frame) override { m_state->Present(frame); }
    void CaptureMouse() override { m_state->CaptureMouse(); }
    void ReleaseMouse() override { m_state->ReleaseMouse(); }
    bool MouseCaptured() const override { return m_state->MouseCaptured(); }
    void SetCursorKind(int kind) override { m_state->SetCursorKind(kind); }
    void SetTimer(unsigned id, unsigned periodMs) override { m_state->SetTimer(id, periodMs); }
    void KillTimer(unsigned id) override { m_state->KillTimer(id); }
    void AcceptDroppedFiles(bool accept) override { m_state->AcceptDroppedFiles(accept); }
    img::Point CursorPosition() const override { return m_state->CursorPosition(); }
    Clipboard* GetClipboard() override { return &ProcessClipboard(); }

private:
    MessageTarget& m_target;
    // What the window keeps: its frame, capture, cursor, timers, pointer.
    std::unique_ptr<HeadlessWindowSite> m_state = std::make_unique<HeadlessWindowSite>();
};

class TopWindow final : public HostWindow, public WindowObject {
public:
    TopWindow(int width, int height) {
        List(nullptr, {0, 0, std::max(width, 0), std::max(height, 0)});
    }
    ~TopWindow() override { DestroyChildren(); }
    WindowHandle Handle() const override { return WindowObject::Handle(); }
    void SetClientSize(int width, int height) override {
        SetPosition({0, 0, std::max(width, 0), std::max(height, 0)});
    }
    Clipboard& GetClipboard() override { return ProcessClipboard(); }

    LRESULT Deliver(UINT, WPARAM, LPARAM) override { return 0; }
    int Width() const override { return Position().Width; }
    int Height() const override { return Position().Height; }
    std::unique_ptr<img::Bitmap> Capture() const override {
        auto own = img::Bitmap::Create(Width(), Height(), img::PixelFormat::Rgb24);
        if (own) std::memset(own->Bits(), 0, static_cast<std::size_t>(own->Stride()) * static_cast<std::size_t>(Height()));
        return Compose(*this, std::move(own));
    }
};

}  // namespace

std::unique_ptr<NativeWindow> CreateNativeWindow(MessageTarget& target) {
    return std::make_unique<ControlWindow>(target);
}

std::unique_ptr<HostWindow> CreateHostWindow(int width, int height) {
    return std::make_unique<TopWindow>(width, height);
}

LRESULT SendWindowMessage(WindowHandle window, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowObject* target = Find(window);
    return target ? target->Deliver(message, wParam, lParam) : 0;
}

void ProcessPendingMessages() {}

bool PaintWindow(WindowHandle window) {
    WindowObject* target = Find(window);
    if (!target) return false;
    target->Deliver(WM_PAINT, 0, 0);
    return true;
}

std::unique_ptr<img::Bitmap> CaptureWindow(WindowHandle window) {
    const WindowObject* target = Find(window);
    return target ? target->Capture() : nullptr;
}

bool WindowClientSize(WindowHandle window, int& width, int& height) {
    const WindowObject* target = Find(window);
    if (!target) return false;
    width = target->Width();
    height = target->Height();
    return true;
}

WindowHandle ChildWindowAt(WindowHandle parent, int x, int y) {
    const WindowObject* target = Find(parent);
    if (!target) return nullptr;
    // The last child made lies on top.
    const auto& children = target->Children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        const img::Rect r = (*it)->Position();
        if ((*it)->Visible() && x >= r.X && y >= r.Y && x < r.X + r.Width && y < r.Y + r.Height) return (*it)->Handle();
    }
    return parent;
}

bool WindowHasCapture(WindowHandle window) {
    const WindowObject* target = Find(window);
    return target && target->HasCapture();
}
int WindowCursorKind(WindowHandle window) {
    const WindowObject* target = Find(window);
    return target ? target->CursorKind() : -1;
}
unsigned WindowTimerPeriod(WindowHandle window, unsigned id) {
    const WindowObject* target = Find(window);
    return target ? target->TimerPeriod(id) : 0;
}
unsigned long long WindowPresentCount(WindowHandle window) {
    const WindowObject* target = Find(window);
    return target ? target->PresentCount() : 0;
}
bool WindowAcceptsFiles(WindowHandle window) {
    const WindowObject* target = Find(window);
    return target && target->AcceptsFiles();
}

bool DrawOnDevice(DeviceHandle device, const img::Rect& bounds, const img::Bitmap& frame) {
    auto* target = reinterpret_cast<img::Bitmap*>(device);
    if (!target || target->Format() != img::PixelFormat::Argb32 || bounds.Width <= 0 || bounds.Height <= 0 ||
        frame.Width() <= 0 || frame.Height() <= 0)
        return false;
    const int bytes = frame.Format() == img::PixelFormat::Rgb24 ? 3 : 4;
    const int x0 = std::max(bounds.X, 0), y0 = std::max(bounds.Y, 0);
    const int x1 = std::min(bounds.X + bounds.Width, target->Width());
    const int y1 = std::min(bounds.Y + bounds.Height, target->Height());
    // Nearest pixel: the device pixel's centre mapped into the frame.
    for (int y = y0; y < y1; ++y) {
        const long long sy = (2LL * (y - bounds.Y) + 1) * frame.Height() / (2LL * bounds.Height);
        const std::uint8_t* src = frame.Bits() + static_cast<std::size_t>(sy) * frame.Stride();
        std::uint8_t* dst = target->Bits() + static_cast<std::size_t>(y) * target->Stride();
        for (int x = x0; x < x1; ++x) {
            const long long sx = (2LL * (x - bounds.X) + 1) * frame.Width() / (2LL * bounds.Width);
            const std::uint8_t* p = src + sx * bytes;
            std::uint8_t* q = dst + static_cast<std::size_t>(x) * 4;
            q[0] = p[0];
            q[1] = p[1];
            q[2] = p[2];
            q[3] = 0xFF;
        }
    }
    return true;
}

}  // namespace orv::ui
