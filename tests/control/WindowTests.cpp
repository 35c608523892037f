// The control window: its life cycle (create, size, destroy), the message
// map, what a paint shows through the headless site, dropped files, and
// messages whose handlers release the host's last reference.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/imaging/Codecs.h"
#include "platform/ui/Headless.h"
#include "tests/TestSupport.h"

namespace orv {
namespace {

using ui::MakeLParam;

constexpr std::uint32_t Back = 0x00008B;   // BackColor1 as the window shows it
constexpr std::uint32_t Frame = 0xD3D3D3;  // FrameColor

// Opaque image pixels that tell their position and are never the background
// or frame colour.
std::uint32_t Pattern(int x, int y) { return 0xFF000000u | (x * 2 % 256) << 16 | (y * 4 % 256) << 8 | 0x40; }

// A control with a headless window of the given client size, created and
// sized as a host does.
struct Window {
    ComPtr<ITavlen> c = test::NewControl();
    ui::HeadlessWindowSite site;
    CTavlen& control = test::Impl(c);

    explicit Window(int w = 400, int h = 300) : site(w, h) {
        control.SetWindowSite(&site);
        control.WindowProc(ui::WM_CREATE, 0, 0);
        Resize(w, h);
    }
    ~Window() {
        control.WindowProc(ui::WM_DESTROY, 0, 0);
        control.SetWindowSite(nullptr);
    }
    void Resize(int w, int h) {
        site.SetClientSize(w, h);
        control.WindowProc(ui::WM_SIZE, 0, MakeLParam(w, h));
    }
    void Paint() { control.WindowProc(ui::WM_PAINT, 0, 0); }
    // A new w x h image with the pattern's pixels.
    void ShowImage(int w, int h) {
        c->NewImage(w, h);
        CImageEngine& e = control.Engine();
        ASSERT_TRUE(e.LockPixels());
        auto* px = reinterpret_cast<std::uint32_t*>(e.Pixels);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) px[y * w + x] = Pattern(x, y);
        e.UnlockPixels();
    }
    std::uint32_t At(int x, int y) const { return site.ShownPixel(x, y); }
    std::vector<std::uint8_t> Shown() const {
        const img::Bitmap* b = site.Shown();
        return b ? std::vector<std::uint8_t>(b->Bits(), b->Bits() + b->ByteSize()) : std::vector<std::uint8_t>{};
    }
    bool ShowsOnly(std::uint32_t rgb) const {
        for (int y = 0; y < site.ClientHeight(); ++y)
            for (int x = 0; x < site.ClientWidth(); ++x)
                if (At(x, y) != rgb) return false;
        return true;
    }
    // Writes what the window shows as a PNG when ORVANTA_DUMP_FRAMES names a folder.
    void Dump(const std::string& name) const {
        const char* dir = std::getenv("ORVANTA_DUMP_FRAMES");
        if (dir && site.Shown()) img::EncodeImageFile(*site.Shown(), "image/png", 0, std::string(dir) + "/" + name + ".png");
    }
};

std::uint32_t Rgb(std::uint32_t argb) { return argb & 0xFFFFFF; }

TEST(WindowRender, ImageAtZoomOneWithItsFrame) {
    Window w;
    w.ShowImage(100, 60);
    const std::uint64_t before = w.site.PresentCount();
    w.Paint();
    w.Dump("frame");
    EXPECT_EQ(w.site.PresentCount(), before + 1);
    EXPECT_EQ(w.control.Engine().ImageViewRect(), (ViewRect{151, 121, 100, 60}));
    // The image, pixel for pixel, in (151, 121, 100, 60).
    for (const auto& [x, y] : {std::pair{0, 0}, {99, 0}, {0, 59}, {99, 59}, {37, 21}})
        EXPECT_EQ(w.At(151 + x, 121 + y), Rgb(Pattern(x, y))) << x << "," << y;
    // The 2-pixel outline of (149, 119, 104, 64): pixel centres on integer
    // coordinates, so the left stroke about x = 149 covers columns 148 and 149.
    for (const int y : {119, 150, 182}) {
        EXPECT_EQ(w.At(148, y), Frame);
        EXPECT_EQ(w.At(149, y), Frame);
        EXPECT_EQ(w.At(252, y), Frame);
        EXPECT_EQ(w.At(253, y), Frame);
        EXPECT_EQ(w.At(147, y), Back);
        EXPECT_EQ(w.At(254, y), Back);
    }
    for (const int x : {149, 200, 252}) {
        EXPECT_EQ(w.At(x, 118), Frame);
        EXPECT_EQ(w.At(x, 119), Frame);
        EXPECT_EQ(w.At(x, 182), Frame);
        EXPECT_EQ(w.At(x, 183), Frame);
        EXPECT_EQ(w.At(x, 117), Back);
        EXPECT_EQ(w.At(x, 184), Back);
    }
    // Between the frame and the image the background shows.
    EXPECT_EQ(w.At(150, 150), Back);
    EXPECT_EQ(w.At(251, 150), Back);
    EXPECT_EQ(w.At(0, 0), Back);
    EXPECT_EQ(w.At(399, 299), Back);
}

TEST(WindowRender, FrameOnlyWhenItFitsInsideTheClient) {
    struct Case {
        int w, h;
        bool framed;
    };
    // In a 400 x 300 client the frame of a 394-wide image ends exactly at the
    // right edge; a 396-wide one would pass it. The same vertically.
    for (const Case k : {Case{394, 60, true}, Case{396, 60, false}, Case{100, 294, true}, Case{100, 296, false}}) {
        Window w;
        w.ShowImage(k.w, k.h);
        w.Paint();
        const ViewRect r = w.control.Engine().ImageViewRect();
        // The frame's top-left pixel, or the background there.
        EXPECT_EQ(w.At(r.Left - 2, r.Top - 2) == Frame, k.framed) << k.w << " x " << k.h;
        EXPECT_EQ(w.At(r.Left + r.Width + 1, r.Top + r.Height + 1) == Frame, k.framed) << k.w << " x " << k.h;
        EXPECT_EQ(w.At(r.Left, r.Top), Rgb(Pattern(0, 0)));
    }
}

TEST(WindowRender, ZoomedUntilItReachesTheEdgeTheImageHasNoFrame) {
    Window w;
    w.ShowImage(100, 60);
    // 14 steps: 1.1^14 = 3.80, a 379-wide image whose frame still fits; one
    // more (417 wide) and it passes the window's edges.
    for (int i = 0; i < 14; ++i) w.c->ZoomIn();
    ViewRect r = w.control.Engine().ImageViewRect();
    EXPECT_EQ(w.At(r.Left - 2, r.Top - 2), Frame);
    w.c->ZoomIn();
    r = w.control.Engine().ImageViewRect();
    ASSERT_LT(r.Left - 2, 0);
    bool anyFrame = false;
    for (int x = 0; x < 400; ++x) anyFrame |= w.At(x, r.Top - 1) == Frame || w.At(x, r.Top - 2) == Frame;
    EXPECT_FALSE(anyFrame);
}

TEST(WindowRender, AClientUnderSixteenPixelsShowsOnlyTheBackground) {
    for (const auto& [cw, ch] : {std::pair{15, 300}, {400, 15}, {15, 15}}) {
        Window w(cw, ch);
        w.ShowImage(8, 8);
        w.Paint();
        EXPECT_EQ(w.site.PresentCount(), 2u) << cw << " x " << ch;  // NewImage and the paint
        EXPECT_TRUE(w.ShowsOnly(Back)) << cw << " x " << ch;
    }
    Window w(16, 16);
    w.ShowImage(8, 8);
    w.Paint();
    EXPECT_EQ(w.At(5, 5), Rgb(Pattern(0, 0)));
}

TEST(WindowRender, AnEmptyHistoryShowsOnlyTheBackground) {
    Window w;
    w.c->put_BackColor1(0x0000FF00);  // green
    w.Paint();
    EXPECT_TRUE(w.ShowsOnly(0x00FF00));
    w.ShowImage(50, 50);
    w.c->Empty();
    EXPECT_TRUE(w.ShowsOnly(0x00FF00));
}

TEST(WindowRender, RotatedPreviewAtAngleZeroEqualsThePlainView) {
    Window w;
    w.ShowImage(100, 60);
    w.Paint();
    const std::vector<std::uint8_t> plain = w.Shown();
    CImageEngine& e = w.control.Engine();
    e.RotatePreview = true;
    e.RotateAngle = 0.0f;
    w.Paint();
    EXPECT_EQ(w.Shown(), plain);
}

TEST(WindowRender, RotatedPreviewCoversItsRectangleAndStaysInside) {
    Window w;
    w.ShowImage(100, 60);
    CImageEngine& e = w.control.Engine();
    e.RotatePreview = true;
    e.RotateAngle = 30.0f;
    w.Paint();
    w.Dump("rotated30");
    // Enlarged just enough to cover (151, 121, 100, 60): no background inside,
    // none of the image outside; the frame is drawn as without the preview.
    for (int y = 121; y < 181; ++y)
        for (int x = 151; x < 251; ++x) ASSERT_NE(w.At(x, y), Back) << x << "," << y;
    for (int y = 121; y < 181; ++y) {
        EXPECT_EQ(w.At(150, y), Back);
        EXPECT_EQ(w.At(251, y), Back);
    }
    EXPECT_EQ(w.At(149, 150), Frame);
    // Turned, not just scaled: the centre stays, the top-left corner changes.
    EXPECT_NE(w.At(151, 121), Rgb(Pattern(0, 0)));
}

TEST(WindowRender, BeginUpdateEditsEndUpdatePresentOneFrame) {
    Window w;
    w.ShowImage(100, 60);
    w.Paint();
    const std::vector<std::uint8_t> before = w.Shown();
    const std::uint64_t presents = w.site.PresentCount();
    w.c->BeginUpdate();
    w.c->BeginUpdate();
    w.c->Invert();
    w.c->Blur(2);
    w.Paint();
    w.c->ZoomIn();
    EXPECT_EQ(w.site.PresentCount(), presents);
    EXPECT_EQ(w.Shown(), before);
    w.c->EndUpdate();
    EXPECT_EQ(w.site.PresentCount(), presents + 1);
    EXPECT_NE(w.Shown(), before);
    w.Paint();
    EXPECT_EQ(w.site.PresentCount(), presents + 2);
}

TEST(WindowLifeCycle, CreateSizeDestroy) {
    ComPtr<ITavlen> c = test::NewControl();
    CTavlen& control = test::Impl(c);
    ui::HeadlessWindowSite site(200, 100);
    control.SetWindowSite(&site);
    c->NewImage(20, 20);
    // No window yet: members run, nothing is shown.
    EXPECT_EQ(site.PresentCount(), 0u);
    EXPECT_EQ(control.WindowProc(ui::WM_CREATE, 0, 0), 0);
    EXPECT_TRUE(control.HasWindow());
    EXPECT_TRUE(site.AcceptsDroppedFiles());
    control.WindowProc(ui::WM_PAINT, 0, 0);  // no size yet: no buffer, nothing shown
    EXPECT_EQ(site.PresentCount(), 0u);
    // WM_SIZE: an RGB24 buffer of the client size, the view re-centred, no paint.
    EXPECT_EQ(control.WindowProc(ui::WM_SIZE, 0, MakeLParam(200, 100)), 0);
    ASSERT_NE(control.BackBuffer(), nullptr);
    EXPECT_EQ(control.BackBuffer()->Width(), 200);
    EXPECT_EQ(control.BackBuffer()->Height(), 100);
    EXPECT_EQ(control.BackBuffer()->Format(), img::PixelFormat::Rgb24);
    EXPECT_EQ(control.Engine().ViewCentre, (IntPoint{100, 50}));
    EXPECT_EQ(site.PresentCount(), 0u);
    control.WindowProc(ui::WM_PAINT, 0, 0);
    EXPECT_EQ(site.PresentCount(), 1u);
    // Sizes are unsigned 16-bit: 40000 is a width, not a negative number.
    control.WindowProc(ui::WM_SIZE, 0, MakeLParam(40000, 20));
    ASSERT_NE(control.BackBuffer(), nullptr);
    EXPECT_EQ(control.BackBuffer()->Width(), 40000);
    EXPECT_EQ(control.WindowProc(ui::WM_DESTROY, 0, 0), 0);
    EXPECT_FALSE(control.HasWindow());
    c->Invert();
    EXPECT_EQ(site.PresentCount(), 1u);
    control.SetWindowSite(nullptr);
}

TEST(WindowLifeCycle, AZeroSideLeavesNoBufferUntilARealSize) {
    Window w;
    w.ShowImage(30, 30);
    const std::uint64_t presents = w.site.PresentCount();
    for (const auto& [cw, ch] : {std::pair{0, 300}, {400, 0}, {0, 0}}) {
        w.Resize(cw, ch);
        EXPECT_EQ(w.control.BackBuffer(), nullptr);
        w.Paint();
        w.c->Invert();
        EXPECT_EQ(w.site.PresentCount(), presents);
    }
    w.Resize(64, 48);
    w.Paint();
    EXPECT_EQ(w.site.PresentCount(), presents + 1);
    // The inverted image, centred: (18, 10, 30, 30).
    EXPECT_EQ(w.At(32, 24), Rgb(~Pattern(14, 14)));
}

TEST(WindowLifeCycle, DestroyStopsTheTimerOfTheSprayAndTheSelection) {
    for (const auto& [code, killed] : {std::pair{7, true}, {18, true}, {11, false}, {0, false}}) {
        Window w;
        w.control.SetPaintStatusForTests(code);
        w.site.SetTimer(1, 50);
        w.control.WindowProc(ui::WM_DESTROY, 0, 0);
        EXPECT_EQ(w.site.TimerSet(1), !killed) << code;
        w.control.SetPaintStatusForTests(0);
    }
}

TEST(WindowMessages, EraseAndUnknownMessagesDrawNothing) {
    Window w;
    w.ShowImage(10, 10);
    const std::uint64_t presents = w.site.PresentCount();
    for (const ui::UINT m : {ui::WM_ERASEBKGND, ui::WM_SETFOCUS, ui::WM_KILLFOCUS, ui::WM_MOUSEACTIVATE, ui::UINT{0x7FFF}})
        EXPECT_EQ(w.control.WindowProc(m, 0, 0), 0) << m;
    EXPECT_EQ(w.site.PresentCount(), presents);
}

// A sink that records dropped file names and may run a handler.
class DropSink final : public test::SinkBase {
public:
    std::vector<std::string> Names;
    std::function<void()> Handler;
    HRESULT ORV_STDCALL Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
        EXPECT_EQ(id, 1);
        EXPECT_EQ(params->cArgs, 1u);
        if (params->cArgs == 1 && params->rgvarg[0].vt == VT_BSTR) {
            EXPECT_EQ(SysStringLen(params->rgvarg[0].bstrVal), Utf16FromUtf8(Utf8FromBstr(params->rgvarg[0].bstrVal)).size());
            Names.push_back(Utf8FromBstr(params->rgvarg[0].bstrVal));
        }
        if (Handler) Handler();
        return S_OK;
    }
};

