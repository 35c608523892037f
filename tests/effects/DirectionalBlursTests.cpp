#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "effects/Effects.h"
#include "effects/Kernel.h"
#include "platform/imaging/Parallel.h"
#include "tests/TestSupport.h"
#include "tests/effects/DirectionalBlursOracle.h"

namespace orv {
namespace {

using test::AllPixels;
using test::PixelAt;

constexpr std::uint32_t Black = 0xFF000000u;
constexpr std::uint32_t White = 0xFFFFFFFFu;

std::vector<std::uint32_t> RandomPixels(int w, int h, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<std::uint32_t> v(static_cast<std::size_t>(w) * h);
    for (std::uint32_t& p : v) p = rng();
    return v;
}

std::vector<std::uint32_t> Uniform(int w, int h, std::uint32_t colour) {
    return std::vector<std::uint32_t>(static_cast<std::size_t>(w) * h, colour);
}

::testing::AssertionResult SameImage(const std::vector<std::uint32_t>& got, const std::vector<std::uint32_t>& want,
                                     int w) {
    if (got.size() != want.size()) return ::testing::AssertionFailure() << "size " << got.size() << " vs " << want.size();
    for (std::size_t i = 0; i < got.size(); ++i)
        if (got[i] != want[i])
            return ::testing::AssertionFailure() << "first difference at (" << i % w << ", " << i / w << "): 0x"
                                                 << std::hex << got[i] << " instead of 0x" << want[i];
    return ::testing::AssertionSuccess();
}

// ------------------------------------------------------------ BlurMotion

struct SpreadCase {
    int direction;
    int dx, dy;  // the white pixel spreads to its offsets +-(dx, dy)
};

class BlurMotionSpread : public ::testing::TestWithParam<SpreadCase> {};

TEST_P(BlurMotionSpread, SingleWhitePixelSpreadsAlongTheLine) {
    const SpreadCase c = GetParam();
    CImageEngine e;
    std::vector<std::uint32_t> px = Uniform(7, 7, Black);
    px[3 * 7 + 3] = White;
    test::LoadAnySize(e, 7, 7, px);
    fx::BlurMotion(e, 1, c.direction);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x) {
            const bool onLine = (x == 3 && y == 3) || (x == 3 + c.dx && y == 3 + c.dy) || (x == 3 - c.dx && y == 3 - c.dy);
            EXPECT_EQ(PixelAt(e, x, y), onLine ? 0xFF555555u : Black) << x << ", " << y;
        }
}

INSTANTIATE_TEST_SUITE_P(Directions, BlurMotionSpread,
                         ::testing::Values(SpreadCase{0, 1, 0}, SpreadCase{1, 1, 1}, SpreadCase{2, 0, 1},
                                           SpreadCase{3, 1, -1}, SpreadCase{7, 1, -1}, SpreadCase{-1, 1, -1}));

TEST(BlurMotion, RadiusBelowOneChangesNothing) {
    for (const int nVal : {0, -4}) {
        CImageEngine e;
        const std::vector<std::uint32_t> px = RandomPixels(9, 6, 5);
        test::LoadAnySize(e, 9, 6, px);
        fx::BlurMotion(e, nVal, 0);
        EXPECT_EQ(e.Count, 1) << nVal;
        EXPECT_FALSE(e.UndoEnable()) << nVal;
        EXPECT_TRUE(SameImage(AllPixels(e), px, 9)) << nVal;
    }
}

// Windows of billions of samples: the sums must neither wrap nor take that
// long, and the quotients must still truncate exactly.
TEST(BlurMotion, HugeRadiusWeighsTheEndsByTheirCounts) {
    CImageEngine e;
    test::LoadAnySize(e, 2, 1, {0xFFC8C8C8u, Black});
    fx::BlurMotion(e, 2147483647, 0);
    // Pixel 0 sees n + 1 copies of 200 and n of 0: 200 (n + 1) / (2n + 1) is
    // just above 100; pixel 1 sees n copies of 200, just below 100.
    EXPECT_EQ(PixelAt(e, 0, 0), 0xFF646464u);
    EXPECT_EQ(PixelAt(e, 1, 0), 0xFF636363u);
}

// ------------------------------------------------------------ BlurZoom

TEST(BlurZoom, StrengthZeroKeepsColours) {
    CImageEngine e;
    const std::vector<std::uint32_t> px = RandomPixels(23, 14, 7);
    test::LoadAnySize(e, 23, 14, px);
    fx::BlurZoom(e, 9, 5, 0);
    const std::vector<std::uint32_t> got = AllPixels(e);
    for (std::size_t i = 0; i < px.size(); ++i) {
        EXPECT_EQ(got[i] & 0xFFFFFFu, px[i] & 0xFFFFFFu) << i;
        EXPECT_TRUE(got[i] >> 24 == 255 || got[i] == px[i]) << i;
    }
    EXPECT_EQ(PixelAt(e, 9, 5), px[5 * 23 + 9] | Black);
}

struct CentreCase {
    int givenX, givenY, usedX, usedY;
};

class BlurZoomCentre : public ::testing::TestWithParam<CentreCase> {};

TEST_P(BlurZoomCentre, ClampedIntoTheInnerImage) {
    const CentreCase c = GetParam();
    const int w = 19, h = 12;
    const std::vector<std::uint32_t> px = RandomPixels(w, h, 11);
    CImageEngine given, used;
    test::LoadAnySize(given, w, h, px);
    test::LoadAnySize(used, w, h, px);
    fx::BlurZoom(given, c.givenX, c.givenY, 25);
    fx::BlurZoom(used, c.usedX, c.usedY, 25);
    EXPECT_TRUE(SameImage(AllPixels(given), AllPixels(used), w));
}

INSTANTIATE_TEST_SUITE_P(Centres, BlurZoomCentre,
                         ::testing::Values(CentreCase{-50, -50, 1, 1}, CentreCase{0, 0, 1, 1},
                                           CentreCase{1000, 1000, 17, 10}, CentreCase{-7, 300, 1, 10},
                                           CentreCase{18, 5, 17, 5}));

// ------------------------------------------------------------ BlurRadial

// With half an angle of 0 degrees the circles copy their pixels, and every
// other pixel gets the 5 x 5 fill kernel (weights 3, centre 1) of the image.
TEST(BlurRadial, AngleBelowTwoKeepsCirclesAndFillsTheRest) {
    const int w = 31, h = 22, cx = 13, cy = 9;
    const std::vector<std::uint32_t> px = RandomPixels(w, h, 3);
    std::vector<std::int32_t> kernel(25, 3);
    kernel[12] = 1;
    const fx::SourceImage src{px.data(), w, h};
    for (const int angle : {0, 1}) {
        CImageEngine e;
        test::LoadAnySize(e, w, h, px);
        fx::BlurRadial(e, cx, cy, angle);
        const std::vector<std::uint32_t> got = AllPixels(e);
        int kept = 0, filled = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const std::uint32_t v = got[static_cast<std::size_t>(y) * w + x];
                const bool isKept = v == (px[static_cast<std::size_t>(y) * w + x] | Black);
                const bool isFilled = v == fx::ApplyKernel(src, x, y, kernel.data(), 5);
                EXPECT_TRUE(isKept || isFilled) << angle << ": " << x << ", " << y;
                kept += isKept;
                filled += isFilled && !isKept;
            }
        EXPECT_GT(kept, w * h / 2) << angle;
        EXPECT_GT(filled, 0) << angle;
        // Every circle starts left of the centre; no circle passes the centre.
        for (int x = 0; x < cx; ++x) EXPECT_EQ(got[cy * w + x], px[cy * w + x] | Black) << angle << ": " << x;
        EXPECT_EQ(got[cy * w + cx], fx::ApplyKernel(src, cx, cy, kernel.data(), 5)) << angle;
    }
}

