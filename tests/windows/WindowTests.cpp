// The Win32 windows of the platform on a real display: a control window in a
// host window, driven with the host calls a container or a script host uses,
// and checked against what the system itself reports (GetCursor, GetCapture,
// the clipboard's own formats, the pixels of the window).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/imaging/Bitmap.h"
#include "platform/ui/NativeWindow.h"
#include "platform/crt/windows/Win32.h"

namespace {

using namespace orv;

// Records what reaches it, shows a frame of its own on every paint and
// answers the messages it handles with a mark.
class Recorder final : public ui::MessageTarget {
public:
    static constexpr ui::LRESULT Answer = 0x55;

    struct Message {
        ui::UINT Id;
        ui::WPARAM WParam;
        ui::LPARAM LParam;
    };

    ui::LRESULT WindowProc(ui::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) override {
        messages.push_back({message, wParam, lParam});
        switch (message) {
            case WM_CREATE:
                widthAtCreate = site->ClientWidth();
                return 0;
            case WM_PAINT:
                if (frame) site->Present(*frame);
                return 0;
            case WM_DROPFILES: {
                std::vector<std::string> paths;
                for (unsigned i = 0; i < ui::DroppedFileCount(wParam); ++i) paths.push_back(ui::DroppedFilePath(wParam, i));
                drops.push_back(paths);
                ui::FinishDrop(wParam);
                return 0;
            }
            default:
                return Answer;
        }
    }

    int Count(ui::UINT message) const {
        int n = 0;
        for (const Message& m : messages) n += m.Id == message;
        return n;
    }
    const Message* Last(ui::UINT message) const {
        for (auto it = messages.rbegin(); it != messages.rend(); ++it)
            if (it->Id == message) return &*it;
        return nullptr;
    }

    ui::WindowSite* site = nullptr;
    const img::Bitmap* frame = nullptr;
    int widthAtCreate = -1;
    std::vector<Message> messages;
    std::vector<std::vector<std::string>> drops;
};

// A host window holding one control window of the recorder. The host is
// shared by the tests: without a window manager Wine waits 2 s for every
// top-level window it takes off the screen.
class WindowTest : public ::testing::Test {
protected:
    static constexpr int HostWidth = 220, HostHeight = 160;

    static void SetUpTestSuite() { s_host = ui::CreateHostWindow(HostWidth, HostHeight); }
    static void TearDownTestSuite() { s_host.reset(); }

    void SetUp() override {
        ASSERT_NE(s_host, nullptr);
        host = s_host.get();
        window = ui::CreateNativeWindow(target);
        ASSERT_NE(window, nullptr);
        target.site = window.get();
    }
    void TearDown() override {
        window.reset();
        ui::ProcessPendingMessages();
    }
    // Creates the control window at (x, y), w x h.
    HWND Make(int x, int y, int w, int h) {
        EXPECT_TRUE(window->Create(host->Handle(), {x, y, w, h}));
        return window->Handle();
    }

    static std::unique_ptr<ui::HostWindow> s_host;
    Recorder target;
    ui::HostWindow* host = nullptr;
    std::unique_ptr<ui::NativeWindow> window;
};
std::unique_ptr<ui::HostWindow> WindowTest::s_host;

// A frame whose pixels all differ: B, G, R from x and y, and for ARGB32 an
// alpha that varies too and must not show.
std::unique_ptr<img::Bitmap> Pattern(int w, int h, img::PixelFormat format) {
    auto frame = img::Bitmap::Create(w, h, format);
    const int bpp = format == img::PixelFormat::Rgb24 ? 3 : 4;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = frame->Bits() + static_cast<std::size_t>(y) * frame->Stride() + static_cast<std::size_t>(x) * bpp;
            p[0] = static_cast<std::uint8_t>(x * 17 + 3);
            p[1] = static_cast<std::uint8_t>(y * 29 + 7);
            p[2] = static_cast<std::uint8_t>((x * 5 + y * 11) ^ 0xA5);
            if (bpp == 4) p[3] = static_cast<std::uint8_t>(x * 40 + y);
        }
    return frame;
}

