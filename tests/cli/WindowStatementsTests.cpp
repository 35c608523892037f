// The window statements of the scripting host: the messages they send to
// the control's window, in order and with their parameters, what they ask of
// the headless site, and their errors. A recording target stands in for the
// control's window entry points.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "hosts/cli/Script.h"
#include "platform/imaging/Codecs.h"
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

class Recorder final : public WindowTarget {
public:
    void SetWindowSite(ui::WindowSite* site) override {
        sites.push_back(site);
        site_ = site;
    }
    ui::LRESULT WindowProc(ui::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) override {
        messages.push_back({message, wParam, lParam});
        if (site_) cursorAtMessage.push_back(site_->CursorPosition());
        if (message == ui::WM_DROPFILES)
            for (unsigned k = 0; k < ui::DroppedFileCount(wParam); ++k) dropped.push_back(ui::DroppedFilePath(wParam, k));
        if (onMessage) onMessage(message);
        return 0;
    }
    std::vector<ui::WindowSite*> sites;
    std::vector<Message> messages;
    std::vector<img::Point> cursorAtMessage;
    std::vector<std::string> dropped;
    std::function<void(ui::UINT)> onMessage;

private:
    ui::WindowSite* site_ = nullptr;
};

// A runner on a real control whose window messages go to the recorder;
// printed lines are collected.
struct Host {
    Host() : control(test::NewControl()), out(std::tmpfile()), runner(control.Get(), out, &recorder) {}
    ~Host() { std::fclose(out); }
    Outcome Run(const std::string& s) { return runner.Run(s); }
    std::string Printed() {
        std::fflush(out);
        std::rewind(out);
        std::string text;
        for (int c; (c = std::fgetc(out)) != EOF;) text += static_cast<char>(c);
        return text;
    }
    ComPtr<ITavlen> control;
    Recorder recorder;
    std::FILE* out;
    ScriptRunner runner;
};

TEST(WindowStatements, WindowCreatesOnceThenSizesAndPaints) {
    Host h;
    ASSERT_EQ(h.Run(".window 400 300").Code, ExitOk);
    ASSERT_EQ(h.Run(".window 65535 0").Code, ExitOk);
    ASSERT_EQ(h.recorder.sites.size(), 1u);
    EXPECT_EQ(h.recorder.sites[0], h.runner.Site());
    const std::vector<Message> expected = {
        {ui::WM_CREATE, 0, 0},           {ui::WM_SIZE, 0, ui::MakeLParam(400, 300)}, {ui::WM_PAINT, 0, 0},
        {ui::WM_SIZE, 0, 0xFFFF},        {ui::WM_PAINT, 0, 0}};
    EXPECT_EQ(h.recorder.messages, expected);
    EXPECT_EQ(h.runner.Site()->ClientWidth(), 65535);
    EXPECT_EQ(h.runner.Site()->ClientHeight(), 0);
    // The site has the new size before the control hears of it.
    h.recorder.onMessage = [&](ui::UINT m) {
        if (m == ui::WM_SIZE) {
            EXPECT_EQ(h.runner.Site()->ClientWidth(), 12);
        }
    };
    ASSERT_EQ(h.Run(".window 12 7").Code, ExitOk);
}

TEST(WindowStatements, EndOfRunDestroysTheWindowThenDetachesTheSite) {
    auto control = test::NewControl();
    Recorder recorder;
    {
        ScriptRunner runner(control.Get(), stdout, &recorder);
        ASSERT_EQ(runner.Run(".window 10 10").Code, ExitOk);
        recorder.onMessage = [&](ui::UINT m) {
            if (m == ui::WM_DESTROY) {
                EXPECT_NE(runner.Site(), nullptr);  // the site still stands
            }
        };
    }
    ASSERT_EQ(recorder.messages.size(), 4u);
    EXPECT_EQ(recorder.messages.back(), (Message{ui::WM_DESTROY, 0, 0}));
    ASSERT_EQ(recorder.sites.size(), 2u);
    EXPECT_EQ(recorder.sites.back(), nullptr);

    Recorder none;  // no window, nothing to destroy
    { ScriptRunner runner(control.Get(), stdout, &none); }
    EXPECT_TRUE(none.messages.empty());
    EXPECT_TRUE(none.sites.empty());
}

