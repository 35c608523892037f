#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/imaging/Bitmap.h"
#include "platform/imaging/Graphics.h"
#include "platform/imaging/Parallel.h"

namespace orv::img {
namespace {

std::uint32_t At(const Bitmap& b, int x, int y) {
    std::uint32_t v = 0;
    EXPECT_EQ(b.GetPixel(x, y, &v), Status::Ok);
    return v;
}

TEST(Bitmap, NewBitmapIsZeroAndLocksItsOwnBytes) {
    auto b = Bitmap::Create(5, 3);
    ASSERT_TRUE(b);
    BitmapData d{};
    ASSERT_EQ(b->LockBits(LockMode::Read, PixelFormat::Argb32, &d), Status::Ok);
    EXPECT_EQ(d.Stride, 20);
    EXPECT_EQ(d.Scan0, b->Bits());
    for (int i = 0; i < 60; ++i) EXPECT_EQ(d.Scan0[i], 0);
    EXPECT_EQ(b->LockBits(LockMode::Read, PixelFormat::Argb32, &d), Status::WrongState);  // one lock at a time
    EXPECT_EQ(b->UnlockBits(&d), Status::Ok);
}

TEST(Bitmap, Rgb24RowsArePaddedAndLockAsArgb) {
    auto b = Bitmap::Create(5, 2, PixelFormat::Rgb24);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->Stride(), 16);  // 15 bytes rounded up to 16
    ASSERT_EQ(b->SetPixel(4, 1, 0x80112233u), Status::Ok);
    EXPECT_EQ(At(*b, 4, 1), 0xFF112233u);  // no alpha in RGB24
    BitmapData d{};
    ASSERT_EQ(b->LockBits(LockMode::ReadWrite, PixelFormat::Argb32, &d), Status::Ok);
    EXPECT_EQ(d.Stride, 20);
    std::uint32_t v;
    std::memcpy(&v, d.Scan0 + 20 + 16, 4);
    EXPECT_EQ(v, 0xFF112233u);
    v = 0xFF445566u;
    std::memcpy(d.Scan0, &v, 4);
    b->UnlockBits(&d);
    EXPECT_EQ(At(*b, 0, 0), 0xFF445566u);
}

TEST(Bitmap, PixelAccessFailsOutsideTheImage) {
    auto b = Bitmap::Create(4, 4);
    std::uint32_t v;
    for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {4, 0}, {0, 4}}) {
        EXPECT_NE(b->GetPixel(x, y, &v), Status::Ok);
        EXPECT_NE(b->SetPixel(x, y, 1), Status::Ok);
    }
}

TEST(Bitmap, CreationFailuresAreReported) {
    EXPECT_FALSE(Bitmap::Create(0, 10));
    EXPECT_FALSE(Bitmap::Create(10, -1));
    EXPECT_FALSE(Bitmap::Create(1 << 20, 1 << 20));  // beyond the default limit of 2^28 pixels
    Bitmap::SetPixelLimit(100);
    EXPECT_TRUE(Bitmap::Create(10, 10));
    EXPECT_FALSE(Bitmap::Create(10, 11));
    Bitmap::SetPixelLimit(std::uint64_t{1} << 40);
    EXPECT_FALSE(Bitmap::Create(300000, 300000));  // the memory cannot be had
    Bitmap::SetPixelLimit(std::uint64_t{1} << 28);
}

// A 3 x 2 image whose pixels are their own indices 0..5 (row-major):
//   0 1 2
//   3 4 5
struct RotateCase {
    int type;
    int w, h;
    std::vector<std::uint32_t> pixels;  // row-major after the operation
};

class RotateFlipTable : public ::testing::TestWithParam<RotateCase> {};

TEST_P(RotateFlipTable, MovesPixels) {
    const auto& c = GetParam();
    auto b = Bitmap::Create(3, 2);
    for (int i = 0; i < 6; ++i) b->SetPixel(i % 3, i / 3, static_cast<std::uint32_t>(i));
    ASSERT_EQ(b->RotateFlip(c.type), Status::Ok);
    ASSERT_EQ(b->Width(), c.w);
    ASSERT_EQ(b->Height(), c.h);
    std::vector<std::uint32_t> got;
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) got.push_back(At(*b, x, y));
    EXPECT_EQ(got, c.pixels);
}

INSTANTIATE_TEST_SUITE_P(Types, RotateFlipTable,
                         ::testing::Values(RotateCase{0, 3, 2, {0, 1, 2, 3, 4, 5}},
                                           RotateCase{1, 2, 3, {3, 0, 4, 1, 5, 2}},   // 90 clockwise
                                           RotateCase{2, 3, 2, {5, 4, 3, 2, 1, 0}},
                                           RotateCase{3, 2, 3, {2, 5, 1, 4, 0, 3}},   // 270 clockwise
                                           RotateCase{4, 3, 2, {2, 1, 0, 5, 4, 3}},   // mirror left-right
                                           RotateCase{5, 2, 3, {0, 3, 1, 4, 2, 5}},
                                           RotateCase{6, 3, 2, {3, 4, 5, 0, 1, 2}},   // top-bottom mirror
                                           RotateCase{7, 2, 3, {5, 2, 4, 1, 3, 0}}));