// The colour of a pixel of an RGB24 or ARGB32 bitmap as 0xRRGGBB.
std::uint32_t Colour(const img::Bitmap& b, int x, int y) {
    const int bpp = b.Format() == img::PixelFormat::Rgb24 ? 3 : 4;
    const std::uint8_t* p = b.Bits() + static_cast<std::size_t>(y) * b.Stride() + static_cast<std::size_t>(x) * bpp;
    return static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[0];
}

TEST_F(WindowTest, CreationSendsCreateThenTheClientSizeAndPlacesTheWindow) {
    int w = 0, h = 0;
    ASSERT_TRUE(ui::WindowClientSize(host->Handle(), w, h));
    EXPECT_EQ(w, HostWidth);
    EXPECT_EQ(h, HostHeight);

    HWND hwnd = Make(10, 20, 64, 48);
    ASSERT_NE(hwnd, nullptr);
    EXPECT_EQ(GetParent(hwnd), host->Handle());
    EXPECT_TRUE(IsWindowVisible(hwnd));
    EXPECT_EQ(target.widthAtCreate, 64);  // the site works from WM_CREATE on
    int create = -1, size = -1;
    for (int i = 0; i < static_cast<int>(target.messages.size()); ++i) {
        if (target.messages[i].Id == WM_CREATE && create < 0) create = i;
        if (target.messages[i].Id == WM_SIZE && size < 0) size = i;
    }
    ASSERT_GE(create, 0);
    ASSERT_GT(size, create);
    EXPECT_EQ(target.messages[size].LParam, ui::MakeLParam(64, 48));

    EXPECT_EQ(window->ClientWidth(), 64);
    EXPECT_EQ(window->ClientHeight(), 48);
    POINT origin{0, 0};
    ClientToScreen(host->Handle(), &origin);
    EXPECT_EQ(window->WindowRect(), (img::Rect{origin.x + 10, origin.y + 20, 64, 48}));
    ASSERT_TRUE(ui::WindowClientSize(hwnd, w, h));
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 48);

    // What a host reads of a control window, and of a window that is none.
    EXPECT_EQ(ui::WindowCursorKind(hwnd), 0);
    EXPECT_EQ(ui::WindowPresentCount(hwnd), 0u);
    EXPECT_EQ(ui::WindowCursorKind(host->Handle()), -1);
    EXPECT_EQ(ui::WindowTimerPeriod(host->Handle(), 1), 0u);
    EXPECT_EQ(ui::WindowPresentCount(host->Handle()), 0u);

    // One window per object, and only in a real parent.
    EXPECT_FALSE(window->Create(host->Handle(), {0, 0, 10, 10}));
    EXPECT_EQ(window->Handle(), hwnd);
}

