// The mouse and timer handlers of the control: the tool switch, the cursor and
// the capture, the dispatch to the active tool's track, the pan of the view,
// and the track-point events.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/com/TypeInfo.h"
#include "platform/ui/Headless.h"
#include "tests/TestSupport.h"

namespace orv {
namespace {

using ui::MakeLParam;

// A track that logs every call made on it and answers as told.
class FakeTrack final : public CTrack {
public:
    explicit FakeTrack(std::vector<std::string>* log, std::string name = "track") : m_log(log), m_name(std::move(name)) {}
    void Reset() override { Log("reset"); }
    void MouseDown(std::int32_t button, std::int32_t x, std::int32_t y) override {
        Log("down " + std::to_string(button) + " " + std::to_string(x) + " " + std::to_string(y));
        if (grabOnDown) Handle = 0;
    }
    bool MouseMove(std::int32_t x, std::int32_t y) override {
        Log("move " + std::to_string(x) + " " + std::to_string(y));
        return moveChanges;
    }
    void MouseUp(std::int32_t x, std::int32_t y) override {
        Log("up " + std::to_string(x) + " " + std::to_string(y));
        Handle = -1;
    }
    void Draw(img::Graphics&) override { ++draws; }
    std::int32_t HoverCursor(std::int32_t x, std::int32_t y) override {
        Log("hover " + std::to_string(x) + " " + std::to_string(y));
        return hoverKind;
    }
    void AddPoint(std::int32_t x, std::int32_t y) override {
        Log("add " + std::to_string(x) + " " + std::to_string(y));
    }
    bool SecondPointSet() const override { return secondPointSet; }
    bool PointListEmpty() const override { return pointListEmpty; }
    bool SprayCentreSet() const override { return sprayCentreSet; }
    void Tick() override { Log("tick"); }
    void PlacePoint(std::int32_t x, std::int32_t y) override {
        Log("place " + std::to_string(x) + " " + std::to_string(y));
    }

    int draws = 0;
    bool grabOnDown = false;
    bool moveChanges = false;
    bool secondPointSet = false;
    bool pointListEmpty = false;
    bool sprayCentreSet = false;
    std::int32_t hoverKind = 0;

private:
    void Log(const std::string& s) { m_log->push_back(m_name + ": " + s); }
    std::vector<std::string>* m_log;
    std::string m_name;
};

// An event sink that logs "DISPID arg arg".
class EventLog final : public test::SinkBase {
public:
    explicit EventLog(std::vector<std::string>* log) : m_log(log) {}
    HRESULT ORV_STDCALL Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
        std::string entry = "event " + std::to_string(id);
        for (UINT k = params->cArgs; k-- > 0;) entry += " " + std::to_string(params->rgvarg[k].lVal);
        m_log->push_back(entry);
        if (OnEvent) OnEvent(id);
        return S_OK;
    }
    std::function<void(DISPID)> OnEvent;

private:
    std::vector<std::string>* m_log;
};

class Mouse : public ::testing::Test {
protected:
    void SetUp() override {
        ComPtr<IConnectionPointContainer> container;
        ASSERT_EQ(c->QueryInterface(IID_IConnectionPointContainer, container.OutVoid()), S_OK);
        ComPtr<IConnectionPoint> point;
        ASSERT_EQ(container->FindConnectionPoint(DIID__ITavlenEvents, point.Out()), S_OK);
        DWORD cookie = 0;
        ASSERT_EQ(point->Advise(&sink, &cookie), S_OK);
        site.SetTimerSink([this](unsigned id) { control.WindowProc(ui::WM_TIMER, id, 0); });
        control.SetWindowSite(&site);
        control.WindowProc(ui::WM_CREATE, 0, 0);
        control.WindowProc(ui::WM_SIZE, 0, MakeLParam(400, 300));
    }
    void TearDown() override {
        control.WindowProc(ui::WM_DESTROY, 0, 0);
        control.SetWindowSite(nullptr);
    }

