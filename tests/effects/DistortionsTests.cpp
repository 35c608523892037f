/*
 * Tests the twirl, mosaic and diffuse effects, first on small images whose results can be worked
 * out by hand, then byte for byte against the plain versions in the oracle. Numbered gives each
 * pixel its own colour, so a moved pixel can be traced to its source. Diffuse draws from a shared
 * random generator, so tests that predict or repeat its result reseed before each run, and the
 * comparison also checks that both versions leave the generator in the same state. History and
 * missing images are covered between the two.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "effects/Effects.h"
#include "engine/ImageEngine.h"
#include "platform/crt/Crt.h"
#include "platform/imaging/Graphics.h"
#include "platform/imaging/Parallel.h"
#include "tests/TestSupport.h"
#include "tests/effects/ArtisticOracle.h"

namespace orv {
namespace {

using test::AllPixels;
using test::PixelAt;

constexpr std::uint32_t Px(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a = 255) {
    return a << 24 | r << 16 | g << 8 | b;
}

// Opaque pixels that are all different, so a moved pixel shows where it came from.
std::vector<std::uint32_t> Numbered(int w, int h) {
    // Pixel i gets (i + 1) x 0x010203, so the first two are 0xFF010203 and 0xFF020406. Up to 254
    // pixels the product stays below the alpha byte and the colours stay distinct; the largest
    // image built with it here has 200.
    std::vector<std::uint32_t> v(static_cast<std::size_t>(w) * h);
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = 0xFF000000u | static_cast<std::uint32_t>(i + 1) * 0x010203u;
    return v;
}

std::uint32_t Get(const std::vector<std::uint32_t>& px, int w, int x, int y) {
    return px[static_cast<std::size_t>(y) * w + x];
}

// ---------------------------------------------------------------- Twirl

TEST(DistortionsTwirl, CentrePixelStaysForEveryAngle) {
    // Even sides have no middle pixel; the one that must stay is (w / 2, h / 2), which is (5, 3)
    // for 10 x 6 and (0, 2) for 1 x 5.
    const std::pair<int, int> sizes[] = {{9, 7}, {10, 6}, {2, 2}, {1, 5}, {6, 1}};
    for (auto [w, h] : sizes)
        for (int nVal : {45, -90, 1000}) {
            const std::vector<std::uint32_t> px = Numbered(w, h);
            CImageEngine e;
            oracle::LoadImage(e, w, h, px);
            fx::Twirl(e, nVal);
            EXPECT_EQ(PixelAt(e, w / 2, h / 2), Get(px, w, w / 2, h / 2)) << w << " x " << h << ", " << nVal;
        }
}

TEST(DistortionsTwirl, PositionsOutsideTakeTheBackColour) {
    constexpr int W = 20, H = 10;
    // Not a multiple of 0x010203, so it cannot be confused with a colour of the numbered image.
    constexpr std::uint32_t Back = 0xFF123456u;
    const std::vector<std::uint32_t> px = Numbered(W, H);
    CImageEngine e;
    oracle::LoadImage(e, W, H, px);
    e.BitmapBackColor = Back;
    fx::Twirl(e, 90);
    const std::vector<std::uint32_t> out = AllPixels(e);
    // (0, 0) turns by the full 90 degrees to (15, -5); (19, 9) by 79 degrees to about (7, 14).
    EXPECT_EQ(Get(out, W, 0, 0), Back);
    EXPECT_EQ(Get(out, W, W - 1, H - 1), Back);
    const std::set<std::uint32_t> sources(px.begin(), px.end());
    // The effect copies whole pixels, so an output colour is either a source colour or Back, with
    // no blends in between.
    for (std::uint32_t p : out) EXPECT_TRUE(p == Back || sources.count(p) == 1) << std::hex << p;
}

TEST(DistortionsTwirl, SinglePixelImageKeepsItsPixel) {
    CImageEngine e;
    oracle::LoadImage(e, 1, 1, {Px(30, 60, 90)});
    fx::Twirl(e, 90);
    EXPECT_EQ(PixelAt(e, 0, 0), Px(30, 60, 90));
    // The image looks the same afterwards, yet a non-zero angle still records a step.
    EXPECT_TRUE(e.UndoEnable());
}

// ---------------------------------------------------------------- Mosaic

TEST(DistortionsMosaic, CentreColourCellsLeaveTheUncoveredStrips) {
    // Cells of 3 x 3 at 0, 3, 6 with centres 1, 4, 7; the cell at 9 would be
    // centred on 10, outside, so column 9 and row 9 keep their pixels.
    constexpr int W = 10, H = 10;
    const std::vector<std::uint32_t> px = Numbered(W, H);
    CImageEngine e;
    oracle::LoadImage(e, W, H, px);
    fx::Mosaic(e, 0, 1);
    const std::vector<std::uint32_t> out = AllPixels(e);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // x / 3 * 3 + 1 is the centre of the cell holding x: pixel (5, 8) takes the colour at
            // (4, 7).
            const std::uint32_t expected = x < 9 && y < 9 ? Get(px, W, x / 3 * 3 + 1, y / 3 * 3 + 1) : Get(px, W, x, y);
            EXPECT_EQ(Get(out, W, x, y), expected) << x << ", " << y;
        }
}

TEST(DistortionsMosaic, AverageCountsTheCentreTwice) {
    // Mosaic(1, 2): four 5 x 5 cells over 10 x 10, each (sum of 25 + centre) / 26.
    constexpr int W = 10, H = 10;
    std::vector<std::uint32_t> px(W * H, Px(10, 20, 30));
    px[2 * W + 2] = Px(36, 46, 56);  // centre of cell (0, 0) +26: (24 v + 2 (v + 26)) / 26 = v + 2
    px[0 * W + 5] = Px(36, 46, 56);  // corner of cell (1, 0) +26: v + 1
    px[7 * W + 7] = Px(23, 33, 43);  // centre of cell (1, 1) +13: v + 1
    CImageEngine e;
    oracle::LoadImage(e, W, H, px);
    fx::Mosaic(e, 1, 2);
    // Indexed by row, then column, so cell (1, 0) is cellColour[0][1]. The added 26 and 2 x 13
    // divide evenly by 26, which leaves no rounding to account for.
    const std::uint32_t cellColour[2][2] = {{Px(12, 22, 32), Px(11, 21, 31)}, {Px(10, 20, 30), Px(11, 21, 31)}};
    const std::vector<std::uint32_t> out = AllPixels(e);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) EXPECT_EQ(Get(out, W, x, y), cellColour[y / 5][x / 5]) << x << ", " << y;
}

TEST(DistortionsMosaic, SemiTransparentCentreBlendsOverItsCell) {
    constexpr int W = 6, H = 6;
    constexpr std::uint32_t Base = Px(200, 100, 50), Half = Px(0, 40, 255, 128), Clear = Px(9, 9, 9, 0);
    std::vector<std::uint32_t> px(W * H, Base);
    px[1 * W + 1] = Half;   // cell at (0, 0)
    px[1 * W + 4] = Clear;  // cell at (3, 0): a transparent colour paints nothing
    CImageEngine e;
    oracle::LoadImage(e, W, H, px);
    fx::Mosaic(e, 0, 1);
    const std::vector<std::uint32_t> out = AllPixels(e);
    // The cell's own centre is blended as well: at (1, 1) Half is painted over Half, not over the
    // base colour.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(Get(out, W, x, y), img::BlendSourceOver(Half, Get(px, W, x, y))) << x << ", " << y;
    for (int y = 0; y < 3; ++y)
        for (int x = 3; x < 6; ++x) EXPECT_EQ(Get(out, W, x, y), Get(px, W, x, y)) << x << ", " << y;
    EXPECT_EQ(Get(out, W, 4, 4), Base);
}

// ---------------------------------------------------------------- Diffuse

TEST(DistortionsDiffuse, SameSeedSameImage) {
    const std::vector<std::uint32_t> px = oracle::RandomPixels(23, 17, 8);
    std::vector<std::uint32_t> results[2];
    for (auto& result : results) {
        CImageEngine e;
        oracle::LoadImage(e, 23, 17, px);
        // Seeded right before the effect, so both runs begin with the same draw.
        crt::SeedRand(1);
        fx::Diffuse(e, 2);
        result = AllPixels(e);
    }
    EXPECT_EQ(results[0], results[1]);
    EXPECT_NE(results[0], px);
}

TEST(DistortionsDiffuse, OffsetsComeFromTheDrawsColumnByColumn) {
    constexpr int W = 3, H = 2;
    const std::vector<std::uint32_t> px = Numbered(W, H);
    crt::SeedRand(99);
    std::vector<int> draws(2 * W * H + 1);
    // One value more than the 12 that six pixels use; the last is what the generator must return
    // next once Diffuse is done.
    for (int& d : draws) d = crt::Rand();
    // Diffuse(1): trunc(r x 3 / 32767) - 1, so the cut points lie at 10923,
    // 21845 and 32767 (the last reaches two pixels).
    auto offset = [](int r) { return r < 10923 ? -1 : r < 21845 ? 0 : r < 32767 ? 1 : 2; };
    std::vector<std::uint32_t> expected(px.size());
    int k = 0;
    // Draws are used column by column, the x offset before the y offset: (1, 0) is the third pixel
    // visited and takes draws 4 and 5. Swapping the loops would hand the pixels other offsets.
    for (int x = 0; x < W; ++x)
        for (int y = 0; y < H; ++y, k += 2) {
            // Positions past an edge are pulled back to it: x = 2 with offset 2 asks for column 4
            // and reads column 2.
            const int sx = std::clamp(x + offset(draws[k]), 0, W - 1);
            const int sy = std::clamp(y + offset(draws[k + 1]), 0, H - 1);
            expected[static_cast<std::size_t>(y) * W + x] = Get(px, W, sx, sy);
        }
    CImageEngine e;
    oracle::LoadImage(e, W, H, px);
    crt::SeedRand(99);
    fx::Diffuse(e, 1);
    EXPECT_EQ(AllPixels(e), expected);
    EXPECT_EQ(crt::Rand(), draws.back()) << "Diffuse must draw exactly two values per pixel";
}

// ---------------------------------------------------------------- history and guards

using oracle::StepCase;

class DistortionsHistory : public ::testing::TestWithParam<StepCase> {};

TEST_P(DistortionsHistory, OneStepOrNone) { oracle::ExpectOneStepOrNone(GetParam(), 31); }

// The last field tells whether a history step is expected. A strength of zero cancels each effect,
// and so does a negative one for Mosaic and Diffuse; Twirl has no such case because a negative
// angle is a real turn.
INSTANTIATE_TEST_SUITE_P(
    Effects, DistortionsHistory,
    ::testing::Values(StepCase{"Twirl", [](CImageEngine& e) { fx::Twirl(e, 60); }, true},
                      StepCase{"MosaicCentre", [](CImageEngine& e) { fx::Mosaic(e, 0, 1); }, true},
                      StepCase{"MosaicAverage", [](CImageEngine& e) { fx::Mosaic(e, 3, 1); }, true},
                      StepCase{"Diffuse", [](CImageEngine& e) { fx::Diffuse(e, 1); }, true},
                      StepCase{"TwirlZero", [](CImageEngine& e) { fx::Twirl(e, 0); }, false},
                      StepCase{"MosaicZero", [](CImageEngine& e) { fx::Mosaic(e, 0, 0); }, false},
                      StepCase{"MosaicNegative", [](CImageEngine& e) { fx::Mosaic(e, 1, -2); }, false},
                      StepCase{"DiffuseZero", [](CImageEngine& e) { fx::Diffuse(e, 0); }, false},
                      StepCase{"DiffuseNegative", [](CImageEngine& e) { fx::Diffuse(e, -4); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

// These arguments would change an image, so it is the absence of one that stops the effects; no
// history entry may appear either.
TEST(DistortionsNoImage, NothingHappens) {
    CImageEngine e;
    fx::Twirl(e, 30);
    fx::Mosaic(e, 1, 1);
    fx::Diffuse(e, 1);
    EXPECT_EQ(e.Count, 0);
    EXPECT_EQ(e.CurrentImage(), nullptr);
}

// ---------------------------------------------------------------- against the plain versions

struct OracleCase {
    const char* name;
    // Must be given the same arguments as plain, or the comparison means nothing.
    std::function<void(CImageEngine&)> fast;
    std::function<void(CImageEngine&)> plain;
};

const std::pair<int, int> OracleSizes[] = {{1, 1}, {2, 3}, {5, 1}, {1, 6}, {7, 5}, {31, 17}, {90, 160}, {300, 400}};

class DistortionsOracleMatch : public ::testing::TestWithParam<OracleCase> {};

TEST_P(DistortionsOracleMatch, SameBytesWithOneThreadAndMany) {
    const OracleCase& c = GetParam();
    for (int threads : {1, 0}) {
        img::ScopedMaxThreads cap(threads);
        // Restarts for each thread count, so both rounds use the images and random sequences of
        // seeds 71 to 78.
        std::uint32_t seed = 70;
        for (auto [w, h] : OracleSizes) {
            const std::vector<std::uint32_t> px = oracle::RandomPixels(w, h, ++seed);
            CImageEngine fast, plain;
            oracle::LoadImage(fast, w, h, px);
            oracle::LoadImage(plain, w, h, px);
            // Twirl shows this colour where it reads outside the image, so both engines need the
            // same one.
            fast.BitmapBackColor = plain.BitmapBackColor = 0xFF204060u;
            crt::SeedRand(seed);
            c.fast(fast);
            // The next draw stands for the generator's state: it exposes a fast version that
            // consumes more or fewer values than the plain one even when the pixels agree.
            const int nextFast = crt::Rand();
            crt::SeedRand(seed);
            c.plain(plain);
            EXPECT_EQ(crt::Rand(), nextFast) << "generator left in another state";
            EXPECT_EQ(AllPixels(fast), AllPixels(plain)) << w << " x " << h << ", threads " << threads;
        }
    }
}

// Mosaic size 3 makes cells of 7 x 7 and size 20 cells of 41 x 41, larger than the first six
// images, whose cell centre then falls outside. 1440 degrees is four full turns at the far corner.
INSTANTIATE_TEST_SUITE_P(
    Effects, DistortionsOracleMatch,
    ::testing::Values(
        OracleCase{"Twirl90", [](CImageEngine& e) { fx::Twirl(e, 90); }, [](CImageEngine& e) { oracle::Twirl(e, 90); }},
        OracleCase{"TwirlBackwards", [](CImageEngine& e) { fx::Twirl(e, -200); }, [](CImageEngine& e) { oracle::Twirl(e, -200); }},
        OracleCase{"TwirlManyTurns", [](CImageEngine& e) { fx::Twirl(e, 1440); }, [](CImageEngine& e) { oracle::Twirl(e, 1440); }},
        OracleCase{"MosaicCentre", [](CImageEngine& e) { fx::Mosaic(e, 0, 1); }, [](CImageEngine& e) { oracle::Mosaic(e, 0, 1); }},
        OracleCase{"MosaicAverage", [](CImageEngine& e) { fx::Mosaic(e, 1, 1); }, [](CImageEngine& e) { oracle::Mosaic(e, 1, 1); }},
        OracleCase{"MosaicLargeCells", [](CImageEngine& e) { fx::Mosaic(e, -4, 3); }, [](CImageEngine& e) { oracle::Mosaic(e, -4, 3); }},
        OracleCase{"MosaicCellsBeyondImage", [](CImageEngine& e) { fx::Mosaic(e, 1, 20); },
                   [](CImageEngine& e) { oracle::Mosaic(e, 1, 20); }},
        OracleCase{"Diffuse1", [](CImageEngine& e) { fx::Diffuse(e, 1); }, [](CImageEngine& e) { oracle::Diffuse(e, 1); }},
        OracleCase{"Diffuse4", [](CImageEngine& e) { fx::Diffuse(e, 4); }, [](CImageEngine& e) { oracle::Diffuse(e, 4); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orv