TEST(Bitmap, RotateFlipRejectsUnknownTypes) {
    auto b = Bitmap::Create(3, 2);
    EXPECT_EQ(b->RotateFlip(8), Status::InvalidParameter);
    EXPECT_EQ(b->RotateFlip(-1), Status::InvalidParameter);
    EXPECT_EQ(b->Width(), 3);
}

struct BlendCase {
    std::uint32_t src, dst, expected;
};

class SourceOver : public ::testing::TestWithParam<BlendCase> {};

TEST_P(SourceOver, Formula) {
    const auto& c = GetParam();
    EXPECT_EQ(BlendSourceOver(c.src, c.dst), c.expected);
}

// alpha 128 over alpha 128: a = 128/255, result alpha a(2 - a) x 255 = 191.75 -> 192;
// colour (200 a + 100 a (1 - a)) / (a (2 - a)) = 166.5... -> 167 (red), likewise the others.
INSTANTIATE_TEST_SUITE_P(Alphas, SourceOver,
                         ::testing::Values(BlendCase{0x00FFFFFFu, 0x80102030u, 0x80102030u},   // alpha 0 keeps
                                           BlendCase{0xFF0A0B0Cu, 0x80102030u, 0xFF0A0B0Cu},   // alpha 255 replaces
                                           BlendCase{0x80C8C8C8u, 0x80646464u, 0xC0A7A7A7u},
                                           BlendCase{0x80FF0000u, 0xFF0000FFu, 0xFF80007Fu},   // over opaque
                                           BlendCase{0x80FF0000u, 0x000000FFu, 0x80FF0000u})); // over transparent

TEST(Graphics, ClearSetsEveryByte) {
    auto b = Bitmap::Create(7, 5);
    Graphics(b.get()).Clear(0x12345678u);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) EXPECT_EQ(At(*b, x, y), 0x12345678u);
}

TEST(Graphics, DrawImageAtPointClipsAndKeepsOutsidePixels) {
    auto target = Bitmap::Create(6, 6);
    Graphics g(target.get());
    g.Clear(0xFF112233u);
    auto src = Bitmap::Create(3, 3);
    Graphics(src.get()).Clear(0xFFAABBCCu);
    src->SetPixel(1, 1, 0x00FFFFFFu);  // transparent: leaves the target pixel
    ASSERT_EQ(g.DrawImage(*src, 4, -1), Status::Ok);
    EXPECT_EQ(At(*target, 4, 0), 0xFFAABBCCu);
    EXPECT_EQ(At(*target, 5, 1), 0xFFAABBCCu);
    EXPECT_EQ(At(*target, 5, 0), 0xFF112233u);  // the transparent centre landed here
    EXPECT_EQ(At(*target, 3, 0), 0xFF112233u);
    EXPECT_EQ(At(*target, 4, 2), 0xFF112233u);
}

// The unscaled draw against the one-pixel blend, for every pair of formats,
// with the image reaching past each edge of the target: the pixels mix runs
// of opaque ones (copied four at a time) with see-through and transparent
// ones, and rows of odd widths leave tails.
TEST(Graphics, DrawImageAtPointEqualsThePixelBlendForEveryFormat) {
    struct Place { int x, y; };
    const Place places[] = {{0, 0}, {3, 2}, {-5, -3}, {9, 4}, {-2, 6}};
    std::uint32_t seed = 7;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (const PixelFormat sf : {PixelFormat::Argb32, PixelFormat::Rgb24})
        for (const PixelFormat tf : {PixelFormat::Argb32, PixelFormat::Rgb24})
            for (const Place at : places) {
                const int sw = 13, sh = 7, tw = 17, th = 11;
                auto src = Bitmap::Create(sw, sh, sf);
                auto target = Bitmap::Create(tw, th, tf);
                ASSERT_TRUE(src && target);
                for (int y = 0; y < sh; ++y)
                    for (int x = 0; x < sw; ++x) {
                        const std::uint32_t v = next();
                        const std::uint32_t kind = (v >> 8) % 8;  // mostly opaque, in runs
                        const std::uint32_t alpha = kind < 5 ? 255u : kind == 5 ? 0u : (v >> 24);
                        src->SetPixel(x, y, (alpha << 24) | (next() & 0xFFFFFFu));
                    }
                for (int y = 0; y < th; ++y)
                    for (int x = 0; x < tw; ++x) target->SetPixel(x, y, next());
                std::vector<std::uint32_t> want(static_cast<std::size_t>(tw) * th);
                for (int y = 0; y < th; ++y)
                    for (int x = 0; x < tw; ++x) {
                        std::uint32_t d = At(*target, x, y);
                        const int ix = x - at.x, iy = y - at.y;
                        if (ix >= 0 && ix < sw && iy >= 0 && iy < sh) {
                            d = BlendSourceOver(At(*src, ix, iy), d);
                            if (tf == PixelFormat::Rgb24) d |= 0xFF000000u;
                        }
                        want[static_cast<std::size_t>(y) * tw + x] = d;
                    }
                ASSERT_EQ(Graphics(target.get()).DrawImage(*src, at.x, at.y), Status::Ok);
                for (int y = 0; y < th; ++y)
                    for (int x = 0; x < tw; ++x)
                        ASSERT_EQ(At(*target, x, y), want[static_cast<std::size_t>(y) * tw + x])
                            << "source " << (sf == PixelFormat::Rgb24 ? "RGB24" : "ARGB32") << ", target "
                            << (tf == PixelFormat::Rgb24 ? "RGB24" : "ARGB32") << ", at " << at.x << "," << at.y
                            << ", pixel " << x << "," << y;
            }
}

