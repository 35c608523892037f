/*
 * Runs the colour effects on images held in a CImageEngine and compares the resulting pixels with
 * expected ones. Those come from three sources: pixels worked out by hand, per-pixel formulas
 * written without tables, and, for noise, draws replayed from the shared generator. The engine's
 * history counter is checked too: a loaded image counts as one entry, an accepted effect makes it
 * two, and a rejected one leaves it at one. Noise takes its draws from a single shared sequence,
 * so tests that compare its output call crt::SeedRand immediately before the effect. The last
 * tests repeat effects under different instruction sets and thread counts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "effects/EffectMath.h"
#include "effects/Effects.h"
#include "engine/ImageEngine.h"
#include "platform/crt/Crt.h"
#include "platform/crt/Simd.h"
#include "platform/imaging/Bitmap.h"
#include "platform/imaging/Parallel.h"
#include "tests/TestSupport.h"

namespace orv {
namespace {

using test::AllPixels;

// The generator is local and seeded on each call, so equal arguments give equal pixels and a
// reported pixel index can be reproduced.
std::vector<std::uint32_t> RandomPixels(std::size_t n, std::uint32_t seed) {
    std::mt19937 gen(seed);
    std::vector<std::uint32_t> v(n);
    for (auto& p : v) p = gen();  // random alpha too: every effect must force it to 255
    return v;
}

// Packs alpha into the top byte, then red, green and blue: Px(10, 20, 30, 0x80) is 0x800A141E. The
// arguments are not masked, so a value above 255 would spill into the neighbouring channel.
constexpr std::uint32_t Px(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a = 255) {
    return a << 24 | r << 16 | g << 8 | b;
}

using Op = std::function<void(CImageEngine&)>;

// ---------------------------------------------------------------- worked pixels

struct PixelCase {
    // Becomes part of the test's name through the lambda that ends the instantiation. GoogleTest
    // therefore needs it to be unique in the list and made only of letters, digits and
    // underscores.
    const char* name;
    Op op;
    std::uint32_t in;
    // Has alpha 255 in every case, whatever alpha the input carries, because an accepted effect
    // makes the pixel opaque.
    std::uint32_t out;
};

class ColourPixel : public ::testing::TestWithParam<PixelCase> {};

// The image is a single pixel, so the effect's whole output is compared with one value. Count is 2
// because loading made the first entry and the effect must add exactly one more.
TEST_P(ColourPixel, MapsPixelAndAddsOneHistoryStep) {
    const PixelCase& c = GetParam();
    CImageEngine e;
    test::LoadAnySize(e, 1, 1, {c.in});
    c.op(e);
    EXPECT_EQ(AllPixels(e)[0], c.out) << std::hex << "got 0x" << AllPixels(e)[0] << " want 0x" << c.out;
    EXPECT_EQ(e.Count, 2);
    EXPECT_TRUE(e.UndoEnable());
}

// The six channel values all differ, so swapped inks or swapped channels cannot produce the
// expected pixel by chance.
const std::uint32_t Ink1 = Px(0xAA, 0xBB, 0xCC), Ink2 = Px(0x11, 0x22, 0x33);

// Where no working is given, the formulas in FormulaCases give it. For Contrast200, c = 2 and the
// offset is trunc(-1 x 127) = -127, so 100 becomes 200 - 127 = 73, 127 stays 127, and 200 becomes
// 273, which clamps to 255.
INSTANTIATE_TEST_SUITE_P(
    Worked, ColourPixel,
    ::testing::Values(
        // Luma is trunc((0.2125 R + 0.7154 G) + 0.0721 B).
        PixelCase{"DesaturateRed", [](CImageEngine& e) { fx::Desaturate(e); }, Px(255, 0, 0), Px(54, 54, 54)},
        PixelCase{"DesaturateGreen", [](CImageEngine& e) { fx::Desaturate(e); }, Px(0, 255, 0), Px(182, 182, 182)},
        PixelCase{"DesaturateBlue", [](CImageEngine& e) { fx::Desaturate(e); }, Px(0, 0, 255), Px(18, 18, 18)},
        // Left to right matters: (0.2125 x 43 + 0.7154 x 43) + 0.0721 x 43 is
        // just below 43, and (18, 4, 254) reaches 25 only in this order.
        PixelCase{"DesaturateGrey43", [](CImageEngine& e) { fx::Desaturate(e); }, Px(43, 43, 43), Px(42, 42, 42)},
        PixelCase{"DesaturateSumOrder", [](CImageEngine& e) { fx::Desaturate(e); }, Px(18, 4, 254), Px(25, 25, 25)},
        PixelCase{"DesaturateWhite", [](CImageEngine& e) { fx::Desaturate(e); }, Px(255, 255, 255), Px(255, 255, 255)},
        // 2.125 + 14.308 + 2.163 = 18.596; a transparent pixel comes out opaque.
        PixelCase{"DesaturateTransparent", [](CImageEngine& e) { fx::Desaturate(e); }, Px(10, 20, 30, 0), Px(18, 18, 18)},
        PixelCase{"Saturate0IsLuma", [](CImageEngine& e) { fx::Saturate(e, 0); }, Px(255, 0, 0), Px(54, 54, 54)},
        PixelCase{"Saturate100KeepsColour", [](CImageEngine& e) { fx::Saturate(e, 100); }, Px(10, 20, 30, 0x80), Px(10, 20, 30)},
        // Y = 132, s = 2, base = trunc(132 x -1) = -132.
        PixelCase{"Saturate200", [](CImageEngine& e) { fx::Saturate(e, 200); }, Px(100, 150, 50), Px(68, 168, 0)},
        // Y = 54, s = -1, base = 108: red crosses the grey to the other side.
        PixelCase{"SaturateMinus100", [](CImageEngine& e) { fx::Saturate(e, -100); }, Px(255, 0, 0), Px(0, 108, 108)},
        PixelCase{"Contrast0", [](CImageEngine& e) { fx::Contrast(e, 0); }, Px(0, 200, 255), Px(127, 127, 127)},
        PixelCase{"Contrast100", [](CImageEngine& e) { fx::Contrast(e, 100); }, Px(0, 200, 255, 3), Px(0, 200, 255)},
        // c = 0.5, off = trunc(63.5) = 63; 255 x 0.5 truncates to 127.
        PixelCase{"Contrast50", [](CImageEngine& e) { fx::Contrast(e, 50); }, Px(100, 0, 255), Px(113, 63, 190)},
        PixelCase{"Contrast200", [](CImageEngine& e) { fx::Contrast(e, 200); }, Px(100, 127, 200), Px(73, 127, 255)},
        PixelCase{"BrightnessExtremes", [](CImageEngine& e) { fx::Brightness(e, 300, 0, -300); }, Px(10, 20, 30), Px(255, 20, 0)},
        PixelCase{"BrightnessSmall", [](CImageEngine& e) { fx::Brightness(e, 5, -5, 10); }, Px(250, 3, 100), Px(255, 0, 110)},
        PixelCase{"BrightnessHuge", [](CImageEngine& e) {
            // 250 plus the largest 32-bit integer no longer fits in 32 bits. A sum that wrapped
            // would turn negative and clamp to 0, while the expected red is 255.
            fx::Brightness(e, std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min(), 0); },
            Px(250, 3, 100), Px(255, 0, 100)},
        PixelCase{"Temperature100", [](CImageEngine& e) { fx::Temperature(e, 100); }, Px(100, 50, 200), Px(200, 50, 0)},
        PixelCase{"Temperature100Clamps", [](CImageEngine& e) { fx::Temperature(e, 100); }, Px(200, 50, 200), Px(255, 50, 0)},
        PixelCase{"TemperatureMinus50", [](CImageEngine& e) { fx::Temperature(e, -50); }, Px(100, 50, 100), Px(50, 50, 150)},
        PixelCase{"Lightness0", [](CImageEngine& e) { fx::Lightness(e, 0, 0, 0); }, Px(255, 128, 1), Px(0, 0, 0)},
        PixelCase{"LightnessMixed", [](CImageEngine& e) { fx::Lightness(e, 50, 100, 200); }, Px(101, 77, 200), Px(50, 77, 255)},
        PixelCase{"Invert", [](CImageEngine& e) { fx::Invert(e); }, Px(10, 20, 30, 0), Px(245, 235, 225)},
        // m = div3(R + G + B): 302 / 3 = 100 is not above the level, 303 / 3 = 101 is.
        PixelCase{"MonochromeAbove", [](CImageEngine& e) { fx::Monochrome(e, 100, Ink1, Ink2); }, Px(100, 101, 102), Ink1},
        PixelCase{"MonochromeAtLevel", [](CImageEngine& e) { fx::Monochrome(e, 100, Ink1, Ink2); }, Px(100, 100, 102), Ink2},
        PixelCase{"Monochrome255", [](CImageEngine& e) { fx::Monochrome(e, 255, Ink1, Ink2); }, Px(255, 255, 255), Ink2},
        PixelCase{"MonochromeMinus1", [](CImageEngine& e) { fx::Monochrome(e, -1, Ink1, Ink2); }, Px(0, 0, 0), Ink1},
        // The black tint has no first segment: index i gives trunc(i x 255 / 256).
        PixelCase{"HueBlackTint", [](CImageEngine& e) { fx::Hue(e, 0, 0, 0); }, Px(100, 100, 100), Px(99, 99, 99)},
        PixelCase{"HueBlackTintWhite", [](CImageEngine& e) { fx::Hue(e, 0, 0, 0); }, Px(255, 255, 255), Px(254, 254, 254)},
        // Tint (30, 60, 90), m = 60: index 30 is halfway up the first segment,
        // index 158 halfway along the second (s = 98 / 196).
        PixelCase{"HueFirstSegment", [](CImageEngine& e) { fx::Hue(e, 30, 60, 90); }, Px(30, 30, 30), Px(15, 30, 45)},
        PixelCase{"HueSecondSegment", [](CImageEngine& e) { fx::Hue(e, 30, 60, 90); }, Px(158, 158, 158), Px(142, 157, 172)},
        // The index is div3 of the sum, not any one channel.
        PixelCase{"HueIndexIsMeanOfChannels", [](CImageEngine& e) { fx::Hue(e, 30, 60, 90); }, Px(0, 60, 32), Px(15, 30, 45)},
        PixelCase{"SepiaMidGrey", [](CImageEngine& e) { fx::Sepia(e); }, Px(128, 128, 128), Px(153, 128, 102)},
        PixelCase{"SepiaAtTint", [](CImageEngine& e) { fx::Sepia(e); }, Px(133, 134, 132), Px(160, 133, 107)},
        PixelCase{"SepiaWhite", [](CImageEngine& e) { fx::Sepia(e); }, Px(255, 255, 255), Px(254, 254, 253)},
        PixelCase{"SepiaBlack", [](CImageEngine& e) { fx::Sepia(e); }, Px(0, 0, 0, 0), Px(0, 0, 0)},
        PixelCase{"Gamma2", [](CImageEngine& e) { fx::Gamma(e, 2.0); }, Px(128, 0, 255), Px(64, 0, 255)},
        PixelCase{"GammaHalf", [](CImageEngine& e) { fx::Gamma(e, 0.5); }, Px(64, 0, 255), Px(127, 0, 255)},
        // 2^(log2 x) is not always x: level 1 lowers 7 and 13 by one.
        PixelCase{"Gamma1LowersSome", [](CImageEngine& e) { fx::Gamma(e, 1.0); }, Px(7, 13, 8), Px(6, 12, 8)},
        PixelCase{"Gamma1", [](CImageEngine& e) { fx::Gamma(e, 1.0); }, Px(1, 200, 255), Px(1, 200, 255)},
        // The smallest accepted level lifts 1 to 228; black and white stay.
        PixelCase{"GammaLowestLevel", [](CImageEngine& e) { fx::Gamma(e, 0.02); }, Px(1, 0, 255), Px(228, 0, 255)},
        PixelCase{"GammaHugeLevel", [](CImageEngine& e) { fx::Gamma(e, 1e6); }, Px(254, 0, 255), Px(0, 0, 255)},
        PixelCase{"GammaInfiniteLevelKeepsWhite", [](CImageEngine& e) { fx::Gamma(e, std::numeric_limits<double>::infinity()); },
                  Px(254, 1, 255), Px(0, 0, 255)}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- guards

struct GuardCase {
    const char* name;
    // Makes a call in which just one argument is out of range, so each case exercises one check on
    // its own.
    Op op;
};

class ColourGuard : public ::testing::TestWithParam<GuardCase> {};

// A rejected effect must leave the engine exactly as loading left it: one history entry, index 0
// current, nothing to undo and the pixels unchanged.
TEST_P(ColourGuard, RejectsWithoutHistoryStep) {
    CImageEngine e;
    // Both pixels have an alpha below 255, so even a pass that keeps the colours but makes the
    // pixels opaque would be noticed.
    const std::vector<std::uint32_t> before = {Px(10, 20, 30, 0x80), Px(200, 100, 0, 0)};
    test::LoadAnySize(e, 2, 1, before);
    GetParam().op(e);
    EXPECT_EQ(e.Count, 1);
    EXPECT_EQ(e.Current, 0);
    EXPECT_FALSE(e.UndoEnable());
    EXPECT_EQ(AllPixels(e), before);  // not even alpha is touched
}

// Most values lie one step outside a limit that is accepted elsewhere in these tests, such as 101
// against 100 or 256 against 255. NaN needs its own case because every ordered comparison with it
// is false, so a check of the form "level < minimum" would let it through.
INSTANTIATE_TEST_SUITE_P(
    OutOfRange, ColourGuard,
    ::testing::Values(GuardCase{"Temperature101", [](CImageEngine& e) { fx::Temperature(e, 101); }},
                      GuardCase{"TemperatureMinus101", [](CImageEngine& e) { fx::Temperature(e, -101); }},
                      GuardCase{"LightnessRed", [](CImageEngine& e) { fx::Lightness(e, -1, 100, 100); }},
                      GuardCase{"LightnessGreen", [](CImageEngine& e) { fx::Lightness(e, 100, -1, 100); }},
                      GuardCase{"LightnessBlue", [](CImageEngine& e) { fx::Lightness(e, 100, 100, -1); }},
                      GuardCase{"HueRedHigh", [](CImageEngine& e) { fx::Hue(e, 256, 0, 0); }},
                      GuardCase{"HueGreenLow", [](CImageEngine& e) { fx::Hue(e, 0, -1, 0); }},
                      GuardCase{"HueBlueHigh", [](CImageEngine& e) { fx::Hue(e, 0, 0, 256); }},
                      GuardCase{"Gamma001", [](CImageEngine& e) { fx::Gamma(e, 0.01); }},
                      GuardCase{"GammaNegative", [](CImageEngine& e) { fx::Gamma(e, -2.0); }},
                      GuardCase{"GammaNaN", [](CImageEngine& e) { fx::Gamma(e, std::nan("")); }}),
    [](const auto& info) { return std::string(info.param.name); });

// The edges of the accepted ranges, and the no-ops that still make a step.
TEST(ColourFrame, BoundaryValuesAndNoOpsStillMakeOneStep) {
    // Saturate at 100, Brightness with three zeros and Noise of amount 0 keep the colours as they
    // are. They must still record a step, so an early return for "nothing to change" would break
    // this test.
    const std::vector<Op> accepted = {
        [](CImageEngine& e) { fx::Temperature(e, 100); },     [](CImageEngine& e) { fx::Temperature(e, -100); },
        [](CImageEngine& e) { fx::Lightness(e, 0, 0, 0); },    [](CImageEngine& e) { fx::Lightness(e, 100, 100, 100); },
        [](CImageEngine& e) { fx::Hue(e, 255, 255, 255); },    [](CImageEngine& e) { fx::Hue(e, 0, 0, 0); },
        [](CImageEngine& e) { fx::Gamma(e, 0.02); },           [](CImageEngine& e) { fx::Saturate(e, 100); },
        [](CImageEngine& e) { fx::Brightness(e, 0, 0, 0); },   [](CImageEngine& e) { fx::Noise(e, 0, 0); }};
    // The operations carry no names, so the index in the failure message is the only way to find
    // the one that failed.
    for (std::size_t i = 0; i < accepted.size(); ++i) {
        // A new engine for each operation keeps Count at 2; with a shared one the steps would add
        // up.
        CImageEngine e;
        test::LoadAnySize(e, 2, 1, {Px(10, 20, 30, 0x80), Px(200, 100, 0, 0)});
        accepted[i](e);
        EXPECT_EQ(e.Count, 2) << "case " << i;
        EXPECT_TRUE(e.UndoEnable()) << "case " << i;
    }
}

// The engine is never loaded, so each effect has to return without creating an entry or an image.
// The arguments are all within the accepted ranges, which leaves the absent image as the only
// reason to do nothing.
TEST(ColourFrame, NothingHappensWithoutImage) {
    CImageEngine e;
    crt::SeedRand(5);
    fx::Desaturate(e);
    fx::Saturate(e, 50);
    fx::Contrast(e, 50);
    fx::Brightness(e, 1, 2, 3);
    fx::Temperature(e, 10);
    fx::Lightness(e, 50, 50, 50);
    fx::Noise(e, 1, 10);
    fx::Invert(e);
    fx::Monochrome(e, 10, Ink1, Ink2);
    fx::Hue(e, 1, 2, 3);
    fx::Sepia(e);
    fx::Gamma(e, 2.0);
    EXPECT_EQ(e.Count, 0);
    EXPECT_EQ(e.CurrentImage(), nullptr);
    // Noise drew nothing either.
    const int next = crt::Rand();
    // Restarting the sequence makes the next draw its first one. It equals the value drawn after
    // the effects only if none of them advanced the generator.
    crt::SeedRand(5);
    EXPECT_EQ(next, crt::Rand());
}

// ---------------------------------------------------------------- against the plain formulas

// The per-pixel formulas written out directly, with no tables: the effects'
// tables and luma products must give the same bytes on every pixel.
std::int32_t PlainLuma(std::uint32_t p) {
    // The sum is formed in double and truncated once at the end, so pure red gives 0.2125 x 255 =
    // 54.1875 and then 54. The terms must stay in this order, since regrouping them can move a sum
    // across a whole number and change the result by one.
    return fx::Trunc(0.2125 * fx::Red(p) + 0.7154 * fx::Green(p) + 0.0721 * fx::Blue(p));
}

struct FormulaCase {
    // Only labels failures, so unlike PixelCase's name it may repeat, as it does for the several
    // amounts of one effect.
    const char* name;
    Op op;
    // Takes the input pixel as loaded, with its random alpha, and returns the complete expected
    // pixel including alpha 255.
    std::function<std::uint32_t(std::uint32_t)> plain;
};

// Suits formulas that treat the three channels alike; anything that depends on the whole pixel,
// such as the luma, reaches f through its captures. f must return a value already limited to
// 0..255.
std::uint32_t Channels(std::uint32_t p, const std::function<std::uint32_t(std::uint32_t)>& f) {
    return fx::Opaque(f(fx::Red(p)), f(fx::Green(p)), f(fx::Blue(p)));
}

// The amount n is captured by value because the returned cases outlive the loops that create them.
// The inner lambdas may capture by reference, as they are used up within the call to Channels.
std::vector<FormulaCase> FormulaCases() {
    std::vector<FormulaCase> cases;
    cases.push_back({"Desaturate", [](CImageEngine& e) { fx::Desaturate(e); }, [](std::uint32_t p) {
                         const auto y = static_cast<std::uint32_t>(PlainLuma(p));
                         return fx::Opaque(y, y, y);
                     }});
    // The amounts include negative ones and ones far beyond 100, since both effects accept them.
    // The largest integer gives a factor of about 21 million, so a bright channel's product
    // exceeds 32 bits, and the effect must agree with fx::Trunc there as well.
    for (int n : {-250, -100, 0, 37, 100, 163, 250, 100000, std::numeric_limits<std::int32_t>::max()}) {
        cases.push_back({"Saturate", [n](CImageEngine& e) { fx::Saturate(e, n); }, [n](std::uint32_t p) {
                             // Each channel is moved along the line through the pixel's grey. With
                             // n = 37, pure red has y = 54 and base = trunc(54 x 0.63) = 34, so
                             // red becomes trunc(94.35 + 34) = 128 and green and blue become 34.
                             const double s = n * 0.01, k = 1.0 - s;
                             std::int32_t y = PlainLuma(p);
                             if (y > 255) y = 255;
                             // The grey share is truncated before the channel's share is added,
                             // and merging the two would change results. For grey 43 at n = 37, y
                             // is 42 and base is trunc(26.46) = 26, so the channel is trunc(15.91
                             // + 26) = 41, whereas one truncation of 42.37 would give 42.
                             const std::int32_t base = fx::Trunc(y * k);
                             return Channels(p, [&](std::uint32_t v) { return fx::Clamp255(fx::Trunc(v * s + base)); });
                         }});
        cases.push_back({"Contrast", [n](CImageEngine& e) { fx::Contrast(e, n); }, [n](std::uint32_t p) {
                             const double c = n * 0.01;
                             // Held in 64 bits so that the addition in the next statement cannot
                             // wrap for extreme amounts. Product and offset are truncated
                             // separately: at n = 37 the offset is trunc(80.01) = 80, and 255
                             // becomes trunc(94.35) + 80 = 174.
                             const std::int64_t off = fx::Trunc((1.0 - c) * 127.0);
                             return Channels(p, [&](std::uint32_t v) { return fx::Clamp255(fx::Trunc(v * c) + off); });
                         }});
    }
    // Stays within -100..100, because an amount outside is rejected and the untouched image would
    // not match the formula.
    for (int n : {-100, -33, 0, 1, 67, 100})
        cases.push_back({"Temperature", [n](CImageEngine& e) { fx::Temperature(e, n); }, [n](std::uint32_t p) {
                             // Red and blue are scaled in opposite directions and green is kept.
                             // At n = 67 a red of 101 becomes trunc(168.67) = 168 and a blue of
                             // 101 becomes trunc(33.33) = 33.
                             const double t = n * 0.01;
                             return fx::Opaque(fx::Clamp255(fx::Trunc(fx::Red(p) * (1.0 + t))), fx::Green(p),
                                               fx::Clamp255(fx::Trunc(fx::Blue(p) * (1.0 - t))));
                         }});
    cases.push_back({"Lightness", [](CImageEngine& e) { fx::Lightness(e, 33, 117, 1000); }, [](std::uint32_t p) {
                         // Needs only an upper limit, as neither the channel nor the percentage is
                         // negative here. At 1000 percent a blue of 26 gives 260 and is cut to
                         // 255.
                         auto f = [](std::uint32_t v, int n) { return std::min<std::uint32_t>(255, fx::Trunc(v * (n * 0.01))); };
                         return fx::Opaque(f(fx::Red(p), 33), f(fx::Green(p), 117), f(fx::Blue(p), 1000));
                     }});
    cases.push_back({"Brightness", [](CImageEngine& e) { fx::Brightness(e, -77, 13, 200); }, [](std::uint32_t p) {
                         // The cast to int keeps the subtraction signed, so a red of 10 gives -67
                         // and clamps to 0.
                         return fx::Opaque(fx::Clamp255(int(fx::Red(p)) - 77), fx::Clamp255(fx::Green(p) + 13),
                                           fx::Clamp255(fx::Blue(p) + 200));
                     }});
    cases.push_back({"Invert", [](CImageEngine& e) { fx::Invert(e); }, [](std::uint32_t p) {
                         return fx::Opaque(255 - fx::Red(p), 255 - fx::Green(p), 255 - fx::Blue(p));
                     }});
    cases.push_back({"Monochrome", [](CImageEngine& e) { fx::Monochrome(e, 127, Ink1, Ink2); }, [](std::uint32_t p) {
                         // The quotient is an integer and the comparison is strict: a channel sum
                         // of 383 gives 127 and selects Ink2, while 384 gives 128 and selects
                         // Ink1.
                         return (fx::Red(p) + fx::Green(p) + fx::Blue(p)) / 3 > 127 ? Ink1 : Ink2;
                     }});
    return cases;
}

TEST(ColourFormulas, EveryPixelMatchesThePlainFormula) {
    const int w = 97, h = 61;
    const std::vector<std::uint32_t> input = RandomPixels(static_cast<std::size_t>(w) * h, 7);
    for (const FormulaCase& c : FormulaCases()) {
        // Each case starts from the same input in its own engine, so effects never build on one
        // another.
        CImageEngine e;
        test::LoadAnySize(e, w, h, input);
        c.op(e);
        const std::vector<std::uint32_t> got = AllPixels(e);
        int wrong = 0;
        // Stops after three wrong pixels to keep the log readable. ADD_FAILURE does not end the
        // test, so the remaining cases still run.
        for (std::size_t i = 0; i < input.size() && wrong < 3; ++i)
            if (got[i] != c.plain(input[i])) {
                ++wrong;
                ADD_FAILURE() << c.name << " at pixel " << i << std::hex << ": in 0x" << input[i] << " got 0x"
                              << got[i] << " want 0x" << c.plain(input[i]);
            }
    }
}

// ---------------------------------------------------------------- noise

// Noise of a tiny image worked out from the draws themselves: colour noise
// draws magnitude and sign for red, then green, then blue of each pixel in
// memory order; grey noise draws one magnitude and one sign per pixel.
struct NoiseCase {
    const char* name;
    // Zero selects grey noise and any other value colour noise, which is why one case passes -4.
    int nType;
    // Scales the magnitude of each offset. A negative amount is allowed and simply reverses the
    // sign that the second draw chooses.
    int nVal;
};

class NoiseDraws : public ::testing::TestWithParam<NoiseCase> {};

TEST_P(NoiseDraws, FollowTheDrawOrder) {
    const NoiseCase& c = GetParam();
    const bool colour = c.nType != 0;
    const std::vector<std::uint32_t> input = {Px(128, 0, 255, 0), Px(10, 128, 250), Px(200, 60, 3, 9)};
    // Two draws make one offset. Colour noise needs three offsets per pixel, so these three pixels
    // take 18 draws; grey noise needs one offset per pixel and takes 6.
    const std::size_t drawCount = input.size() * (colour ? 6 : 2);
    crt::SeedRand(1);
    // The one extra draw is the value the generator must return next once the effect has finished.
    std::vector<int> draws(drawCount + 1);
    for (int& d : draws) d = crt::Rand();

    const double k = c.nVal * 3.0518509475997192e-05;
    // Turns the draws at first and first + 1 into a signed offset. With an amount of 100, a draw
    // of 20000 gives trunc(61.04) = 61, and a following draw above 16383 makes it -61.
    auto offset = [&](std::size_t first) {
        const int d = fx::Trunc(draws[first] * k);
        return draws[first + 1] > 16383 ? -d : d;
    };
    std::vector<std::uint32_t> expected;
    for (std::size_t i = 0; i < input.size(); ++i) {
        // The channels are converted to int so that adding a negative offset yields a negative
        // number for the clamp to raise to 0.
        const int r = static_cast<int>(fx::Red(input[i])), g = static_cast<int>(fx::Green(input[i])),
                  b = static_cast<int>(fx::Blue(input[i]));
        // Pixel i owns draws 6i to 6i + 5. For pixel 1, red uses draws 6 and 7, green 8 and 9, and
        // blue 10 and 11.
        if (colour)
            expected.push_back(fx::Opaque(fx::Clamp255(r + offset(6 * i)), fx::Clamp255(g + offset(6 * i + 2)),
                                          fx::Clamp255(b + offset(6 * i + 4))));
        else {
            // A single offset serves all three channels, so before clamping the differences
            // between them are preserved.
            const int d = offset(2 * i);
            expected.push_back(fx::Opaque(fx::Clamp255(r + d), fx::Clamp255(g + d), fx::Clamp255(b + d)));
        }
    }

    CImageEngine e;
    test::LoadAnySize(e, 3, 1, input);
    // Restarts the sequence recorded in draws, so the effect sees the same values from the first
    // one on.
    crt::SeedRand(1);
    fx::Noise(e, c.nType, c.nVal);
    EXPECT_EQ(AllPixels(e), expected);
    // Exactly the draws of the image were taken from the shared generator.
    EXPECT_EQ(crt::Rand(), draws[drawCount]);
}

INSTANTIATE_TEST_SUITE_P(Tiny, NoiseDraws,
                         ::testing::Values(NoiseCase{"Grey", 0, 100}, NoiseCase{"GreyClamps", 0, 300},
                                           NoiseCase{"Colour", 1, 100}, NoiseCase{"ColourOtherType", -4, 60},
                                           NoiseCase{"ColourClamps", 1, 1000}, NoiseCase{"NegativeAmount", 1, -90}),
                         [](const auto& info) { return std::string(info.param.name); });

// With amount 0 every offset is 0, yet the draws must still be taken. Skipping them as an
// optimisation would shift the sequence for whatever uses the generator next.
TEST(Noise, ZeroAmountChangesOnlyAlphaButStillDraws) {
    const std::vector<std::uint32_t> input = RandomPixels(6 * 5, 3);
    CImageEngine e;
    test::LoadAnySize(e, 6, 5, input);
    crt::SeedRand(1);
    fx::Noise(e, 1, 0);
    std::vector<std::uint32_t> opaque = input;
    for (auto& p : opaque) p |= 0xFF000000u;
    EXPECT_EQ(AllPixels(e), opaque);
    const int next = crt::Rand();
    crt::SeedRand(1);
    // Discards the six draws for each of the 30 pixels, 180 in all, so the comparison below is
    // with the 181st value.
    for (int i = 0; i < 6 * 5 * 6; ++i) crt::Rand();
    EXPECT_EQ(next, crt::Rand());
}

TEST(Noise, SameSequenceGivesSameImage) {
    const std::vector<std::uint32_t> input = RandomPixels(40 * 30, 11);
    for (int nType : {0, 1}) {
        CImageEngine a, b;
        test::LoadAnySize(a, 40, 30, input);
        test::LoadAnySize(b, 40, 30, input);
        // Both runs need their own restart, since the first one advances the generator that the
        // second one shares.
        crt::SeedRand(1);
        fx::Noise(a, nType, 50);
        crt::SeedRand(1);
        fx::Noise(b, nType, 50);
        EXPECT_EQ(AllPixels(a), AllPixels(b));
        // A second run continues the sequence and so differs.
        fx::Noise(a, nType, 50);
        EXPECT_NE(AllPixels(a), AllPixels(b));
    }
}

// ---------------------------------------------------------------- vector paths

// Desaturate's vector bodies against the plain formula: every red and green
// pair with blues spread over the range, in a run whose length is no
// multiple of any vector, at each instruction set the processor has.
TEST(ColourVectors, DesaturateMatchesThePlainLumaAtEveryLevel) {
    // The division comes first, so h is 36 x 5 = 180 and the image has 1795 x 180 = 323100 pixels.
    // That is more than four times 65536, so every red and green pair occurs at least four times.
    const int w = 256 * 7 + 3, h = 256 / 7 * 5;
    std::vector<std::uint32_t> input(static_cast<std::size_t>(w) * h);
    for (std::size_t i = 0; i < input.size(); ++i) {
        // The low byte of i is also the green value, so blue is green plus 37 for each completed
        // pass over the pairs, modulo 256. A pair thus meets a different blue each time it
        // returns.
        const std::uint32_t rg = static_cast<std::uint32_t>(i % 65536), b = static_cast<std::uint32_t>((i / 65536 * 37 + i) % 256);
        // Red and green come from the two bytes of rg. The product of i only supplies a varied
        // alpha, which the effect has to replace with 255.
        input[i] = (static_cast<std::uint32_t>(i * 2654435761u) & 0xFF000000u) | (rg << 8) | b;
    }
    for (const simd::Level level : {simd::Level::Base, simd::Level::Avx2, simd::Level::Avx512}) {
        // Lives for one turn of the loop, so it is in force while Desaturate runs and ends before
        // the next level is set.
        simd::ScopedLevel cap(level);
        CImageEngine e;
        test::LoadAnySize(e, w, h, input);
        fx::Desaturate(e);
        const std::vector<std::uint32_t> out = AllPixels(e);
        std::size_t wrong = 0, first = 0;
        for (std::size_t i = 0; i < out.size(); ++i) {
            const auto y = static_cast<std::uint32_t>(PlainLuma(input[i]));
            // The increment is reached only for a pixel that differs, so wrong counts all
            // mismatches while first keeps the earliest. A broken path then yields one message
            // instead of one per pixel.
            if (out[i] != fx::Opaque(y, y, y) && wrong++ == 0) first = i;
        }
        EXPECT_EQ(wrong, 0u) << "level " << static_cast<int>(level) << ", first at pixel " << first;
    }
}

// ---------------------------------------------------------------- threads

TEST(ColourThreads, OneThreadAndManyGiveTheSameBytes) {
    const int w = 1031, h = 257;  // many blocks, and a size that is no multiple of any of them
    const std::vector<std::uint32_t> input = RandomPixels(static_cast<std::size_t>(w) * h, 21);
    // The arguments are within the accepted ranges and chosen to alter the image, as the last
    // check in the loop requires.
    const std::vector<Op> ops = {
        [](CImageEngine& e) { fx::Desaturate(e); },           [](CImageEngine& e) { fx::Saturate(e, 170); },
        [](CImageEngine& e) { fx::Contrast(e, 140); },          [](CImageEngine& e) { fx::Brightness(e, 20, -30, 40); },
        [](CImageEngine& e) { fx::Temperature(e, -40); },       [](CImageEngine& e) { fx::Lightness(e, 80, 120, 150); },
        [](CImageEngine& e) { fx::Noise(e, 0, 70); },           [](CImageEngine& e) { fx::Noise(e, 1, 70); },
        [](CImageEngine& e) { fx::Invert(e); },               [](CImageEngine& e) { fx::Monochrome(e, 90, Ink1, Ink2); },
        [](CImageEngine& e) { fx::Hue(e, 200, 40, 90); },       [](CImageEngine& e) { fx::Sepia(e); },
        [](CImageEngine& e) { fx::Gamma(e, 1.7); }};
    for (std::size_t i = 0; i < ops.size(); ++i) {
        CImageEngine one, many;
        test::LoadAnySize(one, w, h, input);
        test::LoadAnySize(many, w, h, input);
        {
            // The enclosing braces end the one-thread limit before the second engine runs; without
            // them both runs would use one thread and the comparison would prove nothing.
            img::ScopedMaxThreads single(1);
            crt::SeedRand(1);
            ops[i](one);
        }
        // Gives the second run the same draws as the first, without which the two noise operations
        // could not match.
        crt::SeedRand(1);
        ops[i](many);
        EXPECT_EQ(AllPixels(one), AllPixels(many)) << "op " << i;
        // Two engines that both ignored the call would also agree, so the result must differ from
        // the input as well.
        EXPECT_NE(AllPixels(one), input) << "op " << i;
    }
}

}  // namespace
}  // namespace orv