void Connect(ITavlen* control, DropSink* sink) {
    ComPtr<IConnectionPointContainer> container;
    ASSERT_EQ(control->QueryInterface(IID_IConnectionPointContainer, container.OutVoid()), S_OK);
    ComPtr<IConnectionPoint> point;
    ASSERT_EQ(container->FindConnectionPoint(DIID__ITavlenEvents, point.Out()), S_OK);
    DWORD cookie = 0;
    ASSERT_EQ(point->Advise(sink, &cookie), S_OK);
}

TEST(WindowMessages, ADropReportsItsFirstFileOnceAndLoadsNothing) {
    DropSink sink;  // outlives the control, which lets go of it when it goes
    Window w;
    Connect(w.c.Get(), &sink);
    ui::DroppedFiles three{{"/photos/été 1.png", "/photos/b.jpg", "/photos/c.bmp"}};
    EXPECT_EQ(w.control.WindowProc(ui::WM_DROPFILES, ui::DropHandle(&three), 0), 0);
    ui::DroppedFiles one{{"/tmp/x.gif"}};
    w.control.WindowProc(ui::WM_DROPFILES, ui::DropHandle(&one), 0);
    ui::DroppedFiles none;
    EXPECT_EQ(w.control.WindowProc(ui::WM_DROPFILES, ui::DropHandle(&none), 0), 0);
    EXPECT_EQ(sink.Names, (std::vector<std::string>{"/photos/été 1.png", "/tmp/x.gif"}));
    VARIANT_BOOL empty = VARIANT_FALSE;
    w.c->get_IsEmpty(&empty);
    EXPECT_EQ(empty, VARIANT_TRUE);
}