    // An image of w x h in the 400 x 300 client area, centred at zoom 1.
    void ShowImage(int w, int h) {
        control.Engine().NewImage(w, h);
        control.Engine().CentreView();
    }
    FakeTrack& Plug(std::int32_t code, std::string name = "track") {
        auto track = std::make_unique<FakeTrack>(&log, std::move(name));
        FakeTrack& ref = *track;
        control.SetTrack(code, std::move(track));
        return ref;
    }
    void Send(ui::UINT message, int x, int y, ui::WPARAM buttons = 0) {
        control.WindowProc(message, buttons, MakeLParam(x, y));
    }
    void Down(int x, int y) { Send(ui::WM_LBUTTONDOWN, x, y, ui::MK_LBUTTON); }
    void Drag(int x, int y) { Send(ui::WM_MOUSEMOVE, x, y, ui::MK_LBUTTON); }
    void Hover(int x, int y) { Send(ui::WM_MOUSEMOVE, x, y); }
    void Up(int x, int y) { Send(ui::WM_LBUTTONUP, x, y); }
    LONG PaintStatus() {
        LONG v = -99;
        EXPECT_EQ(c->get_PaintStatus(&v), S_OK);
        return v;
    }

    std::vector<std::string> log;
    EventLog sink{&log};
    ui::HeadlessWindowSite site{400, 300};
    ComPtr<ITavlen> c = test::NewControl();
    CTavlen& control = test::Impl(c);
};

TEST_F(Mouse, EmptyHistoryIgnoresEveryMessageAndThePut) {
    control.SetPaintStatus(11);
    Plug(11);
    const auto requests = control.UpdateRequests();
    for (const ui::UINT m : {ui::WM_LBUTTONDOWN, ui::WM_RBUTTONDOWN, ui::WM_MOUSEMOVE, ui::WM_LBUTTONUP})
        for (const ui::WPARAM buttons : {ui::WPARAM{0}, ui::MK_LBUTTON, ui::MK_RBUTTON}) Send(m, 10, 10, buttons);
    control.WindowProc(ui::WM_TIMER, 1, 0);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(control.UpdateRequests(), requests);
    EXPECT_FALSE(site.MouseCaptured());

    // Without an image the tool does not change.
    EXPECT_EQ(c->put_PaintStatus(3), S_OK);
    EXPECT_EQ(PaintStatus(), 11);
    EXPECT_EQ(control.UpdateRequests(), requests);
    EXPECT_EQ(site.CursorKind(), 0);
}

TEST_F(Mouse, PutPaintStatusKeepsAnyValueAndRefreshes) {
    ShowImage(800, 600);  // larger than the window: tool 0 would pan
    for (const LONG value : {25, -3, 21, 0, 2147483647}) {
        const auto requests = control.UpdateRequests();
        EXPECT_EQ(c->put_PaintStatus(value), S_OK);
        EXPECT_EQ(PaintStatus(), value);
        EXPECT_EQ(control.UpdateRequests(), requests + 1);
    }
    EXPECT_EQ(c->get_PaintStatus(nullptr), E_POINTER);

    // Code 25 selects no tool: the mouse neither pans nor captures.
    EXPECT_EQ(c->put_PaintStatus(25), S_OK);
    const IntPoint centre = control.Engine().ViewCentre;
    Down(100, 100);
    Drag(150, 130);
    EXPECT_EQ(control.Engine().ViewCentre, centre);
    EXPECT_FALSE(site.MouseCaptured());
    Up(150, 130);
    EXPECT_FALSE(site.MouseCaptured());
}

TEST_F(Mouse, ResetTrackRefreshesWithAndWithoutAnImage) {
    auto requests = control.UpdateRequests();
    EXPECT_EQ(c->ResetTrack(), S_OK);
    EXPECT_EQ(control.UpdateRequests(), requests + 1);
    ShowImage(100, 60);
    requests = control.UpdateRequests();
    EXPECT_EQ(c->ResetTrack(), S_OK);
    EXPECT_EQ(control.UpdateRequests(), requests + 1);
}

TEST_F(Mouse, ToolChangeAndResetTrackResetEveryTrackButSprayAndRotate) {
    ShowImage(100, 60);
    std::vector<FakeTrack*> tracks;
    for (std::int32_t code = 0; code < view::ToolCodeCount; ++code) tracks.push_back(&Plug(code, std::to_string(code)));
    const std::vector<std::string> order = {"1: reset",  "2: reset",  "4: reset",  "3: reset",  "6: reset",
                                            "13: reset", "17: reset", "18: reset", "19: reset", "5: reset",
                                            "8: reset",  "9: reset",  "10: reset", "11: reset", "12: reset",
                                            "21: reset", "14: reset", "16: reset", "15: reset"};
    ASSERT_EQ(c->put_PaintStatus(11), S_OK);
    EXPECT_EQ(log, order);
    // The refresh draws the active tool's track, and only that one.
    EXPECT_EQ(tracks[11]->draws, 1);
    EXPECT_EQ(tracks[10]->draws, 0);
    log.clear();
    ASSERT_EQ(c->ResetTrack(), S_OK);
    EXPECT_EQ(log, order);
    EXPECT_EQ(tracks[11]->draws, 2);
}

// Pan with tool 0 and with negative codes.
struct PanCase {
    const char* name;
    int width, height;  // image in the 400 x 300 client area
    LONG tool;
    bool pansX, pansY;
};

TEST_F(Mouse, PanMovesOnlyAlongOverflowingDirectionsAndHoldsTheCapture) {
    const PanCase cases[] = {
        {"fits", 100, 60, 0, false, false},
        {"wide", 800, 60, 0, true, false},
        {"tall", 100, 600, -1, false, true},
        {"both", 800, 600, -7, true, true},
    };
    for (const PanCase& k : cases) {
        SCOPED_TRACE(k.name);
        ShowImage(k.width, k.height);
        ASSERT_EQ(c->put_PaintStatus(k.tool), S_OK);
        const IntPoint start = control.Engine().ViewCentre;
        Down(200, 150);
        EXPECT_EQ(site.MouseCaptured(), k.pansX || k.pansY);
        Drag(230, 170);
        EXPECT_EQ(site.MouseCaptured(), k.pansX || k.pansY) << "held during the drag";
        const IntPoint moved = control.Engine().ViewCentre;
        EXPECT_EQ(moved.X, start.X + (k.pansX ? 30 : 0));
        EXPECT_EQ(moved.Y, start.Y + (k.pansY ? 20 : 0));
        Up(230, 170);
        EXPECT_FALSE(site.MouseCaptured());
        // After the release a move with the button held no longer pans.
        Drag(260, 200);
        EXPECT_EQ(control.Engine().ViewCentre, moved);
    }
}

TEST_F(Mouse, PanNeverUncoversTheBackground) {
    ShowImage(500, 400);  // 100 and 100 pixels wider and taller than the window
    ASSERT_EQ(c->put_PaintStatus(0), S_OK);
    Down(200, 150);
    for (int x = 210; x <= 600; x += 10) {
        Drag(x, 150 + (x - 200));
        const ViewRect r = control.Engine().ImageViewRect();
        ASSERT_LT(r.Left, 1);
        ASSERT_GT(r.Left + r.Width, 400);
        ASSERT_LT(r.Top, 1);
        ASSERT_GT(r.Top + r.Height, 300);
    }
    // Dragged far right and down: the image stops at its left and top edges.
    const ViewRect r = control.Engine().ImageViewRect();
    EXPECT_GE(r.Left, -10);
    EXPECT_GE(r.Top, -10);
    Up(600, 550);
}

TEST_F(Mouse, CoordinatesAreSigned16Bit) {
    ShowImage(100, 60);
    FakeTrack& line = Plug(1);
    ASSERT_EQ(c->put_PaintStatus(1), S_OK);
    log.clear();
    Down(-5, -32768);
    Drag(32767, -1);
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0], "track: down 0 -5 -32768");
    EXPECT_EQ(log[1], "track: move 32767 -1");
    (void)line;
}

