// The window statements on a window of the window system: the control is
// activated in place in a host window through the scripting host's site,
// and every statement reaches its window as it reaches the headless one. A
// control of the test's own records what the host asks of it and the
// messages its window receives; the real control must print and show the
// same under both drivers.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "hosts/cli/NativeDriver.h"
#include "hosts/cli/Script.h"
#include "platform/com/Ole.h"
#include "platform/ui/NativeWindow.h"
#include "tests/TestSupport.h"
#include "tests/platform/TempDir.h"

namespace orv::cli {
namespace {

struct Message {
    ui::UINT message;
    ui::WPARAM wParam;
    ui::LPARAM lParam;
    friend bool operator==(const Message&, const Message&) = default;
};

// Frames of one colour, so what a window shows tells the drivers apart.
std::unique_ptr<img::Bitmap> Frame(int w, int h, std::uint32_t rgb) {
    auto frame = img::Bitmap::Create(w, h, img::PixelFormat::Rgb24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) frame->SetPixel(x, y, 0xFF000000u | rgb);
    return frame;
}

// A control as a container sees it: an object that is activated in place,
// makes its window in the container's window and records every message of
// it. Headless, the same object takes the headless site and its messages.
// It lives on the test's stack; its count shows what the host still holds.
class FakeControl final : public IOleObject, public IOleInPlaceObject, public ui::MessageTarget, public WindowTarget {
public:
    std::vector<std::string> Calls;
    std::vector<Message> Messages;
    std::vector<std::string> Dropped;
    HRESULT VerbResult = S_OK;
    bool PresentOnSize = false;  // presents while it is sized, before any paint
    RECT VerbPosition{};
    HWND VerbParent = nullptr;
    ui::WindowSite* Site = nullptr;  // the window the messages come from
    std::unique_ptr<ui::NativeWindow> Window;
    ULONG Refs() const { return m_refs; }
    bool HasClientSite() const { return static_cast<bool>(m_site); }

    // IUnknown
    HRESULT ORV_STDCALL QueryInterface(REFIID riid, void** object) override {
        *object = nullptr;
        if (riid == IID_IUnknown || riid == IID_IOleObject) *object = static_cast<IOleObject*>(this);
        else if (riid == IID_IOleInPlaceObject || riid == IID_IOleWindow) *object = static_cast<IOleInPlaceObject*>(this);
        else return E_NOINTERFACE;
        ++m_refs;
        return S_OK;
    }
    ULONG ORV_STDCALL AddRef() override { return ++m_refs; }
    ULONG ORV_STDCALL Release() override { return --m_refs; }

    // IOleObject
    HRESULT ORV_STDCALL SetClientSite(IOleClientSite* site) override {
        Calls.push_back(site ? "SetClientSite" : "SetClientSite null");
        m_site = ComPtr<IOleClientSite>::Share(site);
        return S_OK;
    }
    HRESULT ORV_STDCALL GetClientSite(IOleClientSite**) override { return E_NOTIMPL; }
    HRESULT ORV_STDCALL SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
    HRESULT ORV_STDCALL Close(DWORD option) override {
        Calls.push_back("Close " + std::to_string(option));
        return Deactivate();
    }
    HRESULT ORV_STDCALL SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
    HRESULT ORV_STDCALL GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
    HRESULT ORV_STDCALL InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
    HRESULT ORV_STDCALL GetClipboardData(DWORD, IDataObject**) override { return E_NOTIMPL; }
    HRESULT ORV_STDCALL DoVerb(LONG verb, MSG*, IOleClientSite* active, LONG, HWND parent, const RECT* position) override {
        Calls.push_back("DoVerb " + std::to_string(verb));
        VerbParent = parent;
        VerbPosition = *position;
        if (FAILED(VerbResult)) return VerbResult;
        // As a control does: the window and the rectangle come from the in-place site.
        EXPECT_EQ(active, m_site.Get());
        ComPtr<IOleInPlaceSite> site;
        if (FAILED(m_site->QueryInterface(IID_IOleInPlaceSite, site.OutVoid()))) return E_NOINTERFACE;
        EXPECT_EQ(site->CanInPlaceActivate(), S_OK);
        site->OnInPlaceActivate();
        HWND window = nullptr;
        EXPECT_EQ(site->GetWindow(&window), S_OK);
        ComPtr<IOleInPlaceFrame> frame;
        ComPtr<IOleInPlaceUIWindow> document;
        RECT rect{}, clip{};
        OLEINPLACEFRAMEINFO info{};
        info.cb = sizeof info;
        EXPECT_EQ(site->GetWindowContext(frame.Out(), document.Out(), &rect, &clip, &info), S_OK);
        EXPECT_TRUE(frame);
        EXPECT_EQ(info.hwndFrame, window);
        Window = ui::CreateNativeWindow(*this);
        Site = Window.get();
        if (!Window->Create(window, {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top})) return E_FAIL;
        m_inPlaceSite = std::move(site);
        return S_OK;
    }
    HRESULT ORV_STDCALL EnumVerbs(IEnumOLEVERB**) override { return E_NOTIMPL; }
    HRESULT ORV_STDCALL Update() override { return S_OK; }
    HRESULT ORV_STDCALL IsUpToDate() override { return S_OK; }
    HRESULT ORV_STDCALL GetUserClassID(CLSID*) override { return E_NOTIMPL; }
    HRESULT ORV_STDCALL GetUserType(DWORD, LPOLESTR*) override { return E_NOTIMPL; }
    HRESULT ORV_STDCALL SetExtent(DWORD, SIZEL*) override { return E_NOTIMPL; }
    HRESULT ORV_STDCALL GetExtent(DWORD, SIZEL*) override { return E_NOTIMPL; }
    HRESULT ORV_STDCALL Advise(IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
    HRESULT ORV_STDCALL Unadvise(DWORD) override { return E_NOTIMPL; }
    HRESULT ORV_STDCALL EnumAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
    HRESULT ORV_STDCALL GetMiscStatus(DWORD, DWORD*) override { return E_NOTIMPL; }
    HRESULT ORV_STDCALL SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }

    // IOleInPlaceObject
    HRESULT ORV_STDCALL GetWindow(HWND* window) override {
        *window = Window ? Window->Handle() : nullptr;
        return *window ? S_OK : E_FAIL;
    }
    HRESULT ORV_STDCALL ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    HRESULT ORV_STDCALL InPlaceDeactivate() override {
        Calls.push_back("InPlaceDeactivate");
        return Deactivate();
    }
    HRESULT ORV_STDCALL UIDeactivate() override { return S_OK; }
    HRESULT ORV_STDCALL SetObjectRects(const RECT* position, const RECT*) override {
        Calls.push_back("SetObjectRects " + std::to_string(position->right) + " " + std::to_string(position->bottom));
        if (Window) Window->Move({position->left, position->top, position->right - position->left, position->bottom - position->top});
        return S_OK;
    }
    HRESULT ORV_STDCALL ReactivateAndUndo() override { return E_NOTIMPL; }

    // The window's messages, native or headless.
    ui::LRESULT WindowProc(ui::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) override {
        Messages.push_back({message, wParam, lParam});
        if (message == ui::WM_DROPFILES)
            for (unsigned k = 0; k < ui::DroppedFileCount(wParam); ++k) Dropped.push_back(ui::DroppedFilePath(wParam, k));
        if (Site && Site->ClientWidth() > 0 && Site->ClientHeight() > 0 &&
            (message == ui::WM_PAINT || (PresentOnSize && message == ui::WM_SIZE)))
            Site->Present(*Frame(Site->ClientWidth(), Site->ClientHeight(), 0x102030 + 0x010101 * static_cast<std::uint32_t>(Messages.size())));
        return 0;
    }
    // WindowTarget (headless)
    void SetWindowSite(ui::WindowSite* site) override { Site = site; }

private:
    HRESULT Deactivate() {
        if (!Window) return S_OK;
        Window->Destroy();
        Window.reset();
        Site = nullptr;
        if (m_inPlaceSite) m_inPlaceSite->OnInPlaceDeactivate();
        m_inPlaceSite = ComPtr<IOleInPlaceSite>();
        return S_OK;
    }
    ComPtr<IOleClientSite> m_site;
    ComPtr<IOleInPlaceSite> m_inPlaceSite;
    ULONG m_refs = 0;
};

struct Printed {
    std::FILE* out = std::tmpfile();
    ~Printed() { std::fclose(out); }
    std::string Text() {
        std::fflush(out);
        std::rewind(out);
        std::string text;
        for (int c; (c = std::fgetc(out)) != EOF;) text += static_cast<char>(c);
        return text;
    }
};

// A runner whose window statements go to a native driver over the object.
struct NativeHost {
    explicit NativeHost(IUnknown* object)
        : driver(new NativeDriver(object)),
          runner(nullptr, printed.out, std::unique_ptr<WindowDriver>(driver)) {}
    Outcome Run(const std::string& s) { return runner.Run(s); }
    Printed printed;
    NativeDriver* driver;  // owned by the runner
    ScriptRunner runner;
};

TEST(NativeDriver, WindowActivatesInPlaceThenSizesAndDestroyTakesEverythingBack) {
    FakeControl control;
    {
        NativeHost h(static_cast<IOleObject*>(&control));
        EXPECT_FALSE(h.driver->HasWindow());
        ASSERT_EQ(h.Run(".window 40 30").Code, ExitOk);
        ASSERT_TRUE(h.driver->HasWindow());
        EXPECT_EQ(control.Calls, (std::vector<std::string>{"SetClientSite", "DoVerb -5"}));
        EXPECT_EQ(control.VerbParent, h.driver->HostWindowHandle());
        EXPECT_EQ(control.VerbPosition.right, 40);
        EXPECT_EQ(control.VerbPosition.bottom, 30);
        // The control's window is its own, a child of the host window.
        ASSERT_NE(h.driver->ControlWindow(), nullptr);
        EXPECT_EQ(h.driver->ControlWindow(), control.Window->Handle());
        EXPECT_EQ(ui::ChildWindowAt(h.driver->HostWindowHandle(), 5, 5), h.driver->ControlWindow());
        const std::vector<Message> created = {
            {ui::WM_CREATE, 0, 0}, {ui::WM_SIZE, 0, ui::MakeLParam(40, 30)}, {ui::WM_PAINT, 0, 0}};
        EXPECT_EQ(control.Messages, created);

        // Later: the host window and the control's rectangle take the size.
        control.Calls.clear();
        control.Messages.clear();
        ASSERT_EQ(h.Run(".window 50 20").Code, ExitOk);
        EXPECT_EQ(control.Calls, (std::vector<std::string>{"SetObjectRects 50 20"}));
        EXPECT_EQ(control.Messages, (std::vector<Message>{{ui::WM_SIZE, 0, ui::MakeLParam(50, 20)}, {ui::WM_PAINT, 0, 0}}));
        int w = 0, hgt = 0;
        ASSERT_TRUE(ui::WindowClientSize(h.driver->HostWindowHandle(), w, hgt));
        EXPECT_EQ(w, 50);
        EXPECT_EQ(hgt, 20);
        ASSERT_TRUE(ui::WindowClientSize(h.driver->ControlWindow(), w, hgt));
        EXPECT_EQ(w, 50);

        const ui::WindowHandle host = h.driver->HostWindowHandle(), window = h.driver->ControlWindow();
        control.Calls.clear();
        control.Messages.clear();
        h.runner.DestroyWindow();
        EXPECT_EQ(control.Calls, (std::vector<std::string>{"Close 1", "InPlaceDeactivate", "SetClientSite null"}));
        EXPECT_EQ(control.Messages, (std::vector<Message>{{ui::WM_DESTROY, 0, 0}}));
        EXPECT_FALSE(control.HasClientSite());
        EXPECT_FALSE(h.driver->HasWindow());
        EXPECT_FALSE(ui::WindowClientSize(host, w, hgt));  // both windows are gone
        EXPECT_FALSE(ui::WindowClientSize(window, w, hgt));
        EXPECT_EQ(h.Run(".paint").Code, ExitError);

        // A second .window activates again.
        ASSERT_EQ(h.Run(".window 8 8").Code, ExitOk);
        EXPECT_TRUE(h.driver->HasWindow());
    }
    // The runner's end destroyed the window and the host holds nothing.
    EXPECT_EQ(control.Window, nullptr);
    EXPECT_FALSE(control.HasClientSite());
    EXPECT_EQ(control.Refs(), 0u);
}

// A window that painted while it was made or sized is not painted again.
TEST(NativeDriver, AWindowThatHasPaintedIsNotPaintedAgain) {
    FakeControl control;
    control.PresentOnSize = true;
    NativeHost h(static_cast<IOleObject*>(&control));
    ASSERT_EQ(h.Run(".window 10 10").Code, ExitOk);
    ASSERT_EQ(h.Run(".window 12 10").Code, ExitOk);
    EXPECT_EQ(control.Messages, (std::vector<Message>{{ui::WM_CREATE, 0, 0},
                                                       {ui::WM_SIZE, 0, ui::MakeLParam(10, 10)},
                                                       {ui::WM_SIZE, 0, ui::MakeLParam(12, 10)}}));
    // The same size again sends nothing to size, so the paint comes from the driver.
    ASSERT_EQ(h.Run(".window 12 10").Code, ExitOk);
    EXPECT_EQ(control.Messages.back(), (Message{ui::WM_PAINT, 0, 0}));
}

// One step of a run: a statement, or what the control asks of its window.
using Step = std::variant<std::string, std::function<void(ui::WindowSite&)>>;

void SetTimer(ui::WindowSite& s, unsigned period) { s.SetTimer(1, period); }

// Everything the runner prints and the control receives is the same with
// either driver: messages and their parameters, the timer's ticks, the
// files of a drop, the cursor, the frames presented and what .render writes.
TEST(NativeDriver, EveryStatementReachesTheWindowAsHeadless) {
    test::TempDir dir;
    const std::vector<Step> steps = {
        ".window 20 10", ".lbuttondown 3 4", ".mousemove -2 7 left", ".lbuttonup 5 5", ".rbuttondown 1 1",
        ".mousemove 2 2 right", ".paint", ".timer 4",
        [](ui::WindowSite& s) { SetTimer(s, 50); }, ".timer 3",
        [](ui::WindowSite& s) { SetTimer(s, 120); }, ".timer 5", ".timer 1", ".mousemove 4 4",
        [](ui::WindowSite& s) { SetTimer(s, 120); }, ".timer 2",
        [](ui::WindowSite& s) { s.KillTimer(1); }, ".timer 6",
        [](ui::WindowSite& s) { SetTimer(s, 1); }, ".timer 2",
        ".drop a.png \"sub dir/b.jpg\"", ".presents", ".cursor",
        [](ui::WindowSite& s) {
            s.SetCursorKind(8);
            s.CaptureMouse();
        },
        ".cursor", ".window 30 15", ".render PNG",
    };
    struct Run {
        std::string printed;
        std::vector<Message> messages;
        std::vector<std::string> dropped;
        std::vector<std::uint8_t> png;
    };
    auto runAll = [&](bool native) {
        FakeControl control;
        Run r;
        Printed printed;
        {
            std::unique_ptr<ScriptRunner> runner =
                native ? std::make_unique<ScriptRunner>(nullptr, printed.out,
                                                        std::make_unique<NativeDriver>(static_cast<IOleObject*>(&control)))
                       : std::make_unique<ScriptRunner>(nullptr, printed.out, &control);
            const std::string png = dir.File(native ? "native.png" : "headless.png");
            for (std::size_t k = 0; k < steps.size(); ++k) {
                if (const auto* statement = std::get_if<std::string>(&steps[k])) {
                    const std::string s = *statement == ".render PNG" ? ".render \"" + png + "\"" : *statement;
                    EXPECT_EQ(runner->Run(s).Code, ExitOk) << s;
                } else {
                    EXPECT_NE(control.Site, nullptr);
                    if (control.Site) std::get<1>(steps[k])(*control.Site);
                }
            }
            r.png = test::ReadBytes(png);
        }
        r.printed = printed.Text();
        r.messages = control.Messages;
        r.dropped = control.Dropped;
        return r;
    };
    const Run headless = runAll(false), native = runAll(true);
    EXPECT_EQ(native.printed, headless.printed);
    EXPECT_EQ(native.messages, headless.messages);
    EXPECT_EQ(native.dropped, headless.dropped);
    EXPECT_FALSE(headless.png.empty());
    EXPECT_EQ(native.png, headless.png);
    // The timer fired on the ticks that completed its periods.
    int timers = 0;
    for (const Message& m : headless.messages) timers += m.message == ui::WM_TIMER && m.wParam == 1;
    EXPECT_EQ(timers, 3 + 1 + 1 + 0 + 2);
    EXPECT_EQ(headless.printed, "presents 2\ncursor 0 free\ncursor 8 captured\n");
}

TEST(NativeDriver, TheHostHoldsTheClipboardWhileItIsLocked) {
    FakeControl control;
    NativeHost h(static_cast<IOleObject*>(&control));
    ASSERT_EQ(h.Run(".window 4 4").Code, ExitOk);
    ui::Clipboard* theControls = control.Site->GetClipboard();
    ASSERT_NE(theControls, nullptr);
    ASSERT_EQ(h.Run(".clipboard text before").Code, ExitOk);
    ASSERT_EQ(h.Run(".clipboard lock").Code, ExitOk);
    ASSERT_EQ(h.Run(".clipboard lock").Code, ExitOk);  // held already
    EXPECT_FALSE(theControls->Open());
    for (const char* s : {".clipboard text after", ".clipboard clear", ".clipboard save x.dib"}) {
        const Outcome o = h.Run(s);
        EXPECT_EQ(o.Code, ExitFailed) << s;
        EXPECT_EQ(o.Message, "the clipboard cannot be opened (it is locked)") << s;
    }
    ASSERT_EQ(h.Run(".clipboard unlock").Code, ExitOk);
    ASSERT_TRUE(theControls->Open());
    std::vector<std::uint8_t> text;
    EXPECT_TRUE(theControls->GetData(ui::CF_TEXT, text));
    EXPECT_EQ(std::string(text.begin(), text.end()), "before");
    theControls->Close();
    // Held when the window goes: it is let go with it.
    ASSERT_EQ(h.Run(".clipboard lock").Code, ExitOk);
    h.runner.DestroyWindow();
    EXPECT_TRUE(theControls->Open());
    theControls->Empty();
    theControls->Close();
}

TEST(NativeDriver, ActivationFailuresLeaveNoWindow) {
    struct Case {
        const char* what;
        HRESULT verb;
        int code;
        const char* message;
    };
    const Case cases[] = {
        {"not built", E_NOTIMPL, ExitNotBuilt, "activation in place is not built yet"},
        {"refused", E_FAIL, ExitFailed, "the control could not be activated in place (0x80004005)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeControl control;
        control.VerbResult = c.verb;
        {
            NativeHost h(static_cast<IOleObject*>(&control));
            const Outcome o = h.Run(".window 10 10");
            EXPECT_EQ(o.Code, c.code);
            EXPECT_EQ(o.Message, c.message);
            EXPECT_FALSE(h.driver->HasWindow());
            EXPECT_FALSE(control.HasClientSite());  // the site was taken back
            EXPECT_EQ(h.Run(".cursor").Code, ExitError);
        }
        EXPECT_EQ(control.Refs(), 0u);
    }
    // An object that cannot be embedded at all.
    struct Plain final : IUnknown {
        HRESULT ORV_STDCALL QueryInterface(REFIID riid, void** object) override {
            *object = riid == IID_IUnknown ? this : nullptr;
            return *object ? S_OK : E_NOINTERFACE;
        }
        ULONG ORV_STDCALL AddRef() override { return 1; }
        ULONG ORV_STDCALL Release() override { return 1; }
    } plain;
    NativeHost h(&plain);
    const Outcome o = h.Run(".window 10 10");
    EXPECT_EQ(o.Code, ExitFailed);
    EXPECT_NE(o.Message.find("IOleObject"), std::string::npos) << o.Message;
    EXPECT_FALSE(h.driver->HasWindow());
}

// The real control, activated in place, draws, reports and renders exactly
// what it does on the headless window.
TEST(NativeDriver, TheControlShowsTheSameInPlace) {
    test::TempDir dir;
    const std::vector<std::string> statements = {
        ".window 120 90", "BitmapBackColor = &HE0E0E0", "NewImage 100 80", "PenWidth = 3", "PenColor = &H0000C0",
        "BrushColor1 = &H40C0F0", "PaintStatus = 9", ".lbuttondown 10 10", ".mousemove 60 50 left", ".cursor",
        ".lbuttonup 60 50", "Accept", ".presents", ".window 90 70", "PaintStatus = 0", ".lbuttondown 30 30",
        ".mousemove 40 35 left", ".lbuttonup 40 35", ".timer 3", ".paint", ".presents", "? ImageWidth", ".render RENDER"};
    auto run = [&](bool native) {
        auto control = test::NewControl();
        Printed printed;
        const std::string png = dir.File(native ? "native.png" : "headless.png");
        {
            std::unique_ptr<ScriptRunner> runner =
                native ? std::make_unique<ScriptRunner>(control.Get(), printed.out, std::make_unique<NativeDriver>(control.Get()))
                       : std::make_unique<ScriptRunner>(control.Get(), printed.out);
            for (std::string s : statements) {
                if (s == ".render RENDER") s = ".render \"" + png + "\"";
                EXPECT_EQ(runner->Run(s).Code, ExitOk) << s;
            }
        }
        return std::make_pair(printed.Text(), test::ReadBytes(png));
    };
    const auto headless = run(false), native = run(true);
    EXPECT_EQ(native.first, headless.first);
    EXPECT_NE(headless.first.find("presents"), std::string::npos);
    ASSERT_FALSE(headless.second.empty());
    EXPECT_EQ(native.second, headless.second);
}

}  // namespace
}  // namespace orv::cli