TEST_F(WindowTest, DestroyingEndsTheWindowAndTheHostCallsAnswerNothing) {
    HWND hwnd = Make(0, 0, 40, 30);
    window->SetCursorKind(3);
    window->Destroy();
    EXPECT_EQ(target.Count(WM_DESTROY), 1);
    EXPECT_EQ(window->Handle(), nullptr);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(window->ClientWidth(), 0);

    const std::size_t seen = target.messages.size();
    EXPECT_EQ(ui::SendWindowMessage(hwnd, WM_LBUTTONDOWN, 0, ui::MakeLParam(1, 1)), 0);
    ui::DroppedFiles files{{"C:\\a.png"}};
    EXPECT_EQ(ui::SendWindowMessage(hwnd, WM_DROPFILES, ui::DropHandle(&files), 0), 0);
    EXPECT_EQ(target.messages.size(), seen);
    EXPECT_FALSE(ui::PaintWindow(hwnd));
    EXPECT_EQ(ui::CaptureWindow(hwnd), nullptr);
    int w = 0, h = 0;
    EXPECT_FALSE(ui::WindowClientSize(hwnd, w, h));
    EXPECT_EQ(ui::ChildWindowAt(hwnd, 1, 1), nullptr);
    EXPECT_EQ(ui::WindowCursorKind(hwnd), -1);
    EXPECT_FALSE(ui::WindowHasCapture(hwnd));
    EXPECT_FALSE(ui::WindowAcceptsFiles(hwnd));

    // The object makes a new window; a parent that is gone refuses it.
    ASSERT_TRUE(window->Create(host->Handle(), {0, 0, 20, 20}));
    EXPECT_EQ(ui::WindowCursorKind(window->Handle()), 3);
    window->Destroy();
    const int creates = target.Count(WM_CREATE);
    EXPECT_FALSE(window->Create(hwnd, {0, 0, 20, 20}));
    EXPECT_EQ(target.Count(WM_CREATE), creates);
    EXPECT_EQ(window->Handle(), nullptr);
}

TEST_F(WindowTest, APresentedFrameIsWhatTheScreenShows) {
    // 13 pixels a row: RGB24 rows are padded; the alpha of ARGB32 is not shown.
    for (img::PixelFormat format : {img::PixelFormat::Rgb24, img::PixelFormat::Argb32}) {
        SCOPED_TRACE(format == img::PixelFormat::Rgb24 ? "RGB24" : "ARGB32");
        const int w = 13, h = 7;
        auto frame = Pattern(w, h, format);
        target.frame = frame.get();
        if (!window->Handle()) Make(5, 9, w, h);
        const unsigned long long before = ui::WindowPresentCount(window->Handle());
        ASSERT_TRUE(ui::PaintWindow(window->Handle()));
        EXPECT_EQ(ui::WindowPresentCount(window->Handle()), before + 1);

        auto shot = ui::CaptureWindow(window->Handle());
        ASSERT_NE(shot, nullptr);
        ASSERT_EQ(shot->Width(), w);
        ASSERT_EQ(shot->Height(), h);
        EXPECT_EQ(shot->Format(), img::PixelFormat::Rgb24);
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) wrong += Colour(*shot, x, y) != Colour(*frame, x, y);
        EXPECT_EQ(wrong, 0);

        // The host's window shows the same pixels where the control sits.
        auto whole = ui::CaptureWindow(host->Handle());
        ASSERT_NE(whole, nullptr);
        int wrongInHost = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) wrongInHost += Colour(*whole, x + 5, y + 9) != Colour(*frame, x, y);
        EXPECT_EQ(wrongInHost, 0);
        EXPECT_EQ(Colour(*whole, 2, 2), 0x000000u);  // the host's own area is black
    }
    target.frame = nullptr;
}

TEST_F(WindowTest, MessagesCarryTheirParametersAndTheControlsAnswer) {
    HWND hwnd = Make(0, 0, 100, 80);
    struct Case {
        UINT Message;
        ui::WPARAM Buttons;
        int X, Y;
    };
    const Case cases[] = {{WM_MOUSEMOVE, 0, 99, 79},
                          {WM_LBUTTONDOWN, MK_LBUTTON, -3, 40},
                          {WM_LBUTTONUP, 0, 200, -7},
                          {WM_RBUTTONDOWN, MK_RBUTTON | MK_LBUTTON, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Message);
        EXPECT_EQ(ui::SendWindowMessage(hwnd, c.Message, c.Buttons, ui::MakeLParam(c.X, c.Y)), Recorder::Answer);
        const Recorder::Message* got = target.Last(c.Message);
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got->WParam, c.Buttons);
        EXPECT_EQ(ui::XFromLParam(got->LParam), c.X);
        EXPECT_EQ(ui::YFromLParam(got->LParam), c.Y);
    }
    // A private message is the control's to answer; a system one that the
    // control leaves alone gets the system's default answer, though the
    // control sees it.
    EXPECT_EQ(ui::SendWindowMessage(hwnd, WM_USER + 7, 1, 2), Recorder::Answer);
    POINT inside{10, 10};
    ClientToScreen(hwnd, &inside);
    EXPECT_EQ(ui::SendWindowMessage(hwnd, WM_NCHITTEST, 0, MAKELPARAM(inside.x, inside.y)), HTCLIENT);
    EXPECT_NE(target.Last(WM_NCHITTEST), nullptr);
}

