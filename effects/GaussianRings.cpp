#include "effects/GaussianRings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "platform/imaging/Parallel.h"

namespace orv::fx {

namespace {

// += first + second.
template <class Sum>
[[gnu::noinline]]
void AddTwoRows(Sum* __restrict r, Sum* __restrict g, Sum* __restrict b, const Pixel* __restrict first,
                const Pixel* __restrict second, std::size_t n) {
    Blocked<8>(n, [&](std::size_t x) {
        const Pixel p = first[x], q = second[x];
        r[x] += Sum((p >> 16) & 0xFF) + Sum((q >> 16) & 0xFF);
        g[x] += Sum((p >> 8) & 0xFF) + Sum((q >> 8) & 0xFF);
        b[x] += Sum(p & 0xFF) + Sum(q & 0xFF);
    });
}

// acc[x] += factor x sum of v[x - r .. x + r] for x in [begin, end), all inside.
template <class Sum, class Acc, class Factor>
[[gnu::noinline]]
void AccumulateWindowSums(Acc* __restrict acc, const Sum* __restrict pre, Factor factor, std::size_t r,
                          std::size_t begin, std::size_t end) {
    Blocked<8>(end - begin, [&](std::size_t k) {
        const std::size_t x = begin + k;
        acc[x] += Acc(factor) * Acc(Sum(pre[x + r + 1] - pre[x - r]));
    });
}

// acc[x] = factor x v[x].
template <class Sum, class Acc>
[[gnu::noinline]]
void ScaleInto(Acc* __restrict acc, const Sum* __restrict v, Acc factor, std::size_t n) {
    Blocked<8>(n, [&](std::size_t x) { acc[x] = factor * Acc(v[x]); });
}

// The same as AccumulateWindowSums for window sums known to stay below 2^31,
// which convert to double through the signed (vector) conversion.
[[gnu::noinline]]
void AccumulateSmallWindowSums(double* __restrict acc, const std::uint32_t* __restrict pre, double factor,
                               std::size_t r, std::size_t begin, std::size_t end) {
    Blocked<8>(end - begin, [&](std::size_t k) {
        const std::size_t x = begin + k;
        acc[x] += factor * static_cast<double>(static_cast<std::int32_t>(pre[x + r + 1] - pre[x - r]));
    });
}

// Sum over rings d of w(d) x ring(d) = sum over d of (w(d) - w(d + 1)) x box(d),
// box(d) the clamped square of radius d; w falls with d, so every factor is
// non-negative, and runs of equal weights drop out. Each row grows its column
// sums one ring at a time (two more rows per step) and takes box(d) from
// their prefix sums. Acc is double when the weight total is below 2^45: every
// product and partial sum is then an integer below 2^53, exact in a double,
// and the final division is exact as in ClampedQuotient.
//
// The rings run up to last = min(radius, D); when the radius goes further,
// ring last stands for all of them with the factor w(last) (its box is then
// the whole image with its border copies) and far adds what the rings beyond
// it bring, by summation by parts: sum over d >= last of (w(d) - w(d + 1))
// box(d) = w(last) box(last) + sum over d > last of w(d) (box(d) - box(d - 1)).
template <class Sum, class Acc>
void GaussianRows(const SourceImage& src, Pixel* dst, std::int64_t last, const RingWeights& weight, UInt128 total,
                  const FarRings* far) {
    const int w = src.Width, h = src.Height;
    const std::size_t width = static_cast<std::size_t>(w);
    const bool smallSums = 2 * last + 1 <= 2901;  // n^2 x 255 < 2^31
    img::ParallelRows(h, [&](int y0, int y1) {
        std::array<std::vector<Sum>, 3> column, prefix;
        std::array<std::vector<Acc>, 3> acc;
        for (int c = 0; c < 3; ++c) {
            column[c].resize(width);
            prefix[c].resize(width + 1);
            acc[c].resize(width);
        }
        for (int y = y0; y < y1; ++y) {
            for (auto& c : column) std::fill(c.begin(), c.end(), Sum{0});
            AddChannels(column[0].data(), column[1].data(), column[2].data(), src.Pixels + Offset(0, y, w), Sum{1},
                        width);
            UInt128 current = weight(0);
            for (std::int64_t d = 0; d <= last; ++d) {
                if (d > 0)
                    AddTwoRows(column[0].data(), column[1].data(), column[2].data(),
                               src.Pixels + Offset(0, ClampIndex(y - d, h), w),
                               src.Pixels + Offset(0, ClampIndex(y + d, h), w), width);
                const UInt128 next = d < last ? weight(d + 1) : 0;
                const UInt128 factor = current - next;  // > 0 at d = 0, which starts the sums
                current = next;
                if (factor == 0) continue;
                const Acc f = static_cast<Acc>(factor);
                const int midBegin = static_cast<int>(std::min<std::int64_t>(d, w));
                const int midEnd = static_cast<int>(std::max<std::int64_t>(midBegin, w - d));
                for (int c = 0; c < 3; ++c) {
                    const Sum* col = column[c].data();
                    Sum* pre = prefix[c].data();
                    Acc* a = acc[c].data();
                    if (d == 0) {
                        ScaleInto(a, col, f, width);
                        continue;
                    }
                    PrefixSums(pre, col, width);
                    for (int x = 0; x < midBegin; ++x) a[x] += f * Acc(ClampedWindowSum(pre, col, x, d, w));
                    if (midEnd > midBegin) {
                        const std::size_t rd = static_cast<std::size_t>(d), xa = static_cast<std::size_t>(midBegin),
                                          xb = static_cast<std::size_t>(midEnd);
                        // A 32-bit factor lets 64-bit sums use the 32 x 32 -> 64 vector multiply.
                        if constexpr (std::is_same_v<Acc, std::uint64_t>) {
                            if (factor <= 0xFFFFFFFFu)
                                AccumulateWindowSums(a, pre, static_cast<std::uint32_t>(factor), rd, xa, xb);
                            else
                                AccumulateWindowSums(a, pre, f, rd, xa, xb);
                        } else if constexpr (std::is_same_v<Acc, double> && std::is_same_v<Sum, std::uint32_t>) {
                            if (smallSums)
                                AccumulateSmallWindowSums(a, pre, f, rd, xa, xb);
                            else
                                AccumulateWindowSums(a, pre, f, rd, xa, xb);
                        } else {
                            AccumulateWindowSums(a, pre, f, rd, xa, xb);
                        }
                    }
                    for (int x = midEnd; x < w; ++x) a[x] += f * Acc(ClampedWindowSum(pre, col, x, d, w));
                }
            }
            if (far)  // exact: every partial sum stays within the type, as the total does
                for (int c = 0; c < 3; ++c)
                    for (int x = 0; x < w; ++x) acc[c][static_cast<std::size_t>(x)] += static_cast<Acc>(far->At(c, x, y));
            Pixel* out = dst + Offset(0, y, w);
            if constexpr (std::is_same_v<Acc, double>) {
                FinishQuotients(out, acc[0].data(), acc[1].data(), acc[2].data(),
                                static_cast<double>(static_cast<std::int64_t>(total)), width);
            } else {
                const Acc divisor = static_cast<Acc>(total);
                for (int x = 0; x < w; ++x)
                    out[x] = Opaque(ClampUnsigned(acc[0][x] / divisor), ClampUnsigned(acc[1][x] / divisor),
                                    ClampUnsigned(acc[2][x] / divisor));
            }
        }
    }, 4);
}

}  // namespace

RingSums SumRingRun(const RingWeights& weight, std::int64_t first, std::int64_t end) {
    RingSums s;
    std::int64_t d = first;
    UInt128 q = weight(d);
    for (;;) {
        // Near the centre every ring has a weight of its own, and one look at
        // the next ring says so; farther out the run's end is solved for.
        std::int64_t last = d;
        UInt128 next = d < end ? weight(d + 1) : 0;
        if (next == q) {
            last = std::min(end, weight.LastWithWeight(q));
            next = last < end ? weight(last + 1) : 0;
        }
        const UInt128 count = static_cast<UInt128>(last - d + 1);
        s.Weights += q * count;
        s.Moments += q * (count * static_cast<UInt128>(d + last) / 2);  // count (d + last) is even
        if (last >= end) return s;
        d = last + 1;
        q = next;
    }
}

RingSums SumRings(const RingWeights& weight, std::int64_t first, std::int64_t radius) {
    if (radius - first < (std::int64_t{1} << 16)) return SumRingRun(weight, first, radius);
    const double r = static_cast<double>(radius);
    const std::int64_t bend = std::clamp(static_cast<std::int64_t>(std::cbrt(2.0 * r * r)), first, radius);
    constexpr int Pieces = 32;
    std::vector<std::int64_t> starts;  // piece k covers starts[k] .. starts[k + 1] - 1
    for (int k = 0; k < Pieces; ++k) starts.push_back(first + (bend - first) * k / Pieces);
    if (bend < radius) {
        const UInt128 top = weight(bend + 1);
        starts.push_back(bend + 1);
        for (int k = 1; k < Pieces; ++k) {
            const UInt128 q = top - top * static_cast<UInt128>(k) / Pieces;
            if (q < 1) break;
            starts.push_back(std::min(radius, weight.LastWithWeight(q)) + 1);
        }
    } else {
        starts.push_back(bend);  // the last near piece ends at the radius
    }
    starts.push_back(radius + 1);
    // Drop empty pieces (equal or out-of-order starts).
    std::vector<std::int64_t> bounds;
    for (const std::int64_t b : starts)
        if (bounds.empty() || b > bounds.back()) bounds.push_back(b);
    std::vector<RingSums> parts(bounds.size() - 1);
    img::ParallelRows(static_cast<int>(parts.size()), [&](int p0, int p1) {
        for (int p = p0; p < p1; ++p)
            parts[static_cast<std::size_t>(p)] = SumRingRun(weight, bounds[static_cast<std::size_t>(p)],
                                                            bounds[static_cast<std::size_t>(p) + 1] - 1);
    }, 1);
    RingSums total;
    for (const RingSums& part : parts) {
        total.Weights += part.Weights;
        total.Moments += part.Moments;
    }
    return total;
}

FarRings::FarRings(const SourceImage& src, const RingSums& sums) : m_sums(sums) {
    const int w = src.Width, h = src.Height;
    for (int c = 0; c < 3; ++c) {
        const int shift = 16 - 8 * c;
        auto at = [&](int x, int y) { return static_cast<std::int64_t>((src.AtInside(x, y) >> shift) & 0xFFu); };
        Channel& k = m_channels[c];
        std::int64_t topRow = 0, bottomRow = 0, leftColumn = 0, rightColumn = 0;
        for (int x = 0; x < w; ++x) topRow += at(x, 0), bottomRow += at(x, h - 1);
        for (int y = 0; y < h; ++y) leftColumn += at(0, y), rightColumn += at(w - 1, y);
        const std::int64_t topLeft = at(0, 0), topRight = at(w - 1, 0), bottomLeft = at(0, h - 1),
                           bottomRight = at(w - 1, h - 1);
        // K0 = base + x PerColumn + y PerRow.
        k.Base = topRow + bottomRow + leftColumn + rightColumn - std::int64_t{w - 1} * (topRight + bottomRight) -
                 (topLeft + topRight) - std::int64_t{h} * (bottomLeft + bottomRight);
        k.PerColumn = topRight + bottomRight - topLeft - bottomLeft;
        k.PerRow = bottomLeft + bottomRight - topLeft - topRight;
        k.K1 = 2 * (topLeft + topRight + bottomLeft + bottomRight);
    }
}

void GaussianPass(const SourceImage& src, Pixel* dst, std::int64_t radius, std::int64_t b) {
    const RingWeights weight(radius, b);
    // Rings past the whole image only repeat border pixels (see FarRings).
    const std::int64_t last = std::min<std::int64_t>(radius, std::max(src.Width, src.Height) - 1);
    // The weight total: the centre once, ring d has 8d cells. Below 2^95 for
    // any int32 parameters, so the numerators (<= total x 255) fit 128 bits.
    UInt128 total = weight(0);
    for (std::int64_t d = 1; d <= last; ++d) total += weight(d) * static_cast<UInt128>(8 * d);
    std::unique_ptr<FarRings> far;
    if (last < radius) {
        const RingSums sums = SumRings(weight, last + 1, radius);
        total += 8 * sums.Moments;
        far = std::make_unique<FarRings>(src, sums);
    }
    const std::uint64_t n = static_cast<std::uint64_t>(2 * last + 1);
    const bool sum32 = n <= 4103;                      // box sums below 2^32
    const bool sum64 = n <= (std::uint64_t{1} << 27);  // below 2^63
    const bool exactInDouble = total < static_cast<UInt128>(DoubleExactDivisor);
    // (Radii of 32-bit box sums never reach a total past 2^64 / 255.)
    const bool acc64 = total <= static_cast<UInt128>(~std::uint64_t{0} / 255);
    if (sum32 && exactInDouble)
        GaussianRows<std::uint32_t, double>(src, dst, last, weight, total, far.get());
    else if (sum32 && acc64)
        GaussianRows<std::uint32_t, std::uint64_t>(src, dst, last, weight, total, far.get());
    else if (sum64 && acc64)
        GaussianRows<std::uint64_t, std::uint64_t>(src, dst, last, weight, total, far.get());
    else
        GaussianRows<UInt128, UInt128>(src, dst, last, weight, total, far.get());
}

}  // namespace orv::fx