// The press of each group of tools: which track call, and whether the mouse
// is captured (a new line, box or region), and whether the view is refreshed.
struct PressCase {
    std::int32_t tool;
    bool secondPointSet;
    const char* call;
    bool captures;
    bool refreshes;
};

TEST_F(Mouse, PressGoesToTheActiveTrack) {
    const PressCase cases[] = {
        {1, false, "track: down 0 40 30", true, false},  {1, true, "track: down 0 40 30", false, false},
        {8, false, "track: down 0 40 30", true, false},  {11, true, "track: down 0 40 30", false, false},
        {17, false, "track: down 0 40 30", true, false}, {18, true, "track: down 0 40 30", false, false},
        {2, false, "track: down 0 40 30", false, false}, {19, false, "track: down 0 40 30", false, false},
        {3, false, "track: add 40 30", false, false},    {12, false, "track: add 40 30", false, true},
        {15, false, "track: add 40 30", false, true},
    };
    ShowImage(100, 60);
    for (const PressCase& k : cases) {
        SCOPED_TRACE("tool " + std::to_string(k.tool));
        FakeTrack& track = Plug(k.tool);
        track.secondPointSet = k.secondPointSet;
        control.SetPaintStatus(k.tool);
        control.ReleaseMouse();
        log.clear();
        const auto requests = control.UpdateRequests();
        Down(40, 30);
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0], k.call);
        EXPECT_EQ(site.MouseCaptured(), k.captures);
        EXPECT_EQ(control.UpdateRequests(), requests + (k.refreshes ? 1 : 0));
    }
}

