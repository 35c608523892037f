// The pixel work of the freehand tools: the blend of one spray dot, the
// spray's one-step blend of a dot list, the frame of a brush stroke's series
// of shapes, and the red-eye correction.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <tuple>
#include <utility>
#include <vector>

#include "tests/FailingAllocations.h"
#include "tests/HistoryChecks.h"
#include "tests/TestSupport.h"

namespace orv {
namespace {

constexpr std::uint32_t White = 0xFFFFFFFFu;

std::uint32_t Argb(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return a << 24 | r << 16 | g << 8 | b;
}

TEST(BlendPixel, MovesEachChannelTheAlphaShareOfTheWayAndTruncates) {
    struct Case {
        std::uint32_t under, colour, expected;
    };
    const Case cases[] = {
        // Opaque: the colour as it is.
        {White, Argb(255, 255, 0, 0), Argb(255, 255, 0, 0)},
        // Half: 255 + (0 - 255) * 128 / 255 = 127.0000...1, truncated to 127.
        {White, Argb(128, 255, 0, 0), Argb(255, 255, 127, 127)},
        // Nothing of the colour, but the pixel becomes opaque.
        {Argb(40, 10, 20, 30), Argb(0, 255, 255, 255), Argb(255, 10, 20, 30)},
        // Toward a darker and a lighter channel: 200 - 200 * 100 / 255 = 121.56,
        // 0 + 250 * 100 / 255 = 98.04, 100 + 0 = 100.
        {Argb(255, 200, 0, 100), Argb(100, 0, 250, 100), Argb(255, 121, 98, 100)},
        // Opaque over transparent: the colour, alpha included.
        {0u, Argb(255, 1, 2, 3), Argb(255, 1, 2, 3)},
    };
    for (const Case& k : cases) {
        CImageEngine e;
        test::LoadPixels(e, 4, 4, [&](int, int) { return k.under; });
        e.BlendPixel(2, 1, k.colour);
        EXPECT_EQ(test::PixelAt(e, 2, 1), k.expected) << std::hex << k.under << " " << k.colour;
        EXPECT_EQ(test::PixelAt(e, 1, 1), k.under);  // only the one pixel
        EXPECT_EQ(e.Count, 1);                       // and no history step
    }
}

TEST(BlendPixel, OutsideTheImageOrWithoutOneChangesNothing) {
    CImageEngine e;
    e.BlendPixel(0, 0, Argb(128, 1, 2, 3));  // no image: nothing to blend into
    test::LoadPixels(e, 4, 4, [](int x, int y) { return Argb(255, x, y, 7); });
    const auto before = test::AllPixels(e);
    for (const auto& [x, y] : {std::pair{-1, 0}, {0, -1}, {4, 0}, {0, 4}, {INT32_MIN, INT32_MAX}}) {
        e.BlendPixel(x, y, Argb(128, 1, 2, 3));
        e.BlendPixel(x, y, Argb(255, 1, 2, 3));
    }
    EXPECT_EQ(test::AllPixels(e), before);
}

TEST(BlendPixels, OneStepOnlyInsideTheImageAndTwiceWhereListedTwice) {
    CImageEngine e;
    test::LoadPixels(e, 6, 5, [](int, int) { return White; });
    const std::uint32_t red = Argb(128, 255, 0, 0);
    const img::Point dots[] = {{1, 1}, {3, 2}, {3, 2}, {-1, 2}, {6, 0}, {0, 5}, {5, 4}};
    ASSERT_TRUE(e.BlendPixels(dots, 7, red));
    EXPECT_EQ(e.Count, 2);
    EXPECT_EQ(test::PixelAt(e, 1, 1), Argb(255, 255, 127, 127));
    // Blended twice: 127 - 127 * 128 / 255 = 63.25.
    EXPECT_EQ(test::PixelAt(e, 3, 2), Argb(255, 255, 63, 63));
    EXPECT_EQ(test::PixelAt(e, 5, 4), Argb(255, 255, 127, 127));
    int changed = 0;
    for (const std::uint32_t p : test::AllPixels(e)) changed += p != White;
    EXPECT_EQ(changed, 3);
    // The per-pixel operation agrees with the list.
    CImageEngine one;
    test::LoadPixels(one, 6, 5, [](int, int) { return White; });
    for (const img::Point p : dots) one.BlendPixel(p.X, p.Y, red);
    EXPECT_EQ(test::AllPixels(one), test::AllPixels(e));
    e.Undo();
    for (const std::uint32_t p : test::AllPixels(e)) EXPECT_EQ(p, White);

    // An empty list still makes its step; without an image there is none.
    ASSERT_TRUE(e.BlendPixels(nullptr, 0, red));
    EXPECT_EQ(e.Count, 2);
    CImageEngine empty;
    EXPECT_FALSE(empty.BlendPixels(dots, 7, red));
    EXPECT_EQ(empty.Count, 0);
}

TEST(BlendPixels, AFailedLockKeepsTheUnchangedStep) {
    CImageEngine e;
    test::LoadPixels(e, 6, 5, [](int, int) { return White; });
    const img::Point dot{1, 1};
    // The step's own copy locks once; the blend's lock is the next one.
    for (std::uint64_t nth = 1; nth <= 2; ++nth) {
        test::ArmFailure(test::FailureKind::LockBits, nth);
        e.BlendPixels(&dot, 1, Argb(255, 0, 0, 0));
        const bool failed = !test::FailurePending(test::FailureKind::LockBits);
        test::DisarmFailures();
        EXPECT_TRUE(test::HistoryConsistent(e));
        if (failed) {
            EXPECT_EQ(test::PixelAt(e, 1, 1), White) << nth;
        }
    }
}

TEST(ImageStrokeSeries, OneStepForTheSeriesAndNoneWithoutAnImage) {
    CImageEngine e;
    test::LoadPixels(e, 20, 10, [](int, int) { return White; });
    const img::Pen pen(0xFF0000FFu, 1.0f);
    int runs = 0;
    ASSERT_TRUE(e.ImageStrokeSeries([&] {
        ++runs;
        e.ImageStrokeLine(1, 2, 18, 2, &pen);
        e.ImageStrokeLine(1, 6, 18, 6, &pen);
    }));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(e.Count, 2);
    EXPECT_EQ(test::PixelAt(e, 10, 2), 0xFF0000FFu);
    EXPECT_EQ(test::PixelAt(e, 10, 6), 0xFF0000FFu);
    e.Undo();
    EXPECT_EQ(test::PixelAt(e, 10, 2), White);

    CImageEngine empty;
    EXPECT_FALSE(empty.ImageStrokeSeries([&] { ++runs; }));
    EXPECT_EQ(runs, 1);
}

TEST(ImageStrokeSeries, AStrokeRunningOutOfMemoryLeavesTheStepUnchanged) {
    CImageEngine e;
    test::LoadPixels(e, 20, 10, [](int, int) { return White; });
    const img::Pen pen(0xFF0000FFu, 1.0f);
    EXPECT_FALSE(e.ImageStrokeSeries([&] {
        e.ImageStrokeLine(1, 2, 18, 2, &pen);
        throw std::bad_alloc();
    }));
    EXPECT_EQ(e.Count, 2);
    EXPECT_TRUE(test::HistoryConsistent(e));
    for (const std::uint32_t p : test::AllPixels(e)) EXPECT_EQ(p, White);
}

// ---------------------------------------------------------------- red eye

constexpr std::uint32_t Pupil = 0xFFC83C32u;     // red 200, green 60, blue 50
constexpr std::uint32_t Highlight = 0xFFFAFAFAu;  // bright on every channel
constexpr std::uint32_t Skin = 0xFFD2A08Cu;       // red 210, green 160, blue 140
constexpr std::uint32_t Iris = 0xFF50463Cu;       // dark, not red

// A 40 x 30 face: a red pupil of radius 5 about (20, 15) with a white 2 x 2
// highlight at (21..22, 13..14), a dark iris ring up to radius 8, skin beyond.
std::uint32_t Eye(int x, int y) {
    const int dx = x - 20, dy = y - 15;
    const int d2 = dx * dx + dy * dy;
    if (x >= 21 && x <= 22 && y >= 13 && y <= 14) return Highlight;
    if (d2 <= 25) return Pupil;
    if (d2 <= 64) return Iris;
    return Skin;
}

std::uint32_t HalfRed(std::uint32_t p) { return 0xFF000000u | ((p >> 16 & 0xFFu) / 2) << 16 | (p & 0xFFFFu); }
// 140 or more on every channel: kept by the correction.
bool Bright(std::uint32_t p) { return (p >> 16 & 0xFFu) >= 140 && (p >> 8 & 0xFFu) >= 140 && (p & 0xFFu) >= 140; }
// What the correction disc does to a pixel.
std::uint32_t Corrected(std::uint32_t p) { return Bright(p) ? p : HalfRed(p); }

TEST(RedEye, HalvesTheRedOfTheDiscAroundThePupilAndKeepsTheHighlight) {
    CImageEngine e;
    test::LoadPixels(e, 40, 30, Eye);
    ASSERT_TRUE(e.RedEye(10, 5, 20, 20));  // search disc: radius 10 about (20, 15)
    EXPECT_EQ(e.Count, 2);
    // The red pixels span 15..25 by 10..20: the correction disc has radius
    // 5 + 1 about (20, 15).
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const int dx = x - 20, dy = y - 15;
            const bool inDisc = dx * dx + dy * dy <= 36;
            const std::uint32_t before = Eye(x, y);
            const std::uint32_t expected = inDisc ? Corrected(before) : before;
            ASSERT_EQ(test::PixelAt(e, x, y), expected) << x << ", " << y;
        }
    EXPECT_EQ(test::PixelAt(e, 20, 15), 0xFF643C32u);
    EXPECT_EQ(test::PixelAt(e, 21, 13), Highlight);
    EXPECT_EQ(test::PixelAt(e, 26, 15), HalfRed(Iris));  // in the disc, not red, darkened all the same
    e.Undo();
    EXPECT_EQ(test::PixelAt(e, 20, 15), Pupil);
}

TEST(RedEye, WithoutRedItStillMakesAStepAndChangesNothing) {
    CImageEngine e;
    test::LoadPixels(e, 40, 30, [](int x, int y) { return x < 20 ? Skin : Argb(255, 120, 10, 10 + y); });
    const auto before = test::AllPixels(e);
    ASSERT_TRUE(e.RedEye(2, 2, 30, 20));  // red 120 is not above 120
    EXPECT_EQ(e.Count, 2);
    EXPECT_EQ(test::AllPixels(e), before);
}

TEST(RedEye, OnlyTheSearchDiscIsSearched) {
    // Red in the corners of the rectangle, outside its inscribed disc: not found.
    CImageEngine e;
    test::LoadPixels(e, 40, 30, [](int x, int y) { return (x < 3 && y < 3) ? Pupil : Skin; });
    const auto before = test::AllPixels(e);
    ASSERT_TRUE(e.RedEye(0, 0, 20, 20));
    EXPECT_EQ(test::AllPixels(e), before);
}

TEST(RedEye, ARectanglePartlyOutsideReadsAndWritesOnlyInside) {
    // The eye at the top-left corner: the rectangle and both discs reach
    // past the image, and only the pixels inside it take part.
    CImageEngine e;
    test::LoadPixels(e, 12, 10, [](int x, int y) { return x * x + y * y <= 9 ? Pupil : Skin; });
    ASSERT_TRUE(e.RedEye(-10, -10, 20, 20));  // search disc: radius 10 about (0, 0)
    // Red found at 0..3 on both axes: the disc has radius 2 about (1, 1).
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x) {
            const bool inDisc = (x - 1) * (x - 1) + (y - 1) * (y - 1) <= 4;
            const std::uint32_t before = x * x + y * y <= 9 ? Pupil : Skin;
            ASSERT_EQ(test::PixelAt(e, x, y), inDisc ? Corrected(before) : before) << x << ", " << y;
        }
    EXPECT_TRUE(test::HistoryConsistent(e));

