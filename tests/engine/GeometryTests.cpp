// Rotation and flips, scaling, cropping and histograms of the engine.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "tests/TestSupport.h"

namespace orv {
namespace {

using test::AllPixels;
using test::LoadPixels;
using test::PixelAt;

// Every pixel different, so a moved pixel is recognised.
std::uint32_t Unique(int x, int y) { return 0xFF000000u | static_cast<std::uint32_t>(y) << 12 | static_cast<std::uint32_t>(x); }

// Snapshot of the history state, compared before and after a call that must be refused. It holds
// neither size nor view centre, so tests check those separately.
struct HistoryMark {
    std::int32_t current, count, redoCount;
    bool modified, undo;
    friend bool operator==(const HistoryMark&, const HistoryMark&) = default;
};
HistoryMark Mark(const CImageEngine& e) { return {e.Current, e.Count, e.RedoCount, e.Modified, e.UndoEnable()}; }

// ------------------------------------------------------------ RotateFlip

class RotateFlipTypes : public ::testing::TestWithParam<int> {};

TEST_P(RotateFlipTypes, IsAnUndoableEditWithTheTurnedSize) {
    const int type = GetParam();
    CImageEngine e;
    e.SetViewSize(500, 400);
    LoadPixels(e, 30, 20, Unique);
    const auto before = AllPixels(e);
    // An off-centre start makes the recentring visible: a 500 x 400 view must end at (250, 200).
    e.ViewCentre = {3, 3};
    e.RotateFlip(type);
    // Odd types swap width and height, even types keep them.
    EXPECT_EQ(e.CurrentWidth(), type % 2 ? 20 : 30);
    EXPECT_EQ(e.CurrentHeight(), type % 2 ? 30 : 20);
    EXPECT_EQ(e.ViewCentre, (IntPoint{250, 200}));
    EXPECT_TRUE(e.Modified);
    EXPECT_EQ(e.RedoCount, 0);
    EXPECT_EQ(AllPixels(e) == before, type == 0);  // type 0 still makes an (identical) history step
    e.Undo();
    EXPECT_EQ(e.CurrentWidth(), 30);
    EXPECT_EQ(AllPixels(e), before);
}

// The upper bound is exclusive, so types 0 to 7 run here and 8 is the first one tested as unknown.
INSTANTIATE_TEST_SUITE_P(Types, RotateFlipTypes, ::testing::Range(0, 8));

TEST(RotateFlip, QuarterTurnMovesPixelsClockwise) {
    CImageEngine e;
    LoadPixels(e, 300, 200, Unique);
    e.RotateFlip(1);
    // The size is asserted first, so that a wrong turn stops the test before pixels are read at
    // positions that may not exist.
    ASSERT_EQ(e.CurrentWidth(), 200);
    ASSERT_EQ(e.CurrentHeight(), 300);
    // The old bottom-left corner is the new top-left; new (x, y) was old (y, 199 - x).
    for (int y = 0; y < 300; y += 7)
        for (int x = 0; x < 200; x += 5) ASSERT_EQ(PixelAt(e, x, y), Unique(y, 199 - x)) << x << "," << y;
}

TEST(RotateFlip, HalfTurnTwiceRestoresWithTwoSteps) {
    CImageEngine e;
    LoadPixels(e, 31, 17, Unique);
    const auto before = AllPixels(e);
    e.RotateFlip(2);
    e.RotateFlip(2);
    EXPECT_EQ(AllPixels(e), before);
    e.Undo();
    // The first undo must land on the half-turned image; equality here would mean that both turns
    // shared one step.
    EXPECT_NE(AllPixels(e), before);
    e.Undo();
    EXPECT_EQ(AllPixels(e), before);
    // Two undos use up the history, so loading the pixels is not itself an undoable step.
    EXPECT_FALSE(e.UndoEnable());
}

// An empty engine must not gain an image, and an unknown type must leave counts, flags and width
// as they were.
TEST(RotateFlip, UnknownTypesAndEmptyEnginesDoNothing) {
    CImageEngine e;
    e.RotateFlip(1);
    EXPECT_EQ(e.Count, 0);
    LoadPixels(e, 8, 6, Unique);
    const HistoryMark before = Mark(e);
    for (int type : {8, -1, 1000}) {
        e.RotateFlip(type);
        EXPECT_EQ(Mark(e), before) << type;
        EXPECT_EQ(e.CurrentWidth(), 8);
    }
}

// ------------------------------------------------------------ ScaleImage

struct ScaleCase {
    int w, h;
    double sx, sy;
    int newW, newH;  // 0: nothing happens
};

class ScaleSizes : public ::testing::TestWithParam<ScaleCase> {};

// Sizes drop their fraction: 301 x 201 at 0.5 gives 150.5 x 100.5 and so 150 x 100. Accepted
// scales recentre the view and can be undone.
TEST_P(ScaleSizes, TruncatesTheScaledSize) {
    const ScaleCase& c = GetParam();
    CImageEngine e;
    e.SetViewSize(640, 480);
    LoadPixels(e, c.w, c.h, Unique);
    const HistoryMark before = Mark(e);
    e.ViewCentre = {1, 1};
    e.ScaleImage(c.sx, c.sy);
    // A refused scale must not even recentre the view, which therefore stays at the (1, 1) set
    // above.
    if (c.newW == 0) {
        EXPECT_EQ(Mark(e), before);
        EXPECT_EQ(e.CurrentWidth(), c.w);
        EXPECT_EQ(e.ViewCentre, (IntPoint{1, 1}));
        return;
    }
    EXPECT_EQ(e.CurrentWidth(), c.newW);
    EXPECT_EQ(e.CurrentHeight(), c.newH);
    EXPECT_EQ(e.CurrentImage()->Width(), c.newW);
    EXPECT_TRUE(e.Modified);
    EXPECT_EQ(e.ViewCentre, (IntPoint{320, 240}));
    e.Undo();
    EXPECT_EQ(e.CurrentWidth(), c.w);
    EXPECT_EQ(e.CurrentHeight(), c.h);
}

// NaN compares false with everything, so a check such as "factor <= 0" alone would let it through.
const double NaN = std::numeric_limits<double>::quiet_NaN();

// One side falling to zero is enough for refusal: 100 * 0.009 is 0.9, which truncates to 0
// although the height stays 100. A factor of 0.01 still gives one pixel and is accepted.
INSTANTIATE_TEST_SUITE_P(Cases, ScaleSizes,
                         ::testing::Values(ScaleCase{301, 201, 0.5, 0.5, 150, 100}, ScaleCase{100, 100, 2, 1, 200, 100},
                                           ScaleCase{10, 10, 0.35, 3.01, 3, 30}, ScaleCase{100, 100, 0.01, 0.01, 1, 1},
                                           ScaleCase{100, 100, 0, 1, 0, 0}, ScaleCase{100, 100, 1, -2, 0, 0},
                                           ScaleCase{100, 100, NaN, 1, 0, 0},
                                           // below one pixel after truncation
                                           ScaleCase{100, 100, 0.009, 1, 0, 0}, ScaleCase{100, 100, 1, 0.0099, 0, 0},
                                           // no bitmap may be that large
                                           ScaleCase{100, 100, 1e9, 1e9, 0, 0}, ScaleCase{100, 100, 1e300, 1, 0, 0}));

TEST(ScaleImage, KeepsUniformColourAndAlpha) {
    for (std::uint32_t colour : {0xFF336699u, 0x00000000u, 0x80336699u}) {
        CImageEngine e;
        LoadPixels(e, 40, 30, [colour](int, int) { return colour; });
        // Shrinks one axis and enlarges the other in the same call, from 40 x 30 to 14 x 57.
        e.ScaleImage(0.37, 1.9);
        for (std::uint32_t p : AllPixels(e)) {
            ASSERT_NEAR(int(p >> 24), int(colour >> 24), 1) << std::hex << colour;
            // With zero alpha the colour is invisible, so only alpha is compared. The tolerance of
            // 1 elsewhere allows for rounding.
            if (colour >> 24) {
                ASSERT_NEAR(int((p >> 16) & 0xFF), int((colour >> 16) & 0xFF), 1) << std::hex << colour;
                ASSERT_NEAR(int(p & 0xFF), int(colour & 0xFF), 1) << std::hex << colour;
            }
        }
    }
}

TEST(ScaleImage, RecycledSlotStartsTransparent) {
    // The slot after the current image still holds the 50 x 50 result of an
    // undone scale; scaling a transparent image into it must not show it.
    CImageEngine e;
    LoadPixels(e, 100, 100, [](int, int) { return 0xFF0000FFu; });
    e.ScaleImage(0.5, 0.5);
    e.Undo();
    // Clearing the locked pixels directly changes the current image without a new history step, so
    // the next scale goes into the same slot as the undone one. The fill treats the rows as
    // contiguous, 100 pixels each.
    ASSERT_TRUE(e.LockPixels());
    std::fill_n(reinterpret_cast<std::uint32_t*>(e.Pixels), 100 * 100, 0u);
    e.UnlockPixels();
    e.ScaleImage(0.5, 0.5);
    ASSERT_EQ(e.CurrentWidth(), 50);
    for (std::uint32_t p : AllPixels(e)) ASSERT_EQ(p, 0u);
}

TEST(ScaleImage, FullRingKeepsEightImages) {
    CImageEngine e;
    LoadPixels(e, 20, 20, Unique);
    // The loaded image plus nine edits makes ten, more than the ring holds, so the oldest have
    // already been dropped before the scale.
    for (int i = 0; i < 9; ++i) test::MarkEdit(e, 0xFF000000u | i);
    ASSERT_EQ(e.Count, 8);
    e.ScaleImage(2, 2);
    EXPECT_EQ(e.Count, 8);
    EXPECT_EQ(e.CurrentWidth(), 40);
    int undos = 0;
    while (e.UndoEnable()) {
        e.Undo();
        ++undos;
    }
    // Eight stored images leave seven steps back from the newest.
    EXPECT_EQ(undos, 7);
}

// ------------------------------------------------------------ CropImage

struct CropCase {
    // Becomes part of the test name, so it must be unique within the list and use only letters,
    // digits or underscores.
    const char* name;
    int x, y, w, h;
    int left, top, width, height;  // width 0: nothing happens
};

class CropRects : public ::testing::TestWithParam<CropCase> {};

// Checks the clipped size and then that each pixel comes from the source shifted by left and top,
// which catches a crop of the right size taken from the wrong place.
TEST_P(CropRects, CutsTheClippedRectangle) {
    const CropCase& c = GetParam();
    CImageEngine e;
    LoadPixels(e, 300, 200, Unique);
    const HistoryMark before = Mark(e);
    e.CropImage(c.x, c.y, c.w, c.h);
    if (c.width == 0) {
        EXPECT_EQ(Mark(e), before);
        EXPECT_EQ(e.CurrentWidth(), 300);
        return;
    }
    ASSERT_EQ(e.CurrentWidth(), c.width);
    ASSERT_EQ(e.CurrentHeight(), c.height);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) ASSERT_EQ(PixelAt(e, x, y), Unique(c.left + x, c.top + y)) << x << "," << y;
    EXPECT_TRUE(e.Modified);
    e.Undo();
    EXPECT_EQ(e.CurrentWidth(), 300);
    EXPECT_EQ(e.CurrentHeight(), 200);
}

// The minimum side of 4 applies after clipping: x = 297 with width 10 leaves only columns 297 to
// 299 and is refused. TopLeftOutside spans -5 to 15 and -7 to 13, so 15 x 13 pixels remain.
INSTANTIATE_TEST_SUITE_P(Cases, CropRects,
                         ::testing::Values(CropCase{"Inside", 10, 20, 100, 50, 10, 20, 100, 50},
                                           CropCase{"SmallestAllowed", 0, 0, 4, 4, 0, 0, 4, 4},
                                           CropCase{"TopLeftOutside", -5, -7, 20, 20, 0, 0, 15, 13},
                                           CropCase{"BottomRightOutside", 290, 190, 50, 50, 290, 190, 10, 10},
                                           CropCase{"LargerThanImage", -10, -10, 1000, 1000, 0, 0, 300, 200},
                                           CropCase{"WidthThree", 10, 10, 3, 50, 0, 0, 0, 0},
                                           CropCase{"HeightThree", 10, 10, 50, 3, 0, 0, 0, 0},
                                           CropCase{"ClippedBelowFour", 297, 0, 10, 10, 0, 0, 0, 0},
                                           CropCase{"Outside", 400, 0, 10, 10, 0, 0, 0, 0},
                                           CropCase{"NegativeSize", 50, 50, -20, 30, 0, 0, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CropImage, EmptyEngineDoesNothing) {
    CImageEngine e;
    e.CropImage(0, 0, 10, 10);
    EXPECT_EQ(e.Count, 0);
}

// ------------------------------------------------------------ histograms

struct HistogramCase {
    const char* name;
    int w, h;
    std::uint32_t colour;
    // Channel 0 is blue, 1 green, 2 red and -1 luminance, the reverse of the order in which a
    // colour is written in hex.
    int channel;
    int bin;
};

class Histograms : public ::testing::TestWithParam<HistogramCase> {};

TEST_P(Histograms, CountEveryPixelInOneBin) {
    const HistogramCase& c = GetParam();
    CImageEngine e;
    // The back colour has to be set before NewImage, which fills the new bitmap with it.
    e.BitmapBackColor = c.colour;
    e.NewImage(c.w, c.h);
    ASSERT_TRUE(e.ComputeHistogram(c.channel));
    // All pixels share one colour, so one bin holds the whole area, 20 for a 5 x 4 image, and the
    // other 255 must be zero.
    for (int v = 0; v < 256; ++v) EXPECT_EQ(e.Histogram[static_cast<std::size_t>(v)], v == c.bin ? c.w * c.h : 0) << v;
    // Counting only reads the image, so it must neither mark it modified nor add a history step.
    EXPECT_FALSE(e.Modified);
    EXPECT_FALSE(e.UndoEnable());
}

// Alpha plays no part in the count: pixels of 0x00FFFFFF still land in green bin 255.
INSTANTIATE_TEST_SUITE_P(Cases, Histograms,
                         ::testing::Values(HistogramCase{"RedOfWhite", 10, 10, 0xFFFFFFFFu, 2, 255},
                                           HistogramCase{"LuminanceOfGrey43", 4, 4, 0xFF2B2B2Bu, -1, 42},
                                           HistogramCase{"Red", 5, 4, 0xFF102030u, 2, 0x10},
                                           HistogramCase{"Green", 5, 4, 0xFF102030u, 1, 0x20},
                                           HistogramCase{"Blue", 5, 4, 0xFF102030u, 0, 0x30},
                                           HistogramCase{"TransparentPixelsCount", 4, 4, 0x00FFFFFFu, 1, 255},
                                           HistogramCase{"LuminanceOfPureGreen", 4, 4, 0xFF00FF00u, -1, 182}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Histogram, GreyLuminanceFallsOneBinLowForSomeValues) {
    // One pixel of each grey 0..255: the greys whose weighted sum lands just
    // below their value count one bin lower.
    const std::set<int> low{43, 86, 91, 167, 172, 182, 187, 233};
    CImageEngine e;
    // Multiplying by 0x010101 copies the grey into all three channels: x = 11, y = 2 gives 43, or
    // 0x2B2B2B.
    LoadPixels(e, 16, 16, [](int x, int y) { return 0xFF000000u | static_cast<std::uint32_t>(y * 16 + x) * 0x010101u; });
    ASSERT_TRUE(e.ComputeHistogram(-1));
    std::array<std::int32_t, 256> expected{};
    // No two listed greys are adjacent, so a shift leaves one empty bin beside a bin of two: grey
    // 43 joins 42, giving bin 42 two pixels and bin 43 none.
    for (int v = 0; v < 256; ++v) ++expected[static_cast<std::size_t>(low.count(v) ? v - 1 : v)];
    EXPECT_EQ(e.Histogram, expected);
}

TEST(Histogram, EmptyEngineAndUnknownChannelGiveNothing) {
    CImageEngine e;
    // Without an image even the valid channels must report failure.
    for (int channel : {-1, 0, 1, 2}) EXPECT_FALSE(e.ComputeHistogram(channel)) << channel;
    e.NewImage(4, 4);
    // 3 and -2 lie just outside the accepted range of -1 to 2.
    EXPECT_FALSE(e.ComputeHistogram(3));
    EXPECT_FALSE(e.ComputeHistogram(-2));
}

}  // namespace
}  // namespace orv
