#pragma once
// What the neighbourhood passes (BoxSums, GaussianRings, Extrema, Median,
// SparseKernels) share: the pixel type, exact clamped quotients, image-sized
// buffers and the element-wise row loops.
//
// The element-wise loops live in small functions with restrict parameters,
// kept out of line so the no-alias promise survives, and fixed-length
// blocks: that is what lets the compiler's -O2 vectorizer take them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "effects/EffectMath.h"
#include "effects/Kernel.h"

namespace orv::fx {

using Pixel = std::uint32_t;
inline constexpr Pixel AlphaMask = 0xFF000000u;

// Clamp255 of s / d truncated toward zero, d != 0, through one correctly
// rounded division. Exact while s is exact in the floating type and |d| is
// below 2^45 (double; 2^17 for float): a quotient k + f with 0 < f < 1 lies
// at least 1 / |d| below k + 1, more than half an ulp of any value under
// 256, so rounding never reaches the next integer (and outside 0..255 only
// the side matters). Callers check the bounds once per call.
inline std::uint32_t ClampedQuotient(std::int64_t s, std::int64_t d) {
    return Clamp255(Trunc(static_cast<double>(s) / static_cast<double>(d)));
}

inline constexpr std::int64_t DoubleExactDivisor = std::int64_t{1} << 45;

template <class T>
std::uint32_t ClampUnsigned(T v) {
    return v > 255 ? 255u : static_cast<std::uint32_t>(v);
}

inline std::uint32_t ClampInt(std::int32_t v) { return static_cast<std::uint32_t>(std::min(std::max(v, 0), 255)); }

// The selector of passes that write every target pixel.
struct EveryPixel {
    bool operator()(int, int) const { return true; }
};

// An uninitialised image-sized buffer: every pass writes all of it, and
// zeroing 48 MB on one thread would cost more than the pass.
inline std::unique_ptr<Pixel[]> ImageBuffer(const SourceImage& src) {
    return std::make_unique_for_overwrite<Pixel[]>(static_cast<std::size_t>(src.Width) * src.Height);
}

// ---------------------------------------------------------------- element-wise loops

// body(i) for i = 0..n-1 in blocks of a fixed length: the -O2 vectorizer
// takes loops whose trip count it knows, not loops that need a remainder.
template <std::size_t BlockLength = 16, class Body>
inline void Blocked(std::size_t n, const Body& body) {
    std::size_t i = 0;
    for (; i + BlockLength <= n; i += BlockLength)
        for (std::size_t j = 0; j < BlockLength; ++j) body(i + j);
    for (; i < n; ++i) body(i);
}

// Planar channel sums from packed pixels.
template <class Sum>
[[gnu::noinline]]
void AddChannels(Sum* __restrict r, Sum* __restrict g, Sum* __restrict b, const Pixel* __restrict row, Sum times,
                 std::size_t n) {
    Blocked<8>(n, [&](std::size_t x) {
        const Pixel p = row[x];
        r[x] += times * Sum((p >> 16) & 0xFF);
        g[x] += times * Sum((p >> 8) & 0xFF);
        b[x] += times * Sum(p & 0xFF);
    });
}

// pre[0] = 0, pre[x + 1] = pre[x] + v[x].
template <class Sum>
void PrefixSums(Sum* __restrict pre, const Sum* __restrict v, std::size_t n) {
    Sum total = 0;
    pre[0] = 0;
    for (std::size_t x = 0; x < n; ++x) pre[x + 1] = total += v[x];
}

// The clamped window sum over x - r .. x + r of the row v with prefix pre.
template <class Sum>
Sum ClampedWindowSum(const Sum* pre, const Sum* v, std::int64_t x, std::int64_t r, int w) {
    const ClampedSpan s = Span(x, r, w);
    return Sum(pre[s.Last + 1] - pre[s.First]) + Sum(s.Low) * v[0] + Sum(s.High) * v[w - 1];
}

// Exact as ClampedQuotient (float for 16-bit sums and totals up to 128).
template <class Sum, class Real>
[[gnu::noinline]]
void FinishQuotients(Pixel* __restrict out, const Sum* __restrict r, const Sum* __restrict g, const Sum* __restrict b,
                     Real d, std::size_t n) {
    auto q = [d](Sum v) { return ClampInt(static_cast<std::int32_t>(static_cast<Real>(v) / d)); };
    Blocked<8>(n, [&](std::size_t i) { out[i] = AlphaMask | q(r[i]) << 16 | q(g[i]) << 8 | q(b[i]); });
}

}  // namespace orv::fx
