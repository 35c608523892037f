// Orvanta.dll in a container that is not ours: the control made by the DLL's
// own class factory (nothing registered), hosted by the system's ATL in a
// host window, and then used the way a user does: shown, resized, drawn on
// with the mouse, given a file. The host side is this program's own copy of
// the window code, which knows the control's window by its handle only.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/imaging/Bitmap.h"
#include "platform/ui/NativeWindow.h"
#include "platform/crt/windows/Win32.h"

#include <initguid.h>
#include <objbase.h>
#include <ocidl.h>
#include <ole2.h>
#include <oleauto.h>

#include "OrvantaIdl.h"

namespace {

using namespace orv;

class Environment : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr))); }
    void TearDown() override { OleUninitialize(); }
};
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new Environment);

// Holds one interface reference.
template <class T>
class Ref {
public:
    Ref() = default;
    ~Ref() { Reset(); }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    void Reset() {
        if (p) p->Release();
        p = nullptr;
    }
    void** OutVoid() { return reinterpret_cast<void**>(&p); }
    T** Out() { return &p; }
    T* operator->() const { return p; }
    T* Get() const { return p; }
    T* p = nullptr;
};

// The DLL, loaded once for the program (beside this program in the build).
HMODULE Library() {
    static const HMODULE module = LoadLibraryW(L"Orvanta.dll");
    return module;
}

// A new control from the DLL's class factory.
HRESULT NewControl(Ref<IUnknown>& out) {
    using GetClassObject = HRESULT(WINAPI*)(REFCLSID, REFIID, void**);
    auto get = reinterpret_cast<GetClassObject>(reinterpret_cast<void*>(GetProcAddress(Library(), "DllGetClassObject")));
    if (!get) return E_FAIL;
    Ref<IClassFactory> factory;
    const HRESULT hr = get(CLSID_Tavlen, IID_IClassFactory, factory.OutVoid());
    if (FAILED(hr)) return hr;
    return factory->CreateInstance(nullptr, IID_IUnknown, out.OutVoid());
}

// The system's ATL: a window becomes the container of a control.
using AttachControl = HRESULT(WINAPI*)(IUnknown*, HWND, IUnknown**);
AttachControl Attach() {
    static const AttachControl attach = [] {
        HMODULE atl = LoadLibraryW(L"atl.dll");
        if (!atl) atl = LoadLibraryW(L"atl100.dll");
        if (!atl) return AttachControl{};
        using Init = BOOL(WINAPI*)();
        if (auto init = reinterpret_cast<Init>(reinterpret_cast<void*>(GetProcAddress(atl, "AtlAxWinInit")))) init();
        return reinterpret_cast<AttachControl>(reinterpret_cast<void*>(GetProcAddress(atl, "AtlAxAttachControl")));
    }();
    return attach;
}

// Records the events of the control.
class EventSink final : public IDispatch {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        *object = nullptr;
        if (riid != IID_IUnknown && riid != IID_IDispatch && riid != DIID__ITavlenEvents) return E_NOINTERFACE;
        *object = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                                     UINT*) override {
        std::wstring entry = std::to_wstring(id);
        for (UINT k = params->cArgs; k-- > 0;)
            if (params->rgvarg[k].vt == VT_BSTR) entry += L" " + std::wstring(params->rgvarg[k].bstrVal);
        events.push_back(entry);
        return S_OK;
    }
    ULONG refs = 0;
    std::vector<std::wstring> events;
};

std::uint32_t Pixel(const img::Bitmap& b, int x, int y) {
    const std::uint8_t* p = b.Bits() + static_cast<std::size_t>(y) * b.Stride() + static_cast<std::size_t>(x) * 3;
    return std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
}

// A window that ATL makes a container of: a plain child of the host window
// (the host is shared by the tests, since Wine without a window manager
// waits 2 s for every top-level window that goes).
HWND NewContainerWindow(HWND parent, int width, int height) {
    static const ATOM atom = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"OrvantaTestContainer";
        return RegisterClassExW(&wc);
    }();
    if (!atom) return nullptr;
    return CreateWindowExW(0, L"OrvantaTestContainer", L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, width,
                           height, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
}

// The control in ATL's container, a window of 300 x 200.
class Container : public ::testing::Test {
protected:
    static constexpr int Width = 300, Height = 200;
    static constexpr std::uint32_t Background = 0x403020, ImageColour = 0x00C000;  // as the screen shows them