// Button messages carry their button in wParam and the point as signed
// 16-bit halves; the pointer the window reports is the statement's point.
TEST(WindowStatements, MouseMessagesTheirButtonsAndPoints) {
    Host h;
    ASSERT_EQ(h.Run(".window 100 80").Code, ExitOk);
    h.recorder.messages.clear();
    h.recorder.cursorAtMessage.clear();
    for (const char* s : {".lbuttondown 5 6", ".mousemove -7 90 left", ".mousemove 32767 -32768", ".lbuttonup -1 -1",
                          ".rbuttondown 0 3", ".mousemove 1 2 right"})
        ASSERT_EQ(h.Run(s).Code, ExitOk) << s;
    const std::vector<Message> expected = {{ui::WM_LBUTTONDOWN, ui::MK_LBUTTON, ui::MakeLParam(5, 6)},
                                           {ui::WM_MOUSEMOVE, ui::MK_LBUTTON, ui::MakeLParam(-7, 90)},
                                           {ui::WM_MOUSEMOVE, 0, ui::MakeLParam(32767, -32768)},
                                           {ui::WM_LBUTTONUP, 0, ui::MakeLParam(-1, -1)},
                                           {ui::WM_RBUTTONDOWN, ui::MK_RBUTTON, ui::MakeLParam(0, 3)},
                                           {ui::WM_MOUSEMOVE, ui::MK_RBUTTON, ui::MakeLParam(1, 2)}};
    EXPECT_EQ(h.recorder.messages, expected);
    const std::vector<img::Point> cursor = {{5, 6}, {-7, 90}, {32767, -32768}, {-1, -1}, {0, 3}, {1, 2}};
    EXPECT_EQ(h.recorder.cursorAtMessage, cursor);
    EXPECT_EQ(ui::XFromLParam(h.recorder.messages[3].lParam), -1);
}

TEST(WindowStatements, DropSendsAbsolutePathsInOneMessage) {
    Host h;
    ASSERT_EQ(h.Run(".window 10 10").Code, ExitOk);
    ASSERT_EQ(h.Run(".drop a.png ./sub/../b.jpg \"with blank.bmp\" /abs/c.gif").Code, ExitOk);
    ASSERT_EQ(h.recorder.messages.size(), 4u);
    EXPECT_EQ(h.recorder.messages.back().message, ui::WM_DROPFILES);
    const std::filesystem::path cwd = std::filesystem::current_path();
    const std::vector<std::string> expected = {(cwd / "a.png").string(), (cwd / "b.jpg").string(),
                                               (cwd / "with blank.bmp").string(),
                                               std::filesystem::absolute("/abs/c.gif").string()};
    EXPECT_EQ(h.recorder.dropped, expected);
}

// Timer ticks reach the window only while the control has timer 1 set.
TEST(WindowStatements, TimerTicksOnlyWhileTheTimerIsSet) {
    Host h;
    ASSERT_EQ(h.Run(".window 10 10").Code, ExitOk);
    auto timerMessages = [&] {
        int n = 0;
        for (const Message& m : h.recorder.messages) n += m.message == ui::WM_TIMER && m.wParam == 1;
        return n;
    };
    ASSERT_EQ(h.Run(".timer 5").Code, ExitOk);
    EXPECT_EQ(timerMessages(), 0);
    h.runner.Site()->SetTimer(1, 50);
    ASSERT_EQ(h.Run(".timer 3").Code, ExitOk);
    EXPECT_EQ(timerMessages(), 3);
    h.runner.Site()->KillTimer(1);
    ASSERT_EQ(h.Run(".timer 3").Code, ExitOk);
    EXPECT_EQ(timerMessages(), 3);
}

