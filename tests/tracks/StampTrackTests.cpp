// The image stamp track: its styled copy of a picture, the files it takes,
// its reset and its drawing unzoomed and stretched.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/imaging/Graphics.h"
#include "tests/tracks/TextureFiles.h"
#include "tracks/StampTrack.h"

namespace orv {
namespace {

std::unique_ptr<img::Bitmap> Picture(int w, int h, const std::vector<std::uint32_t>& px) {
    auto b = img::Bitmap::Create(w, h);
    std::memcpy(b->Bits(), px.data(), px.size() * 4);
    return b;
}

std::uint32_t At(const img::Bitmap& b, int x, int y) {
    std::uint32_t v = 0;
    b.GetPixel(x, y, &v);
    return v;
}

TEST(ImageTrack, TakesAStyledCopyAndSizesTheBoxToIt) {
    CImageTrack track;
    EXPECT_FALSE(track.SetStampImage(static_cast<img::Bitmap*>(nullptr)));
    EXPECT_FALSE(track.SetStampImage(std::unique_ptr<img::Bitmap>()));
    EXPECT_EQ(track.Stamp(), nullptr);

    track.SetRect(7, 9, 1, 1);
    track.Style.Transparency1 = 200;
    // An RGB24 picture is converted; its colours stay, the alpha is the style's.
    auto rgb = img::Bitmap::Create(3, 2, img::PixelFormat::Rgb24);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) rgb->SetPixel(x, y, 0xFF000000u | static_cast<std::uint32_t>(x * 80) << 8 | y);
    ASSERT_TRUE(track.SetStampImage(rgb.get()));
    ASSERT_NE(track.Stamp(), nullptr);
    EXPECT_EQ(track.Stamp()->Format(), img::PixelFormat::Argb32);
    EXPECT_EQ(track.Box(), (img::Rect{7, 9, 6, 5}));
    EXPECT_EQ(At(*track.Stamp(), 2, 1), 0xC8000000u | 160u << 8 | 1u);
    // A copy: the picture may change or go without touching the stamp.
    rgb->SetPixel(2, 1, 0xFFFFFFFFu);
    rgb.reset();
    EXPECT_EQ(At(*track.Stamp(), 2, 1), 0xC8000000u | 160u << 8 | 1u);

    // An ARGB32 picture handed over whole becomes the stamp itself.
    auto argb = Picture(2, 2, {0x00112233u, 0x10445566u, 0x20778899u, 0x30AABBCCu});
    const img::Bitmap* given = argb.get();
    ASSERT_TRUE(track.SetStampImage(std::move(argb)));
    EXPECT_EQ(track.Stamp(), given);
    EXPECT_EQ(At(*given, 1, 1), 0xC8AABBCCu);
    EXPECT_EQ(track.Box(), (img::Rect{7, 9, 5, 5}));
}

TEST(ImageTrack, ResetReleasesTheStampAndKeepsTheStyle) {
    CImageTrack track;
    track.Style.Style = 3;
    track.Style.UseMaskColor = true;
    ASSERT_TRUE(track.SetStampImage(Picture(1, 1, {0xFF00FF00u})));
    track.SetRect(10, 20, 4, 4);
    track.MouseDown(CTrack::LeftButton, 11, 21);
    ASSERT_EQ(track.Handle, 0);
    track.Reset();
    EXPECT_EQ(track.Stamp(), nullptr);
    EXPECT_EQ(track.Box(), (img::Rect{0, 0, 0, 0}));
    EXPECT_EQ(track.AnchorX, 0);
    EXPECT_EQ(track.AnchorY, 0);
    EXPECT_EQ(track.Handle, -1);
    EXPECT_FALSE(track.Complete);
    EXPECT_EQ(track.Style.Style, 3);
    EXPECT_TRUE(track.Style.UseMaskColor);
    track.ApplyImageStyle();  // nothing to restyle
}

TEST(ImageTrack, LoadsOnlyFilesThatAreImages) {
    test::TempDir dir;
    const std::string png = test::WriteTexture(dir, "stamp.png", {0xFF0000FFu, 0xFFFF0000u}, 2, 1);
    const std::string text = dir.File("notes.txt");
    test::WriteBytes(text, std::vector<std::uint8_t>{'n', 'o', ' ', 'i', 'm', 'a', 'g', 'e'});

    CImageTrack track;
    ASSERT_TRUE(track.LoadStampImage(png));
    EXPECT_EQ(track.Box(), (img::Rect{0, 0, 5, 4}));
    EXPECT_EQ(At(*track.Stamp(), 0, 0), 0xFF0000FFu);
    EXPECT_EQ(At(*track.Stamp(), 1, 0), 0xFFFF0000u);
    const img::Bitmap* loaded = track.Stamp();
    // A missing file, a name too short to be one, and a readable file that
    // does not decode: false, and the stamp stays.
    for (const std::string& name : {dir.File("missing.png"), std::string("ab"), text}) {
        EXPECT_FALSE(track.LoadStampImage(name)) << name;
        EXPECT_EQ(track.Stamp(), loaded) << name;
        EXPECT_EQ(track.Box(), (img::Rect{0, 0, 5, 4})) << name;
    }
}

class ImageTrackDrawing : public ::testing::Test {
protected:
    void SetUp() override {
        target = img::Bitmap::Create(40, 30);
        img::Graphics(target.get()).Clear(0xFF000000u);
    }
    // A 4 x 3 stamp: blue left half, green right half.
    void Load(CImageTrack& track) {
        std::vector<std::uint32_t> px;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) px.push_back(x < 2 ? 0xFF0000FFu : 0xFF00FF00u);
        ASSERT_TRUE(track.SetStampImage(Picture(4, 3, px)));
    }
    std::unique_ptr<img::Bitmap> target;
};