    // Wholly outside, and at the ends of the int32 range: nothing is touched.
    for (const auto& [x, y, w, h] : {std::tuple{-100, -100, 50, 50}, {12, 0, 30, 30}, {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX},
                                     {INT32_MAX - 5, 0, INT32_MAX, 10}, {0, 0, INT32_MAX, INT32_MAX}}) {
        const auto before = test::AllPixels(e);
        const std::int32_t count = e.Count;
        ASSERT_TRUE(e.RedEye(x, y, w, h));
        EXPECT_EQ(e.Count, std::min(count + 1, CImageEngine::HistorySize));
        if (x >= 12 || x + static_cast<std::int64_t>(w) <= 0) {
            EXPECT_EQ(test::AllPixels(e), before) << x;
        }
    }
}

TEST(RedEye, ARectangleUnderFourPixelsASideCorrectsItsCentreEvenWithoutRed) {
    // As the correction is written, the disc of a box with no red comes out
    // with radius 0 or 1 when the rectangle is under 4 pixels on a side:
    // the pixels about its centre lose half their red all the same.
    CImageEngine e;
    test::LoadPixels(e, 10, 10, [](int, int) { return Iris; });
    ASSERT_TRUE(e.RedEye(4, 4, 0, 0));  // radius 1 about (4, 4)
    std::vector<img::Point> changed;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            if (test::PixelAt(e, x, y) != Iris) changed.push_back({x, y});
    EXPECT_EQ(changed, (std::vector<img::Point>{{4, 3}, {3, 4}, {4, 4}, {5, 4}, {4, 5}}));
    EXPECT_EQ(test::PixelAt(e, 4, 4), HalfRed(Iris));
    // From 4 pixels a side the radius is negative: nothing changes.
    const auto before = test::AllPixels(e);
    ASSERT_TRUE(e.RedEye(1, 1, 4, 4));
    EXPECT_EQ(test::AllPixels(e), before);
}

TEST(RedEye, AFailedHistoryStepDoesNothing) {
    CImageEngine e;
    test::LoadPixels(e, 40, 30, Eye);
    test::ArmFailure(test::FailureKind::BitmapCreate, 1);
    const bool result = e.RedEye(10, 5, 20, 20);
    const bool failed = !test::FailurePending(test::FailureKind::BitmapCreate);
    test::DisarmFailures();
    ASSERT_TRUE(failed);
    EXPECT_FALSE(result);
    EXPECT_EQ(e.Count, 1);
    EXPECT_EQ(test::PixelAt(e, 20, 15), Pupil);
    CImageEngine empty;
    EXPECT_FALSE(empty.RedEye(0, 0, 10, 10));
}

}  // namespace
}  // namespace orv