TEST(WindowStatements, CursorPresentsAndRenderOfANeverPaintedWindow) {
    test::TempDir dir;
    Host h;
    ASSERT_EQ(h.Run(".window 9 4").Code, ExitOk);
    ASSERT_EQ(h.Run(".cursor").Code, ExitOk);
    ASSERT_EQ(h.Run(".presents").Code, ExitOk);
    h.runner.Site()->SetCursorKind(7);
    h.runner.Site()->CaptureMouse();
    ASSERT_EQ(h.Run(".cursor").Code, ExitOk);
    EXPECT_EQ(h.Printed(), "cursor 0 free\npresents 0\ncursor 7 captured\n");
    const std::string png = dir.File("shown.png");
    ASSERT_EQ(h.Run(".render \"" + png + "\"").Code, ExitOk);
    auto image = img::DecodeImageFile(png);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Width(), 9);
    EXPECT_EQ(image->Height(), 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 9; ++x) {
            std::uint32_t argb = 1;
            image->GetPixel(x, y, &argb);
            EXPECT_EQ(argb, 0xFF000000u);
        }
    // A presented frame is what .render writes next.
    auto frame = img::Bitmap::Create(9, 4, img::PixelFormat::Rgb24);
    frame->SetPixel(8, 3, 0xFF123456);
    h.runner.Site()->Present(*frame);
    ASSERT_EQ(h.Run(".render \"" + png + "\"").Code, ExitOk);
    image = img::DecodeImageFile(png);
    std::uint32_t argb = 0;
    image->GetPixel(8, 3, &argb);
    EXPECT_EQ(argb, 0xFF123456u);
    // No client area: nothing to write.
    ASSERT_EQ(h.Run(".window 0 5").Code, ExitOk);
    EXPECT_EQ(h.Run(".render \"" + dir.File("none.png") + "\"").Code, ExitFailed);
    EXPECT_FALSE(std::filesystem::exists(dir.File("none.png")));
}

std::vector<std::uint8_t> SmallBmp() {
    // 2 x 1, 24 bits, bottom-up: file header, BITMAPINFOHEADER, one padded row.
    std::vector<std::uint8_t> b = {'B', 'M', 62, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,
                                   40, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 8, 0, 0, 0,
                                   0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                   1, 2, 3, 4, 5, 6, 0, 0};
    return b;
}