TEST_F(WindowTest, DroppedFilesArriveWithTheirUtf8Paths) {
    HWND hwnd = Make(0, 0, 50, 50);
    EXPECT_FALSE(ui::WindowAcceptsFiles(hwnd));
    window->AcceptDroppedFiles(true);
    EXPECT_TRUE(ui::WindowAcceptsFiles(hwnd));
    window->AcceptDroppedFiles(false);
    EXPECT_FALSE(ui::WindowAcceptsFiles(hwnd));

    const std::vector<std::vector<std::string>> drops = {
        {"C:\\images\\photo.png"},
        {"C:\\images\\B\xC3\xA4" "der \xC3\xBC" "ber Gr\xC3\xB6\xC3\x9F" "e.bmp", "Z:\\tmp\\\xE6\x97\xA5\xE6\x9C\xAC.jpg",
         "\\\\server\\share\\\xF0\x9F\x8E\xA8.tif"},
        {},
    };
    for (const auto& paths : drops) {
        ui::DroppedFiles files{paths};
        ui::SendWindowMessage(hwnd, WM_DROPFILES, ui::DropHandle(&files), 0);
    }
    EXPECT_EQ(target.drops, drops);
}

TEST_F(WindowTest, TimersAreTheSystemsAndHostsSeeTheirPeriods) {
    HWND hwnd = Make(0, 0, 30, 30);
    window->SetTimer(1, 40);
    window->SetTimer(3, 250);
    EXPECT_EQ(ui::WindowTimerPeriod(hwnd, 1), 40u);
    EXPECT_EQ(ui::WindowTimerPeriod(hwnd, 3), 250u);
    EXPECT_EQ(ui::WindowTimerPeriod(hwnd, 2), 0u);
    window->KillTimer(3);
    EXPECT_EQ(ui::WindowTimerPeriod(hwnd, 3), 0u);
    window->SetTimer(1, 15);  // set again: restarted with the new period
    EXPECT_EQ(ui::WindowTimerPeriod(hwnd, 1), 15u);

    // Pending messages are delivered, the timer's are not: it stays due.
    Sleep(80);
    ui::ProcessPendingMessages();
    EXPECT_EQ(target.Count(WM_TIMER), 0);
    MSG msg;
    EXPECT_TRUE(PeekMessageW(&msg, hwnd, WM_TIMER, WM_TIMER, PM_NOREMOVE));

    // A host's own message loop gets the ticks; a thread timer of 5 s ends
    // the wait should they never come.
    const UINT_PTR watchdog = ::SetTimer(nullptr, 0, 5000, nullptr);
    while (target.Count(WM_TIMER) < 2 && GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_TIMER && !msg.hwnd && msg.wParam == watchdog) break;
        DispatchMessageW(&msg);
    }
    ::KillTimer(nullptr, watchdog);
    ASSERT_EQ(target.Count(WM_TIMER), 2);
    EXPECT_EQ(target.Last(WM_TIMER)->WParam, 1u);

    window->KillTimer(1);
    EXPECT_EQ(ui::WindowTimerPeriod(hwnd, 1), 0u);
    Sleep(40);
    EXPECT_FALSE(PeekMessageW(&msg, hwnd, WM_TIMER, WM_TIMER, PM_NOREMOVE));
}