// ------------------------------------------------------------ shared rules

// A negative window half-length empties the window: black.
struct NegativeCase {
    const char* name;
    std::function<void(CImageEngine&)> run;
    std::vector<test::oracle::Point> black;
    std::vector<test::oracle::Point> white;
};

class DirectionalBlursNegativeWindow : public ::testing::TestWithParam<NegativeCase> {};

TEST_P(DirectionalBlursNegativeWindow, AffectedPixelsTurnBlack) {
    const NegativeCase& c = GetParam();
    CImageEngine e;
    test::LoadAnySize(e, 16, 10, Uniform(16, 10, White));
    c.run(e);
    for (const auto p : c.black) EXPECT_EQ(PixelAt(e, p.X, p.Y), Black) << p.X << ", " << p.Y;
    for (const auto p : c.white) EXPECT_EQ(PixelAt(e, p.X, p.Y), White) << p.X << ", " << p.Y;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DirectionalBlursNegativeWindow,
    ::testing::Values(
        // Far from the centre r = trunc(d2 / maxd2 x strength) < 0; at the centre r = 0.
        NegativeCase{"ZoomStrength", [](CImageEngine& e) { fx::BlurZoom(e, 7, 4, -1000); },
                     {{0, 0}, {15, 0}, {15, 9}, {0, 9}, {0, 4}}, {{7, 4}}},
        // Angle -360: h = trunc(-3.14 r) < 0 on every circle.
        NegativeCase{"RadialAngle", [](CImageEngine& e) { fx::BlurRadial(e, 7, 4, -360); },
                     {{0, 4}, {3, 4}, {6, 4}}, {}}),
    [](const ::testing::TestParamInfo<NegativeCase>& i) { return std::string(i.param.name); });

