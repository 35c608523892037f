#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "effects/Effects.h"
#include "engine/ImageEngine.h"
#include "platform/imaging/Bitmap.h"
#include "platform/imaging/Parallel.h"
#include "tests/TestSupport.h"

namespace orv {
namespace {

using test::AllPixels;

constexpr std::uint32_t Px(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a = 255) {
    return a << 24 | r << 16 | g << 8 | b;
}

// n copies of a pixel.
std::vector<std::uint32_t> Many(std::size_t n, std::uint32_t p) { return std::vector<std::uint32_t>(n, p); }

std::vector<std::uint32_t> Join(std::initializer_list<std::vector<std::uint32_t>> parts) {
    std::vector<std::uint32_t> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

using Op = std::function<void(CImageEngine&)>;
const Op Autocolor = [](CImageEngine& e) { fx::Autocolor(e); };
const Op Autocontrast = [](CImageEngine& e) { fx::Autocontrast(e); };
const Op Autolevels = [](CImageEngine& e) { fx::Autolevels(e); };

// A whole image in, a whole image out; the image is one row of pixels. The
// levels behind each expectation are worked out in the comments.
struct CorrectionCase {
    const char* name;
    Op op;
    std::vector<std::uint32_t> in;
    std::vector<std::uint32_t> out;
};

class Correction : public ::testing::TestWithParam<CorrectionCase> {};

TEST_P(Correction, MapsImageAndAddsOneHistoryStep) {
    const CorrectionCase& c = GetParam();
    CImageEngine e;
    test::LoadAnySize(e, static_cast<int>(c.in.size()), 1, c.in);
    c.op(e);
    EXPECT_EQ(AllPixels(e), c.out);
    EXPECT_EQ(e.Count, 2);
    EXPECT_TRUE(e.UndoEnable());
}

INSTANTIATE_TEST_SUITE_P(
    Worked, Correction,
    ::testing::Values(
        // Red and blue span 0..255 (k = 245 / 255): 0 -> 5, 255 -> 250, 128 ->
        // trunc(122.98 + 5), 64 -> trunc(61.49 + 5). Green is constant and keeps its value.
        CorrectionCase{"AutocolorFullRange", Autocolor, {Px(0, 10, 255, 0), Px(255, 10, 0), Px(128, 10, 64)},
                       {Px(5, 10, 250), Px(250, 10, 5), Px(127, 10, 66)}},
        // Red 100..200 (k = 2.45): 150 -> trunc(122.5 + 5).
        CorrectionCase{"AutocolorPartRange", Autocolor, {Px(100, 0, 7), Px(200, 1, 7), Px(150, 0, 7)},
                       {Px(5, 5, 7), Px(250, 250, 7), Px(127, 5, 7)}},
        // Five pixels, the top of red and the bottom of green only in the last one (past
        // the runs of four that the range search takes at a time). Red 100..200
        // (k = 2.45), green 0..80 (k = 3.0625).
        CorrectionCase{"AutocolorExtremesInLastPixel", Autocolor,
                       {Px(100, 50, 7), Px(110, 60, 7), Px(120, 70, 7), Px(130, 80, 7), Px(200, 0, 7)},
                       {Px(5, 158, 7), Px(29, 188, 7), Px(54, 219, 7), Px(78, 250, 7), Px(250, 5, 7)}},
        CorrectionCase{"AutocolorUniformOnlyAlpha", Autocolor, Many(4, Px(30, 40, 50, 0)), Many(4, Px(30, 40, 50))},
        // Two pixels: clip = MulDiv(8, 5, 100) = 0, low 0, high 255, identity.
        CorrectionCase{"AutocontrastTwoPixelsIdentity", Autocontrast, {Px(10, 20, 30, 1), Px(200, 100, 50)},
                       {Px(10, 20, 30), Px(200, 100, 50)}},
        CorrectionCase{"AutocontrastTwoGreyPixelsKeep", Autocontrast, Many(2, Px(100, 100, 100)), Many(2, Px(100, 100, 100))},
        // Three pixels: clip = MulDiv(12, 5, 100) = 1 (0.6 rounds up); a uniform
        // grey v gets low v + 1, range 1, so v maps to 0.
        CorrectionCase{"AutocontrastThreeGreyPixelsBlack", Autocontrast, Many(3, Px(100, 100, 100)), Many(3, Px(0, 0, 0))},
        CorrectionCase{"AutocontrastWhiteStays", Autocontrast, Many(3, Px(255, 255, 255, 0)), Many(3, Px(255, 255, 255))},
        // Levels 1 and 18 (range 17): 4 -> trunc(3 x 255 / 17) = 45, the product
        // taken before the division.
        CorrectionCase{"AutocontrastMultipliesFirst", Autocontrast, {Px(0, 0, 0), Px(19, 19, 19), Px(4, 4, 4)},
                       {Px(0, 0, 0), Px(255, 255, 255), Px(45, 45, 45)}},
        // 254 once, 255 twice: the low level lands on 255 and is held at 254,
        // so white stays white instead of dropping to the far side of a range past 255.
        CorrectionCase{"AutocontrastLowHeldAt254", Autocontrast, {Px(254, 254, 254), Px(255, 255, 255), Px(255, 255, 255)},
                       {Px(0, 0, 0), Px(255, 255, 255), Px(255, 255, 255)}},
        // 29 pixels: clip = MulDiv(116, 5, 100) = 6 (5.8 rounds up). The low end
        // holds 5 counts at 0 and 1 at 40, so low = 41; the 6 counts at 255 give
        // high = 254; range 213: 100 -> trunc(59 x 255 / 213) = 70. A clip of 5
        // would stop at low = 1 instead.
        CorrectionCase{"AutocontrastClipRoundsUp", Autocontrast,
                       Join({{Px(0, 0, 0), Px(0, 0, 40)}, Many(2, Px(255, 255, 255)), Many(25, Px(100, 100, 100))}),
                       Join({{Px(0, 0, 0), Px(0, 0, 0)}, Many(2, Px(255, 255, 255)), Many(25, Px(70, 70, 70))})},
        // 30 pixels: clip = 6 exactly reached by the 6 counts at 0 (low = 1) and
        // at 255 (high = 254); range 253: 100 -> trunc(99 x 255 / 253) = 99.
        CorrectionCase{"AutocontrastClipExactlyReached", Autocontrast,
                       Join({Many(2, Px(0, 0, 0)), Many(2, Px(255, 255, 255)), Many(26, Px(100, 100, 100))}),
                       Join({Many(2, Px(0, 0, 0)), Many(2, Px(255, 255, 255)), Many(26, Px(99, 99, 99))})},
        // 29 pixels: clip = MulDiv(9, 5, 100) = 0; a hit at 0 does not count,
        // so every low level is 1 and every high 255 (slope 255 / 254): 1 -> 0,
        // 128 -> 127, 254 -> 253, 255 stays.
        CorrectionCase{"Autolevels29Pixels", Autolevels,
                       Join({{Px(0, 1, 128), Px(254, 255, 1)}, Many(27, Px(128, 128, 128))}),
                       Join({{Px(0, 0, 127), Px(253, 255, 0)}, Many(27, Px(127, 127, 127))})},
        // 2 pixels: clip = MulDiv(0, 5, 100) = 0, the same levels.
        CorrectionCase{"AutolevelsTwoPixels", Autolevels, {Px(1, 255, 128), Px(0, 0, 0, 0)},
                       {Px(0, 255, 127), Px(0, 0, 0)}},
        // 30 pixels: clip = MulDiv(10, 5, 100) = 1 (0.5 rounds up). Green: one
        // value 50 below the rest gives low 51, one value 200 above them gives
        // high 199; range 148: 100 -> trunc(49 / 148 x 255) = 84, 50 -> 0,
        // 200 -> 255. Red and blue: one 0 and one 255 give levels 1 and 254;
        // range 253: 100 -> 99. A clip of 0 would give green low 1, high 255.
        CorrectionCase{"Autolevels30Pixels", Autolevels,
                       Join({{Px(0, 50, 255), Px(255, 200, 0)}, Many(28, Px(100, 100, 100))}),
                       Join({{Px(0, 0, 255), Px(255, 255, 0)}, Many(28, Px(99, 84, 99))})},
        // Levels 1 and 18 again, now with the reciprocal taken first: 4 ->
        // trunc(3 x (1 / 17) x 255) = 44, one less than Autocontrast's 45.
        CorrectionCase{"AutolevelsReciprocalFirst", Autolevels,
                       Join({{Px(0, 0, 0), Px(19, 19, 19)}, Many(28, Px(4, 4, 4))}),
                       Join({{Px(0, 0, 0), Px(255, 255, 255)}, Many(28, Px(44, 44, 44))})},
        // Uniform from 30 pixels on: every channel below 255 turns black, 255 stays.
        CorrectionCase{"AutolevelsUniform30", Autolevels, Many(30, Px(200, 255, 3)), Many(30, Px(0, 255, 0))},
        // 29 pixels with clip 0 leave a uniform image nearly as it is: 100 -> trunc(99 / 254 x 255).
        CorrectionCase{"AutolevelsUniform29", Autolevels, Many(29, Px(100, 100, 100)), Many(29, Px(99, 99, 99))}),
    [](const auto& info) { return std::string(info.param.name); });

// Every channel already spanning 5..250 gives k = 1 exactly: nothing but alpha moves.
TEST(Corrections, AutocolorKeepsAnImageSpanning5To250) {
    CImageEngine e;
    const std::vector<std::uint32_t> in = {Px(5, 250, 90, 0), Px(250, 17, 5), Px(77, 5, 250, 4), Px(13, 128, 92)};
    test::LoadAnySize(e, 4, 1, in);
    fx::Autocolor(e);
    std::vector<std::uint32_t> opaque = in;
    for (auto& p : opaque) p |= 0xFF000000u;
    EXPECT_EQ(AllPixels(e), opaque);
}

TEST(Corrections, NothingHappensWithoutImage) {
    CImageEngine e;
    fx::Autocolor(e);
    fx::Autocontrast(e);
    fx::Autolevels(e);
    EXPECT_EQ(e.Count, 0);
    EXPECT_EQ(e.CurrentImage(), nullptr);
}

// The statistics are gathered per block on many cores and summed: the
// result must not depend on the split.
TEST(Corrections, OneThreadAndManyGiveTheSameBytes) {
    const int w = 1031, h = 257;
    std::mt19937 gen(5);
    std::vector<std::uint32_t> input(static_cast<std::size_t>(w) * h);
    // Narrowed channels, so every correction has a range to stretch.
    for (auto& p : input) p = (gen() & 0x7F3F1Fu) + 0x102040u;
    for (const Op& op : {Autocolor, Autocontrast, Autolevels}) {
        CImageEngine one, many;
        test::LoadAnySize(one, w, h, input);
        test::LoadAnySize(many, w, h, input);
        {
            img::ScopedMaxThreads single(1);
            op(one);
        }
        op(many);
        EXPECT_EQ(AllPixels(one), AllPixels(many));
        EXPECT_NE(AllPixels(one), input);
    }
}

}  // namespace
}  // namespace orv