// A host whose drop handler releases its only reference: the control lives
// until the message returns, then goes and lets go of its sink. Under
// AddressSanitizer a control freed too early shows as a use after free.
TEST(WindowMessages, ADropHandlerMayReleaseTheLastReference) {
    ui::HeadlessWindowSite site(50, 50);
    DropSink sink;
    ITavlen* raw = CTavlen::Create();
    ASSERT_NE(raw, nullptr);
    auto* control = static_cast<CTavlen*>(raw);
    control->SetWindowSite(&site);
    control->WindowProc(ui::WM_CREATE, 0, 0);
    Connect(raw, &sink);
    sink.Handler = [&] { raw->Release(); };
    ui::DroppedFiles files{{"/a.png"}};
    EXPECT_EQ(control->WindowProc(ui::WM_DROPFILES, ui::DropHandle(&files), 0), 0);
    EXPECT_EQ(sink.Names.size(), 1u);
    EXPECT_EQ(sink.Refs(), 0u);  // the control is gone
}

// Tools that release the host's reference from inside a paint (as a track
// whose event handler drops the control would): the paint goes on drawing,
// presenting and counting on a live control.
struct ReleasingTools final : view::ToolHooks {
    ITavlen* control = nullptr;
    void DrawTrack(std::int32_t, img::Graphics&) override {
        if (control) std::exchange(control, nullptr)->Release();
    }
};

TEST(WindowMessages, AHandlerReleasingTheLastReferenceMidPaint) {
    ui::HeadlessWindowSite site(50, 50);
    ReleasingTools tools;
    ITavlen* raw = CTavlen::Create();
    ASSERT_NE(raw, nullptr);
    auto* control = static_cast<CTavlen*>(raw);
    control->SetWindowSite(&site);
    control->WindowProc(ui::WM_CREATE, 0, 0);
    control->WindowProc(ui::WM_SIZE, 0, MakeLParam(50, 50));
    raw->NewImage(10, 10);
    control->SetPaintStatusForTests(11);
    control->SetToolHooks(&tools);
    const std::uint64_t presents = site.PresentCount();
    tools.control = raw;
    control->WindowProc(ui::WM_PAINT, 0, 0);
    EXPECT_EQ(tools.control, nullptr);
    EXPECT_EQ(site.PresentCount(), presents + 1);
}

}  // namespace
}  // namespace orv
