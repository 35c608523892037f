#pragma once
// GaussianBlur: its weights are constant on square rings, so the kernel is
// a sum of box filters, sum over d of (w(d) - w(d + 1)) x box(d), and rings
// of equal weight drop out. Each box(d) is four reads of a running sum
// table kept per tile of the image: O(distinct weights) per pixel instead of
// O(radius^2), exact in integers. Rings past max(W, H) - 1 only
// add more copies of the border, in a closed form of the sums of w(d) and
// d w(d); those sums go a run of equal weights at a time, so even radius
// 2^31 - 1 costs a few million integer steps, not 2^31 per row.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "effects/NeighbourhoodSupport.h"
#include "platform/crt/Int128.h"

namespace orv::fx {

// Ring weights (R^2 B + 1) div (d^2 B + 1), in 128 bits: R^2 B reaches 2^93.
class RingWeights {
public:
    RingWeights(std::int64_t radius, std::int64_t b)
        : m_radius(radius), m_b(static_cast<UInt128>(b)),
          m_top(static_cast<UInt128>(radius) * static_cast<UInt128>(radius) * static_cast<UInt128>(b) + 1) {}
    UInt128 operator()(std::int64_t d) const {
        return m_top / (static_cast<UInt128>(d) * static_cast<UInt128>(d) * m_b + 1);
    }
    // The last ring with the weight q = w(d) >= 1 (weights fall with d):
    // w(e) >= q exactly when e^2 B + 1 <= top div q.
    std::int64_t LastWithWeight(UInt128 q) const {
        const UInt128 limit = (m_top / q - 1) / m_b;  // e^2 <= limit, and limit <= R^2 < 2^62
        const auto l = static_cast<std::uint64_t>(limit);
        auto e = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(l)));
        while (e * e > l) --e;
        while ((e + 1) * (e + 1) <= l) ++e;
        return std::min(m_radius, static_cast<std::int64_t>(e));
    }

private:
    std::int64_t m_radius;
    UInt128 m_b, m_top;
};

// The sums of w(d) and of d w(d) over a range of rings.
struct RingSums {
    UInt128 Weights = 0;  // sum of w(d)
    UInt128 Moments = 0;  // sum of d w(d)
};

// Those sums over the rings d = first..end, on the calling thread. Far out the
// weights fall slowly and repeat over long runs of rings, so the rings are
// taken a run of equal weights at a time: about 3 R^(2/3) steps, not R.
RingSums SumRingRun(const RingWeights& weight, std::int64_t first, std::int64_t end);

// The same over first..radius, in pieces of about equal work on all cores
// (integer sums, so the split cannot change them). Up to about (2 R^2)^(1/3)
// the weights change from ring to ring, one step per ring; beyond it one step
// per weight value, and w falls from about (R^2 / 4)^(1/3) to 1 there.
RingSums SumRings(const RingWeights& weight, std::int64_t first, std::int64_t radius);

// Past the ring D = max(W, H) - 1 every square window holds the whole image,
// and growing it by one ring only adds more copies of the border pixels:
// the top and bottom rows over the window's width and the left and right
// columns over its height, all clamped. For a ring d > D that ring sum is
// K0(x, y) + d K1, with K1 twice the four corners, so the rings D + 1..R add
// K0 x sum w(d) + K1 x sum d w(d), exactly, in integers.
class FarRings {
public:
    FarRings(const SourceImage& src, const RingSums& sums);

    // What the far rings add to channel c (0 red, 1 green, 2 blue) at (x, y).
    UInt128 At(int c, int x, int y) const {
        const Channel& k = m_channels[c];
        const Int128 k0 = k.Base + k.PerColumn * x + k.PerRow * y;
        return static_cast<UInt128>(k0 * static_cast<Int128>(m_sums.Weights) +
                                    static_cast<Int128>(k.K1) * static_cast<Int128>(m_sums.Moments));
    }

private:
    struct Channel {
        std::int64_t Base = 0, PerColumn = 0, PerRow = 0, K1 = 0;
    };
    RingSums m_sums;
    std::array<Channel, 3> m_channels;
};

// GaussianBlur of the given radius and B into every target pixel, opaque:
// per channel the sum of w(d) x pixel over the clamped (2 radius + 1)^2
// window, d = max(|dx|, |dy|) the pixel's ring, divided by the weight total
// and truncated. Vector code at the processor's level, on every core.
void GaussianPass(const SourceImage& src, Pixel* dst, std::int64_t radius, std::int64_t b);

// The same, one output row at a time with the column sums grown ring by
// ring for each row: O(radius) work per pixel, but no tables. The pass takes
// it where those would not fit (about (2 radius)^2 x 16 bytes each: radii past
// a thousand) or box sums pass 32 bits (windows past 4103 pixels).
void GaussianPassRowByRow(const SourceImage& src, Pixel* dst, std::int64_t radius, std::int64_t b);

}  // namespace orv::fx