    static void SetUpTestSuite() { s_host = ui::CreateHostWindow(460, 300); }
    static void TearDownTestSuite() { s_host.reset(); }

    void SetUp() override {
        ASSERT_NE(Library(), nullptr) << "Orvanta.dll is not beside the program";
        ASSERT_NE(Attach(), nullptr) << "the system has no ATL";
        ASSERT_NE(s_host, nullptr);
        window = NewContainerWindow(s_host->Handle(), Width, Height);
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(NewControl(control), S_OK);
        ASSERT_EQ(control->QueryInterface(IID_ITavlen, tavlen.OutVoid()), S_OK);
        ASSERT_EQ(tavlen->put_BackColor1(0x203040), S_OK);        // OLE_COLOR is 0x00BBGGRR
        ASSERT_EQ(tavlen->put_BitmapBackColor(0x00C000), S_OK);
        ASSERT_EQ(Attach()(control.Get(), window, container.Out()), S_OK);
    }
    void TearDown() override {
        tavlen.Reset();
        control.Reset();
        container.Reset();
        if (window) DestroyWindow(window);  // ATL closes the control when its window goes
        ui::ProcessPendingMessages();
    }
    HWND ControlWindow() {
        Ref<IOleWindow> ole;
        HWND hwnd = nullptr;
        if (SUCCEEDED(control->QueryInterface(IID_IOleWindow, ole.OutVoid()))) ole->GetWindow(&hwnd);
        return hwnd;
    }
    std::unique_ptr<img::Bitmap> Shown() {
        ui::ProcessPendingMessages();
        return ui::CaptureWindow(window);
    }

    static std::unique_ptr<ui::HostWindow> s_host;
    HWND window = nullptr;
    Ref<IUnknown> control;
    Ref<ITavlen> tavlen;
    Ref<IUnknown> container;
};
std::unique_ptr<ui::HostWindow> Container::s_host;

TEST_F(Container, TheControlIsActiveInPlaceInAWindowOfItsOwn) {
    const HWND hwnd = ControlWindow();
    ASSERT_NE(hwnd, nullptr);
    EXPECT_EQ(ui::ChildWindowAt(window, 150, 100), hwnd);
    EXPECT_EQ(GetParent(hwnd), window);
    wchar_t name[64] = {};
    GetClassNameW(hwnd, name, 64);
    EXPECT_STREQ(name, L"OrvantaControlWindow");
    int w = 0, h = 0;
    ASSERT_TRUE(ui::WindowClientSize(hwnd, w, h));
    EXPECT_EQ(w, Width);
    EXPECT_EQ(h, Height);
    // What the DLL's copy of the window code asked for, as this one reads it.
    EXPECT_TRUE(ui::WindowAcceptsFiles(hwnd));
    EXPECT_EQ(ui::WindowCursorKind(hwnd), 0);
}

TEST_F(Container, ANewImageShowsInTheMiddleAndFollowsAResize) {
    const HWND hwnd = ControlWindow();
    ASSERT_NE(hwnd, nullptr);
    ASSERT_EQ(tavlen->NewImage(40, 30), S_OK);
    const unsigned long long presents = ui::WindowPresentCount(hwnd);
    auto shown = Shown();
    ASSERT_NE(shown, nullptr);
    EXPECT_GT(ui::WindowPresentCount(hwnd), presents);
    EXPECT_EQ(Pixel(*shown, 150, 100), ImageColour);
    EXPECT_EQ(Pixel(*shown, 133, 88), ImageColour);  // near the image's corners
    EXPECT_EQ(Pixel(*shown, 166, 112), ImageColour);
    EXPECT_EQ(Pixel(*shown, 3, 3), Background);
    EXPECT_EQ(Pixel(*shown, 296, 196), Background);

    // The container passes its new size on; the view is centred again.
    ASSERT_TRUE(MoveWindow(window, 0, 0, 420, 260, TRUE));
    int w = 0, h = 0;
    ASSERT_TRUE(ui::WindowClientSize(hwnd, w, h));
    EXPECT_EQ(w, 420);
    EXPECT_EQ(h, 260);
    shown = Shown();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(Pixel(*shown, 210, 130), ImageColour);
    EXPECT_EQ(Pixel(*shown, 150, 100), Background);  // where the middle was
    EXPECT_EQ(Pixel(*shown, 416, 256), Background);
}

