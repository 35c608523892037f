// GaussianPass runs tiles of a running sum table in vectors; the row-by-row
// pass it replaced stays as the reference. Both must give the same bytes on
// random images at every instruction set, with one thread
// and with many, for every kind of sum the tiles use: 32-bit sums up to the
// last total they allow, 64-bit sums with factors past 2^32, rings past the
// whole image, margins wider than the image, and tiles cut by strips and
// bands in the middle of the picture.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "effects/GaussianRings.h"
#include "platform/crt/Simd.h"
#include "platform/imaging/Parallel.h"
#include "tests/TestSupport.h"

namespace orv {
namespace {

constexpr std::int32_t Max32 = std::numeric_limits<std::int32_t>::max();

// Random bytes, alpha included, in 6 x 6 cells of which about half are one
// flat colour: windows inside those give sums that are exact multiples of
// the weight total, where an approximate quotient would land one below.
std::vector<std::uint32_t> PatchyPixels(int w, int h, std::uint32_t seed) {
    std::mt19937 gen(seed);
    const int cellsAcross = (w + 5) / 6, cellsDown = (h + 5) / 6;
    std::vector<std::uint32_t> flat(static_cast<std::size_t>(cellsAcross) * cellsDown);
    for (auto& c : flat) c = gen() % 2 ? static_cast<std::uint32_t>(gen()) | 1u : 0u;  // 0: noise
    std::vector<std::uint32_t> p(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t c = flat[static_cast<std::size_t>(y / 6) * cellsAcross + x / 6];
            p[static_cast<std::size_t>(y) * w + x] = c != 0 ? c : static_cast<std::uint32_t>(gen());
        }
    return p;
}

using test::FirstDifference;

struct Parameters {
    std::int64_t Radius, B;
    const char* Why;
};

// The tiled pass at every level and thread count against the row-by-row one.
void ExpectTiledEqualsRowByRow(int w, int h, const Parameters& c, const std::vector<std::uint32_t>& pixels) {
    SCOPED_TRACE(testing::Message() << "GaussianPass(" << c.Radius << ", " << c.B << ") on " << w << " x " << h << ": "
                                    << c.Why);
    const fx::SourceImage src{pixels.data(), w, h};
    std::vector<std::uint32_t> want(pixels.size());
    fx::GaussianPassRowByRow(src, want.data(), c.Radius, c.B);
    for (const simd::Level level : {simd::Level::Base, simd::Level::Avx2, simd::Level::Avx512}) {
        const simd::ScopedLevel cap(level);
        for (const int threads : {1, 0}) {
            const img::ScopedMaxThreads cores(threads);
            std::vector<std::uint32_t> got(pixels.size(), 0u);
            fx::GaussianPass(src, got.data(), c.Radius, c.B);
            EXPECT_EQ(FirstDifference(got, want, w), "")
                << "level " << static_cast<int>(level) << ", " << (threads == 1 ? "one thread" : "all threads");
        }
    }
}

// Small odd sizes: every vector body ends in a tail of single pixels, and
// the margins of the one tile reach past both sides of the image.
TEST(GaussianVectors, TiledPassMatchesRowByRowOnOddSizes) {
    struct Size {
        int W, H;
    };
    const Size sizes[] = {{1, 1}, {2, 3}, {3, 2}, {7, 15}, {15, 7}, {17, 31}, {31, 17}, {33, 63}, {63, 33}, {65, 65}, {101, 103}};
    // Weight total x 255 reaches 2^31 - 128 at B = 8421495 for radius 1 (total
    // B + 9), the largest total of 32-bit sums; one more and they go 64-bit.
    const Parameters parameters[] = {
        {1, 1, "radius 1"},
        {2, 1, "centre 5, rings 2 and 1"},
        {3, 7, "three rings"},
        {5, 1000, "a heavy centre"},
        {1, 8421495, "the largest total of 32-bit sums"},
        {1, 8421496, "the smallest total of 64-bit sums"},
        {6, Max32, "64-bit sums, the centre's factor past 2^32"},
        {300, Max32, "64-bit sums with totals near 2^53, where the double quotient can be one off"},
        {40, 3, "32-bit sums with rings past the whole image"},
        {1000000, 1, "64-bit sums, the first rings' factors past 2^32, far rings"},
    };
    std::uint32_t seed = 1;
    for (const Size s : sizes)
        for (const Parameters& c : parameters) ExpectTiledEqualsRowByRow(s.W, s.H, c, PatchyPixels(s.W, s.H, seed++));
}

// Sums just below a multiple of the weight total: a flat picture with one
// pixel a step darker gives c x total minus that pixel's weight. With
// B = 2^31 - 1 and radius 299 the total passes 2^47 while the weights 100
// rings out and more are a few units, so there the quotient in doubles rounds
// up to c itself unless it is corrected (the random pictures above catch the
// other side, a quotient one too small).
TEST(GaussianVectors, TiledPassMatchesRowByRowJustBelowMultiplesOfTheTotal) {
    const int w = 300, h = 300;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h, 0xFFC8641Eu);
    pixels[static_cast<std::size_t>(h / 2) * w + w / 2] = 0xFFC7631Du;
    ExpectTiledEqualsRowByRow(w, h, {299, Max32, "one pixel darker on a flat picture"}, pixels);
}

// Pictures cut into several strips and bands (strips of 1024, 256 and 128
// columns for radii up to 8, 32 and beyond; bands of max(128, 16 radius)
// rows), with margins inside the image and past its sides.
TEST(GaussianVectors, TiledPassMatchesRowByRowAcrossTiles) {
    struct Case {
        int W, H;
        Parameters P;
    };
    const Case cases[] = {
        {1031, 300, {1, 2, "radius 1 over two strips and three bands"}},
        {1030, 150, {4, Max32, "64-bit sums over two strips and two bands"}},
        {517, 400, {20, 1, "radius 20 over three strips and two bands"}},
        {301, 700, {40, 5, "radius 40 over three strips and two bands"}},
        {260, 45, {200, 1, "margins past both sides of every strip"}},
    };
    std::uint32_t seed = 100;
    for (const Case& c : cases) ExpectTiledEqualsRowByRow(c.W, c.H, c.P, PatchyPixels(c.W, c.H, seed++));
}

}  // namespace
}  // namespace orv