TEST_F(Mouse, RightButtonOnlyForThePointListTools) {
    ShowImage(100, 60);
    for (const std::int32_t tool : {2, 4, 5, 10, 13, 1, 11, 21}) {
        SCOPED_TRACE("tool " + std::to_string(tool));
        Plug(tool);
        control.SetPaintStatus(tool);
        log.clear();
        Send(ui::WM_RBUTTONDOWN, 7, 8, ui::MK_RBUTTON);
        const bool takes = tool == 2 || tool == 4 || tool == 5 || tool == 10;
        EXPECT_EQ(log, takes ? std::vector<std::string>{"track: down 2 7 8"} : std::vector<std::string>{});
    }
}

TEST_F(Mouse, DragRefreshesOnlyWhenTheShapeChanged) {
    ShowImage(100, 60);
    FakeTrack& rect = Plug(11);
    control.SetPaintStatus(11);
    Down(10, 10);
    auto requests = control.UpdateRequests();
    Drag(20, 20);
    EXPECT_EQ(control.UpdateRequests(), requests);
    rect.moveChanges = true;
    Drag(30, 30);
    EXPECT_EQ(control.UpdateRequests(), requests + 1);

    // A box tool's release ends the capture while the shape is incomplete
    // and keeps it once the track is complete.
    Up(30, 30);
    EXPECT_FALSE(site.MouseCaptured());
    EXPECT_EQ(log.back(), "track: up 30 30");
    rect.secondPointSet = false;
    Down(40, 40);
    EXPECT_TRUE(site.MouseCaptured());
    rect.Complete = true;
    Up(45, 45);
    EXPECT_TRUE(site.MouseCaptured());
}

TEST_F(Mouse, TrackPointReportsImagePixels) {
    ShowImage(100, 60);
    FakeTrack& cross = Plug(21);
    control.WindowProc(ui::WM_SIZE, 0, MakeLParam(400, 300));  // bounds of the tracks
    EXPECT_EQ(cross.Bounds, (img::Rect{0, 0, 400, 300}));
    cross.grabOnDown = true;
    cross.moveChanges = true;
    ASSERT_EQ(c->put_PaintStatus(21), S_OK);
    EXPECT_EQ(log.front(), "track: place 200 150");  // the centre of its bounds
    log.clear();
    ASSERT_TRUE(control.Engine().SetZoom(2.0));
    control.Engine().CentreView();
    const ViewRect r = control.Engine().ImageViewRect();
    // Offsets of 20 and 10 window pixels from the image corner are 10 and 5
    // image pixels at zoom 2.
    const int x = r.Left + 20, y = r.Top + 10;
    const IntPoint p = control.Engine().WindowToImage(2.0, x, y);
    Down(x, y);
    Drag(x, y);
    cross.moveChanges = false;
    Drag(x + 2, y);  // no change: no event
    Up(x, y);
    const std::string at = std::to_string(p.X) + " " + std::to_string(p.Y);
    EXPECT_EQ(log, (std::vector<std::string>{"track: down 0 " + std::to_string(x) + " " + std::to_string(y),
                                              "event 2 " + at,
                                              "track: move " + std::to_string(x) + " " + std::to_string(y),
                                              "event 3 " + at,
                                              "track: move " + std::to_string(x + 2) + " " + std::to_string(y),
                                              "event 4 " + at,
                                              "track: up " + std::to_string(x) + " " + std::to_string(y)}));
    EXPECT_NEAR(p.X, 10, 1);
    EXPECT_NEAR(p.Y, 5, 1);

    // A press that grabs nothing reports nothing.
    cross.grabOnDown = false;
    log.clear();
    Down(0, 0);
    Up(0, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"track: down 0 0 0", "track: up 0 0"}));
}

