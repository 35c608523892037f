#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "effects/ArtisticEffects.h"
#include "effects/EffectMath.h"
#include "effects/Effects.h"
#include "engine/ImageEngine.h"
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

std::vector<std::uint32_t> Filled(int w, int h, std::uint32_t v) { return std::vector<std::uint32_t>(static_cast<std::size_t>(w) * h, v); }

using Op = std::function<void(CImageEngine&, int w, int h)>;

// ---------------------------------------------------------------- Glow

// Glow(1, 1, 1): each white pixel hands 765 * w[1] to its eight neighbours,
// and w[1] = 1/1530 makes that 0.49999999999999994, not 0.5. So two shared
// contributions truncate to 0; a neighbour needs three white pixels to light.
struct GlowSpotCase {
    const char* name;
    std::vector<std::pair<int, int>> whites;
    std::vector<std::pair<int, int>> lit;  // pixels that become (1, 1, 1)
};

class ArtisticGlowSpots : public ::testing::TestWithParam<GlowSpotCase> {};

TEST_P(ArtisticGlowSpots, OnlyPixelsWithEnoughWhiteNeighboursLight) {
    const GlowSpotCase& c = GetParam();
    constexpr int W = 10, H = 10;
    std::vector<std::uint32_t> px = Filled(W, H, Px(0, 0, 0));
    for (auto [x, y] : c.whites) px[static_cast<std::size_t>(y) * W + x] = Px(255, 255, 255);
    std::vector<std::uint32_t> expected = px;
    for (auto [x, y] : c.lit) expected[static_cast<std::size_t>(y) * W + x] = Px(1, 1, 1);
    CImageEngine e;
    oracle::LoadImage(e, W, H, px);
    fx::Glow(e, 1, 1, 1);
    EXPECT_EQ(AllPixels(e), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Worked, ArtisticGlowSpots,
    ::testing::Values(GlowSpotCase{"OneWhite", {{4, 4}}, {}},
                      GlowSpotCase{"TwoAdjacentWhites", {{4, 4}, {5, 4}}, {}},
                      GlowSpotCase{"ThreeWhitesInARow", {{3, 4}, {4, 4}, {5, 4}}, {{4, 3}, {4, 5}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ArtisticGlow, ContributionsAddUpColumnByColumn) {
    // A dark centre among eight bright neighbours, Glow(100, 1, 2): added
    // column by column, top to bottom, the eight shares truncate to 4; row by
    // row, right to left or bottom to top they truncate to 3.
    auto bright = [](std::uint32_t sum) { return Px(sum - sum / 3 - (sum + 1) / 3, (sum + 1) / 3, sum / 3); };
    const std::vector<std::uint32_t> px = {
        bright(607), bright(723), bright(765),  // row 0: x = 0, 1, 2
        bright(306), Px(0, 0, 0), bright(630),  // row 1
        bright(483), bright(312), bright(764),  // row 2
    };
    CImageEngine e;
    oracle::LoadImage(e, 3, 3, px);
    fx::Glow(e, 100, 1, 2);
    EXPECT_EQ(PixelAt(e, 1, 1), Px(4, 4, 4));
}

TEST(ArtisticGlow, LevelAboveEveryChannelOnlyMakesOpaque) {
    const std::vector<std::uint32_t> px = oracle::RandomPixels(13, 9, 3);
    std::vector<std::uint32_t> expected = px;
    for (auto& p : expected) p |= 0xFF000000u;
    CImageEngine e;
    oracle::LoadImage(e, 13, 9, px);
    fx::Glow(e, 256, 3, 5);
    EXPECT_EQ(AllPixels(e), expected);
}

// ---------------------------------------------------------------- Glow with radii past the image

constexpr std::int32_t Max32 = 2147483647;

// Glow as the plain loop computes it, for any radius: the normalising sum
// over the whole radius, term by term; then every bright pixel, columns
// outer and rows inner, lights the targets (i outer, j inner) that lie in the
// image, the only ones the plain loop does not skip.
std::vector<std::uint32_t> PlainGlow(const std::vector<std::uint32_t>& src, int w, int h, int level, int radius,
                                     int intensity) {
    const double f = static_cast<double>(intensity - 1) / radius;
    double sum = 0;
    for (std::int64_t d = 0; d <= radius; ++d) sum += 1.0 / (static_cast<double>(d) * f + 1.0);
    auto weight = [&](int d) { return 1.0 / (d * f + 1.0) * ((1.0 / (sum * 765.0)) * intensity); };
    std::vector<double> acc(src.size(), 0.0);
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y) {
            const std::uint32_t p = src[static_cast<std::size_t>(y) * w + x];
            if (static_cast<int>(fx::Red(p)) < level || static_cast<int>(fx::Green(p)) < level ||
                static_cast<int>(fx::Blue(p)) < level)
                continue;
            const int v = static_cast<int>(fx::Red(p) + fx::Green(p) + fx::Blue(p));
            for (int i = std::max(-radius, -x); i <= std::min(radius, w - 1 - x); ++i)
                for (int j = std::max(-radius, -y); j <= std::min(radius, h - 1 - y); ++j) {
                    const int d = fx::Trunc(std::sqrt(static_cast<double>(i * i + j * j)));
                    if (d < 1 || d > radius) continue;
                    acc[static_cast<std::size_t>(y + j) * w + (x + i)] += v * weight(d);
                }
        }
    std::vector<std::uint32_t> out(src.size());
    for (std::size_t k = 0; k < src.size(); ++k) {
        const int g = fx::Trunc(acc[k]);
        auto add = [g](std::uint32_t c) { return static_cast<std::uint32_t>(std::min(255, static_cast<int>(c) + g)); };
        out[k] = fx::Opaque(add(fx::Red(src[k])), add(fx::Green(src[k])), add(fx::Blue(src[k])));
    }
    return out;
}

double PlainFalloffSum(std::int32_t radius, std::int32_t intensity) {
    const double f = static_cast<double>(intensity - 1) / radius;
    double sum = 0;
    for (std::int64_t d = 0; d <= radius; ++d) sum += 1.0 / (static_cast<double>(d) * f + 1.0);
    return sum;
}

// The exact sum takes the additions a block at a time while the partial sum
// stays in one binade: bit for bit the plain loop's, across many binades
// (intensity 1: every term 1; 2: terms from 1 to 1/2) and few (steep falloffs).
TEST(ArtisticGlow, FalloffSumInBlocksIsThePlainSum) {
    for (std::int32_t radius : {70000, (1 << 20) + 3, 4000037})
        for (std::int32_t intensity : {1, 2, 3, 77, 40000, radius + 1, Max32}) {
            SCOPED_TRACE(testing::Message() << "radius " << radius << ", intensity " << intensity);
            EXPECT_EQ(fx::GlowFalloffSumInOrder(radius, intensity), PlainFalloffSum(radius, intensity));
        }
}

// Past a million terms the normalising sum is only bracketed; the interval
// must hold the sum the plain loop adds up, and stay narrow.
TEST(ArtisticGlow, FalloffSumIntervalHoldsThePlainSum) {
    for (std::int32_t radius : {1000, (1 << 20) - 1, (1 << 20) + 3, 5000017})
        for (std::int32_t intensity : {1, 2, 77, 40000, Max32}) {
            SCOPED_TRACE(testing::Message() << "radius " << radius << ", intensity " << intensity);
            const double plain = PlainFalloffSum(radius, intensity);
            const fx::GlowSum s = fx::GlowFalloffSum(radius, intensity);
            EXPECT_LE(s.Lo, plain);
            EXPECT_GE(s.Hi, plain);
            EXPECT_LE(s.Hi - s.Lo, plain * 1e-8);
            if (radius < (1 << 20) || intensity == 1) {
                EXPECT_EQ(s.Lo, s.Hi);
            }
        }
}

TEST(ArtisticGlow, RadiiBeyondAMillionMatchThePlainLoop) {
    const int sizes[][2] = {{1, 1}, {6, 4}, {3, 9}};
    for (auto [w, h] : sizes)
        for (std::int32_t radius : {(1 << 20) + 5, 3000001})
            for (std::int32_t intensity : {2000, 30000, 300000}) {
                SCOPED_TRACE(testing::Message() << w << " x " << h << ", radius " << radius << ", intensity " << intensity);
                const std::vector<std::uint32_t> px = oracle::RandomPixels(w, h, static_cast<std::uint32_t>(w + intensity));
                CImageEngine e;
                oracle::LoadImage(e, w, h, px);
                fx::Glow(e, 60, radius, intensity);
                EXPECT_EQ(AllPixels(e), PlainGlow(px, w, h, 60, radius, intensity));
            }
}

// An interval too wide to decide some pixel: the exact sum settles it.
TEST(ArtisticGlow, UndecidedIntervalFallsBackToTheExactSum) {
    constexpr int W = 7, H = 5, Radius = 30, Intensity = 12;
    const std::vector<std::uint32_t> px = oracle::RandomPixels(W, H, 77);
    const double s = PlainFalloffSum(Radius, Intensity);
    auto pass = [&](fx::GlowSum sum) {
        std::vector<std::uint32_t> out(px.size());
        fx::GlowPass(px.data(), out.data(), W, H, 40, Radius, Intensity, sum);
        return out;
    };
    // Half and twice the sum give visibly different glows...
    ASSERT_NE(pass({s / 2, s / 2}), pass({2 * s, 2 * s}));
    // ...so that interval decides nothing, and the result is the plain one.
    std::vector<std::uint32_t> plain(px.size());
    oracle::GlowPass(px.data(), plain.data(), W, H, 40, Radius, Intensity);
    EXPECT_EQ(pass({s / 2, 2 * s}), plain);
    EXPECT_EQ(pass({s, s}), plain);
}

// The largest radii, where the plain sum has up to 2^31 terms. With the
// steepest falloff (Intensity 2^31 - 1: f of 1 or 2, S a dozen or two) one
// white pixel lights every other pixel of a small image to white; with the
// flattest (f about 1 / R, S about R ln 2) its light, spread over the whole
// radius, stays far below one step.
TEST(ArtisticGlow, LargestRadii) {
    constexpr int W = 5, H = 4;
    std::vector<std::uint32_t> px = Filled(W, H, Px(0, 0, 0, 100));
    px[2 * W + 1] = Px(255, 255, 255);
    std::vector<std::uint32_t> white = Filled(W, H, Px(255, 255, 255));
    std::vector<std::uint32_t> dark = Filled(W, H, Px(0, 0, 0));
    dark[2 * W + 1] = Px(255, 255, 255);
    for (std::int32_t radius : {1 << 30, Max32}) {
        for (const auto& [intensity, expected] : {std::pair{Max32, white}, std::pair{2, dark}, std::pair{1, dark}}) {
            SCOPED_TRACE(testing::Message() << "radius " << radius << ", intensity " << intensity);
            CImageEngine e;
            oracle::LoadImage(e, W, H, px);
            fx::Glow(e, 255, radius, intensity);
            EXPECT_EQ(AllPixels(e), expected);
        }
        // GlowingEdge: the edge pass leaves the white pixel alone in black
        // (its neighbours go negative), then the same glow.
        CImageEngine e;
        oracle::LoadImage(e, W, H, px);
        fx::GlowingEdge(e, 255, radius, Max32);
        EXPECT_EQ(AllPixels(e), white) << "radius " << radius;
    }
}

// ---------------------------------------------------------------- GlowingEdge

TEST(ArtisticGlowingEdge, RejectedGlowLeavesTheEdgeImage) {
    // 8 x centre minus the eight neighbours, clamped: on a flat background
    // only the odd pixel survives; its neighbours go negative and clamp to 0.
    constexpr int W = 8, H = 8;
    std::vector<std::uint32_t> px = Filled(W, H, Px(10, 20, 30));
    px[3 * W + 3] = Px(40, 60, 255, 90);
    std::vector<std::uint32_t> expected = Filled(W, H, Px(0, 0, 0));
    expected[3 * W + 3] = Px(240, 255, 255);  // 8 x 40 - 8 x 10, 320 and 1800 clamped
    CImageEngine e;
    oracle::LoadImage(e, W, H, px);
    fx::GlowingEdge(e, 0, 5, 5);
    EXPECT_EQ(AllPixels(e), expected);
}

// ---------------------------------------------------------------- SoftFocus

// SoftFocus(1, 10, 5) around (20, 20) on black with lone white pixels: a
// blurred white pixel keeps 255 c / (8 + c) of itself, c its centre weight.
struct FocusDistanceCase {
    int x, y;  // the white pixel
    int distance;
    std::uint32_t value;
};

TEST(ArtisticSoftFocus, CentreWeightFollowsTheDistance) {
    const FocusDistanceCase cases[] = {
        {29, 20, 9, 255},  // sharp zone: unchanged
        {20, 30, 10, 141}, // c = 2 R2 = 10: 2550 / 18
        {6, 20, 14, 69},   // c = trunc((5 - 0.8 x 4) x 2) = 3: 765 / 11
        {20, 5, 15, 51},   // outside: plain kernel, 510 / 10
    };
    constexpr int W = 41, H = 41;
    std::vector<std::uint32_t> px = Filled(W, H, Px(0, 0, 0));
    for (const auto& c : cases) px[static_cast<std::size_t>(c.y) * W + c.x] = Px(255, 255, 255);
    CImageEngine e;
    oracle::LoadImage(e, W, H, px);
    fx::SoftFocus(e, 1, 10, 5, 20, 20);
    for (const auto& c : cases)
        EXPECT_EQ(PixelAt(e, c.x, c.y), Px(c.value, c.value, c.value)) << "distance " << c.distance;
}

// Every SoftFocus pass is the same map of the image, so the passes end where
// one gives back its input. Around that pass and far beyond it the result
// must be the plain loop's, the largest nVal included.
TEST(ArtisticSoftFocus, PassesEndWhereTheImageSettles) {
    const struct {
        int w, h, r1, r2, x, y;
    } rows[] = {{6, 5, 1, 1, 2, 2}, {9, 4, 2, 3, 0, 0}, {5, 7, 1, 2, -3, 20}, {1, 1, 1, 1, 0, 0}, {4, 1, 1, 1, 0, 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.w << " x " << row.h << ", R1 " << row.r1 << ", R2 " << row.r2);
        const std::vector<std::uint32_t> px = oracle::RandomPixels(row.w, row.h, static_cast<std::uint32_t>(row.w * 7 + row.h));
        auto plain = [&](int passes) {
            CImageEngine e;
            oracle::LoadImage(e, row.w, row.h, px);
            oracle::SoftFocus(e, passes, row.r1, row.r2, row.x, row.y);
            return AllPixels(e);
        };
        // The first pass that changes nothing, one plain pass at a time.
        CImageEngine stepping;
        oracle::LoadImage(stepping, row.w, row.h, px);
        int settle = 0;
        for (std::vector<std::uint32_t> before = AllPixels(stepping); settle < 5000;) {
            oracle::SoftFocus(stepping, 1, row.r1, row.r2, row.x, row.y);
            ++settle;
            std::vector<std::uint32_t> after = AllPixels(stepping);
            if (after == before) break;
            before = std::move(after);
        }
        ASSERT_LT(settle, 5000);
        for (int passes : {1, 2, settle - 1, settle, settle + 1, settle + 2, 2 * settle + 3, Max32}) {
            if (passes < 1) continue;
            CImageEngine e;
            oracle::LoadImage(e, row.w, row.h, px);
            fx::SoftFocus(e, passes, row.r1, row.r2, row.x, row.y);
            // Past the settling pass the plain loop's image stays as it is.
            EXPECT_EQ(AllPixels(e), plain(std::min(passes, settle))) << passes << " passes, settled after " << settle;
        }
    }
}

// ---------------------------------------------------------------- FocalBW

TEST(ArtisticFocalBW, ZeroRadiiGreyEverything) {
    const std::vector<std::uint32_t> px = {Px(255, 0, 0), Px(0, 255, 0), Px(0, 0, 255, 100),
                                           Px(10, 200, 30, 0), Px(43, 43, 43), Px(4, 131, 6)};
    // trunc((0.0721 B + 0.2125 R) + 0.7154 G). Summed in another order, grey
    // 43 comes out 42 and (4, 131, 6) 94.
    const std::vector<std::uint32_t> expected = {Px(54, 54, 54), Px(182, 182, 182), Px(18, 18, 18),
                                                 Px(147, 147, 147), Px(43, 43, 43), Px(95, 95, 95)};
    CImageEngine e;
    oracle::LoadImage(e, 3, 2, px);
    fx::FocalBW(e, 0, 0, 1, 1);
    EXPECT_EQ(AllPixels(e), expected);
}

TEST(ArtisticFocalBW, RingFadesLinearlyIntoGrey) {
    // Half-transparent red along a row, focus at its left end, R1 = 2, R2 = 4:
    // t = (d - 2) / 4, each channel trunc((54 - V) t + V).
    std::vector<std::uint32_t> px = Filled(8, 1, Px(255, 0, 0, 200));
    const std::vector<std::uint32_t> expected = {
        Px(255, 0, 0, 200), Px(255, 0, 0, 200),  // d < R1: untouched, alpha too
        Px(255, 0, 0), Px(204, 13, 13), Px(154, 27, 27), Px(104, 40, 40),
        Px(54, 54, 54), Px(54, 54, 54)};
    CImageEngine e;
    oracle::LoadImage(e, 8, 1, px);
    fx::FocalBW(e, 2, 4, 0, 0);
    EXPECT_EQ(AllPixels(e), expected);
}

TEST(ArtisticFocalBW, SharpZoneBeyondTheDiagonalChangesNothing) {
    const std::vector<std::uint32_t> px = oracle::RandomPixels(13, 7, 5);
    CImageEngine e;
    oracle::LoadImage(e, 13, 7, px);
    fx::FocalBW(e, 15, 3, 0, 0);  // the farthest pixel lies at distance 13
    EXPECT_EQ(AllPixels(e), px);
    EXPECT_TRUE(e.UndoEnable());
}

// ---------------------------------------------------------------- Aquarelle

TEST(ArtisticAquarelle, RadiusZeroAndNegativeSharpenTwice) {
    const std::vector<std::uint32_t> px = oracle::RandomPixels(11, 8, 9);
    CImageEngine expected;
    oracle::LoadImage(expected, 11, 8, px);
    for (int pass = 0; pass < 2; ++pass)
        expected.RunEffect([](const std::uint32_t* s, std::uint32_t* d, int w, int h) {
            oracle::KernelEverywhere(s, d, w, h, fx::SharpenKernel, 3);
        });
    for (int nVal : {0, -1, -7}) {
        CImageEngine e;
        oracle::LoadImage(e, 11, 8, px);
        fx::Aquarelle(e, nVal);
        EXPECT_EQ(AllPixels(e), AllPixels(expected)) << "nVal " << nVal;
    }
}

// ---------------------------------------------------------------- history and guards

using oracle::StepCase;

class ArtisticHistory : public ::testing::TestWithParam<StepCase> {};

TEST_P(ArtisticHistory, OneStepOrNone) { oracle::ExpectOneStepOrNone(GetParam(), 21); }

INSTANTIATE_TEST_SUITE_P(
    Effects, ArtisticHistory,
    ::testing::Values(
        StepCase{"Aquarelle", [](CImageEngine& e) { fx::Aquarelle(e, 1); }, true},
        StepCase{"Glow", [](CImageEngine& e) { fx::Glow(e, 100, 2, 3); }, true},
        StepCase{"GlowingEdgeWithGlow", [](CImageEngine& e) { fx::GlowingEdge(e, 20, 2, 3); }, true},
        StepCase{"GlowingEdgeWithoutGlow", [](CImageEngine& e) { fx::GlowingEdge(e, 1, 0, 3); }, true},
        StepCase{"SoftFocusThreePasses", [](CImageEngine& e) { fx::SoftFocus(e, 3, 1, 2, 4, 4); }, true},
        StepCase{"FocalBW", [](CImageEngine& e) { fx::FocalBW(e, 1, 2, 4, 4); }, true},
        StepCase{"GlowLevelZero", [](CImageEngine& e) { fx::Glow(e, 0, 2, 3); }, false},
        StepCase{"GlowRadiusZero", [](CImageEngine& e) { fx::Glow(e, 10, 0, 3); }, false},
        StepCase{"GlowIntensityZero", [](CImageEngine& e) { fx::Glow(e, 10, 2, 0); }, false},
        StepCase{"SoftFocusNoPass", [](CImageEngine& e) { fx::SoftFocus(e, 0, 1, 1, 4, 4); }, false},
        StepCase{"SoftFocusNoSharpZone", [](CImageEngine& e) { fx::SoftFocus(e, 1, 0, 1, 4, 4); }, false},
        StepCase{"SoftFocusNoRing", [](CImageEngine& e) { fx::SoftFocus(e, 1, 1, -2, 4, 4); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ArtisticNoImage, NothingHappens) {
    CImageEngine e;
    fx::Aquarelle(e, 1);
    fx::Glow(e, 1, 1, 1);
    fx::GlowingEdge(e, 1, 1, 1);
    fx::SoftFocus(e, 1, 1, 1, 0, 0);
    fx::FocalBW(e, 0, 0, 0, 0);
    EXPECT_EQ(e.Count, 0);
    EXPECT_EQ(e.CurrentImage(), nullptr);
}

// ---------------------------------------------------------------- against the plain versions

struct OracleCase {
    const char* name;
    Op fast;
    Op plain;
};

const std::pair<int, int> OracleSizes[] = {{1, 1}, {2, 3}, {5, 1}, {1, 6}, {7, 5}, {31, 17}, {96, 150}};

class ArtisticOracleMatch : public ::testing::TestWithParam<OracleCase> {};

TEST_P(ArtisticOracleMatch, SameBytesWithOneThreadAndMany) {
    const OracleCase& c = GetParam();
    for (int threads : {1, 0}) {
        img::ScopedMaxThreads cap(threads);
        std::uint32_t seed = 40;
        for (auto [w, h] : OracleSizes) {
            const std::vector<std::uint32_t> px = oracle::RandomPixels(w, h, ++seed);
            CImageEngine fast, plain;
            oracle::LoadImage(fast, w, h, px);
            oracle::LoadImage(plain, w, h, px);
            c.fast(fast, w, h);
            c.plain(plain, w, h);
            EXPECT_EQ(AllPixels(fast), AllPixels(plain)) << w << " x " << h << ", threads " << threads;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Effects, ArtisticOracleMatch,
    ::testing::Values(
        OracleCase{"GlowMidLevel", [](CImageEngine& e, int, int) { fx::Glow(e, 100, 3, 4); },
                   [](CImageEngine& e, int, int) { oracle::Glow(e, 100, 3, 4); }},
        OracleCase{"GlowSteepFalloff", [](CImageEngine& e, int, int) { fx::Glow(e, 50, 6, 40); },
                   [](CImageEngine& e, int, int) { oracle::Glow(e, 50, 6, 40); }},
        OracleCase{"GlowRadiusBeyondImage", [](CImageEngine& e, int, int) { fx::Glow(e, 1, 12, 2); },
                   [](CImageEngine& e, int, int) { oracle::Glow(e, 1, 12, 2); }},
        OracleCase{"GlowingEdge", [](CImageEngine& e, int, int) { fx::GlowingEdge(e, 30, 2, 5); },
                   [](CImageEngine& e, int, int) { oracle::GlowingEdge(e, 30, 2, 5); }},
        OracleCase{"SoftFocus", [](CImageEngine& e, int w, int h) { fx::SoftFocus(e, 2, 3, 4, w / 2, h / 3); },
                   [](CImageEngine& e, int w, int h) { oracle::SoftFocus(e, 2, 3, 4, w / 2, h / 3); }},
        OracleCase{"SoftFocusWideRingFocusOutside", [](CImageEngine& e, int, int) { fx::SoftFocus(e, 3, 2, 40, -5, 60); },
                   [](CImageEngine& e, int, int) { oracle::SoftFocus(e, 3, 2, 40, -5, 60); }},
        OracleCase{"FocalBW", [](CImageEngine& e, int w, int h) { fx::FocalBW(e, 3, 6, w / 3, h / 2); },
                   [](CImageEngine& e, int w, int h) { oracle::FocalBW(e, 3, 6, w / 3, h / 2); }},
        OracleCase{"FocalBWWideRing", [](CImageEngine& e, int w, int h) { fx::FocalBW(e, 1, 90, w, h); },
                   [](CImageEngine& e, int w, int h) { oracle::FocalBW(e, 1, 90, w, h); }},
        OracleCase{"FocalBWNegativeRing", [](CImageEngine& e, int w, int h) { fx::FocalBW(e, 4, -3, w / 2, h / 2); },
                   [](CImageEngine& e, int w, int h) { oracle::FocalBW(e, 4, -3, w / 2, h / 2); }},
        OracleCase{"Aquarelle1", [](CImageEngine& e, int, int) { fx::Aquarelle(e, 1); },
                   [](CImageEngine& e, int, int) { oracle::Aquarelle(e, 1); }},
        OracleCase{"Aquarelle2", [](CImageEngine& e, int, int) { fx::Aquarelle(e, 2); },
                   [](CImageEngine& e, int, int) { oracle::Aquarelle(e, 2); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orv
