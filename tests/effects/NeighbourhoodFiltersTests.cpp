/*
 * Checks the neighbourhood filters in fx against slow references, then against hand-worked
 * pictures, and last against the rules for calls that must do nothing. A Picture takes two routes
 * to the same kind of result: Fast loads it into a fresh engine and runs the effect, while Slow
 * loads it into another and runs the reference through RunEffect. A FilterCase ties one effect to
 * its reference, so the same comparison loop serves the whole table. Where a cell-by-cell
 * reference would take too long, GaussianRingByRing or plain symmetry takes its place. Thread caps
 * are scoped objects that hold until their block ends, so the nesting of blocks decides which cap
 * a run sees.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "effects/Effects.h"
#include "effects/NeighbourhoodFilters.h"
#include "engine/ImageEngine.h"
#include "platform/crt/Int128.h"
#include "platform/imaging/Bitmap.h"
#include "platform/imaging/Parallel.h"
#include "tests/TestSupport.h"
#include "tests/effects/NeighbourhoodOracle.h"

namespace orv {
namespace {

namespace ref = oracle::neighbourhood;
using test::AllPixels;

// The extremes for weights, radii and B. A radius of Max32 gives a window side of 2 x Max32 + 1 =
// 2^32 - 1, which no longer fits a signed 32-bit integer.
constexpr std::int32_t Max32 = std::numeric_limits<std::int32_t>::max();
// Has no positive counterpart in 32 bits, so code that negates a weight or radius before testing
// its sign fails here first.
constexpr std::int32_t Min32 = std::numeric_limits<std::int32_t>::min();

// A row-major image without padding: Pixels must hold exactly W x H values, since Load and the
// references take the buffer and the two sizes separately.
struct Picture {
    int W = 0, H = 0;
    std::vector<std::uint32_t> Pixels;
    // Does no range check, so callers clamp first. The row index is widened before the product,
    // which keeps it out of int arithmetic.
    std::uint32_t At(int x, int y) const { return Pixels[static_cast<std::size_t>(y) * W + x]; }
};

// Every picture enters an engine here, so one-pixel and one-row images take the same way in as the
// large ones.
void Load(CImageEngine& e, const Picture& p) { test::LoadAnySize(e, p.W, p.H, p.Pixels); }

// Calls f row by row, left to right. Noisy and PhotoLike draw from a generator inside f, so a
// different loop order would give different pictures for the same seed.
Picture Filled(int w, int h, const std::function<std::uint32_t(int, int)>& f) {
    Picture p{w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w) * h)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p.Pixels[static_cast<std::size_t>(y) * w + x] = f(x, y);
    return p;
}

// Every byte random, alpha included (unwritten pixels must keep theirs).
Picture Noisy(int w, int h, std::uint32_t seed) {
    // The output of mt19937 is fixed by the standard, so a seed names the same picture on every
    // platform and a failure can be repeated.
    std::mt19937 gen(seed);
    return Filled(w, h, [&](int, int) { return static_cast<std::uint32_t>(gen()); });
}

// Smooth gradients with a little noise, so range thresholds split the image
// into blurred and untouched parts; alpha from opaque to transparent.
Picture PhotoLike(int w, int h, std::uint32_t seed) {
    // One generator serves both the noise and the alpha, so the pixels depend on each other's
    // draws: adding a draw changes the rest of the picture. The tests rely on both routes getting
    // the same Picture, not on particular values in it.
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> noise(-9, 9);
    // 255 stands twice, so about half of the pixels are opaque and a quarter each are half or
    // fully transparent.
    const std::uint32_t alphas[4] = {255, 255, 128, 0};
    return Filled(w, h, [&](int x, int y) {
        auto c = [&](int base) { return static_cast<std::uint32_t>(std::clamp(base + noise(gen), 0, 255)); };
        // Red climbs from 40 to just under 220, green falls from 200 to just above 50, and blue is
        // a sawtooth from 30 to 126. Blue drops by 96 wherever x + y passes a multiple of 97,
        // which puts hard diagonal edges into an otherwise smooth picture. The maximum with 1
        // keeps the divisors from being zero.
        const int r = 40 + 180 * x / std::max(1, w), g = 200 - 150 * y / std::max(1, h), b = 30 + (x + y) % 97;
        return alphas[gen() % 4] << 24 | c(r) << 16 | c(g) << 8 | c(b);
    });
}

using test::FirstDifference;

using Effect = std::function<void(CImageEngine&)>;
using Reference = std::function<void(const ref::Image&, std::uint32_t*)>;

// Uses a new engine for each call, so no history or earlier result reaches the next comparison.
// The pixels are read back from the engine after the effect, composite included.
std::vector<std::uint32_t> Fast(const Picture& p, const Effect& effect) {
    CImageEngine e;
    Load(e, p);
    effect(e);
    return AllPixels(e);
}

// The reference pass inside the same frame, so both go through one composite.
std::vector<std::uint32_t> Slow(const Picture& p, const Reference& reference) {
    CImageEngine e;
    Load(e, p);
    // RunEffect supplies the source, the target and the size; the lambda only repacks them for the
    // oracle. A pixel the reference leaves unwritten is therefore treated just as one left by the
    // real effect, which is what SmartBlur and SharpenEdge need.
    e.RunEffect([&](const std::uint32_t* s, std::uint32_t* t, int w, int h) { reference(ref::Image{s, w, h}, t); });
    return AllPixels(e);
}

// Run and Oracle must describe the same call: nothing checks that their arguments agree. In
// AllCases, Name also becomes part of the test's name, so there it must be unique and made of
// letters, digits and underscores; elsewhere it only labels a trace.
struct FilterCase {
    const char* Name;
    Effect Run;
    Reference Oracle;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter. Without it the
// listing would show the raw bytes of the object. It has to stay in the namespace of FilterCase to
// be found.
std::ostream& operator<<(std::ostream& os, const FilterCase& c) { return os << c.Name; }

// Nine different weights with no symmetry, total 45: a kernel read transposed, mirrored or shifted
// gives another picture.
const std::int32_t Skewed3[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
// Mixed signs with a positive total of 6, so single sums can fall below 0 or rise above 255 after
// the division and have to be clamped.
const std::int32_t Signed3[9] = {-3, 0, 7, 2, -1, 0, 0, 5, -4};
// 2 - 1 - 1 = 0: non-zero weights whose total cannot serve as a divisor.
const std::int32_t ZeroSum3[9] = {0, -1, 0, 2, 0, 0, 0, -1, 0};
const std::int32_t Zeros3[9] = {};
// The total is 9 x (2^31 - 1) = 19327352823, so the divisor itself leaves 32 bits, before any
// pixel value is multiplied in.
const std::int32_t Huge3[9] = {Max32, Max32, Max32, Max32, Max32, Max32, Max32, Max32, Max32};
// Three times Max32, twice Min32 and a remainder of 1 add up to 2^31 - 2. The total fits 32 bits
// although the sums on the way to it and the weighted pixel sums do not, so the width cannot be
// chosen from the total alone.
const std::int32_t HugeSigned3[9] = {Min32, 5, Max32, -7, Max32, 0, Min32, 3, Max32};
// The absolute weights total 20094, and 20094 x 255 = 5123970: too much for 16 bits, little for
// 32.
const std::int32_t Medium3[9] = {1000, -2000, 3000, 0, 12345, 0, -700, 50, 999};  // 32-bit sums
// 128 x 255 = 32640 still fits a signed 16-bit integer, while 129 x 255 = 32895 would not. This is
// the last total before wider sums are needed.
const std::int32_t Edge3[9] = {-16, 16, 16, 16, 0, 16, 16, 16, 16};              // |w| total 128: 16-bit sums
// Irregular weights with many zeros and both signs, total 24. The threads test and the direct
// KernelPass test use it as well.
const std::int32_t Random5[25] = {3, -1, 0, 4, 2, 0, 0, 9, -6, 1, 2, 7, -20, 0, 5, 1, 1, 0, 3, -2, 8, 0, 0, 1, 6};
// Seven times Max32 and twice Min32, with 17 and -17 cancelling and two ones left over, total 5 x
// (2^31 - 1) = 10737418235. The zeros between them also test that skipped cells do not shift the
// others.
const std::int32_t Huge5[25] = {Max32, 0, Min32, 0, Max32, 0, 17, 0, -17, 0, Max32, 0, Max32, 0, Max32,
                                0, 1, 0, 1, 0, Min32, 0, Max32, 0, Max32};

// Builds a FilterCase from two lambdas without captures, so the calls may use constants and
// namespace-scope arrays but no local variables. They must name their parameters e, s and t, as
// the macro does. It puts fx:: in front of the effect, so call starts with the bare function name.
// Commas inside the round brackets of a call do not split the macro's arguments, but commas inside
// braces or angle brackets would.
#define CASE(name, call, oracleCall)                                                                    \
    FilterCase {                                                                                        \
        name, [](CImageEngine& e) { fx::call; }, [](const ref::Image& s, std::uint32_t* t) { oracleCall; } \
    }

// The table behind the parameterised test. An m in a name stands for a minus sign, because test
// names take no punctuation: Emboss_m2_5 is Emboss(-2, 5).
std::vector<FilterCase> AllCases() {
    using R = ref::Rank;
    // Many rows sit on a border between two behaviours. Average(-8, 1) and Average(-24, 2) have
    // weight totals of 0, as 8 and 24 neighbours cancel the centre, while Average(-3, 2) keeps 21.
    // Emboss(10, 1) and Emboss(-10, -4) use the largest offsets that are accepted. The rank
    // filters with negative radii are compared with radius 0 on the reference side, so there the
    // two calls differ on purpose.
    return {
        CASE("Emboss_1_0", Emboss(e, 1, 0), ref::Emboss(s, t, 1, 0)),
        CASE("Emboss_1_1", Emboss(e, 1, 1), ref::Emboss(s, t, 1, 1)),
        CASE("Emboss_2_2", Emboss(e, 2, 2), ref::Emboss(s, t, 2, 2)),
        CASE("Emboss_3_3", Emboss(e, 3, 3), ref::Emboss(s, t, 3, 3)),
        CASE("Emboss_1_4", Emboss(e, 1, 4), ref::Emboss(s, t, 1, 4)),
        CASE("Emboss_m2_5", Emboss(e, -2, 5), ref::Emboss(s, t, -2, 5)),
        CASE("Emboss_1_6", Emboss(e, 1, 6), ref::Emboss(s, t, 1, 6)),
        CASE("Emboss_4_7", Emboss(e, 4, 7), ref::Emboss(s, t, 4, 7)),
        CASE("Emboss_2_9", Emboss(e, 2, 9), ref::Emboss(s, t, 2, 9)),
        CASE("Emboss_0_3", Emboss(e, 0, 3), ref::Emboss(s, t, 0, 3)),
        CASE("Emboss_10_1", Emboss(e, 10, 1), ref::Emboss(s, t, 10, 1)),
        CASE("Emboss_m10_m4", Emboss(e, -10, -4), ref::Emboss(s, t, -10, -4)),
        CASE("Blur_1", Blur(e, 1), ref::Blur(s, t, 1)),
        CASE("Blur_2", Blur(e, 2), ref::Blur(s, t, 2)),
        CASE("Blur_7", Blur(e, 7), ref::Blur(s, t, 7)),
        CASE("Blur_40", Blur(e, 40), ref::Blur(s, t, 40)),
        CASE("Average_1_2", Average(e, 1, 2), ref::Average(s, t, 1, 2)),
        CASE("Average_0_1", Average(e, 0, 1), ref::Average(s, t, 0, 1)),
        CASE("Average_m8_1", Average(e, -8, 1), ref::Average(s, t, -8, 1)),
        CASE("Average_m24_2", Average(e, -24, 2), ref::Average(s, t, -24, 2)),
        CASE("Average_m3_2", Average(e, -3, 2), ref::Average(s, t, -3, 2)),
        CASE("Average_5_0", Average(e, 5, 0), ref::Average(s, t, 5, 0)),
        CASE("Average_0_0", Average(e, 0, 0), ref::Average(s, t, 0, 0)),
        CASE("Average_7_m1", Average(e, 7, -1), ref::Average(s, t, 7, -1)),
        CASE("Average_3_m8", Average(e, 3, -8), ref::Average(s, t, 3, -8)),
        CASE("Average_1000_1", Average(e, 1000, 1), ref::Average(s, t, 1000, 1)),
        CASE("Average_m1000_3", Average(e, -1000, 3), ref::Average(s, t, -1000, 3)),
        CASE("Average_max_1", Average(e, Max32, 1), ref::Average(s, t, Max32, 1)),
        CASE("Average_min_2", Average(e, Min32, 2), ref::Average(s, t, Min32, 2)),
        CASE("Average_2_12", Average(e, 2, 12), ref::Average(s, t, 2, 12)),
        CASE("GaussianBlur_1_1", GaussianBlur(e, 1, 1), ref::GaussianBlur(s, t, 1, 1)),
        CASE("GaussianBlur_2_1", GaussianBlur(e, 2, 1), ref::GaussianBlur(s, t, 2, 1)),
        CASE("GaussianBlur_3_5", GaussianBlur(e, 3, 5), ref::GaussianBlur(s, t, 3, 5)),
        CASE("GaussianBlur_4_1000", GaussianBlur(e, 4, 1000), ref::GaussianBlur(s, t, 4, 1000)),
        CASE("GaussianBlur_6_max", GaussianBlur(e, 6, Max32), ref::GaussianBlur(s, t, 6, Max32)),
        CASE("GaussianBlur_25_3", GaussianBlur(e, 25, 3), ref::GaussianBlur(s, t, 25, 3)),
        CASE("SmartBlur_1_10", SmartBlur(e, 1, 10), ref::SmartBlur(s, t, 1, 10)),
        CASE("SmartBlur_2_40", SmartBlur(e, 2, 40), ref::SmartBlur(s, t, 2, 40)),
        CASE("SmartBlur_3_255", SmartBlur(e, 3, 255), ref::SmartBlur(s, t, 3, 255)),
        CASE("SmartBlur_1_0", SmartBlur(e, 1, 0), ref::SmartBlur(s, t, 1, 0)),
        CASE("SmartBlur_1_m1", SmartBlur(e, 1, -1), ref::SmartBlur(s, t, 1, -1)),
        CASE("SmartBlur_30_200", SmartBlur(e, 30, 200), ref::SmartBlur(s, t, 30, 200)),
        CASE("SharpenEdge_m5", SharpenEdge(e, -5), ref::SharpenEdge(s, t, -5)),
        CASE("SharpenEdge_0", SharpenEdge(e, 0), ref::SharpenEdge(s, t, 0)),
        CASE("SharpenEdge_10", SharpenEdge(e, 10), ref::SharpenEdge(s, t, 10)),
        CASE("SharpenEdge_60", SharpenEdge(e, 60), ref::SharpenEdge(s, t, 60)),
        CASE("SharpenEdge_200", SharpenEdge(e, 200), ref::SharpenEdge(s, t, 200)),
        CASE("SharpenEdge_256", SharpenEdge(e, 256), ref::SharpenEdge(s, t, 256)),
        CASE("Sharpen", Sharpen(e), ref::KernelEverywhere(s, t, ref::Run(ref::SharpenRun, 9), 3)),
        CASE("Laplas", Laplas(e), ref::KernelEverywhere(s, t, ref::Run(ref::LaplasRun, 9), 3)),
        CASE("Sobel_0", Sobel(e, 0), ref::Sobel(s, t, 0)),
        CASE("Sobel_1", Sobel(e, 1), ref::Sobel(s, t, 1)),
        CASE("Sobel_2", Sobel(e, 2), ref::Sobel(s, t, 2)),
        CASE("Sobel_3", Sobel(e, 3), ref::Sobel(s, t, 3)),
        CASE("Sobel_m1", Sobel(e, -1), ref::Sobel(s, t, -1)),
        CASE("UserEffect_skewed", UserEffect(e, Skewed3, 3), ref::KernelEverywhere(s, t, ref::Run(Skewed3, 9), 3)),
        CASE("UserEffect_signed", UserEffect(e, Signed3, 3), ref::KernelEverywhere(s, t, ref::Run(Signed3, 9), 3)),
        CASE("UserEffect_zero_sum", UserEffect(e, ZeroSum3, 3), ref::KernelEverywhere(s, t, ref::Run(ZeroSum3, 9), 3)),
        CASE("UserEffect_zeros", UserEffect(e, Zeros3, 3), ref::KernelEverywhere(s, t, ref::Run(Zeros3, 9), 3)),
        CASE("UserEffect_huge", UserEffect(e, Huge3, 3), ref::KernelEverywhere(s, t, ref::Run(Huge3, 9), 3)),
        CASE("UserEffect_huge_signed", UserEffect(e, HugeSigned3, 3),
             ref::KernelEverywhere(s, t, ref::Run(HugeSigned3, 9), 3)),
        CASE("UserEffect_medium", UserEffect(e, Medium3, 3), ref::KernelEverywhere(s, t, ref::Run(Medium3, 9), 3)),
        CASE("UserEffect_edge", UserEffect(e, Edge3, 3), ref::KernelEverywhere(s, t, ref::Run(Edge3, 9), 3)),
        CASE("UserEffect_5x5", UserEffect(e, Random5, 5), ref::KernelEverywhere(s, t, ref::Run(Random5, 25), 5)),
        CASE("UserEffect_5x5_huge", UserEffect(e, Huge5, 5), ref::KernelEverywhere(s, t, ref::Run(Huge5, 25), 5)),
        CASE("Minimal_0", Minimal(e, 0), ref::RankFilter(s, t, 0, R::Minimum)),
        CASE("Minimal_1", Minimal(e, 1), ref::RankFilter(s, t, 1, R::Minimum)),
        CASE("Minimal_4", Minimal(e, 4), ref::RankFilter(s, t, 4, R::Minimum)),
        CASE("Minimal_30", Minimal(e, 30), ref::RankFilter(s, t, 30, R::Minimum)),
        CASE("Minimal_m3", Minimal(e, -3), ref::RankFilter(s, t, 0, R::Minimum)),
        CASE("Maximal_0", Maximal(e, 0), ref::RankFilter(s, t, 0, R::Maximum)),
        CASE("Maximal_1", Maximal(e, 1), ref::RankFilter(s, t, 1, R::Maximum)),
        CASE("Maximal_3", Maximal(e, 3), ref::RankFilter(s, t, 3, R::Maximum)),
        CASE("Maximal_30", Maximal(e, 30), ref::RankFilter(s, t, 30, R::Maximum)),
        CASE("Maximal_m1", Maximal(e, -1), ref::RankFilter(s, t, 0, R::Maximum)),
        CASE("Median_0", Median(e, 0), ref::RankFilter(s, t, 0, R::Median)),
        CASE("Median_1", Median(e, 1), ref::RankFilter(s, t, 1, R::Median)),
        CASE("Median_2", Median(e, 2), ref::RankFilter(s, t, 2, R::Median)),
        CASE("Median_5", Median(e, 5), ref::RankFilter(s, t, 5, R::Median)),
        CASE("Median_30", Median(e, 30), ref::RankFilter(s, t, 30, R::Median)),
        CASE("Median_m7", Median(e, -7), ref::RankFilter(s, t, 0, R::Median)),
    };
}

// ---------------------------------------------------------------- oracle comparisons

class NeighbourhoodOracle : public testing::TestWithParam<FilterCase> {};

// Small and degenerate sizes, windows from one pixel to far beyond the image,
// on one thread.
TEST_P(NeighbourhoodOracle, SmallImagesMatchBitForBit) {
    // Holds for the whole test body, both for the effects and for the references run through the
    // engine.
    img::ScopedMaxThreads oneThread(1);
    const FilterCase& c = GetParam();
    // The largest is 37 x 23, while the table goes up to radius 40, a window 81 pixels wide. So
    // the same cases run with windows inside the image and with windows that cover it from every
    // pixel.
    const int sizes[][2] = {{1, 1}, {1, 9}, {9, 1}, {2, 2}, {5, 3}, {13, 8}, {37, 23}};
    std::uint32_t seed = 1;
    // The elements of a braced list are evaluated from left to right, so the two increments of
    // seed are well ordered: the first size gets seeds 1 and 2, the next 3 and 4. Each case sees
    // the same 14 pictures.
    for (const auto& size : sizes)
        for (const Picture& p : {Noisy(size[0], size[1], seed++), PhotoLike(size[0], size[1], seed++)}) {
            SCOPED_TRACE(testing::Message() << p.W << " x " << p.H);
            EXPECT_EQ(FirstDifference(Fast(p, c.Run), Slow(p, c.Oracle), p.W), "");
        }
}

// The last argument turns a parameter into its test name. GoogleTest refuses duplicate names and
// names with spaces or signs, so a new row in AllCases has to follow the pattern of the others.
INSTANTIATE_TEST_SUITE_P(Filters, NeighbourhoodOracle, testing::ValuesIn(AllCases()),
                         [](const testing::TestParamInfo<FilterCase>& info) { return std::string(info.param.Name); });

// An image large enough to be cut into bands, strips and tiles: the result
// must not depend on how the cores share it.
TEST(NeighbourhoodOracleThreads, LargeImageMatchesWithOneThreadAndWithMany) {
    const Picture p = PhotoLike(300, 280, 77);
    // One moderate call per filter, since the reference has to visit 84000 pixels for each. These
    // names appear in traces, not in test names, so "Median 3 x 3" may hold spaces.
    const std::vector<FilterCase> cases = {
        CASE("Emboss", Emboss(e, 3, 1), ref::Emboss(s, t, 3, 1)),
        CASE("Blur", Blur(e, 5), ref::Blur(s, t, 5)),
        CASE("Average", Average(e, 3, 2), ref::Average(s, t, 3, 2)),
        CASE("GaussianBlur", GaussianBlur(e, 3, 4), ref::GaussianBlur(s, t, 3, 4)),
        CASE("SmartBlur", SmartBlur(e, 2, 30), ref::SmartBlur(s, t, 2, 30)),
        CASE("SharpenEdge", SharpenEdge(e, 20), ref::SharpenEdge(s, t, 20)),
        CASE("Sobel", Sobel(e, 2), ref::Sobel(s, t, 2)),
        CASE("UserEffect", UserEffect(e, Random5, 5), ref::KernelEverywhere(s, t, ref::Run(Random5, 25), 5)),
        CASE("Minimal", Minimal(e, 3), ref::RankFilter(s, t, 3, ref::Rank::Minimum)),
        CASE("Maximal", Maximal(e, 2), ref::RankFilter(s, t, 2, ref::Rank::Maximum)),
        CASE("Median", Median(e, 3), ref::RankFilter(s, t, 3, ref::Rank::Median)),
        CASE("Median 3 x 3", Median(e, 1), ref::RankFilter(s, t, 1, ref::Rank::Median)),
    };
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Computed once and used for both thread counts, so the two fast results are also held
        // against each other.
        const std::vector<std::uint32_t> want = Slow(p, c.Oracle);
        {
            // The inner block ends this cap before the next one is made. Without the braces both
            // caps would be alive together in the second run.
            img::ScopedMaxThreads oneThread(1);
            EXPECT_EQ(FirstDifference(Fast(p, c.Run), want, p.W), "") << "one thread";
        }
        // 0 lifts the limit, so the work may be shared among all cores.
        img::ScopedMaxThreads allCores(0);
        EXPECT_EQ(FirstDifference(Fast(p, c.Run), want, p.W), "") << "every core";
    }
}

// Windows whose counts and sums need wider integers, on small images (the
// oracle's windows hold up to 4201^2 cells): medians of more than 255 x 255
// cells; ring weights whose total passes 2^45 (64-bit sums instead of
// doubles); box sums of windows past 2901 (no signed shortcut) and past
// 4103 pixels (64-bit box sums).
TEST(NeighbourhoodOracleThreads, WideCountsAndWeights) {
    // The reference reads the full window for each pixel, 4201 x 4201 = 17648401 cells at radius
    // 2100, so the pictures have 15 pixels at most and the two largest radii get one of 2 pixels.
    const std::vector<Picture> small = {Noisy(5, 3, 5), Noisy(1, 4, 6), Noisy(3, 1, 7)};
    const std::vector<Picture> tiny = {Noisy(2, 1, 9)};
    // Median(130) looks at 261 x 261 = 68121 cells, more than a 16-bit count can hold.
    // GaussianBlur(200, Max32) has a centre weight of about 8.6 x 10^13. Radius 1500 gives box
    // sums up to 3001^2 x 255 = 2296530255, past 2^31, and radius 2100 up to 4201^2 x 255 =
    // 4500342255, past 2^32. The pointers refer to the two vectors above, which must outlive this
    // array.
    const std::pair<FilterCase, const std::vector<Picture>*> cases[] = {
        {CASE("Median(130)", Median(e, 130), ref::RankFilter(s, t, 130, ref::Rank::Median)), &small},
        {CASE("GaussianBlur(200, max)", GaussianBlur(e, 200, Max32), ref::GaussianBlur(s, t, 200, Max32)), &small},
        {CASE("GaussianBlur(1500, 1)", GaussianBlur(e, 1500, 1), ref::GaussianBlur(s, t, 1500, 1)), &tiny},
        {CASE("GaussianBlur(2100, 3)", GaussianBlur(e, 2100, 3), ref::GaussianBlur(s, t, 2100, 3)), &tiny},
    };
    for (const auto& [c, pictures] : cases)
        for (const Picture& p : *pictures) {
            SCOPED_TRACE(testing::Message() << c.Name << " on " << p.W << " x " << p.H);
            EXPECT_EQ(FirstDifference(Fast(p, c.Run), Slow(p, c.Oracle), p.W), "");
        }
}

// ---------------------------------------------------------------- worked examples

TEST(NeighbourhoodFilters, UniformImages) {
    // Red 64, green 128 and blue 192 differ, so swapped channels would show even on a flat
    // picture.
    const std::uint32_t colour = 0xFF4080C0u;
    struct Row {
        const char* name;
        Effect run;
        std::uint32_t expected;
    };
    // On a flat picture each neighbour equals the centre. Filters that divide by their weight
    // total, or pick a rank, must return the colour exactly, with no rounding loss even for huge
    // weights. Laplas and Sobel respond with 0, which is opaque black, and Emboss finds no
    // difference and leaves its middle grey of 127 in each channel.
    const Row rows[] = {
        {"Blur", [](CImageEngine& e) { fx::Blur(e, 2); }, colour},
        {"Average", [](CImageEngine& e) { fx::Average(e, 1, 3); }, colour},
        {"GaussianBlur", [](CImageEngine& e) { fx::GaussianBlur(e, 3, 2); }, colour},
        {"GaussianBlur huge B", [](CImageEngine& e) { fx::GaussianBlur(e, 5, Max32); }, colour},
        {"Sharpen", [](CImageEngine& e) { fx::Sharpen(e); }, colour},
        {"SmartBlur", [](CImageEngine& e) { fx::SmartBlur(e, 2, 0); }, colour},
        {"SharpenEdge", [](CImageEngine& e) { fx::SharpenEdge(e, 0); }, colour},
        {"Minimal", [](CImageEngine& e) { fx::Minimal(e, 2); }, colour},
        {"Maximal", [](CImageEngine& e) { fx::Maximal(e, 2); }, colour},
        {"Median", [](CImageEngine& e) { fx::Median(e, 2); }, colour},
        {"UserEffect huge weights", [](CImageEngine& e) { fx::UserEffect(e, Huge3, 3); }, colour},
        {"Laplas", [](CImageEngine& e) { fx::Laplas(e); }, 0xFF000000u},
        {"Sobel 0", [](CImageEngine& e) { fx::Sobel(e, 0); }, 0xFF000000u},
        {"Sobel 3", [](CImageEngine& e) { fx::Sobel(e, 3); }, 0xFF000000u},
        {"Emboss", [](CImageEngine& e) { fx::Emboss(e, 3, 5); }, 0xFF7F7F7Fu},
    };
    // In the 1 x 1 picture all neighbours are copies of the one pixel, so the expected values stay
    // the same while the border handling does all the work.
    for (const Row& row : rows)
        for (const auto& size : {std::pair{9, 7}, std::pair{1, 1}}) {
            SCOPED_TRACE(testing::Message() << row.name << " on " << size.first << " x " << size.second);
            const std::vector<std::uint32_t> out =
                Fast(Filled(size.first, size.second, [&](int, int) { return colour; }), row.run);
            EXPECT_TRUE(std::all_of(out.begin(), out.end(), [&](std::uint32_t p) { return p == row.expected; }))
                << std::hex << out[0];
        }
}

// Black on the left half (x < 4), white on the right.
Picture StepEdge() { return Filled(8, 6, [](int x, int) { return x < 4 ? 0xFF000000u : 0xFFFFFFFFu; }); }

// The picture is the same on every row, so the expected value depends on x alone. Clamping at the
// sides repeats the border colour, and columns 0 and 7 must therefore show no edge.
TEST(NeighbourhoodFilters, StepEdges) {
    struct Row {
        const char* name;
        Effect run;
        std::function<std::uint32_t(int x)> expected;
    };
    // Columns 3 and 4 are the two that have a neighbour of the other colour. The Emboss values are
    // what 127 plus the pixel minus its neighbour gives: at x = 3 with the right neighbour, 127 +
    // 0 - 255 = -128 is clamped to 0; at x = 4 with the left one, 127 + 255 - 0 = 382 is clamped
    // to 255. Elsewhere the difference is 0.
    const Row rows[] = {
        {"Sobel(0) marks both columns at the edge", [](CImageEngine& e) { fx::Sobel(e, 0); },
         [](int x) { return x == 3 || x == 4 ? 0xFFFFFFFFu : 0xFF000000u; }},
        {"Sobel(1) sees only negative responses", [](CImageEngine& e) { fx::Sobel(e, 1); },
         [](int) { return 0xFF000000u; }},
        {"Emboss(1, 2) darkens the last dark column", [](CImageEngine& e) { fx::Emboss(e, 1, 2); },
         [](int x) { return x == 3 ? 0xFF000000u : 0xFF7F7F7Fu; }},
        {"Emboss(1, 6) lights the first bright column", [](CImageEngine& e) { fx::Emboss(e, 1, 6); },
         [](int x) { return x == 4 ? 0xFFFFFFFFu : 0xFF7F7F7Fu; }},
    };
    const Picture step = StepEdge();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<std::uint32_t> out = Fast(step, row.run);
        for (int y = 0; y < step.H; ++y)
            for (int x = 0; x < step.W; ++x) ASSERT_EQ(out[static_cast<std::size_t>(y) * step.W + x], row.expected(x)) << x << ", " << y;
    }
}

// Pins the order of the weights. Read column by column, 7 = 2 x 3 + 1 is column 2, row 1: the
// neighbour to the right. Read row by row it would be the pixel below.
TEST(NeighbourhoodFilters, UserEffectElementSevenTakesTheRightNeighbour) {
    const std::int32_t run[9] = {0, 0, 0, 0, 0, 0, 0, 1, 0};
    const Picture p = Noisy(6, 5, 11);
    const std::vector<std::uint32_t> out = Fast(p, [&](CImageEngine& e) { fx::UserEffect(e, run, 3); });
    // The single weight is 1, so the division changes nothing and the output is a shifted copy. In
    // the last column x + 1 is clamped back, so x = 5 reads itself. The random alpha of the source
    // must come out as 255.
    for (int y = 0; y < p.H; ++y)
        for (int x = 0; x < p.W; ++x)
            ASSERT_EQ(out[static_cast<std::size_t>(y) * p.W + x], p.At(std::min(x + 1, p.W - 1), y) | 0xFF000000u)
                << x << ", " << y;
}

// A weight total of 0 must not reach a division. The call counts as valid and writes opaque black,
// rather than leaving the noisy picture as it was.
TEST(NeighbourhoodFilters, UserEffectWithNineZerosMakesBlack) {
    const std::vector<std::uint32_t> out = Fast(Noisy(5, 5, 12), [](CImageEngine& e) { fx::UserEffect(e, Zeros3, 3); });
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](std::uint32_t p) { return p == 0xFF000000u; }));
}

// A flat 80 with 200 in the middle of 5 x 5.
Picture Bump() { return Filled(5, 5, [](int x, int y) { return x == 2 && y == 2 ? 0xFFC8C8C8u : 0xFF505050u; }); }

// The three probes see the bump in different ways: (2, 2) has it as its own centre, (1, 1) has it
// as one neighbour, and the window of (0, 0) ends at column and row 1 and misses it.
TEST(NeighbourhoodFilters, AverageCentreWeights) {
    auto grey = [](std::uint32_t v) { return 0xFF000000u | v << 16 | v << 8 | v; };
    struct Row {
        const char* name;
        Effect run;
        std::uint32_t centre, diagonal, corner;  // at (2, 2), (1, 1), (0, 0)
    };
    // Average(0, 1) at (1, 1) gives (560 + 200) / 8 = 95. Average(-8, 1) gives 640 - 1600 = -960
    // at the centre, clamped to 0, then 760 - 640 = 120 at (1, 1) and 640 - 640 = 0 in the corner.
    // Blur(1) gives 840 / 9 = 93, cut and not rounded, at both places whose window holds the bump.
    const Row rows[] = {
        // Centre weight 0: the eight neighbours only.
        {"Average(0, 1)", [](CImageEngine& e) { fx::Average(e, 0, 1); }, grey(80), grey((7 * 80 + 200) / 8), grey(80)},
        // Weight sum 0: undivided, eight neighbours minus 8 x centre, clamped.
        {"Average(-8, 1)", [](CImageEngine& e) { fx::Average(e, -8, 1); }, grey(0), grey(200 - 80), grey(0)},
        {"Blur(1)", [](CImageEngine& e) { fx::Blur(e, 1); }, grey((8 * 80 + 200) / 9), grey((8 * 80 + 200) / 9), grey(80)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<std::uint32_t> out = Fast(Bump(), row.run);
        EXPECT_EQ(out[2 * 5 + 2], row.centre);
        EXPECT_EQ(out[1 * 5 + 1], row.diagonal);
        EXPECT_EQ(out[0], row.corner);
    }
}

// A negative window holds no cells, yet these calls are accepted and write opaque black. -8 is
// still accepted, while RejectedCallsChangeNothing shows that -9 is turned away and leaves the
// picture alone.
TEST(NeighbourhoodFilters, AverageWithNegativeWindowMakesBlack) {
    for (int nVal : {-1, -8}) {
        const std::vector<std::uint32_t> out = Fast(Noisy(4, 4, 13), [&](CImageEngine& e) { fx::Average(e, 1, nVal); });
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](std::uint32_t p) { return p == 0xFF000000u; })) << nVal;
    }
}

// One grey impulse in a black 9 x 9 image: each output pixel shows the weight
// of its ring, times the impulse, divided by the weight total.
TEST(NeighbourhoodFilters, GaussianBlurRingWeights) {
    // The weight of ring d is (nVal^2 b + 1) div (d^2 b + 1), and ring d has 8d cells. For nVal 2
    // and b 1 that is 5, 5 div 2 = 2 and 5 div 5 = 1, with the total 5 + 8 x 2 + 16 x 1 = 37.
    struct Row {
        int nVal, b, impulse;
        int centre, ring1, ring2;
    };
    // The divisions here are integer divisions like those of the filter: 1250 / 37 = 33, 500 / 37
    // = 13, 250 / 37 = 6. With b = 1000 the centre is 1020255 / 4041 = 252, and ring 1 gets 765 /
    // 4041 = 0. With Max32 the total is only 40 more than the centre weight, so the result falls
    // just short of 255 and is cut to 254.
    const Row rows[] = {
        {1, 1, 250, 2 * 250 / 10, 250 / 10, 0},                 // weights 2, 1; sum 10
        {2, 1, 250, 5 * 250 / 37, 2 * 250 / 37, 250 / 37},      // weights 5, 2, 1; sum 37
        {1, 3, 240, 4 * 240 / 12, 240 / 12, 0},                 // weights 4, 1; sum 12
        {2, 1000, 255, 255 * 4001 / 4041, 0, 0},                // weights 4001, 3, 1
        // weights 4B + 1, 3, 1 with B = 2^31 - 1: the total leaves 32 bits.
        {2, Max32, 255, 254, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "GaussianBlur(" << row.nVal << ", " << row.b << ")");
        const std::uint32_t v = static_cast<std::uint32_t>(row.impulse);
        const Picture p = Filled(9, 9, [&](int x, int y) { return x == 4 && y == 4 ? 0xFF000000u | v << 16 | v << 8 | v : 0xFF000000u; });
        const std::vector<std::uint32_t> out = Fast(p, [&](CImageEngine& e) { fx::GaussianBlur(e, row.nVal, row.b); });
        // Reads the lowest byte alone, which is enough because the impulse is grey and all three
        // channels carry the same sum.
        auto grey = [&](int x, int y) { return static_cast<int>(out[static_cast<std::size_t>(y) * 9 + x] & 0xFF); };
        // Rings are squares, so distance is the larger of the two offsets: (5, 3) is a corner of
        // ring 1 and (3, 4) a side, (2, 6) is a corner of ring 2 and (6, 3) lies on its side. A
        // kernel with round rings would fail at the corners. The last probe lies one step outside
        // the window and must stay black.
        EXPECT_EQ(grey(4, 4), row.centre);
        EXPECT_EQ(grey(5, 3), row.ring1);
        EXPECT_EQ(grey(3, 4), row.ring1);
        EXPECT_EQ(grey(2, 6), row.ring2);
        EXPECT_EQ(grey(6, 3), row.ring2);
        EXPECT_EQ(grey(4, 4 + row.nVal + 1), 0);
    }
}

// In a 3 x 3 window the speck of 250 is one value among nine. The median, index 4 of the sorted
// values, is the background of 100, and so is the minimum. The maximum is 250 wherever the window
// touches the speck, which gives the 3 x 3 square tested below.
TEST(NeighbourhoodFilters, RankFiltersOnASpeck) {
    const Picture speck = Filled(7, 7, [](int x, int y) { return x == 3 && y == 3 ? 0xFFFAFAFAu : 0xFF646464u; });
    struct Row {
        const char* name;
        Effect run;
        bool spreads;  // the speck grows to 3 x 3 instead of vanishing
    };
    const Row rows[] = {
        {"Median(1)", [](CImageEngine& e) { fx::Median(e, 1); }, false},
        {"Minimal(1)", [](CImageEngine& e) { fx::Minimal(e, 1); }, false},
        {"Maximal(1)", [](CImageEngine& e) { fx::Maximal(e, 1); }, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<std::uint32_t> out = Fast(speck, row.run);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 7; ++x) {
                const bool bright = row.spreads && std::abs(x - 3) <= 1 && std::abs(y - 3) <= 1;
                EXPECT_EQ(out[static_cast<std::size_t>(y) * 7 + x], bright ? 0xFFFAFAFAu : 0xFF646464u) << x << ", " << y;
            }
    }
}

// A negative radius has no window at all; it acts as radius 0: the image,
// made opaque.
TEST(NeighbourhoodFilters, RankFiltersWithNegativeRadiusCopyTheImageOpaque) {
    // The source has random alpha, so a filter that returned early and left the image alone would
    // fail just as one that computed a wrong colour.
    const Picture p = Noisy(6, 4, 14);
    for (const Effect& run : {Effect([](CImageEngine& e) { fx::Minimal(e, -1); }), Effect([](CImageEngine& e) { fx::Maximal(e, -5); }),
                              Effect([](CImageEngine& e) { fx::Median(e, Min32); })}) {
        const std::vector<std::uint32_t> out = Fast(p, run);
        for (std::size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], p.Pixels[i] | 0xFF000000u) << i;
    }
}

// Windows far larger than the image: a border pixel counts as often as the
// window reaches past it. Two pixels 200 and 0: the left window holds one more
// column of 200 than of 0, the right one the reverse.
TEST(NeighbourhoodFilters, WindowsFarBeyondTheImage) {
    const Picture pair{2, 1, {0xFFC8C8C8u, 0xFF000000u}};
    // At radius 50 the left pixel counts 51 columns of 200 and 50 of 0: 10200 / 101 = 100. The
    // right one has 50 and 51: 10000 / 101 = 99. The majority stays one column at any radius, so
    // the results hold up to Max32, where the window has nearly 2^64 cells and visiting them is
    // out of the question.
    for (std::int32_t r : {50, 100000, 1 << 28, Max32}) {
        SCOPED_TRACE(r);
        const std::vector<std::uint32_t> averaged = {0xFF646464u, 0xFF636363u};  // 100 and 99
        EXPECT_EQ(Fast(pair, [&](CImageEngine& e) { fx::Blur(e, r); }), averaged);
        EXPECT_EQ(Fast(pair, [&](CImageEngine& e) { fx::Average(e, 0, r); }), averaged);
        EXPECT_EQ(Fast(pair, [&](CImageEngine& e) { fx::SmartBlur(e, r, 255); }), averaged);
        EXPECT_EQ(Fast(pair, [&](CImageEngine& e) { fx::SmartBlur(e, r, 200); }), averaged);  // every range is 200
        // The threshold is one below the range of 200, so no pixel is blurred. Together with the
        // line above this fixes the comparison as inclusive.
        EXPECT_EQ(Fast(pair, [&](CImageEngine& e) { fx::SmartBlur(e, r, 199); }), pair.Pixels);
        // The one extra column decides the median: 200 is in the majority on the left and 0 on the
        // right, so both pixels keep their values.
        EXPECT_EQ(Fast(pair, [&](CImageEngine& e) { fx::Median(e, r); }), pair.Pixels);
    }
    const Picture p = Noisy(3, 2, 15);
    // From every pixel the window covers the whole image, so all six outputs are equal. The
    // extremes are taken channel by channel, and the resulting colour need not occur in the
    // picture.
    std::uint32_t lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
    for (std::uint32_t v : p.Pixels)
        for (int c = 0; c < 3; ++c) {
            lo[c] = std::min(lo[c], (v >> (8 * c)) & 0xFF);
            hi[c] = std::max(hi[c], (v >> (8 * c)) & 0xFF);
        }
    const std::uint32_t darkest = 0xFF000000u | lo[2] << 16 | lo[1] << 8 | lo[0];
    const std::uint32_t brightest = 0xFF000000u | hi[2] << 16 | hi[1] << 8 | hi[0];
    EXPECT_EQ(Fast(p, [](CImageEngine& e) { fx::Minimal(e, Max32); }), std::vector<std::uint32_t>(6, darkest));
    EXPECT_EQ(Fast(p, [](CImageEngine& e) { fx::Maximal(e, 1 << 30); }), std::vector<std::uint32_t>(6, brightest));
    // Ring weights past 2^64 (radius 10^6, B = 2^31 - 1) on a flat image.
    const Picture flat = Filled(2, 2, [](int, int) { return 0xFF123456u; });
    // On a flat picture each channel's sum is exactly the colour times the weight total, so an
    // overflow in either of them would break the equality. The source is opaque already and can
    // serve as the expected result.
    EXPECT_EQ(Fast(flat, [](CImageEngine& e) { fx::GaussianBlur(e, 1000000, Max32); }), flat.Pixels);
    EXPECT_EQ(Fast(flat, [](CImageEngine& e) { fx::GaussianBlur(e, 100000, 7); }), flat.Pixels);
}

// GaussianBlur ring by ring, as the definition adds up its cells: ring d of
// (x, y) holds the 8d cells at Chebyshev distance d, each reading its clamped
// image pixel, and weighs (R^2 B + 1) div (d^2 B + 1). Every ring is summed
// from clamped counts, so radii in the millions stay cheap on tiny images.
using Wide = UInt128;

// Gets ring d as the box of radius d minus the box of radius d - 1, so no ring cell is visited.
// The cost is the radius times the square of the pixel count: for 2 pixels and radius 500000 about
// two million steps. Assumes radius and b of at least 1.
std::vector<std::uint32_t> GaussianRingByRing(const Picture& p, std::int64_t radius, std::int64_t b) {
    // How many of the positions c - d .. c + d clamp to i on a line of n.
    auto count = [](std::int64_t c, std::int64_t d, int i, int n) -> std::int64_t {
        // Has to come first, because on a line of one pixel that pixel is both ends and takes all
        // 2d + 1 positions. For n = 3, c = 0 and d = 2 the branches below give 3, 1 and 1 for i =
        // 0, 1, 2: together again 2d + 1. The maximum with 0 covers windows that do not reach the
        // end in question.
        if (n == 1) return 2 * d + 1;
        if (i == 0) return std::max<std::int64_t>(0, std::min<std::int64_t>(c + d, 0) - (c - d) + 1);
        if (i == n - 1) return std::max<std::int64_t>(0, (c + d) - std::max<std::int64_t>(c - d, n - 1) + 1);
        return c - d <= i && i <= c + d ? 1 : 0;
    };
    // Needs more than 64 bits: radius 200000 with Max32 gives about 8.6 x 10^19, while 2^64 is
    // about 1.8 x 10^19.
    const Wide top = static_cast<Wide>(radius) * static_cast<Wide>(radius) * static_cast<Wide>(b) + 1;
    // Falls from the full value of top at d = 0 to exactly 1 at d = radius, and the integer
    // division makes it a staircase on the way.
    auto weight = [&](std::int64_t d) { return top / (static_cast<Wide>(d) * static_cast<Wide>(d) * static_cast<Wide>(b) + 1); };
    std::vector<std::uint32_t> out(p.Pixels.size());
    for (int y = 0; y < p.H; ++y)
        for (int x = 0; x < p.W; ++x) {
            Wide sum[3] = {0, 0, 0}, total = 0;
            // Starts at 0, so that ring 0 comes out as the centre pixel itself.
            std::int64_t previous[3] = {0, 0, 0};  // box(d - 1), channel by channel
            for (std::int64_t d = 0; d <= radius; ++d) {
                std::int64_t box[3] = {0, 0, 0};
                for (int j = 0; j < p.H; ++j)
                    for (int i = 0; i < p.W; ++i) {
                        // Clamping works on columns and rows separately, so the number of cells
                        // that read pixel (i, j) is the product of the two counts. Over all pixels
                        // these products add up to (2d + 1)^2.
                        const std::int64_t times = count(x, d, i, p.W) * count(y, d, j, p.H);
                        const std::uint32_t v = p.At(i, j);
                        for (int c = 0; c < 3; ++c) box[c] += times * ((v >> (16 - 8 * c)) & 0xFF);
                    }
                const Wide w = weight(d);
                // A square ring has (2d + 1)^2 - (2d - 1)^2 = 8d cells. At d = 0 that formula
                // gives 0 for the one centre cell, hence the special case.
                total += w * static_cast<Wide>(d == 0 ? 1 : 8 * d);
                for (int c = 0; c < 3; ++c) {
                    // The box of radius d contains the one before it and bytes are not negative,
                    // so the difference is at least 0 when it is converted to Wide.
                    sum[c] += w * static_cast<Wide>(box[c] - previous[c]);
                    previous[c] = box[c];
                }
            }
            std::uint32_t px = 0xFF000000u;
            // The quotient is cut, not rounded, as in the filter. Channel 0 is red: the shift 16 -
            // 8c here has to match the one used for reading above.
            for (int c = 0; c < 3; ++c) px |= static_cast<std::uint32_t>(std::min<Wide>(255, sum[c] / total)) << (16 - 8 * c);
            out[static_cast<std::size_t>(y) * p.W + x] = px;
        }
    return out;
}

// Rings past max(W, H) - 1 only add border copies and are summed in closed
// form. Radii around that ring, against the cell-by-cell kernel.
TEST(NeighbourhoodFilters, GaussianBlurAroundTheWholeImageRing) {
    const std::vector<Picture> pictures = {Noisy(1, 1, 30), Noisy(2, 1, 31), Noisy(1, 3, 32), Noisy(3, 2, 33),
                                           Noisy(4, 4, 34), Noisy(5, 3, 35), PhotoLike(6, 2, 36)};
    for (const Picture& p : pictures) {
        // The largest distance between two pixels of the picture. For 3 x 2 it is 2, and the radii
        // tried are 1, 2, 3, 4, 7 and 40.
        const int whole = std::max(p.W, p.H) - 1;
        for (int radius : {whole - 1, whole, whole + 1, whole + 2, 2 * whole + 3, 40})
            for (std::int32_t b : {1, 3, Max32}) {
                // For a 1 x 1 picture the list starts at -1 and 0. GaussianBlur rejects radius 0,
                // so there would be no blurred result to compare.
                if (radius < 1) continue;
                SCOPED_TRACE(testing::Message() << "GaussianBlur(" << radius << ", " << b << ") on " << p.W << " x " << p.H);
                // The lambdas are written out because they capture radius and b, which the CASE
                // macro does not allow.
                EXPECT_EQ(FirstDifference(Fast(p, [&](CImageEngine& e) { fx::GaussianBlur(e, radius, b); }),
                                          Slow(p, [&](const ref::Image& s, std::uint32_t* t) { ref::GaussianBlur(s, t, radius, b); }), p.W),
                          "");
            }
    }
}

// Far rings come in long runs of equal weights, summed a run at a time; ring
// by ring the sums must agree, also where the weights pass 2^64.
TEST(NeighbourhoodFilters, GaussianBlurRadiiInTheMillions) {
    // For radius 500000 and b = 1 the rings 353554 to 500000 all have weight 1, a single run of
    // 146447 rings, while near the centre the weight changes from ring to ring. The other rows
    // vary b, so the runs start and end elsewhere, and mix shapes with W above, below and
    // different from H.
    const struct {
        Picture p;
        std::int32_t radius, b;
    } rows[] = {
        {Noisy(2, 1, 40), 500000, 1},
        {Noisy(1, 2, 41), 200000, Max32},
        {Noisy(3, 2, 42), 40000, 7},
        {PhotoLike(2, 3, 43), 30011, 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "GaussianBlur(" << row.radius << ", " << row.b << ") on " << row.p.W << " x " << row.p.H);
        EXPECT_EQ(FirstDifference(Fast(row.p, [&](CImageEngine& e) { fx::GaussianBlur(e, row.radius, row.b); }),
                                  GaussianRingByRing(row.p, row.radius, row.b), row.p.W),
                  "");
    }
}

// The largest radii: ring-by-ring references would take hours, so these rest
// on what the kernel guarantees. It is symmetric, so mirroring the image
// mirrors the result; a 1 x 1 or uniform image stays as it is.
TEST(NeighbourhoodFilters, GaussianBlurLargestRadii) {
    const Picture p = Noisy(4, 3, 44);
    // Turns the picture by 180 degrees, reversing columns and rows in one go, so an error that
    // favours one side along either axis shows.
    auto mirrored = [](const Picture& q) {
        return Filled(q.W, q.H, [&](int x, int y) { return q.At(q.W - 1 - x, q.H - 1 - y); });
    };
    for (std::int32_t b : {1, 2, Max32}) {
        SCOPED_TRACE(b);
        // With radius and b both at Max32 the centre weight is close to 2^93, the largest these
        // parameters can produce.
        const Effect blur = [b](CImageEngine& e) { fx::GaussianBlur(e, Max32, b); };
        const Picture out{p.W, p.H, Fast(p, blur)};
        // Blurring the turned picture must equal turning the blurred one. This cannot notice an
        // error that is itself symmetric, so the exact results for one pixel and for a flat
        // picture below complete the check.
        EXPECT_EQ(Fast(mirrored(p), blur), mirrored(out).Pixels);
        const Picture one = Noisy(1, 1, 45);
        EXPECT_EQ(Fast(one, blur), std::vector<std::uint32_t>{one.Pixels[0] | 0xFF000000u});
        const Picture flat = Filled(3, 2, [](int, int) { return 0x80A0B0C0u; });
        // The source alpha of 0x80 comes back as 0xFF, while the three colour bytes must return
        // unchanged.
        EXPECT_EQ(Fast(flat, blur), std::vector<std::uint32_t>(6, 0xFFA0B0C0u));
    }
}

// ---------------------------------------------------------------- frame and guards

TEST(NeighbourhoodFilters, RejectedCallsChangeNothing) {
    // Both arrays have the length their size argument asks for, so the even size, which has no
    // centre cell, is what gets these calls rejected.
    const std::int32_t four[4] = {1, 1, 1, 1};
    const std::int32_t sixteen[16] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    // Each call lies just outside an accepted range or lacks its weights; Emboss with 10 and
    // Average with -8 pass elsewhere in these tests. The two lambdas with local arrays capture
    // them by reference, so the arrays must live as long as the table.
    const std::pair<const char*, Effect> calls[] = {
        {"Emboss(11, 0)", [](CImageEngine& e) { fx::Emboss(e, 11, 0); }},
        {"Emboss(-11, 3)", [](CImageEngine& e) { fx::Emboss(e, -11, 3); }},
        {"Blur(0)", [](CImageEngine& e) { fx::Blur(e, 0); }},
        {"Blur(-4)", [](CImageEngine& e) { fx::Blur(e, -4); }},
        {"Average(3, -9)", [](CImageEngine& e) { fx::Average(e, 3, -9); }},
        {"GaussianBlur(0, 1)", [](CImageEngine& e) { fx::GaussianBlur(e, 0, 1); }},
        {"GaussianBlur(2, 0)", [](CImageEngine& e) { fx::GaussianBlur(e, 2, 0); }},
        {"SmartBlur(0, 50)", [](CImageEngine& e) { fx::SmartBlur(e, 0, 50); }},
        {"UserEffect(null)", [](CImageEngine& e) { fx::UserEffect(e, nullptr, 3); }},
        {"UserEffect(4 elements)", [&](CImageEngine& e) { fx::UserEffect(e, four, 2); }},
        {"UserEffect(16 elements)", [&](CImageEngine& e) { fx::UserEffect(e, sixteen, 4); }},
    };
    const Picture p = Noisy(6, 5, 16);
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        // A new engine for each call, so a history step left by one call cannot be blamed on the
        // next.
        CImageEngine e;
        Load(e, p);
        call(e);
        // Loading makes the one history step. A rejected call must add none, leave nothing to undo
        // and keep every byte, alpha included.
        EXPECT_EQ(e.Count, 1);
        EXPECT_FALSE(e.UndoEnable());
        EXPECT_EQ(AllPixels(e), p.Pixels);
    }
}

// Accepted calls whose test passes no pixel still make their history step,
// and the composite keeps every unwritten pixel as it was, alpha included.
TEST(NeighbourhoodFilters, SelectiveFiltersThatSelectNothingKeepTheImage) {
    const Picture p = Noisy(7, 6, 17);
    // 256 lies above any difference of two bytes, and no range is as low as -1, so neither filter
    // writes a pixel.
    for (const Effect& run : {Effect([](CImageEngine& e) { fx::SharpenEdge(e, 256); }),
                              Effect([](CImageEngine& e) { fx::SmartBlur(e, 1, -1); })}) {
        CImageEngine e;
        Load(e, p);
        run(e);
        // One step from loading and one from the effect. This is what separates an accepted call
        // without visible result from a rejected one, where Count stays at 1.
        EXPECT_EQ(e.Count, 2);
        EXPECT_TRUE(e.UndoEnable());
        EXPECT_EQ(AllPixels(e), p.Pixels);
    }
}

// All thirteen effects run in turn on one empty engine, with arguments that would be valid on an
// image. None may touch the missing image or start a history: Count stays 0 and there is still no
// current image.
TEST(NeighbourhoodFilters, WithoutAnImageNothingHappens) {
    CImageEngine e;
    fx::Emboss(e, 1, 0);
    fx::Blur(e, 1);
    fx::Average(e, 1, 1);
    fx::GaussianBlur(e, 1, 1);
    fx::SmartBlur(e, 1, 10);
    fx::SharpenEdge(e, 10);
    fx::Sharpen(e);
    fx::Laplas(e);
    fx::Sobel(e, 0);
    fx::UserEffect(e, Skewed3, 3);
    fx::Minimal(e, 1);
    fx::Maximal(e, 1);
    fx::Median(e, 1);
    EXPECT_EQ(e.Count, 0);
    EXPECT_EQ(e.CurrentImage(), nullptr);
}

// The shared passes other effects build on, called directly on buffers.
TEST(NeighbourhoodFilters, SharedPassesWriteEveryPixel) {
    // Alpha varies in this source, and here no engine and no composite stands behind the pass, so
    // the pass alone is responsible for the alpha of its output.
    const Picture p = PhotoLike(23, 17, 18);
    const fx::SourceImage src{p.Pixels.data(), p.W, p.H};
    // Both buffers start at 0, a fully transparent black, so a pixel the pass skips keeps a value
    // that an opaque result cannot have.
    std::vector<std::uint32_t> fast(p.Pixels.size()), slow(p.Pixels.size());
    fx::KernelPass(src, fast.data(), Random5, 5);
    ref::KernelEverywhere(ref::Image{p.Pixels.data(), p.W, p.H}, slow.data(), ref::Run(Random5, 25), 5);
    EXPECT_EQ(FirstDifference(fast, slow, p.W), "");
    for (const auto rank : {fx::Rank::Minimum, fx::Rank::Maximum, fx::Rank::Median}) {
        // Clears the previous pass's output. Otherwise a pixel that this rank leaves unwritten
        // would hold an older result, which could happen to be right.
        std::fill(fast.begin(), fast.end(), 0u);
        fx::RankFilter(src, fast.data(), 2, rank);
        // The filter and the oracle have separate Rank types, so the value is translated by name
        // and not by a cast, which would depend on both listing their members in the same order.
        ref::RankFilter(ref::Image{p.Pixels.data(), p.W, p.H}, slow.data(), 2,
                        rank == fx::Rank::Minimum   ? ref::Rank::Minimum
                        : rank == fx::Rank::Maximum ? ref::Rank::Maximum
                                                    : ref::Rank::Median);
        EXPECT_EQ(FirstDifference(fast, slow, p.W), "") << static_cast<int>(rank);
    }
}

}  // namespace
}  // namespace orv