TEST(Graphics, StretchedDrawHasNoDarkFringe) {
    // An opaque red pixel next to transparent black ones: interpolating straight
    // colours would pull the edge towards black; premultiplied keeps it red.
    auto src = Bitmap::Create(2, 1);
    src->SetPixel(0, 0, 0xFFFF0000u);
    src->SetPixel(1, 0, 0x00000000u);
    auto target = Bitmap::Create(8, 2);
    ASSERT_EQ(Graphics(target.get()).DrawImage(*src, Rect{0, 0, 8, 2}), Status::Ok);
    bool sawPartial = false;
    for (int x = 0; x < 8; ++x) {
        const std::uint32_t p = At(*target, x, 0);
        if ((p >> 24) == 0) continue;
        EXPECT_EQ(p & 0x00FFFFFFu, 0x00FF0000u) << x;
        if ((p >> 24) < 255) sawPartial = true;
    }
    EXPECT_TRUE(sawPartial);
}

TEST(Graphics, StretchedShrinkAveragesArea) {
    // A 1-pixel checkerboard shrunk to a quarter is a uniform mid grey, not an alias.
    auto src = Bitmap::Create(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) src->SetPixel(x, y, (x + y) % 2 ? 0xFFFFFFFFu : 0xFF000000u);
    auto target = Bitmap::Create(4, 4);
    Graphics(target.get()).DrawImage(*src, Rect{0, 0, 4, 4});
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const int g = At(*target, x, y) & 0xFF;
            EXPECT_NEAR(g, 128, 12) << x << "," << y;
        }
}

TEST(Graphics, FillRectangleClipsAndBlends) {
    auto b = Bitmap::Create(4, 4);
    Graphics g(b.get());
    g.Clear(0xFF0000FFu);
    g.FillRectangle(0xFFFF0000u, Rect{2, 2, 5, 5});
    EXPECT_EQ(At(*b, 3, 3), 0xFFFF0000u);
    EXPECT_EQ(At(*b, 1, 3), 0xFF0000FFu);
    g.FillRectangle(0x00FFFFFFu, Rect{0, 0, 4, 4});  // transparent: nothing changes
    EXPECT_EQ(At(*b, 0, 0), 0xFF0000FFu);
}

TEST(Parallel, CoversEveryRowOnceWhateverTheThreads) {
    for (int threads : {1, 0}) {
        ScopedMaxThreads cap(threads);
        std::vector<int> hits(1000, 0);
        ParallelRows(1000, [&](int b, int e) {
            for (int i = b; i < e; ++i) ++hits[static_cast<std::size_t>(i)];
        }, 7);
        for (int h : hits) ASSERT_EQ(h, 1);
    }
}

}  // namespace
}  // namespace orv::img

namespace orv::img {
namespace {

// Larger than one tile in both directions, so the tiled, parallel walk is
// checked against the pixel-by-pixel rule for every type.
TEST(Bitmap, RotateFlipIntoMatchesThePixelRuleOnLargeImages) {
    const int w = 131, h = 70;
    auto src = Bitmap::Create(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) src->SetPixel(x, y, static_cast<std::uint32_t>(y * w + x));
    for (int type = 0; type < 8; ++type) {
        int rw = 0, rh = 0;
        Bitmap::RotatedSize(type, w, h, &rw, &rh);
        auto dst = Bitmap::Create(rw, rh);
        ASSERT_EQ(Bitmap::RotateFlipInto(*src, type, *dst), Status::Ok);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Clockwise quarter turns, then the mirror.
                int tx = x, ty = y, cw = w, ch = h;
                for (int t = 0; t < (type & 3); ++t) {
                    const int nx = ch - 1 - ty, ny = tx;
                    tx = nx;
                    ty = ny;
                    std::swap(cw, ch);
                }
                if (type >= 4) tx = cw - 1 - tx;
                ASSERT_EQ(At(*dst, tx, ty), static_cast<std::uint32_t>(y * w + x)) << "type " << type;
            }
    }
    auto wrong = Bitmap::Create(w, h);
    EXPECT_EQ(Bitmap::RotateFlipInto(*src, 1, *wrong), Status::InvalidParameter);  // not the turned size
}

}  // namespace
}  // namespace orv::img