TEST_F(WindowTest, MouseCaptureIsTheSystems) {
    HWND hwnd = Make(0, 0, 30, 30);
    EXPECT_FALSE(window->MouseCaptured());
    window->CaptureMouse();
    EXPECT_EQ(GetCapture(), hwnd);
    EXPECT_TRUE(window->MouseCaptured());
    EXPECT_TRUE(ui::WindowHasCapture(hwnd));
    EXPECT_FALSE(ui::WindowHasCapture(host->Handle()));
    window->ReleaseMouse();
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_FALSE(window->MouseCaptured());
    EXPECT_FALSE(ui::WindowHasCapture(hwnd));
    // Another window's capture is not the control's to release.
    SetCapture(host->Handle());
    window->ReleaseMouse();
    EXPECT_EQ(GetCapture(), host->Handle());
    ReleaseCapture();
}

TEST_F(WindowTest, EachCursorKindShowsItsCursor) {
    HWND hwnd = Make(0, 0, 30, 30);
    // The control's own shapes come from the module's resources, the cross
    // where a module has none.
    HMODULE self = GetModuleHandleW(nullptr);
    const auto own = [&](WORD id) -> HCURSOR {
        HANDLE image = LoadImageW(self, MAKEINTRESOURCEW(id), IMAGE_CURSOR, 0, 0, LR_SHARED);
        return image ? static_cast<HCURSOR>(image) : LoadCursorA(nullptr, IDC_CROSS);
    };
    const HCURSOR expected[ui::CursorKindCount] = {
        LoadCursorA(nullptr, IDC_ARROW),    LoadCursorA(nullptr, IDC_SIZENS),   LoadCursorA(nullptr, IDC_SIZEWE),
        LoadCursorA(nullptr, IDC_SIZENWSE), LoadCursorA(nullptr, IDC_SIZENESW), LoadCursorA(nullptr, IDC_SIZEALL),
        own(201),                           own(202),                           own(206),
        own(207)};
    for (int kind = ui::CursorKindCount - 1; kind >= 0; --kind) {
        SCOPED_TRACE(kind);
        window->SetCursorKind(kind);
        EXPECT_EQ(ui::WindowCursorKind(hwnd), kind);
        SetCursor(nullptr);
        EXPECT_EQ(SendMessageW(hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)),
                  TRUE);
        EXPECT_EQ(GetCursor(), expected[kind]);
    }
    // The control's shapes differ from the arrow and from each other.
    EXPECT_NE(expected[6], expected[0]);
    EXPECT_NE(expected[7], expected[8]);
    // Over the frame the system's handling decides.
    SetCursor(nullptr);
    window->SetCursorKind(5);
    SendMessageW(hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(HTBORDER, WM_MOUSEMOVE));
    EXPECT_NE(GetCursor(), expected[5]);
    // While the window holds the capture the new shape shows at once.
    window->CaptureMouse();
    window->SetCursorKind(2);
    EXPECT_EQ(GetCursor(), expected[2]);
    window->ReleaseMouse();
}

