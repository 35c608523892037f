// DrawImage and the stamp of tool 16 in a window: where the stamp is placed
// at each zoom, how it is dragged, drawn in by Accept and dropped, and the
// five style properties with their refresh rule.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/imaging/Graphics.h"
#include "tests/tracks/TextureFiles.h"
#include "tests/tracks/TrackWindow.h"
#include "tracks/StampTrack.h"

namespace orv {
namespace {

class Stamps : public test::TrackWindow {
protected:
    // A PNG of w x h pixels from f(x, y).
    std::string File(const char* name, int w, int h, const std::function<std::uint32_t(int, int)>& f) {
        std::vector<std::uint32_t> px;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) px.push_back(f(x, y));
        return test::WriteTexture(dir, name, px, w, h);
    }
    static std::uint32_t Pattern(int x, int y) {
        return 0xFF000000u | static_cast<std::uint32_t>(x * 2) << 16 | static_cast<std::uint32_t>(y * 4) << 8 | 0x80;
    }
    // A new image of w x h from f, centred as a load would show it.
    void Image(int w, int h, const std::function<std::uint32_t(int, int)>& f) {
        test::LoadPixels(control.Engine(), w, h, f);
        control.Engine().CentreView();
        control.WindowProc(ui::WM_SIZE, 0, ui::MakeLParam(400, 300));
    }
    void Draw(const std::string& file) { ASSERT_EQ(c->DrawImage(Bstr(file).Get()), S_OK); }
    CImageTrack& Stamp() { return dynamic_cast<CImageTrack&>(*control.Track(16)); }
    LONG PaintStatus() {
        LONG v = -1;
        EXPECT_EQ(c->get_PaintStatus(&v), S_OK);
        return v;
    }
    IntPoint ImageOrigin() const { return control.ImageToWindow(control.Engine().Zoom, 0, 0); }