TEST_F(Mouse, CursorKindsPerTool) {
    ShowImage(100, 60);
    // Entering the pencil and the brush shows their cursor and takes the
    // capture; leaving them shows the arrow and releases it.
    ASSERT_EQ(c->put_PaintStatus(3), S_OK);
    EXPECT_EQ(site.CursorKind(), 8);
    EXPECT_TRUE(site.MouseCaptured());
    ASSERT_EQ(c->put_PaintStatus(12), S_OK);
    EXPECT_EQ(site.CursorKind(), 7);
    EXPECT_TRUE(site.MouseCaptured());
    ASSERT_EQ(c->put_PaintStatus(11), S_OK);
    EXPECT_EQ(site.CursorKind(), 0);
    EXPECT_FALSE(site.MouseCaptured());

    // Moving without a button: the freehand tools show their cursor inside
    // the client area and the arrow outside it.
    struct { std::int32_t tool; int kind; } const freehand[] = {{3, 8}, {7, 9}, {12, 7}, {15, 7}};
    for (const auto& k : freehand) {
        SCOPED_TRACE("tool " + std::to_string(k.tool));
        control.SetPaintStatus(k.tool);
        Hover(399, 299);
        EXPECT_EQ(site.CursorKind(), k.kind);
        EXPECT_TRUE(site.MouseCaptured());
        Hover(400, 10);
        EXPECT_EQ(site.CursorKind(), 0);
        EXPECT_FALSE(site.MouseCaptured());
        Hover(5, -1);
        EXPECT_EQ(site.CursorKind(), 0);
    }
    // The brush and eraser preview follows the mouse; the pencil's does not.
    control.SetPaintStatus(15);
    auto requests = control.UpdateRequests();
    Hover(10, 10);
    Hover(11, 10);
    EXPECT_EQ(control.UpdateRequests(), requests + 2);
    control.SetPaintStatus(3);
    requests = control.UpdateRequests();
    Hover(12, 10);
    EXPECT_EQ(control.UpdateRequests(), requests);

    // Hover cursors come from the track of the box, point-list, line, text,
    // stamp and region tools; other tools ask none.
    for (const std::int32_t tool : {1, 2, 4, 5, 6, 8, 9, 10, 11, 13, 14, 16, 17, 18, 19, 21}) {
        SCOPED_TRACE("tool " + std::to_string(tool));
        FakeTrack& track = Plug(tool);
        track.hoverKind = 5;
        control.SetPaintStatus(tool);
        control.SetToolCursor(0);
        Hover(20, 20);
        const bool asks = tool != 19 && tool != 21;
        EXPECT_EQ(site.CursorKind(), asks ? 5 : 0);
        EXPECT_EQ(site.MouseCaptured(), asks);
        Send(ui::WM_MOUSEMOVE, 20, 20, ui::MK_RBUTTON);  // the right button held: no hover query
        EXPECT_EQ(site.CursorKind(), asks ? 5 : 0);
    }
}

TEST_F(Mouse, SetToolCursorRules) {
    control.SetToolCursor(6);
    EXPECT_EQ(site.CursorKind(), 6);
    EXPECT_TRUE(site.MouseCaptured());
    site.ReleaseMouse();        // the window system took the capture away
    control.SetToolCursor(6);   // the same kind: nothing, not even a capture
    EXPECT_FALSE(site.MouseCaptured());
    site.CaptureMouse();
    control.SetToolCursor(12);  // no cursor of that kind: only the code, the capture stays
    EXPECT_EQ(control.CursorCode(), 12);
    EXPECT_EQ(site.CursorKind(), 6);
    EXPECT_TRUE(site.MouseCaptured());
    EXPECT_TRUE(control.MouseCaptured());
    control.SetToolCursor(0);
    EXPECT_EQ(site.CursorKind(), 0);
    EXPECT_FALSE(site.MouseCaptured());
    EXPECT_FALSE(control.MouseCaptured());

    // Without a window nothing happens.
    control.WindowProc(ui::WM_DESTROY, 0, 0);
    control.SetToolCursor(9);
    EXPECT_EQ(control.CursorCode(), 0);
    EXPECT_EQ(site.CursorKind(), 0);
    EXPECT_FALSE(site.MouseCaptured());
    control.WindowProc(ui::WM_CREATE, 0, 0);
}