TEST_F(WindowTest, MovingResizesAndRepaintsAndHidingTakesItOffThePoint) {
    HWND hwnd = Make(0, 0, 60, 40);
    ui::ProcessPendingMessages();
    struct Case {
        img::Rect Position;
        bool Resized;
    };
    const Case cases[] = {{{5, 5, 90, 70}, true}, {{20, 30, 90, 70}, false}, {{0, 0, 25, 15}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Position.Width);
        const int sizes = target.Count(WM_SIZE), paints = target.Count(WM_PAINT);
        window->Move(c.Position);
        EXPECT_EQ(target.Count(WM_SIZE), sizes + (c.Resized ? 1 : 0));
        EXPECT_EQ(target.Last(WM_SIZE)->LParam, ui::MakeLParam(c.Position.Width, c.Position.Height));
        EXPECT_EQ(window->ClientWidth(), c.Position.Width);
        EXPECT_EQ(window->ClientHeight(), c.Position.Height);
        // A new size, smaller too, is painted whole; a move alone is not.
        ui::ProcessPendingMessages();
        EXPECT_EQ(target.Count(WM_PAINT) > paints, c.Resized);
        EXPECT_EQ(ui::ChildWindowAt(host->Handle(), c.Position.X + 2, c.Position.Y + 2), hwnd);
    }
    EXPECT_EQ(ui::ChildWindowAt(host->Handle(), 150, 120), host->Handle());

    const int paints = target.Count(WM_PAINT);
    window->Invalidate();
    ui::ProcessPendingMessages();
    EXPECT_EQ(target.Count(WM_PAINT), paints + 1);

    window->Show(false);
    EXPECT_FALSE(IsWindowVisible(hwnd));
    EXPECT_EQ(ui::ChildWindowAt(host->Handle(), 2, 2), host->Handle());
    window->Show(true);
    EXPECT_TRUE(IsWindowVisible(hwnd));
    window->Focus();
    EXPECT_EQ(GetFocus(), hwnd);
    EXPECT_NE(target.Last(WM_SETFOCUS), nullptr);
}

TEST(HostWindow, ItsClientAreaHasTheAskedSize) {
    // Smaller than the system lets a user make a captioned window.
    auto host = ui::CreateHostWindow(40, 30);
    ASSERT_NE(host, nullptr);
    EXPECT_TRUE(IsWindowVisible(host->Handle()));
    EXPECT_EQ(GetParent(host->Handle()), nullptr);
    int w = 0, h = 0;
    ASSERT_TRUE(ui::WindowClientSize(host->Handle(), w, h));
    EXPECT_EQ(w, 40);
    EXPECT_EQ(h, 30);
    for (const img::Rect& size : {img::Rect{0, 0, 320, 240}, img::Rect{0, 0, 1, 1}, img::Rect{0, 0, 57, 301}}) {
        SCOPED_TRACE(size.Width);
        host->SetClientSize(size.Width, size.Height);
        ASSERT_TRUE(ui::WindowClientSize(host->Handle(), w, h));
        EXPECT_EQ(w, size.Width);
        EXPECT_EQ(h, size.Height);
    }
    HWND hwnd = host->Handle();
    host.reset();
    EXPECT_FALSE(IsWindow(hwnd));
}

// A packed DIB: a 2 x 2 24-bit header and its padded rows.
std::vector<std::uint8_t> SmallDib() {
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = 2;
    h.biHeight = 2;
    h.biPlanes = 1;
    h.biBitCount = 24;
    h.biCompression = BI_RGB;
    h.biSizeImage = 16;
    std::vector<std::uint8_t> dib(sizeof h + 16);
    std::memcpy(dib.data(), &h, sizeof h);
    for (std::size_t i = sizeof h; i < dib.size(); ++i) dib[i] = static_cast<std::uint8_t>(i * 13);
    return dib;
}