    test::TempDir dir;
};

TEST_F(Stamps, AtZoomOneTheStampStartsAtTheImageOrigin) {
    const std::string file = File("stamp.png", 100, 50, Pattern);
    struct Case {
        int w, h;
        img::Rect box;
    };
    // 402 x 302 is shown from window point (0, 0): the box starts at (1, 1).
    const Case cases[] = {{402, 302, {1, 1, 103, 53}}, {100, 80, {151, 111, 103, 53}}};
    for (const Case& k : cases) {
        Image(k.w, k.h, [](int, int) { return 0xFFFFFFFFu; });
        Tool(11);
        const auto requests = control.UpdateRequests();
        Draw(file);
        EXPECT_EQ(PaintStatus(), 16);
        EXPECT_EQ(Stamp().Box(), k.box) << k.w;
        EXPECT_EQ(control.UpdateRequests(), requests + 1);
        const std::vector<std::uint32_t> shown = Frame();
        for (auto [x, y] : {std::pair{0, 0}, {99, 0}, {42, 17}, {99, 49}})
            EXPECT_EQ(shown[static_cast<std::size_t>(k.box.Y + 2 + y) * 400 + k.box.X + 2 + x], Pattern(x, y) & 0xFFFFFF)
                << x << ", " << y;
        // Only the view shows it: the image is as it was.
        EXPECT_EQ(test::PixelAt(control.Engine(), 0, 0), 0xFFFFFFFFu);
        EXPECT_FALSE(control.Engine().UndoEnable());
    }
}

TEST_F(Stamps, AtOtherZoomsTheBoxHasTheWindowSizeOfTheStampInTheImage) {
    Image(100, 80, [](int, int) { return 0xFFFFFFFFu; });
    control.Engine().SetZoom(2.0);
    Draw(File("stamp.png", 100, 50, [](int, int) { return 0xFF336699u; }));
    const IntPoint origin = ImageOrigin();
    ASSERT_EQ(origin, (IntPoint{100, 70}));
    EXPECT_EQ(Stamp().Box(), (img::Rect{100, 70, 206, 106}));
    // The view stretches the stamp over the box, 2 pixels inside the frame.
    const std::vector<std::uint32_t> shown = Frame();
    for (auto [x, y] : {std::pair{104, 74}, {200, 120}, {300, 170}})
        EXPECT_EQ(shown[static_cast<std::size_t>(y) * 400 + x], 0x336699u) << x << ", " << y;
    EXPECT_EQ(shown[static_cast<std::size_t>(200) * 400 + 320], 0x00008Bu);  // the background beyond it

    // Committed at the image point of the box plus (2, 2), at its natural size.
    ASSERT_EQ(c->Accept(), S_OK);
    EXPECT_EQ(test::PixelAt(control.Engine(), 1, 1), 0xFFFFFFFFu);
    EXPECT_EQ(test::PixelAt(control.Engine(), 2, 2), 0xFF336699u);
    EXPECT_EQ(test::PixelAt(control.Engine(), 99, 51), 0xFF336699u);
    EXPECT_EQ(test::PixelAt(control.Engine(), 99, 52), 0xFFFFFFFFu);
}

TEST_F(Stamps, DraggedThenDrawnAgainItIsBackAtTheOrigin) {
    const std::string file = File("stamp.png", 20, 10, Pattern);
    Draw(file);
    const img::Rect placed = Stamp().Box();
    EXPECT_EQ(HoverKind(placed.X + 5, placed.Y + 5), 5);
    EXPECT_EQ(HoverKind(placed.X + 40, placed.Y + 5), 0);
    Down(placed.X + 5, placed.Y + 5);
    Drag(placed.X + 15, placed.Y + 10);
    Up(placed.X + 15, placed.Y + 10);
    EXPECT_EQ(Stamp().Box(), (img::Rect{placed.X + 10, placed.Y + 5, 23, 13}));
    // A press outside it starts no drag.
    Down(300, 200);
    Drag(320, 220);
    Up(320, 220);
    EXPECT_EQ(Stamp().Box(), (img::Rect{placed.X + 10, placed.Y + 5, 23, 13}));
    const std::vector<std::uint32_t> shown = Frame();
    EXPECT_EQ(shown[static_cast<std::size_t>(placed.Y + 7) * 400 + placed.X + 12], Pattern(0, 0) & 0xFFFFFF);

    Draw(file);
    EXPECT_EQ(Stamp().Box(), placed);
}

TEST_F(Stamps, AcceptDrawsItInOnceAndEmptiesTheTrack) {
    Draw(File("stamp.png", 3, 2, [](int, int) { return 0xFFFF0000u; }));
    ASSERT_EQ(Stamp().Box(), (img::Rect{1, 1, 6, 5}));
    Down(3, 3);
    Drag(23, 13);
    Up(23, 13);
    const std::int32_t steps = control.Engine().Current;
    ASSERT_EQ(c->Accept(), S_OK);
    EXPECT_EQ(control.Engine().Current, steps + 1);
    // Box (21, 11) is image point (20, 10); the stamp lands 2 pixels further.
    for (int y = 11; y <= 14; ++y)
        for (int x = 21; x <= 25; ++x)
            EXPECT_EQ(test::PixelAt(control.Engine(), x, y), x >= 22 && x <= 24 && y >= 12 && y <= 13 ? 0xFFFF0000u : 0xFFFFFFFFu)
                << x << ", " << y;
    EXPECT_EQ(Stamp().Stamp(), nullptr);
    EXPECT_EQ(PaintStatus(), 16);
    ASSERT_EQ(c->Accept(), S_OK);  // nothing left to draw
    EXPECT_EQ(control.Engine().Current, steps + 1);
    ASSERT_EQ(c->Undo(), S_OK);
    EXPECT_EQ(test::PixelAt(control.Engine(), 22, 12), 0xFFFFFFFFu);
}

TEST_F(Stamps, ResetTrackAChangeOfToolAndANewImageDropTheStamp) {
    const std::string file = File("stamp.png", 8, 8, Pattern);
    const std::vector<std::uint32_t> empty = Frame();
    Draw(file);
    EXPECT_NE(Frame(), empty);
    ASSERT_EQ(c->ResetTrack(), S_OK);
    EXPECT_EQ(Stamp().Stamp(), nullptr);
    EXPECT_EQ(Stamp().Box(), (img::Rect{0, 0, 0, 0}));
    EXPECT_EQ(Frame(), empty);

    Draw(file);
    Tool(16);  // the put resets every track, its own too
    EXPECT_EQ(Stamp().Stamp(), nullptr);
    Draw(file);
    ASSERT_EQ(c->NewImage(50, 40), S_OK);
    EXPECT_EQ(Stamp().Stamp(), nullptr);
}

TEST_F(Stamps, AFileThatGivesNoStampChangesNothing) {
    const std::string text = dir.File("notes.txt");
    test::WriteBytes(text, std::vector<std::uint8_t>(64, 'x'));
    const std::string good = File("stamp.png", 8, 8, Pattern);
    Tool(11);
    for (const std::string& name : {dir.File("missing.png"), text}) {
        const auto requests = control.UpdateRequests();
        Draw(name);
        EXPECT_EQ(PaintStatus(), 11) << name;
        EXPECT_EQ(control.UpdateRequests(), requests) << name;
    }
    // With a stamp shown, it stays where it was.
    Draw(good);
    Down(5, 5);
    Drag(15, 15);
    Up(15, 15);
    const img::Bitmap* shown = Stamp().Stamp();
    const img::Rect box = Stamp().Box();
    Draw(text);
    EXPECT_EQ(Stamp().Stamp(), shown);
    EXPECT_EQ(Stamp().Box(), box);
    // Without an image nothing is loaded at all.
    ASSERT_EQ(c->Empty(), S_OK);
    const auto requests = control.UpdateRequests();
    Draw(good);
    EXPECT_EQ(control.UpdateRequests(), requests);
    EXPECT_EQ(Stamp().Stamp(), shown);
}

TEST_F(Stamps, StylePropertiesRestyleTheStampAndRefreshOnlyWithTheStampTool) {
    LONG style = -1;
    BYTE t1 = 0, t2 = 0;
    OLE_COLOR key = 0;
    VARIANT_BOOL use = VARIANT_TRUE;
    ASSERT_EQ(c->get_ImageStyle(&style), S_OK);
    ASSERT_EQ(c->get_ImageTransparency1(&t1), S_OK);
    ASSERT_EQ(c->get_ImageTransparency2(&t2), S_OK);
    ASSERT_EQ(c->get_ImageMaskColor(&key), S_OK);
    ASSERT_EQ(c->get_UseImageMaskColor(&use), S_OK);
    EXPECT_EQ(style, 0);
    EXPECT_EQ(t1, 255);
    EXPECT_EQ(t2, 10);
    EXPECT_EQ(key, 0xFFFFFFu);
    EXPECT_EQ(use, VARIANT_FALSE);
    EXPECT_EQ(c->get_ImageStyle(nullptr), E_POINTER);

    // Without the stamp tool: stored, no refresh.
    Tool(11);
    auto requests = control.UpdateRequests();
    ASSERT_EQ(c->put_ImageStyle(1), S_OK);
    ASSERT_EQ(c->put_ImageTransparency2(0), S_OK);
    EXPECT_EQ(control.UpdateRequests(), requests);

    // The settings apply to the next stamp and restyle the present one.
    Draw(File("stamp.png", 10, 10, [](int x, int) { return x < 5 ? 0xFF102030u : 0xFFFFFFFFu; }));
    const img::Bitmap& stamp = *Stamp().Stamp();
    std::uint32_t v = 0;
    stamp.GetPixel(0, 5, &v);
    EXPECT_EQ(v, 0x7F102030u);  // row 5 of 10: trunc(0.5 x 255)
    requests = control.UpdateRequests();
    ASSERT_EQ(c->put_ImageStyle(0), S_OK);
    ASSERT_EQ(c->put_ImageStyle(7), S_OK);   // ignored, yet refreshed
    ASSERT_EQ(c->put_ImageStyle(-1), S_OK);  // likewise
    ASSERT_EQ(c->get_ImageStyle(&style), S_OK);
    EXPECT_EQ(style, 0);
    ASSERT_EQ(c->put_ImageTransparency1(90), S_OK);
    EXPECT_EQ(control.UpdateRequests(), requests + 4);
    stamp.GetPixel(0, 5, &v);
    EXPECT_EQ(v, 0x5A102030u);

    // Any non-zero value sets the key; the key colour is an OLE_COLOR whose top byte is ignored.
    ASSERT_EQ(c->put_UseImageMaskColor(1), S_OK);
    ASSERT_EQ(c->get_UseImageMaskColor(&use), S_OK);
    EXPECT_EQ(use, VARIANT_TRUE);
    stamp.GetPixel(9, 5, &v);
    EXPECT_EQ(v, 0x00FFFFFFu);  // white, the default key
    ASSERT_EQ(c->put_ImageMaskColor(0x80302010u), S_OK);
    ASSERT_EQ(c->get_ImageMaskColor(&key), S_OK);
    EXPECT_EQ(key, 0x302010u);
    stamp.GetPixel(9, 5, &v);
    EXPECT_EQ(v, 0x5AFFFFFFu);
    stamp.GetPixel(0, 5, &v);
    EXPECT_EQ(v, 0x00102030u);
    EXPECT_EQ(control.UpdateRequests(), requests + 6);
}

TEST_F(Stamps, TheCommitBlendsTheStyledStampOverTheImage) {
    Image(60, 40, [](int x, int y) { return 0xFF000000u | static_cast<std::uint32_t>(x * 4) << 8 | static_cast<std::uint32_t>(y); });
    const std::string file = File("stamp.png", 6, 4, [](int x, int) { return x == 0 ? 0xFFFFFFFFu : 0xFFC00000u; });
    // Invisible: placed and accepted all the same, and nothing shows.
    ASSERT_EQ(c->put_ImageTransparency1(0), S_OK);
    Draw(file);
    const std::vector<std::uint32_t> before = test::AllPixels(control.Engine());
    ASSERT_EQ(c->Accept(), S_OK);
    EXPECT_TRUE(control.Engine().UndoEnable());
    EXPECT_EQ(test::AllPixels(control.Engine()), before);

    // Half opaque, white keyed out.
    ASSERT_EQ(c->put_ImageTransparency1(128), S_OK);
    ASSERT_EQ(c->put_UseImageMaskColor(VARIANT_TRUE), S_OK);
    Draw(file);
    ASSERT_EQ(c->Accept(), S_OK);
    for (int x = 2; x < 8; ++x) {
        const std::uint32_t under = before[static_cast<std::size_t>(3) * 60 + x];
        EXPECT_EQ(test::PixelAt(control.Engine(), x, 3), x == 2 ? under : img::BlendSourceOver(0x80C00000u, under)) << x;
    }
}

}  // namespace
}  // namespace orv