struct StepCase {
    const char* name;
    std::function<void(CImageEngine&)> run;
};

class DirectionalBlursHistory : public ::testing::TestWithParam<StepCase> {};

TEST_P(DirectionalBlursHistory, UndoRestoresTheImage) {
    CImageEngine e;
    const std::vector<std::uint32_t> px = RandomPixels(12, 9, 21);
    test::LoadAnySize(e, 12, 9, px);
    GetParam().run(e);
    EXPECT_EQ(e.Count, 2);
    EXPECT_FALSE(SameImage(AllPixels(e), px, 12));
    e.Undo();
    EXPECT_TRUE(SameImage(AllPixels(e), px, 12));
    EXPECT_FALSE(e.UndoEnable());
}

INSTANTIATE_TEST_SUITE_P(
    Effects, DirectionalBlursHistory,
    ::testing::Values(StepCase{"Motion", [](CImageEngine& e) { fx::BlurMotion(e, 2, 1); }},
                      StepCase{"Zoom", [](CImageEngine& e) { fx::BlurZoom(e, 5, 4, 30); }},
                      StepCase{"RadialTwoPasses", [](CImageEngine& e) { fx::BlurRadial(e, 5, 4, 40); }}),
    [](const ::testing::TestParamInfo<StepCase>& i) { return std::string(i.param.name); });

// Images one pixel across have no inner range for the centre: it sits on
// column or row 0, and nothing is read or written outside the image.
TEST(DirectionalBlursTinyImages, CentreOnTheOnlyColumn) {
    const std::uint32_t colour = 0x40A0B0C0u;
    CImageEngine e;
    // 1 x 1: no border point differs from the centre, so no ray; the fill
    // pass of BlurRadial averages the pixel with itself.
    test::LoadAnySize(e, 1, 1, {colour});
    fx::BlurZoom(e, 5, 5, 10);
    EXPECT_EQ(PixelAt(e, 0, 0), colour);
    fx::BlurRadial(e, -5, 5, 10);
    EXPECT_EQ(PixelAt(e, 0, 0), colour | Black);
    // 1 x 3 (centre (0, 1)): both rays end at the middle pixel and reach all three.
    const std::vector<std::uint32_t> column = {0x10203040u, 0x50607080u, 0x90A0B0C0u};
    test::LoadAnySize(e, 1, 3, column);
    fx::BlurZoom(e, 8, -2, 0);
    for (int y = 0; y < 3; ++y) EXPECT_EQ(PixelAt(e, 0, y), column[static_cast<std::size_t>(y)] | Black) << y;
}

// ------------------------------------------------------------ against the reference

struct Size {
    int W, H;
};

constexpr Size OracleSizes[] = {{1, 1}, {2, 2}, {3, 1}, {1, 3}, {2, 5}, {5, 2}, {4, 4},
                                {7, 3}, {13, 8}, {9, 31}, {64, 9}, {150, 97}};

// Large enough for many strips of lines and several batches of rays and circles.
constexpr Size LargeSize{520, 400};

// Centres given as fractions of the size, plus some outside the image.
std::vector<std::pair<int, int>> Centres(const Size s) {
    return {{s.W / 2, s.H / 2}, {s.W / 5, (4 * s.H) / 5}, {s.W - 1, 0}, {-50, 1000}};
}

