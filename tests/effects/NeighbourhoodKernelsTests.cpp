// The neighbourhood kernels called on their own, where they promise more
// than the effects that use them can show: the histogram median serves every
// radius and width of count, and the ring sums split over the cores.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "effects/GaussianRings.h"
#include "effects/Median.h"
#include "platform/crt/Int128.h"
#include "platform/imaging/Parallel.h"

namespace orv {
namespace {

std::vector<std::uint32_t> RandomPixels(int w, int h, std::uint32_t seed) {
    std::mt19937 gen(seed);
    std::vector<std::uint32_t> p(static_cast<std::size_t>(w) * h);
    for (auto& v : p) v = static_cast<std::uint32_t>(gen());
    return p;
}

// The median filter only takes the histograms from radius 2 on, and wider
// counts only for windows past 255 pixels: here the histograms meet the
// selection network at radius 1, and all three count widths meet each other
// at radius 3, on sizes around the tile width (256 columns) and the band
// height (256 rows).
TEST(NeighbourhoodKernels, HistogramMedianAgreesWithTheNetworkAndAcrossCountWidths) {
    struct Size {
        int W, H;
    };
    for (const Size s : {Size{1, 1}, Size{2, 3}, Size{7, 1}, Size{17, 33}, Size{255, 5}, Size{257, 3}, Size{5, 260}}) {
        SCOPED_TRACE(testing::Message() << s.W << " x " << s.H);
        const std::vector<std::uint32_t> pixels = RandomPixels(s.W, s.H, static_cast<std::uint32_t>(s.W * 1000 + s.H));
        const fx::SourceImage src{pixels.data(), s.W, s.H};
        const std::size_t n = pixels.size();
        std::vector<std::uint32_t> network(n), histogram(n, 0u);
        fx::Median3x3(src, network.data());
        fx::MedianFilter<std::uint16_t>(src, histogram.data(), 1);
        EXPECT_EQ(histogram, network);

        std::vector<std::uint32_t> narrow(n, 0u), middle(n, 0u), wide(n, 0u);
        fx::MedianFilter<std::uint16_t>(src, narrow.data(), 3);
        fx::MedianFilter<std::uint32_t>(src, middle.data(), 3);
        fx::MedianFilter<std::uint64_t>(src, wide.data(), 3);
        EXPECT_EQ(middle, narrow);
        EXPECT_EQ(wide, narrow);
    }
}

// SumRings runs long ranges in pieces on all cores, the pieces cut where the
// weights change; the totals must be those of the plain sums over every ring.
TEST(NeighbourhoodKernels, RingSumsInPiecesEqualThePlainSums) {
    struct Case {
        std::int64_t Radius, B, First;
    };
    for (const Case c : {Case{1000, 1, 1}, Case{70000, 1, 2}, Case{200000, 1, 9}, Case{200000, 37, 1000},
                         Case{300000, 2147483647, 65}}) {
        SCOPED_TRACE(testing::Message() << "radius " << c.Radius << ", B " << c.B << ", from " << c.First);
        const fx::RingWeights weight(c.Radius, c.B);
        UInt128 weights = 0, moments = 0;
        for (std::int64_t d = c.First; d <= c.Radius; ++d) {
            weights += weight(d);
            moments += weight(d) * static_cast<UInt128>(d);
        }
        for (const int threads : {1, 8}) {
            const img::ScopedMaxThreads cap(threads);
            const fx::RingSums sums = fx::SumRings(weight, c.First, c.Radius);
            EXPECT_TRUE(sums.Weights == weights) << threads << " threads";
            EXPECT_TRUE(sums.Moments == moments) << threads << " threads";
        }
    }
}

}  // namespace
}  // namespace orv