TEST_F(Mouse, Timer1RunsForSprayAndSelectionOnly) {
    ShowImage(100, 60);
    for (const LONG tool : {7, 18}) {
        SCOPED_TRACE(tool);
        ASSERT_EQ(c->put_PaintStatus(tool), S_OK);
        ASSERT_TRUE(site.TimerSet(1));
        EXPECT_EQ(site.TimerPeriod(1), 50u);
        ASSERT_EQ(c->put_PaintStatus(tool), S_OK);  // set again: still running
        EXPECT_TRUE(site.TimerSet(1));
        ASSERT_EQ(c->put_PaintStatus(1), S_OK);
        EXPECT_FALSE(site.TimerSet(1));
    }
    ASSERT_EQ(c->put_PaintStatus(7), S_OK);
    ASSERT_EQ(c->put_PaintStatus(18), S_OK);
    EXPECT_TRUE(site.TimerSet(1));
    for (const LONG tool : {0, 3, 12, 20, 21}) {
        ASSERT_EQ(c->put_PaintStatus(tool), S_OK);
        EXPECT_FALSE(site.TimerSet(1)) << tool;
    }
    // The window going away stops it too.
    ASSERT_EQ(c->put_PaintStatus(18), S_OK);
    control.WindowProc(ui::WM_DESTROY, 0, 0);
    EXPECT_FALSE(site.TimerSet(1));
    control.WindowProc(ui::WM_CREATE, 0, 0);
}

TEST_F(Mouse, TimerTicksTheSprayWhileItsCentreIsSetAndTheSelectionAlways) {
    ShowImage(100, 60);
    FakeTrack& spray = Plug(7);
    FakeTrack& selection = Plug(18);
    (void)selection;
    control.SetPaintStatus(7);
    auto requests = control.UpdateRequests();
    site.Tick(1);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(control.UpdateRequests(), requests);
    spray.sprayCentreSet = true;
    site.Tick(2);
    control.WindowProc(ui::WM_TIMER, 99, 0);  // the identifier is not looked at
    EXPECT_EQ(log, (std::vector<std::string>{"track: tick", "track: tick", "track: tick"}));
    EXPECT_EQ(control.UpdateRequests(), requests + 3);

    control.SetPaintStatus(18);
    log.clear();
    requests = control.UpdateRequests();
    site.Tick(3);
    EXPECT_EQ(log, (std::vector<std::string>{"track: tick", "track: tick", "track: tick"}));
    EXPECT_EQ(control.UpdateRequests(), requests + 3);

    // Leaving the tools stops the ticks: they are lost.
    control.SetPaintStatus(0);
    log.clear();
    site.Tick(4);
    EXPECT_TRUE(log.empty());
}

TEST_F(Mouse, FreehandReleaseResetsTheTrack) {
    ShowImage(100, 60);
    for (const std::int32_t tool : {3, 7, 12, 15, 19}) {
        SCOPED_TRACE("tool " + std::to_string(tool));
        FakeTrack& track = Plug(tool);
        control.SetPaintStatus(tool);
        log.clear();
        auto requests = control.UpdateRequests();
        Up(5, 5);
        // The spray and the red-eye region take the release before their commit.
        const bool takesRelease = tool == 7 || tool == 19;
        const std::vector<std::string> calls =
            takesRelease ? std::vector<std::string>{"track: up 5 5", "track: reset"} : std::vector<std::string>{"track: reset"};
        EXPECT_EQ(log, calls);
        EXPECT_EQ(control.UpdateRequests(), requests + 1);
        // The brush and eraser with no points stop at once: no reset, no refresh.
        track.pointListEmpty = true;
        log.clear();
        requests = control.UpdateRequests();
        Up(5, 5);
        const bool stops = tool == 12 || tool == 15;
        EXPECT_EQ(log.empty(), stops);
        EXPECT_EQ(control.UpdateRequests(), requests + (stops ? 0 : 1));
    }
}