TEST(WindowStatements, ClipboardPutsSavesAndRefuses) {
    test::TempDir dir;
    Host h;
    ASSERT_EQ(h.Run(".window 10 10").Code, ExitOk);
    const std::vector<std::uint8_t> bmp = SmallBmp();
    const std::vector<std::uint8_t> dib(bmp.begin() + 14, bmp.end());
    test::WriteBytes(dir.File("small.bmp"), bmp);
    test::WriteBytes(dir.File("small.dib"), dib);
    ui::MemoryClipboard& clip = h.runner.Site()->SiteClipboard();
    const std::string saved = dir.File("saved.dib");
    for (const char* put : {".clipboard bmp ", ".clipboard dib "}) {
        SCOPED_TRACE(put);
        std::filesystem::remove(saved);
        const std::string file = std::string(put).find("bmp") != std::string::npos ? "small.bmp" : "small.dib";
        ASSERT_EQ(h.Run(put + dir.File(file)).Code, ExitOk);
        EXPECT_TRUE(clip.IsFormatAvailable(ui::CF_DIB));
        ASSERT_EQ(h.Run(".clipboard save " + saved).Code, ExitOk);
        EXPECT_EQ(test::ReadBytes(saved), dib);
        EXPECT_FALSE(clip.IsOpen());
    }
    // Text replaces the image; then there is no DIB to save.
    ASSERT_EQ(h.Run(".clipboard text some \"quoted\" words").Code, ExitOk);
    ASSERT_TRUE(clip.Open());
    std::vector<std::uint8_t> text;
    ASSERT_TRUE(clip.GetData(ui::CF_TEXT, text));
    clip.Close();
    EXPECT_EQ(std::string(text.begin(), text.end()), "some \"quoted\" words");
    EXPECT_EQ(h.Run(".clipboard save " + saved).Code, ExitError);
    ASSERT_EQ(h.Run(".clipboard dib " + dir.File("small.dib")).Code, ExitOk);
    ASSERT_EQ(h.Run(".clipboard clear").Code, ExitOk);
    EXPECT_EQ(h.Run(".clipboard save " + saved).Code, ExitError);
    // Locked: nothing can open it, and what it holds stays.
    ASSERT_EQ(h.Run(".clipboard dib " + dir.File("small.dib")).Code, ExitOk);
    ASSERT_EQ(h.Run(".clipboard lock").Code, ExitOk);
    EXPECT_FALSE(clip.Open());
    EXPECT_EQ(h.Run(".clipboard save " + saved).Code, ExitFailed);
    EXPECT_EQ(h.Run(".clipboard clear").Code, ExitFailed);
    EXPECT_EQ(h.Run(".clipboard text x").Code, ExitFailed);
    ASSERT_EQ(h.Run(".clipboard unlock").Code, ExitOk);
    EXPECT_TRUE(clip.IsFormatAvailable(ui::CF_DIB));
    // Files that are no DIB, or none at all, are statement errors.
    test::WriteBytes(dir.File("short.dib"), std::vector<std::uint8_t>(dib.begin(), dib.begin() + 30));
    std::vector<std::uint8_t> core = dib;
    core[0] = 12;  // a BITMAPCOREHEADER is smaller than the clipboard's DIB takes
    test::WriteBytes(dir.File("core.dib"), core);
    for (const std::string& s : {".clipboard dib " + dir.File("short.dib"), ".clipboard dib " + dir.File("core.dib"),
                                 ".clipboard bmp " + dir.File("small.dib"), ".clipboard dib " + dir.File("missing.dib")})
        EXPECT_EQ(h.Run(s).Code, ExitError) << s;
}

// Every statement that needs the window is an error without one, and none
// sends a message; bad arguments are errors with or without a window.
TEST(WindowStatements, ErrorsWithoutAWindowAndBadArguments) {
    Host h;
    for (const char* s : {".paint", ".lbuttondown 1 2", ".rbuttondown 1 2", ".lbuttonup 1 2", ".mousemove 1 2",
                          ".mousemove 1 2 left", ".timer 1", ".drop a.png", ".render a.png", ".cursor", ".presents",
                          ".clipboard clear", ".clipboard text hi", ".clipboard lock"}) {
        const Outcome o = h.Run(s);
        EXPECT_EQ(o.Code, ExitError) << s;
        EXPECT_NE(o.Message.find("no window"), std::string::npos) << s << ": " << o.Message;
    }
    EXPECT_TRUE(h.recorder.messages.empty());
    EXPECT_TRUE(h.recorder.sites.empty());
    ASSERT_EQ(h.Run(".window 10 10").Code, ExitOk);
    const std::size_t sent = h.recorder.messages.size();
    for (const char* s : {".window", ".window 10", ".window -1 5", ".window 65536 5", ".window 1.5 2", ".window a b",
                          ".paint now", ".lbuttondown 1", ".lbuttondown 32768 0", ".rbuttondown 0 -32769",
                          ".lbuttonup 1 2 3", ".mousemove 1 2 middle", ".mousemove 1 2 left right", ".timer",
                          ".timer -1", ".timer 2 3", ".drop", ".drop \"unclosed", ".render", ".render a b",
                          ".cursor 1", ".presents x", ".clipboard", ".clipboard paste", ".clipboard save",
                          ".clipboard lock now", ".clipboard dib a b"})
        EXPECT_EQ(h.Run(s).Code, ExitError) << s;
    EXPECT_EQ(h.recorder.messages.size(), sent);
}

}  // namespace
}  // namespace orv::cli