TEST_F(ImageTrackDrawing, UnzoomedTheStampSitsTwoPixelsInsideItsFrame) {
    CImageTrack track;
    img::Graphics g(target.get());
    track.Draw(g);  // no stamp: nothing at all
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) ASSERT_EQ(At(*target, x, y), 0xFF000000u);

    Load(track);
    track.SetRect(10, 8, track.W, track.H);
    track.Draw(g);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(At(*target, 12 + x, 10 + y), x < 2 ? 0xFF0000FFu : 0xFF00FF00u) << x << ", " << y;
    // The frame: 3 pixels wide around (10, 8, 7, 6), red and white stripes.
    int red = 0, white = 0;
    for (int x = 9; x <= 17; ++x) {
        const std::uint32_t v = At(*target, x, 8);
        red += v == 0xFFFF0000u;
        white += v == 0xFFFFFFFFu;
    }
    EXPECT_GT(red, 0);
    EXPECT_GT(white, 0);
    EXPECT_EQ(At(*target, 20, 20), 0xFF000000u);  // outside the frame: untouched
}

TEST_F(ImageTrackDrawing, ZoomedTheStampIsStretchedOverTheBox) {
    CImageTrack track;
    Load(track);
    track.SetRect(5, 4, 20, 12);  // the box a zoom gave it
    img::Graphics g(target.get());
    track.DrawScaled(g);
    // Into (7, 6, 20, 12), each stamp pixel 5 wide: the left half blue, the
    // right half green (away from where they blend and from the frame).
    for (int x : {9, 13}) EXPECT_EQ(At(*target, x, 10), 0xFF0000FFu) << x;
    for (int x : {20, 22}) EXPECT_EQ(At(*target, x, 10), 0xFF00FF00u) << x;
    EXPECT_EQ(At(*target, 30, 10), 0xFF000000u);
}

TEST_F(ImageTrackDrawing, TheStyledAlphaIsWhatIsDrawn) {
    CImageTrack track;
    track.Style.Transparency1 = 0;
    Load(track);
    track.SetRect(10, 8, track.W, track.H);
    img::Graphics g(target.get());
    track.Draw(g);
    EXPECT_EQ(At(*target, 12, 10), 0xFF000000u);  // invisible, yet its frame is there
    EXPECT_NE(At(*target, 10, 8), 0xFF000000u);
    track.Style.Transparency1 = 255;
    track.Style.UseMaskColor = true;
    track.Style.MaskColor = 0xFF00FF00u;
    track.ApplyImageStyle();
    track.Draw(g);
    EXPECT_EQ(At(*target, 12, 10), 0xFF0000FFu);
    EXPECT_EQ(At(*target, 15, 10), 0xFF000000u);  // the key colour is gone
}

}  // namespace
}  // namespace orv