TEST_F(Container, ADragWithTheRectangleToolDrawsItsTrack) {
    const HWND hwnd = ControlWindow();
    ASSERT_NE(hwnd, nullptr);
    ASSERT_EQ(tavlen->NewImage(260, 160), S_OK);
    ASSERT_EQ(tavlen->put_PenColor(0x0000FF), S_OK);  // red
    ASSERT_EQ(tavlen->put_PaintStatus(11), S_OK);
    const auto before = Shown();
    ASSERT_NE(before, nullptr);

    ui::SendWindowMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, ui::MakeLParam(60, 50));
    ui::SendWindowMessage(hwnd, WM_MOUSEMOVE, MK_LBUTTON, ui::MakeLParam(140, 100));
    ui::SendWindowMessage(hwnd, WM_MOUSEMOVE, MK_LBUTTON, ui::MakeLParam(200, 130));
    ui::SendWindowMessage(hwnd, WM_LBUTTONUP, 0, ui::MakeLParam(200, 130));
    const auto after = Shown();
    ASSERT_NE(after, nullptr);

    // Only in and around the dragged rectangle (its shape and handles) is
    // anything new, and its edges are there.
    int changed = 0, changedFarOff = 0;
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            if (Pixel(*before, x, y) == Pixel(*after, x, y)) continue;
            ++changed;
            changedFarOff += x < 60 - 8 || x > 200 + 8 || y < 50 - 8 || y > 130 + 8;
        }
    EXPECT_GT(changed, 2 * (140 + 80));
    EXPECT_EQ(changedFarOff, 0);
    for (const POINT edge : {POINT{130, 50}, POINT{130, 130}, POINT{60, 90}, POINT{200, 90}}) {
        SCOPED_TRACE(edge.x * 1000 + edge.y);
        EXPECT_NE(Pixel(*after, edge.x, edge.y), Pixel(*before, edge.x, edge.y));
    }
}

TEST_F(Container, ADroppedFileReachesTheEventSink) {
    const HWND hwnd = ControlWindow();
    ASSERT_NE(hwnd, nullptr);
    Ref<IConnectionPointContainer> points;
    ASSERT_EQ(control->QueryInterface(IID_IConnectionPointContainer, points.OutVoid()), S_OK);
    Ref<IConnectionPoint> point;
    ASSERT_EQ(points->FindConnectionPoint(DIID__ITavlenEvents, point.Out()), S_OK);
    EventSink sink;
    DWORD cookie = 0;
    ASSERT_EQ(point->Advise(&sink, &cookie), S_OK);

    ui::DroppedFiles files{{"C:\\Bilder\\Stra\xC3\x9F" "e \xE6\x97\xA5.png", "C:\\second.png"}};
    ui::SendWindowMessage(hwnd, WM_DROPFILES, ui::DropHandle(&files), 0);
    // The first file only, as the event's one name.
    EXPECT_EQ(sink.events, (std::vector<std::wstring>{L"1 C:\\Bilder\\Stra\u00DFe \u65E5.png"}));
    EXPECT_EQ(point->Unadvise(cookie), S_OK);
    EXPECT_EQ(sink.refs, 0u);
}

TEST_F(Container, TheViewDrawsScaledOnADevice) {
    ASSERT_EQ(tavlen->NewImage(40, 30), S_OK);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = 150;
    info.bmiHeader.biHeight = -100;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP target = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(target, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, target);
    Ref<IViewObject> view;
    ASSERT_EQ(control->QueryInterface(IID_IViewObject, view.OutVoid()), S_OK);
    const RECTL bounds{0, 0, 150, 100};  // the 300 x 200 view at half its size
    EXPECT_EQ(view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, dc, &bounds, nullptr, nullptr, 0), S_OK);
    GdiFlush();
    const auto* px = static_cast<const std::uint32_t*>(bits);
    EXPECT_EQ(px[50 * 150 + 75] & 0xFFFFFF, ImageColour);
    EXPECT_EQ(px[2 * 150 + 2] & 0xFFFFFF, Background);
    EXPECT_EQ(px[97 * 150 + 147] & 0xFFFFFF, Background);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(target);
}

}  // namespace
