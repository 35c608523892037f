// The median's selection networks: that they select the median of every
// window (through zeros and ones, which decide it for comparison networks),
// and that the vector pass gives the reference's bytes at every instruction
// set, on sizes around the vector widths, the strips and the bands, with one
// thread and with many.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <vector>

#include "effects/Median.h"
#include "platform/crt/Simd.h"
#include "platform/imaging/Parallel.h"
#include "tests/effects/NeighbourhoodOracle.h"

namespace orv {
namespace {

namespace ref = oracle::neighbourhood;

// Cells c = 0..5 of the windows 0..63, one word each: cell c of window b is
// bit c of b.
std::vector<std::uint64_t> LowCells() {
    std::vector<std::uint64_t> words(6);
    for (int c = 0; c < 6; ++c)
        for (int b = 0; b < 64; ++b)
            if ((b >> c) & 1) words[static_cast<std::size_t>(c)] |= std::uint64_t{1} << b;
    return words;
}

// Bit b set where window b has more ones than its median index: index N / 2
// of the ascending values is 1 exactly then.
std::uint64_t Medians(const std::vector<std::uint64_t>& words) {
    const int cells = static_cast<int>(words.size());
    std::uint64_t out = 0;
    for (int b = 0; b < 64; ++b) {
        int ones = 0;
        for (const std::uint64_t w : words) ones += static_cast<int>((w >> b) & 1u);
        if (ones > cells / 2) out |= std::uint64_t{1} << b;
    }
    return out;
}

// Every window of zeros and ones for 3 x 3 and 5 x 5 (2^25 windows), at each
// output row of a tile; for 7 x 7 and 9 x 9, random windows whose number of
// ones lies around the median index, where a wrong comparison shows.
TEST(MedianNetworks, SelectTheMedianOfEveryWindowOfZerosAndOnes) {
    for (const int r : {1, 2}) {
        const int cells = (2 * r + 1) * (2 * r + 1);
        const int tile = fx::MedianNetworkTile(r);
        ASSERT_GT(tile, 0) << "radius " << r;
        std::uint64_t wrong = 0;
        // Window i has cell c = bit c of i: the low six cells vary inside a
        // word, the others are all zeros or all ones.
        const std::vector<std::uint64_t> low = LowCells();
        std::vector<std::uint64_t> words(static_cast<std::size_t>(cells));
        for (std::uint64_t base = 0; base < (std::uint64_t{1} << cells); base += 64) {
            for (int c = 0; c < cells; ++c)
                words[static_cast<std::size_t>(c)] = c < 6 ? low[static_cast<std::size_t>(c)]
                                                           : (((base >> c) & 1u) ? ~std::uint64_t{0} : 0);
            // The expected word from the counts of ones: the high cells add
            // the same count to every window of the word.
            const int highOnes = std::popcount(base >> 6);
            std::uint64_t expected = 0;
            for (int b = 0; b < 64; ++b)
                if (std::popcount(static_cast<unsigned>(b)) + highOnes > cells / 2) expected |= std::uint64_t{1} << b;
            for (int output = 0; output < tile; ++output)
                wrong += fx::MedianNetworkBits(r, output, words.data()) != expected;
        }
        EXPECT_EQ(wrong, 0u) << "radius " << r;
    }

    for (const int r : {3, 4}) {
        const int n = 2 * r + 1, cells = n * n, tile = fx::MedianNetworkTile(r);
        ASSERT_GT(tile, 0) << "radius " << r;
        std::mt19937_64 gen(static_cast<std::uint64_t>(r));
        std::vector<std::uint64_t> words(static_cast<std::size_t>(cells));
        std::vector<int> cell(static_cast<std::size_t>(cells));
        for (int round = 0; round < 5000; ++round) {
            // Each window gets a number of ones within 5 of its median index,
            // at random cells.
            for (auto& w : words) w = 0;
            for (int b = 0; b < 64; ++b) {
                const int ones = cells / 2 - 4 + static_cast<int>(gen() % 10);
                for (int c = 0; c < cells; ++c) cell[static_cast<std::size_t>(c)] = c;
                for (int i = 0; i < ones; ++i) {
                    std::swap(cell[static_cast<std::size_t>(i)],
                              cell[static_cast<std::size_t>(i) + gen() % static_cast<std::uint64_t>(cells - i)]);
                    words[static_cast<std::size_t>(cell[static_cast<std::size_t>(i)])] |= std::uint64_t{1} << b;
                }
            }
            const std::uint64_t expected = Medians(words);
            for (int output = 0; output < tile; ++output)
                ASSERT_EQ(fx::MedianNetworkBits(r, output, words.data()), expected)
                    << "radius " << r << ", round " << round << ", output " << output;
        }
    }
}

std::vector<std::uint32_t> RandomImage(int w, int h, std::uint32_t seed, bool fewValues) {
    std::mt19937 gen(seed);
    std::vector<std::uint32_t> p(static_cast<std::size_t>(w) * h);
    // Few values make ties everywhere, and the extremes test the byte compares.
    static const std::uint32_t levels[4] = {0x00, 0x01, 0x80, 0xFF};
    for (auto& v : p) {
        const std::uint32_t g = gen();
        v = fewValues ? levels[g & 3] << 24 | levels[(g >> 2) & 3] << 16 | levels[(g >> 4) & 3] << 8 | levels[(g >> 6) & 3]
                      : g;
    }
    return p;
}

// The vector pass against the plain sorted windows, on sizes around the
// vector widths (4, 8, 16 pixels), the strips (128 columns) and the bands
// (64 rows), at every instruction set, with one thread and many.
TEST(MedianNetworks, VectorPassEqualsTheSortedWindowsAtEveryLevelAndThreadCount) {
    struct Size {
        int W, H;
    };
    const Size sizes[] = {{1, 1},   {2, 3},   {3, 2},    {7, 65},   {15, 17}, {17, 129}, {31, 7},  {33, 64},
                          {63, 5},  {65, 66}, {100, 1},  {127, 3},  {128, 2}, {129, 130}, {257, 33}, {1, 70}};
    for (const int r : {1, 2, 3, 4}) {
        for (const Size s : sizes) {
            for (const bool fewValues : {false, true}) {
                SCOPED_TRACE(testing::Message() << "radius " << r << ", " << s.W << " x " << s.H
                                                << (fewValues ? ", few values" : ", random values"));
                const std::vector<std::uint32_t> pixels =
                    RandomImage(s.W, s.H, static_cast<std::uint32_t>(s.W * 7919 + s.H * 31 + r), fewValues);
                std::vector<std::uint32_t> expected(pixels.size());
                ref::RankFilter(ref::Image{pixels.data(), s.W, s.H}, expected.data(), r, ref::Rank::Median);
                for (const simd::Level level : {simd::Level::Base, simd::Level::Avx2, simd::Level::Avx512}) {
                    const simd::ScopedLevel cap(level);
                    for (const int threads : {1, 0}) {
                        const img::ScopedMaxThreads limit(threads);
                        std::vector<std::uint32_t> out(pixels.size(), 0x12345678u);
                        fx::MedianNetwork(fx::SourceImage{pixels.data(), s.W, s.H}, out.data(), r);
                        EXPECT_EQ(out, expected) << "level " << static_cast<int>(level) << ", threads " << threads;
                    }
                }
            }
        }
    }
}

// Larger images than the sorted windows can check quickly: the network pass
// against the sliding histograms (a separate algorithm) across many strips
// and bands.
TEST(MedianNetworks, VectorPassEqualsTheHistogramsOnLargerImages) {
    const int w = 1031, h = 389;
    const std::vector<std::uint32_t> pixels = RandomImage(w, h, 99, false);
    const fx::SourceImage src{pixels.data(), w, h};
    for (const int r : {1, 2, 3, 4}) {
        std::vector<std::uint32_t> network(pixels.size()), histogram(pixels.size());
        fx::MedianNetwork(src, network.data(), r);
        fx::MedianFilter<std::uint16_t>(src, histogram.data(), r);
        EXPECT_EQ(network, histogram) << "radius " << r;
    }
}

}  // namespace
}  // namespace orv