TEST_F(WindowTest, TheClipboardIsTheSystemsForEveryWindow) {
    Make(0, 0, 20, 20);
    ui::Clipboard& mine = host->GetClipboard();
    ui::Clipboard* other = window->GetClipboard();
    ASSERT_NE(other, nullptr);

    // A picture put by one window is read by the other.
    const std::vector<std::uint8_t> dib = SmallDib();
    ASSERT_TRUE(mine.Put(CF_DIB, dib));
    EXPECT_FALSE(mine.IsOpen());
    EXPECT_TRUE(other->IsFormatAvailable(CF_DIB));
    EXPECT_FALSE(other->IsFormatAvailable(CF_TEXT));
    std::vector<std::uint8_t> read;
    EXPECT_FALSE(other->GetData(CF_DIB, read));  // only while open
    ASSERT_TRUE(other->Open());
    ASSERT_TRUE(other->GetData(CF_DIB, read));
    EXPECT_EQ(read, dib);
    EXPECT_FALSE(other->GetData(CF_TEXT, read));
    ASSERT_TRUE(other->Close());
    EXPECT_FALSE(other->Close());

    // Text is UTF-8 without a zero here and UTF-16 with one on the system.
    const std::string text = "Gr\xC3\xBC\xC3\x9F" "e, \xE4\xB8\x96\xE7\x95\x8C \xF0\x9F\x8E\xA8";
    ASSERT_TRUE(mine.Put(CF_TEXT, std::vector<std::uint8_t>(text.begin(), text.end())));
    EXPECT_FALSE(other->IsFormatAvailable(CF_DIB));  // putting empties first
    ASSERT_TRUE(other->Open());
    ASSERT_TRUE(other->GetData(CF_TEXT, read));
    EXPECT_EQ(std::string(read.begin(), read.end()), text);
    HANDLE wide = GetClipboardData(CF_UNICODETEXT);
    ASSERT_NE(wide, nullptr);
    const auto* chars = static_cast<const wchar_t*>(GlobalLock(wide));
    ASSERT_NE(chars, nullptr);
    EXPECT_EQ(std::wstring(chars), std::wstring(L"Gr\u00FC\u00DFe, \u4E16\u754C \U0001F3A8"));
    GlobalUnlock(wide);
    ASSERT_TRUE(other->Close());

    // Emptying takes every format away; nothing is done while it is closed.
    EXPECT_FALSE(mine.Empty());
    EXPECT_FALSE(mine.SetData(CF_TEXT, {'x'}));
    ASSERT_TRUE(mine.Clear());
    EXPECT_FALSE(other->IsFormatAvailable(CF_TEXT));
    EXPECT_FALSE(other->IsFormatAvailable(CF_DIB));
}

TEST_F(WindowTest, TheClipboardHasOneOpenerAtATime) {
    Make(0, 0, 20, 20);
    ui::Clipboard& mine = host->GetClipboard();
    ui::Clipboard* other = window->GetClipboard();
    ASSERT_TRUE(mine.Open());
    EXPECT_TRUE(mine.IsOpen());
    EXPECT_FALSE(mine.Open());
    EXPECT_FALSE(other->Open());
    EXPECT_FALSE(other->IsOpen());
    EXPECT_FALSE(other->Put(CF_TEXT, {'a'}));
    ASSERT_TRUE(mine.Close());
    ASSERT_TRUE(other->Open());
    ASSERT_TRUE(other->Close());
    // A window that is gone opens nothing.
    window->Destroy();
    EXPECT_FALSE(other->Open());
}

TEST(DrawOnDevice, DrawsTheFrameScaledIntoTheBounds) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = 10;
    info.bmiHeader.biHeight = -8;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP target = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(target, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, target);
    for (img::PixelFormat format : {img::PixelFormat::Rgb24, img::PixelFormat::Argb32}) {
        SCOPED_TRACE(format == img::PixelFormat::Rgb24 ? "RGB24" : "ARGB32");
        std::memset(bits, 0x7F, 10 * 8 * 4);
        auto frame = Pattern(3, 2, format);
        ASSERT_TRUE(ui::DrawOnDevice(reinterpret_cast<ui::DeviceHandle>(dc), {2, 1, 6, 4}, *frame));
        GdiFlush();
        const auto* px = static_cast<const std::uint32_t*>(bits);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 10; ++x) {
                SCOPED_TRACE(x + 100 * y);
                const bool inside = x >= 2 && x < 8 && y >= 1 && y < 5;
                const std::uint32_t want = inside ? Colour(*frame, (x - 2) / 2, (y - 1) / 2) : 0x7F7F7F;
                EXPECT_EQ(px[y * 10 + x] & 0xFFFFFF, want);
            }
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(target);
    auto frame = Pattern(3, 2, img::PixelFormat::Rgb24);
    EXPECT_FALSE(ui::DrawOnDevice(nullptr, {0, 0, 3, 2}, *frame));
}

}  // namespace