TEST_F(Mouse, DragOrderOfTheFreehandAndPlacedTools) {
    ShowImage(100, 60);
    struct { std::int32_t tool; std::vector<std::string> calls; } const cases[] = {
        {3, {"track: add 9 8"}},
        {7, {"track: move 9 8", "track: tick"}},
        {12, {"track: add 9 8"}},
        {14, {"track: move 9 8"}},
        {19, {"track: move 9 8"}},
        {20, {}},
        {25, {}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE("tool " + std::to_string(k.tool));
        Plug(k.tool);
        control.SetPaintStatus(k.tool);
        log.clear();
        Drag(9, 8);
        EXPECT_EQ(log, k.calls);
    }
}

// A navigator whose close box is the top-left 10 x 10 of the client area and
// whose thumbnail is the rest of the top-left 50 x 50.
class FakeNavigator final : public view::Navigator {
public:
    explicit FakeNavigator(std::vector<std::string>* log) : m_log(log) {}
    bool Visible() const override { return visible; }
    bool InCloseBox(std::int32_t x, std::int32_t y) const override { return x < 10 && y < 10 && x >= 0 && y >= 0; }
    bool OnThumbnail(std::int32_t x, std::int32_t y) const override { return x >= 0 && y >= 0 && x < 50 && y < 50; }
    bool TakeClick(std::int32_t x, std::int32_t y) override {
        dragging = OnThumbnail(x, y);
        return dragging;
    }
    bool Dragging() const override { return dragging; }
    bool DragTo(std::int32_t, std::int32_t, IntPoint& topLeft) override {
        topLeft = {0, 0};
        return dragging;
    }
    void ButtonUp(std::int32_t x, std::int32_t y) override {
        m_log->push_back("navigator up");
        if (InCloseBox(x, y)) visible = false;
        dragging = false;
    }
    void SetVisible(bool v) override { visible = v; }
    std::uint32_t Colour() const override { return 0; }
    void SetColour(std::uint32_t) override {}
    bool visible = true;
    bool dragging = false;

private:
    std::vector<std::string>* m_log;
};

TEST_F(Mouse, NavigatorComesBeforeTheTool) {
    ShowImage(800, 600);
    auto nav = std::make_unique<FakeNavigator>(&log);
    FakeNavigator& navigator = *nav;
    control.SetNavigator(std::move(nav));
    Plug(11);
    control.SetPaintStatus(11);

    log.clear();
    Down(5, 5);  // the close box
    EXPECT_EQ(log, std::vector<std::string>{"event 7"});
    Up(5, 5);
    EXPECT_FALSE(navigator.visible);
    EXPECT_EQ(log.back(), "navigator up");

    // Hidden, it takes nothing: the press reaches the track.
    log.clear();
    Down(5, 5);
    EXPECT_EQ(log, std::vector<std::string>{"track: down 0 5 5"});
    Up(5, 5);

    // Shown again: a drag of its view rectangle moves the view to its origin.
    navigator.visible = true;
    log.clear();
    Down(30, 30);
    EXPECT_TRUE(log.empty());
    Drag(35, 35);
    EXPECT_TRUE(log.empty());
    // Image point (0, 0) at the window's top-left corner.
    EXPECT_EQ(control.Engine().ViewCentre, (IntPoint{400, 300}));
    Up(35, 35);
    EXPECT_EQ(log, std::vector<std::string>{"navigator up"});
    EXPECT_TRUE(navigator.visible);

    // A move over the thumbnail without a button releases the capture.
    control.SetToolCursor(6);
    ASSERT_TRUE(site.MouseCaptured());
    Hover(20, 20);
    EXPECT_FALSE(site.MouseCaptured());
}

}  // namespace
}  // namespace orv

