// The box sums in vector lanes (effects/BoxSums.h, effects/BoxLines.h) against
// the plain definitions of the reference oracles, byte for byte: every
// instruction set, one thread and all, sizes on both sides of each vector
// width, radii on both sides of each change of lane width and of division.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "effects/BoxLines.h"
#include "effects/BoxSums.h"
#include "platform/crt/Simd.h"
#include "platform/imaging/Parallel.h"
#include "tests/TestSupport.h"
#include "tests/effects/DirectionalBlursOracle.h"
#include "tests/effects/NeighbourhoodOracle.h"

namespace orv {
namespace {

namespace ref = oracle::neighbourhood;

constexpr simd::Level Levels[] = {simd::Level::Base, simd::Level::Avx2, simd::Level::Avx512};

struct Size {
    int W, H;
};

// Widths around 4, 8 and 16 pixels (a vector of each instruction set) and
// heights across a band (64 rows) and several.
const Size Sizes[] = {{1, 1},  {2, 3},   {3, 2},  {7, 15}, {15, 7}, {17, 33},
                      {31, 4}, {33, 65}, {63, 1}, {65, 17}, {101, 67}, {1, 70}, {5, 140}};

std::vector<std::uint32_t> RandomPixels(int w, int h, std::uint32_t seed) {
    std::mt19937 gen(seed);
    std::vector<std::uint32_t> p(static_cast<std::size_t>(w) * h);
    for (auto& v : p) v = static_cast<std::uint32_t>(gen());
    return p;
}

// Where two images first differ, or "" when they are equal.
using test::FirstDifference;

// Runs check() at every instruction set, with one thread and with all.
template <class Check>
void EveryLevelAndThreadCount(const Check& check) {
    for (const simd::Level level : Levels) {
        const simd::ScopedLevel cap(level);
        for (const int threads : {1, 0}) {
            const img::ScopedMaxThreads cores(threads);
            SCOPED_TRACE(testing::Message() << "level " << static_cast<int>(level) << ", threads " << threads);
            check();
        }
    }
}

// Blur: 16-bit lanes up to r = 7, 32-bit from 8; the float quotient up to
// n = 161 (r = 80), the double one from r = 81; windows past the image.
TEST(BoxSumsVector, BlurMatchesTheDefinition) {
    for (const std::int64_t r : {1, 2, 7, 8, 30, 80, 81, 200}) {
        for (const Size s : Sizes) {
            if (r > 30 && s.W * s.H > 2000) continue;  // the definition's cost grows with r^2
            SCOPED_TRACE(testing::Message() << "r " << r << ", " << s.W << " x " << s.H);
            const auto pixels = RandomPixels(s.W, s.H, static_cast<std::uint32_t>(r * 7919 + s.W * 31 + s.H));
            std::vector<std::uint32_t> want(pixels.size());
            ref::Blur(ref::Image{pixels.data(), s.W, s.H}, want.data(), static_cast<int>(r));
            EveryLevelAndThreadCount([&] {
                std::vector<std::uint32_t> got(pixels.size(), 0u);
                fx::BoxKernelPass(fx::SourceImage{pixels.data(), s.W, s.H}, got.data(), r, 1, fx::EveryPixel{});
                EXPECT_EQ(FirstDifference(got, want, s.W), "");
            });
        }
    }
}

// Average's centre weights: below one, zero totals (no division), negative
// totals (the quotient of the negated sums), and weights whose products leave
// 32 bits (the 64-bit sums).
TEST(BoxSumsVector, AverageMatchesTheDefinition) {
    struct Case {
        int R, CentreWeight;
    };
    for (const Case c : {Case{0, 5}, Case{0, -3}, Case{1, 0}, Case{1, -8}, Case{2, 3}, Case{3, -100}, Case{7, -224},
                         Case{8, 2}, Case{4, 1 << 26}, Case{12, -2000000}, Case{5, 2147483647}}) {
        for (const Size s : Sizes) {
            SCOPED_TRACE(testing::Message() << "r " << c.R << ", centre " << c.CentreWeight << ", " << s.W << " x "
                                            << s.H);
            const auto pixels = RandomPixels(s.W, s.H, static_cast<std::uint32_t>(c.R * 131 + s.W * 17 + s.H));
            std::vector<std::uint32_t> want(pixels.size());
            ref::Average(ref::Image{pixels.data(), s.W, s.H}, want.data(), c.CentreWeight, c.R);
            EveryLevelAndThreadCount([&] {
                std::vector<std::uint32_t> got(pixels.size(), 0u);
                fx::BoxKernelPass(fx::SourceImage{pixels.data(), s.W, s.H}, got.data(), c.R, c.CentreWeight,
                                  fx::EveryPixel{});
                EXPECT_EQ(FirstDifference(got, want, s.W), "");
            });
        }
    }
}

// SmartBlur's selection writes the blurred pixel where the range allows it
// and leaves every other target pixel as it was.
TEST(BoxSumsVector, SelectedPixelsOnly) {
    for (const std::int64_t r : {1, 8}) {
        for (const int level : {0, 100, 254}) {
            for (const Size s : Sizes) {
                SCOPED_TRACE(testing::Message() << "r " << r << ", level " << level << ", " << s.W << " x " << s.H);
                const auto pixels = RandomPixels(s.W, s.H, static_cast<std::uint32_t>(level + s.W * 7 + s.H));
                const auto before = RandomPixels(s.W, s.H, static_cast<std::uint32_t>(level + s.W * 11 + s.H + 1));
                std::vector<std::uint8_t> range(pixels.size());
                for (std::size_t i = 0; i < range.size(); ++i) range[i] = static_cast<std::uint8_t>(before[i] >> 13);
                std::vector<std::uint32_t> blurred(pixels.size()), want = before;
                ref::Blur(ref::Image{pixels.data(), s.W, s.H}, blurred.data(), static_cast<int>(r));
                for (std::size_t i = 0; i < want.size(); ++i)
                    if (range[i] <= level) want[i] = blurred[i];
                EveryLevelAndThreadCount([&] {
                    std::vector<std::uint32_t> got = before;
                    fx::BoxKernelPass(fx::SourceImage{pixels.data(), s.W, s.H}, got.data(), r, 1,
                                      fx::RangeAtMost{range.data(), level});
                    EXPECT_EQ(FirstDifference(got, want, s.W), "");
                });
            }
        }
    }
}

int Direction(fx::BoxLine line) {
    switch (line) {
        case fx::BoxLine::Row: return 0;
        case fx::BoxLine::DownRight: return 1;
        case fx::BoxLine::Column: return 2;
        default: return 3;
    }
}

constexpr fx::BoxLine Lines[] = {fx::BoxLine::Row, fx::BoxLine::Column, fx::BoxLine::DownRight,
                                 fx::BoxLine::DownLeft};

// The lines: 16-bit lanes up to n = 257 (r = 128), 32-bit beyond; lines far
// longer than the image (the diagonals then start mostly from corners).
TEST(BoxSumsVector, LineMeansMatchTheDefinition) {
    for (const fx::BoxLine line : Lines) {
        for (const std::int64_t r : {1, 2, 5, 40, 128, 129, 300}) {
            for (const Size s : Sizes) {
                SCOPED_TRACE(testing::Message() << "direction " << Direction(line) << ", r " << r << ", " << s.W
                                                << " x " << s.H);
                const auto pixels = RandomPixels(s.W, s.H, static_cast<std::uint32_t>(r * 3 + s.W * 101 + s.H));
                const auto want = test::oracle::BlurMotion(pixels, s.W, s.H, static_cast<int>(r), Direction(line));
                EveryLevelAndThreadCount([&] {
                    std::vector<std::uint32_t> got(pixels.size(), 0u);
                    fx::LineMeanPass(fx::SourceImage{pixels.data(), s.W, s.H}, got.data(), r, line);
                    EXPECT_EQ(FirstDifference(got, want, s.W), "");
                });
            }
        }
    }
}

// A row range is a band of its own: its running sums start at its first row,
// so any range gives the rows of the whole image.
TEST(BoxSumsVector, AnyRowRangeGivesThoseRows) {
    const int w = 37, h = 90;
    const auto pixels = RandomPixels(w, h, 5);
    const fx::SourceImage src{pixels.data(), w, h};
    struct Range {
        int Y0, Y1;
    };
    const Range ranges[] = {{0, 1}, {5, 9}, {40, 41}, {30, 90}, {89, 90}};
    // Rows y0..y1-1 of an image.
    const auto rows = [w](const std::vector<std::uint32_t>& image, int y0, int y1) {
        return std::vector<std::uint32_t>(image.begin() + static_cast<std::ptrdiff_t>(y0) * w,
                                          image.begin() + static_cast<std::ptrdiff_t>(y1) * w);
    };
    // The range's rows are those of the whole image, and nothing else is written.
    const std::vector<std::uint32_t> untouched(pixels.size(), 0u);
    const auto expectRows = [&](const std::vector<std::uint32_t>& got, const std::vector<std::uint32_t>& whole,
                                Range range) {
        EXPECT_EQ(FirstDifference(rows(got, range.Y0, range.Y1), rows(whole, range.Y0, range.Y1), w), "");
        EXPECT_EQ(rows(got, 0, range.Y0), rows(untouched, 0, range.Y0));
        EXPECT_EQ(rows(got, range.Y1, h), rows(untouched, range.Y1, h));
    };
    for (const std::int64_t r : {1, 3, 20}) {
        std::vector<std::uint32_t> box(pixels.size());
        ref::Blur(ref::Image{pixels.data(), w, h}, box.data(), static_cast<int>(r));
        for (const Range range : ranges) {
            SCOPED_TRACE(testing::Message() << "r " << r << ", rows " << range.Y0 << ".." << range.Y1);
            std::vector<std::uint32_t> got = untouched;
            fx::BoxKernelRows(src, got.data(), r, 1, nullptr, range.Y0, range.Y1);
            expectRows(got, box, range);
            for (const fx::BoxLine line : Lines) {
                SCOPED_TRACE(testing::Message() << "direction " << Direction(line));
                got = untouched;
                fx::LineMeanRows(src, got.data(), r, line, range.Y0, range.Y1);
                expectRows(got, test::oracle::BlurMotion(pixels, w, h, static_cast<int>(r), Direction(line)), range);
            }
        }
    }
}

// The reciprocal quotient where it can fail: just below and at every
// multiple of d that a window's sum can reach. Every divisor the float form
// takes, and divisors of the double form up to 2^32.
TEST(BoxSumsVector, ReciprocalQuotientsAreExact) {
    const auto check = [](std::uint64_t d) {
        const std::uint64_t xMax = std::min<std::uint64_t>(256 * d - 1, 0xFFFFFFFFu);
        const fx::QuotientByReciprocal q(d, xMax);
        for (std::uint64_t k = 0; k * d <= xMax; ++k)
            for (const std::uint64_t x : {k * d, k * d + d - 1, k * d + d / 2})
                if (x <= xMax && q(static_cast<std::uint32_t>(x)) != x / d)
                    return testing::AssertionFailure() << x << " / " << d;
        return testing::AssertionSuccess();
    };
    for (std::uint64_t d = 1; d <= 26214; ++d) {
        EXPECT_TRUE(fx::QuotientByReciprocal(d, 256 * d - 1).InFloat()) << d;
        ASSERT_TRUE(check(d));
    }
    EXPECT_FALSE(fx::QuotientByReciprocal(26215, 255 * 26215).InFloat());
    EXPECT_FALSE(fx::QuotientByReciprocal(1000, std::uint64_t{1} << 24).InFloat());
    std::mt19937_64 gen(18);
    std::vector<std::uint64_t> divisors = {26215, 65535, 65536, 65537, 4103 * 4103, 16777215, 16777216, 16777217,
                                           2147483647, 2147483648u, 4294967291u, 4294967295u};
    for (int i = 0; i < 2000; ++i) divisors.push_back(26215 + gen() % (std::uint64_t{1} << (15 + i % 17)));
    for (const std::uint64_t d : divisors) ASSERT_TRUE(check(d));
}

}  // namespace
}  // namespace orv