class DirectionalBlursMatchReference : public ::testing::TestWithParam<int> {
protected:
    void Check(const Size s, const std::function<void(CImageEngine&)>& run,
               const std::function<std::vector<std::uint32_t>(const std::vector<std::uint32_t>&)>& reference,
               const std::string& label) {
        SCOPED_TRACE(label + " on " + std::to_string(s.W) + "x" + std::to_string(s.H));
        const std::vector<std::uint32_t> px = RandomPixels(s.W, s.H, static_cast<std::uint32_t>(s.W * 131 + s.H));
        CImageEngine e;
        test::LoadAnySize(e, s.W, s.H, px);
        run(e);
        EXPECT_TRUE(SameImage(AllPixels(e), reference(px), s.W));
    }
};

// 1 forces one thread, 0 uses every core.
INSTANTIATE_TEST_SUITE_P(Threads, DirectionalBlursMatchReference, ::testing::Values(1, 0),
                         [](const ::testing::TestParamInfo<int>& i) { return i.param == 1 ? "OneThread" : "AllCores"; });

TEST_P(DirectionalBlursMatchReference, BlurMotion) {
    const img::ScopedMaxThreads threads(GetParam());
    for (const Size s : OracleSizes)
        for (const int direction : {0, 1, 2, 3, -6})
            for (const int nVal : {1, 3, 17, 200})
                Check(s, [&](CImageEngine& e) { fx::BlurMotion(e, nVal, direction); },
                      [&](const auto& px) { return test::oracle::BlurMotion(px, s.W, s.H, nVal, direction); },
                      "BlurMotion(" + std::to_string(nVal) + ", " + std::to_string(direction) + ")");
    for (const int direction : {0, 1, 2, 3})
        Check(LargeSize, [&](CImageEngine& e) { fx::BlurMotion(e, 6, direction); },
              [&](const auto& px) { return test::oracle::BlurMotion(px, LargeSize.W, LargeSize.H, 6, direction); },
              "BlurMotion(6, " + std::to_string(direction) + ")");
}

TEST_P(DirectionalBlursMatchReference, BlurZoom) {
    const img::ScopedMaxThreads threads(GetParam());
    for (const Size s : OracleSizes)
        for (const auto& centre : Centres(s))
            for (const int strength : {0, 1, 9, 80, -4}) {
                const int cx = centre.first, cy = centre.second;
                Check(s, [&](CImageEngine& e) { fx::BlurZoom(e, cx, cy, strength); },
                      [&](const auto& px) { return test::oracle::BlurZoom(px, s.W, s.H, cx, cy, strength); },
                      "BlurZoom(" + std::to_string(cx) + ", " + std::to_string(cy) + ", " + std::to_string(strength) + ")");
            }
    Check(LargeSize, [](CImageEngine& e) { fx::BlurZoom(e, 300, 170, 30); },
          [](const auto& px) { return test::oracle::BlurZoom(px, LargeSize.W, LargeSize.H, 300, 170, 30); },
          "BlurZoom(300, 170, 30)");
}

TEST_P(DirectionalBlursMatchReference, BlurRadial) {
    const img::ScopedMaxThreads threads(GetParam());
    // 360 and more make windows longer than their circles, so they wrap whole turns.
    for (const Size s : OracleSizes)
        for (const auto& centre : Centres(s))
            for (const int angle : {0, 3, 25, 90, 360, 1500, -40}) {
                const int cx = centre.first, cy = centre.second;
                Check(s, [&](CImageEngine& e) { fx::BlurRadial(e, cx, cy, angle); },
                      [&](const auto& px) { return test::oracle::BlurRadial(px, s.W, s.H, cx, cy, angle); },
                      "BlurRadial(" + std::to_string(cx) + ", " + std::to_string(cy) + ", " + std::to_string(angle) + ")");
            }
    Check(LargeSize, [](CImageEngine& e) { fx::BlurRadial(e, 240, 230, 25); },
          [](const auto& px) { return test::oracle::BlurRadial(px, LargeSize.W, LargeSize.H, 240, 230, 25); },
          "BlurRadial(240, 230, 25)");
}

}  // namespace
}  // namespace orv