namespace orv {
namespace {

// Rotate controls whose APPLY button is x in 0..9 and CANCEL x in 10..19 (any
// y); the slider follows every drag to the angle x / 10.
class FakeRotateControls final : public view::RotateControls {
public:
    explicit FakeRotateControls(std::vector<std::string>* log) : m_log(log) {}
    void Enter() override { m_log->push_back("rotate enter"); }
    float Angle() const override { return m_angle; }
    Hit ButtonDown(std::int32_t x, std::int32_t) override {
        m_log->push_back("rotate down");
        return x < 10 ? Hit::Apply : x < 20 ? Hit::Cancel : Hit::None;
    }
    void Apply() override { m_log->push_back("rotate apply"); }
    bool Hover(std::int32_t, std::int32_t) override { return false; }
    bool SliderDrag(std::int32_t x, std::int32_t) override {
        m_angle = static_cast<float>(x) / 10.0f;
        return true;
    }
    void ButtonUp() override { m_log->push_back("rotate up"); }

private:
    std::vector<std::string>* m_log;
    float m_angle = 0.0f;
};

TEST_F(Mouse, RotateToolButtonsEndItAndTheSliderTurnsThePreview) {
    ShowImage(100, 60);
    control.SetRotateControls(std::make_unique<FakeRotateControls>(&log));
    control.Engine().ViewCentre = {10, 10};
    ASSERT_EQ(c->put_PaintStatus(20), S_OK);
    EXPECT_TRUE(control.Engine().RotatePreview);
    EXPECT_EQ(control.Engine().RotateAngle, 0.0f);
    EXPECT_EQ(control.Engine().ViewCentre, (IntPoint{200, 150}));

    Down(30, 5);  // neither button
    Drag(125, 5);
    EXPECT_FLOAT_EQ(control.Engine().RotateAngle, 12.5f);
    Up(125, 5);
    EXPECT_EQ(PaintStatus(), 20);

    Down(5, 5);  // APPLY
    EXPECT_EQ(PaintStatus(), 0);
    EXPECT_FALSE(control.Engine().RotatePreview);
    Up(5, 5);
    ASSERT_EQ(c->put_PaintStatus(20), S_OK);
    Down(15, 5);  // CANCEL
    EXPECT_EQ(PaintStatus(), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"rotate enter", "rotate down", "rotate up", "rotate down", "rotate apply",
                                              "event 5", "rotate enter", "rotate down", "event 6"}));
}

}  // namespace
}  // namespace orv

namespace orv {
namespace {

// A host whose track-point handler drops its only reference while the mouse
// message is still being handled (the refresh after the event runs on): the
// control lives until the message returns. Under AddressSanitizer a control
// freed too early shows as a use after free.
TEST(MouseEvents, AHandlerMayReleaseTheLastReferenceDuringAMove) {
    std::vector<std::string> log;
    EventLog sink(&log);
    ui::HeadlessWindowSite site(100, 80);
    ITavlen* raw = CTavlen::Create();
    ASSERT_NE(raw, nullptr);
    auto* control = static_cast<CTavlen*>(raw);
    control->SetWindowSite(&site);
    control->WindowProc(ui::WM_CREATE, 0, 0);
    control->WindowProc(ui::WM_SIZE, 0, MakeLParam(100, 80));
    control->Engine().NewImage(40, 30);
    auto cross = std::make_unique<FakeTrack>(&log);
    cross->grabOnDown = true;
    cross->moveChanges = true;
    control->SetTrack(21, std::move(cross));
    ASSERT_EQ(raw->put_PaintStatus(21), S_OK);
    ComPtr<IConnectionPointContainer> container;
    ASSERT_EQ(raw->QueryInterface(IID_IConnectionPointContainer, container.OutVoid()), S_OK);
    ComPtr<IConnectionPoint> point;
    ASSERT_EQ(container->FindConnectionPoint(DIID__ITavlenEvents, point.Out()), S_OK);
    DWORD cookie = 0;
    ASSERT_EQ(point->Advise(&sink, &cookie), S_OK);
    point = ComPtr<IConnectionPoint>();
    container = ComPtr<IConnectionPointContainer>();
    control->WindowProc(ui::WM_LBUTTONDOWN, ui::MK_LBUTTON, MakeLParam(50, 40));
    sink.OnEvent = [&](DISPID id) {
        if (id == 3) raw->Release();
    };
    const auto presents = site.PresentCount();
    control->WindowProc(ui::WM_MOUSEMOVE, ui::MK_LBUTTON, MakeLParam(52, 40));
    EXPECT_EQ(site.PresentCount(), presents + 1) << "the refresh after the event still ran";
    EXPECT_EQ(log.back().rfind("event 3 ", 0), 0u);
}

}  // namespace
}  // namespace orv
