#include "effects/GaussianRings.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <thread>
#include <type_traits>
#include <vector>

#include "platform/crt/Simd.h"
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

// ---------------------------------------------------------------- tiled pass
//
// The same sum of boxes, sum over d of (w(d) - w(d + 1)) x box(d), from one
// running two-dimensional table per tile instead of column sums rebuilt for
// every row. For a tile of columns x0..x1 - 1 and rows y0..y1 - 1 the table
// row I(t) holds, for every k, the sum of the clamped pixels of rows up to t
// and of the k columns from x0 - last on (I(t, 0) = 0). Then
//
//   box(d) at (x, y) = (I(y + d) - I(y - d - 1)) at k = x - x0 + last + d + 1
//                    - (I(y + d) - I(y - d - 1)) at k = x - x0 + last - d,
//
// four reads whatever d is. Rows y - last - 1 .. y + last are all a row
// needs, so the tile keeps 2 last + 2 of them in a ring; each output row adds
// the row of I entering at y + last (the previous one plus the prefix sums of
// one clamped source row) and reuses the others. Sums wrap modulo 2^32: a
// box holds at most 4103^2 x 255 < 2^32, so the differences are exact.
//
// Each pixel's four channels sit in four 32-bit lanes (blue, green, red,
// alpha as in memory; alpha is carried along and dropped), so a vector of N
// bytes holds N / 16 pixels and the prefix sums run along the row a vector
// at a time. The weighted sums are 32-bit where the weight total x 255 stays
// below 2^31, else 64-bit (two vectors: blue and red, green and alpha).

namespace tiled {

template <int N> struct Wide;
#define ORV_GAUSS_WIDE(N)                                               \
    template <> struct Wide<N> {                                        \
        typedef std::uint64_t U64 __attribute__((vector_size(N)));      \
        typedef std::int64_t I64 __attribute__((vector_size(N)));       \
    };
ORV_GAUSS_WIDE(16)
ORV_GAUSS_WIDE(32)
ORV_GAUSS_WIDE(64)
#undef ORV_GAUSS_WIDE
template <int N> using U64 = typename Wide<N>::U64;
template <int N> using I64 = typename Wide<N>::I64;

// Pixels per vector of N bytes (four 32-bit lanes each).
template <int N> inline constexpr int PixelsIn = N / 16;

// The rings of non-zero factor beyond the centre: d >= 1 and w(d) - w(d + 1),
// below w(1) < radius^2: 32 bits unless the radius passes 2^16, which the
// tiles only meet on small images (most rings then being far ones).
struct Term {
    std::int64_t Distance;
    std::uint64_t Factor;
};

struct Plan {
    SourceImage Src;
    Pixel* Dst;
    int Last;                  // the outermost ring summed as a box
    std::uint64_t Centre;      // w(0) - w(1): the factor of the pixel itself
    std::vector<Term> Terms;
    std::uint64_t Total;       // the weight total, far rings included
    const FarRings* Far;       // what the rings past the whole image add, or null
    int StripWidth, BandRows, Strips, Bands;
    std::size_t RowLanes;      // 32-bit lanes per table row: strip + 2 last + 1 entries, rounded up
    std::atomic<int>* NextTile;

    int Tiles() const { return Strips * Bands; }
    std::size_t TableLanes() const { return static_cast<std::size_t>(2 * Last + 2) * RowLanes; }
};

// What one tile job owns: the ring of table rows (uninitialised: every row
// is written before it is read), the four table pointers of each term for
// the current row, and what the far rings add to the row's pixels, laid out
// as the sums are: four 32-bit lanes per pixel, or for 64-bit sums blue and
// red in one array and green (and an alpha of 0) in the other.
struct Scratch {
    std::unique_ptr<std::uint32_t[]> Ring;
    std::vector<const std::uint32_t*> Pointers;
    std::vector<std::uint32_t> Far32;
    std::vector<std::uint64_t> FarEven, FarOdd;

    Scratch(const Plan& p, bool sum64)
        : Ring(std::make_unique_for_overwrite<std::uint32_t[]>(p.TableLanes())),
          Pointers(4 * p.Terms.size()),
          Far32(p.Far && !sum64 ? 4 * static_cast<std::size_t>(p.StripWidth) : 0),
          FarEven(p.Far && sum64 ? 2 * static_cast<std::size_t>(p.StripWidth) : 0),
          FarOdd(FarEven.size()) {}

    // The ring slot of table row t, row base being in slot 0.
    std::uint32_t* Slot(const Plan& p, std::int64_t t, std::int64_t base) {
        return Ring.get() + static_cast<std::size_t>((t - base) % (2 * std::int64_t{p.Last} + 2)) * p.RowLanes;
    }
};

// The four channels of a pixel, one per 32-bit lane.
ORV_SIMD_INLINE simd::U32<16> Widen(Pixel p) {
    using U = simd::U32<16>;
    return ((U{} + p) >> U{0, 8, 16, 24}) & 0xFFu;
}

// The same for the N / 4 pixels at p, into four vectors of N / 16 pixels:
// one load, each pixel spread over its four lanes and shifted (narrower
// loads would pass through memory, and the compiler's own conversion of
// bytes to 32-bit lanes goes one lane at a time).
template <int N>
ORV_SIMD_INLINE void Widen4(const Pixel* p, simd::U32<N>* out) {
    using U = simd::U32<N>;
    const U v = simd::Load<U>(p);
    if constexpr (N == 16) {
        const U shifts{0, 8, 16, 24};
        out[0] = (__builtin_shufflevector(v, v, 0, 0, 0, 0) >> shifts) & 0xFFu;
        out[1] = (__builtin_shufflevector(v, v, 1, 1, 1, 1) >> shifts) & 0xFFu;
        out[2] = (__builtin_shufflevector(v, v, 2, 2, 2, 2) >> shifts) & 0xFFu;
        out[3] = (__builtin_shufflevector(v, v, 3, 3, 3, 3) >> shifts) & 0xFFu;
    } else if constexpr (N == 32) {
        const U shifts{0, 8, 16, 24, 0, 8, 16, 24};
        out[0] = (__builtin_shufflevector(v, v, 0, 0, 0, 0, 1, 1, 1, 1) >> shifts) & 0xFFu;
        out[1] = (__builtin_shufflevector(v, v, 2, 2, 2, 2, 3, 3, 3, 3) >> shifts) & 0xFFu;
        out[2] = (__builtin_shufflevector(v, v, 4, 4, 4, 4, 5, 5, 5, 5) >> shifts) & 0xFFu;
        out[3] = (__builtin_shufflevector(v, v, 6, 6, 6, 6, 7, 7, 7, 7) >> shifts) & 0xFFu;
    } else {
        const U shifts{0, 8, 16, 24, 0, 8, 16, 24, 0, 8, 16, 24, 0, 8, 16, 24};
        out[0] = (__builtin_shufflevector(v, v, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3) >> shifts) & 0xFFu;
        out[1] = (__builtin_shufflevector(v, v, 4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7) >> shifts) & 0xFFu;
        out[2] = (__builtin_shufflevector(v, v, 8, 8, 8, 8, 9, 9, 9, 9, 10, 10, 10, 10, 11, 11, 11, 11) >> shifts) & 0xFFu;
        out[3] = (__builtin_shufflevector(v, v, 12, 12, 12, 12, 13, 13, 13, 13, 14, 14, 14, 14, 15, 15, 15, 15) >> shifts) & 0xFFu;
    }
}

// Opaque pixels from the given bytes of each pixel's 16 bytes (blue,
// green, red, whatever), gathered within each pixel and then across.
template <int V, int B0, int B1, int B2, int B3>
ORV_SIMD_INLINE void StoreGathered(Pixel* out, simd::U8<V> bytes) {
    if constexpr (V == 16) {
        *out = AlphaMask | std::uint32_t{bytes[B0]} | std::uint32_t{bytes[B1]} << 8 | std::uint32_t{bytes[B2]} << 16;
    } else if constexpr (V == 32) {
        const auto g = reinterpret_cast<simd::U32<32>>(__builtin_shufflevector(
            bytes, bytes, B0, B1, B2, B3, B0, B0, B0, B0, B0, B0, B0, B0, B0, B0, B0, B0, 16 + B0, 16 + B1, 16 + B2,
            16 + B3, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16));
        simd::Store(out, __builtin_shufflevector(g, g, 0, 4) | AlphaMask);
    } else {
        const auto g = reinterpret_cast<simd::U32<64>>(__builtin_shufflevector(
            bytes, bytes, B0, B1, B2, B3, B0, B0, B0, B0, B0, B0, B0, B0, B0, B0, B0, B0, 16 + B0, 16 + B1, 16 + B2,
            16 + B3, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 32 + B0, 32 + B1, 32 + B2, 32 + B3, 32, 32, 32, 32,
            32, 32, 32, 32, 32, 32, 32, 32, 48 + B0, 48 + B1, 48 + B2, 48 + B3, 48, 48, 48, 48, 48, 48, 48, 48, 48, 48,
            48, 48));
        simd::Store(out, __builtin_shufflevector(g, g, 0, 4, 8, 12) | AlphaMask);
    }
}

// Each pixel's lanes plus those of the pixels before it in the vector.
template <int N>
ORV_SIMD_INLINE simd::U32<N> PrefixInVector(simd::U32<N> v) {
    const simd::U32<N> z{};
    if constexpr (N == 32) {
        v += __builtin_shufflevector(v, z, 8, 9, 10, 11, 0, 1, 2, 3);
    } else if constexpr (N == 64) {
        v += __builtin_shufflevector(v, z, 16, 17, 18, 19, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11);
        v += __builtin_shufflevector(v, z, 16, 17, 18, 19, 16, 17, 18, 19, 0, 1, 2, 3, 4, 5, 6, 7);
    }
    return v;
}

// The last pixel's lanes in every pixel of the vector.
template <int N>
ORV_SIMD_INLINE simd::U32<N> SpreadLast(simd::U32<N> v) {
    if constexpr (N == 32) {
        return __builtin_shufflevector(v, v, 4, 5, 6, 7, 4, 5, 6, 7);
    } else if constexpr (N == 64) {
        return __builtin_shufflevector(v, v, 12, 13, 14, 15, 12, 13, 14, 15, 12, 13, 14, 15, 12, 13, 14, 15);
    } else {
        return v;
    }
}

// The first pixel's lanes of a vector whose pixels are all alike.
template <int N>
ORV_SIMD_INLINE simd::U32<16> FirstPixel(simd::U32<N> v) {
    if constexpr (N == 16) {
        return v;
    } else {
        return __builtin_shufflevector(v, v, 0, 1, 2, 3);
    }
}

// A pixel's lanes in every pixel of a vector.
template <int N>
ORV_SIMD_INLINE simd::U32<N> SpreadFirst(simd::U32<16> v) {
    if constexpr (N == 32) {
        return __builtin_shufflevector(v, v, 0, 1, 2, 3, 0, 1, 2, 3);
    } else if constexpr (N == 64) {
        return __builtin_shufflevector(v, v, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3);
    } else {
        return v;
    }
}

// cur[4 (i + 1) + c] = prev[4 (i + 1) + c] + carry[c] + the sum of channel c
// of pixels 0..i, for i < count; returns carry plus the sums of all count.
template <int N>
ORV_SIMD_INLINE simd::U32<16> AddPrefixRun(std::uint32_t* __restrict cur, const std::uint32_t* __restrict prev,
                                           const Pixel* __restrict pixels, int count, simd::U32<16> carryIn) {
    using V = simd::U32<N>;
    constexpr int P = PixelsIn<N>;
    V carry = SpreadFirst<N>(carryIn);
    int i = 0;
    for (; i + 4 * P <= count; i += 4 * P) {  // the carry chain is one add per four vectors
        V v[4];
        Widen4<N>(pixels + i, v);
        V spread{};
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k) {
            v[k] = PrefixInVector<N>(v[k]);
            const V before = carry + spread;
            spread += SpreadLast<N>(v[k]);
            simd::Store(cur + 4 * (i + 1 + k * P), simd::Load<V>(prev + 4 * (i + 1 + k * P)) + before + v[k]);
        }
        carry += spread;
    }
    simd::U32<16> c = FirstPixel<N>(carry);
    for (; i < count; ++i) {
        c += Widen(pixels[i]);
        simd::Store(cur + 4 * (i + 1), simd::Load<simd::U32<16>>(prev + 4 * (i + 1)) + c);
    }
    return c;
}

// The same for count copies of one pixel.
ORV_SIMD_INLINE simd::U32<16> AddPrefixRepeat(std::uint32_t* __restrict cur, const std::uint32_t* __restrict prev,
                                              Pixel pixel, int count, simd::U32<16> c) {
    const simd::U32<16> v = Widen(pixel);
    for (int i = 0; i < count; ++i) {
        c += v;
        simd::Store(cur + 4 * (i + 1), simd::Load<simd::U32<16>>(prev + 4 * (i + 1)) + c);
    }
    return c;
}

// The table row t of a tile: the previous row plus the prefix sums of the
// clamped source row t over the tile's columns and its margins (margins
// past the image repeat its border columns).
template <int N>
ORV_SIMD_INLINE void AppendRow(const Plan& p, std::uint32_t* cur, const std::uint32_t* prev, int x0, int columns,
                               std::int64_t t) {
    const int w = p.Src.Width;
    const Pixel* row = p.Src.Pixels + Offset(0, ClampIndex(t, p.Src.Height), w);
    const int first = x0 - p.Last;
    const int left = std::min(columns, std::max(0, -first));
    const int inside = std::max(0, std::min(columns, w - first) - left);
    // The next row's span is wanted next: short spans of rows far apart are
    // more than the hardware's own prefetch follows.
    const Pixel* next = p.Src.Pixels + Offset(0, ClampIndex(t + 1, p.Src.Height), w) + first + left;
    for (int i = 0; i < inside; i += 64 / sizeof(Pixel)) __builtin_prefetch(next + i);
    simd::Store(cur, simd::U32<16>{});
    simd::U32<16> c{};
    if (left > 0) c = AddPrefixRepeat(cur, prev, row[0], left, c);
    c = AddPrefixRun<N>(cur + 4 * left, prev + 4 * left, row + first + left, inside, c);
    if (left + inside < columns)
        AddPrefixRepeat(cur + 4 * (left + inside), prev + 4 * (left + inside), row[w - 1], columns - left - inside, c);
}

// ---------------------------------------------------------------- 32-bit sums

// box(d) of V / 16 pixels from the four table pointers of a term (see the
// top of the tiled pass), at lane offset at.
template <int V>
ORV_SIMD_INLINE simd::U32<V> BoxLanes(const std::uint32_t* const* q, std::size_t at) {
    using U = simd::U32<V>;
    return (simd::Load<U>(q[0] + at) - simd::Load<U>(q[2] + at)) - (simd::Load<U>(q[1] + at) - simd::Load<U>(q[3] + at));
}

// Opaque pixels from 32-bit weighted sums below 2^31: the float quotient is
// within one of the truncated one (three roundings of at most 2^-24 on a
// value below 256), and one integer step either way makes it exact.
template <int V>
ORV_SIMD_INLINE void StoreQuotients32(Pixel* out, simd::U32<V> acc, float inverse, std::int32_t total) {
    using I = simd::I32<V>;
    const I a = reinterpret_cast<I>(acc);
    I q = __builtin_convertvector(__builtin_convertvector(a, simd::F32<V>) * inverse, I);
    const I r = a - q * total;
    q += r < 0;       // true is -1: one less
    q -= r >= total;  // one more
    StoreGathered<V, 0, 4, 8, 12>(out, reinterpret_cast<simd::U8<V>>(q));
}

// Output pixels j..j + Blocks x V / 16 - 1 of a row with 32-bit sums.
template <int V, int Blocks>
ORV_SIMD_INLINE void Pixels32(const Plan& p, const Scratch& s, const Pixel* src, Pixel* out, int j) {
    using U = simd::U32<V>;
    constexpr int P = PixelsIn<V>;
    U acc[Blocks];
    const std::uint32_t centre = static_cast<std::uint32_t>(p.Centre);
    if constexpr (Blocks == 4)
        Widen4<V>(src + j, acc);
    else
        acc[0] = Widen(src[j]);
#pragma GCC unroll 4
    for (int b = 0; b < Blocks; ++b) acc[b] *= centre;
    if (p.Far) {
#pragma GCC unroll 4
        for (int b = 0; b < Blocks; ++b) acc[b] += simd::Load<U>(s.Far32.data() + 4 * static_cast<std::size_t>(j + b * P));
    }
    const std::size_t count = p.Terms.size();
    const std::uint32_t* const* q = s.Pointers.data();
    for (std::size_t t = 0; t < count; ++t, q += 4) {
        const auto f = static_cast<std::uint32_t>(p.Terms[t].Factor);
#pragma GCC unroll 4
        for (int b = 0; b < Blocks; ++b) acc[b] += BoxLanes<V>(q, 4 * static_cast<std::size_t>(j + b * P)) * f;
    }
    const float inverse = 1.0f / static_cast<float>(p.Total);
    const auto total = static_cast<std::int32_t>(p.Total);
#pragma GCC unroll 4
    for (int b = 0; b < Blocks; ++b) StoreQuotients32<V>(out + j + b * P, acc[b], inverse, total);
}

// ---------------------------------------------------------------- 64-bit sums

// The two 64-bit halves of four-lane pixels: lanes 0 and 2 (blue, red) and
// lanes 1 and 3 (green, alpha).
template <int V>
ORV_SIMD_INLINE U64<V> EvenLanes(simd::U32<V> v) {
    return reinterpret_cast<U64<V>>(v) & 0xFFFFFFFFu;
}
template <int V>
ORV_SIMD_INLINE U64<V> OddLanes(simd::U32<V> v) {
    return reinterpret_cast<U64<V>>(v) >> 32;
}

// Opaque pixels from 64-bit sums (total x 255 below 2^64): the double
// quotient is within one of the truncated one, and one step either way makes
// it exact. The halves convert through the 2^52 exponent trick, exactly.
template <int V>
ORV_SIMD_INLINE I64<V> Quotients64(U64<V> acc, double inverse, std::uint64_t total) {
    using F = simd::F64<V>;
    constexpr std::uint64_t magic = 0x4330000000000000u;  // 2^52 as a double's bits
    const F high = reinterpret_cast<F>((acc >> 32) | magic) - 0x1p52;
    const F low = reinterpret_cast<F>((acc & 0xFFFFFFFFu) | magic) - 0x1p52;
    const F value = (high * 0x1p32 + low) * inverse;
    I64<V> q = __builtin_convertvector(__builtin_convertvector(value, simd::I32<V / 2>), I64<V>);
    const auto t = static_cast<std::int64_t>(total);
    const I64<V> r = reinterpret_cast<I64<V>>(acc) - q * t;
    q += r < 0;
    q -= r >= t;
    return q;
}

template <int V>
ORV_SIMD_INLINE void StoreQuotients64(Pixel* out, U64<V> even, U64<V> odd, double inverse, std::uint64_t total) {
    // Per pixel two 64-bit lanes, blue | green << 8 and red | alpha << 8.
    const U64<V> pairs = reinterpret_cast<U64<V>>(Quotients64<V>(even, inverse, total)) |
                         reinterpret_cast<U64<V>>(Quotients64<V>(odd, inverse, total)) << 8;
    StoreGathered<V, 0, 1, 8, 9>(out, reinterpret_cast<simd::U8<V>>(pairs));
}

template <int V, int Blocks>
ORV_SIMD_INLINE void Pixels64(const Plan& p, const Scratch& s, const Pixel* src, Pixel* out, int j) {
    using W = U64<V>;
    constexpr int P = PixelsIn<V>;
    W even[Blocks], odd[Blocks];
    // The centre's factor may pass 2^32 (large B): its two halves.
    const std::uint64_t low = p.Centre & 0xFFFFFFFFu, high = p.Centre >> 32;
    simd::U32<V> v[Blocks];
    if constexpr (Blocks == 4)
        Widen4<V>(src + j, v);
    else
        v[0] = Widen(src[j]);
#pragma GCC unroll 4
    for (int b = 0; b < Blocks; ++b) {
        const W e = EvenLanes<V>(v[b]), o = OddLanes<V>(v[b]);
        even[b] = e * low + ((e * high) << 32);  // 32 x 32 -> 64 bits, twice
        odd[b] = o * low + ((o * high) << 32);
    }
    if (p.Far) {
#pragma GCC unroll 4
        for (int b = 0; b < Blocks; ++b) {
            even[b] += simd::Load<W>(s.FarEven.data() + 2 * static_cast<std::size_t>(j + b * P));
            odd[b] += simd::Load<W>(s.FarOdd.data() + 2 * static_cast<std::size_t>(j + b * P));
        }
    }
    const std::size_t count = p.Terms.size();
    const std::uint32_t* const* q = s.Pointers.data();
    for (std::size_t t = 0; t < count; ++t, q += 4) {
        const std::uint64_t f = p.Terms[t].Factor;
        const std::uint64_t fLow = f & 0xFFFFFFFFu, fHigh = f >> 32;
        if (fHigh == 0) {
#pragma GCC unroll 4
            for (int b = 0; b < Blocks; ++b) {
                const simd::U32<V> box = BoxLanes<V>(q, 4 * static_cast<std::size_t>(j + b * P));
                even[b] += EvenLanes<V>(box) * fLow;
                odd[b] += OddLanes<V>(box) * fLow;
            }
        } else {
#pragma GCC unroll 4
            for (int b = 0; b < Blocks; ++b) {
                const simd::U32<V> box = BoxLanes<V>(q, 4 * static_cast<std::size_t>(j + b * P));
                const W e = EvenLanes<V>(box), o = OddLanes<V>(box);
                even[b] += e * fLow + ((e * fHigh) << 32);
                odd[b] += o * fLow + ((o * fHigh) << 32);
            }
        }
    }
    const double inverse = 1.0 / static_cast<double>(p.Total);
#pragma GCC unroll 4
    for (int b = 0; b < Blocks; ++b) StoreQuotients64<V>(out + j + b * P, even[b], odd[b], inverse, p.Total);
}

// ---------------------------------------------------------------- tiles

template <int N, bool Sum64>
ORV_SIMD_INLINE void OutputRow(const Plan& p, const Scratch& s, const Pixel* src, Pixel* out, int columns) {
    constexpr int P = PixelsIn<N>;
    int j = 0;
    if constexpr (Sum64) {
        for (; j + 4 * P <= columns; j += 4 * P) Pixels64<N, 4>(p, s, src, out, j);
        for (; j < columns; ++j) Pixels64<16, 1>(p, s, src, out, j);
    } else {
        for (; j + 4 * P <= columns; j += 4 * P) Pixels32<N, 4>(p, s, src, out, j);
        for (; j < columns; ++j) Pixels32<16, 1>(p, s, src, out, j);
    }
}

// What the far rings add to the pixels x0..x1 - 1 of row y: below the
// weight total x 255, so exact in the sums' own width.
template <bool Sum64>
void FarShares(const Plan& p, Scratch& s, int x0, int x1, int y) {
    for (int x = x0; x < x1; ++x) {
        const auto i = static_cast<std::size_t>(x - x0);
        const UInt128 red = p.Far->At(0, x, y), green = p.Far->At(1, x, y), blue = p.Far->At(2, x, y);
        if constexpr (Sum64) {
            s.FarEven[2 * i] = static_cast<std::uint64_t>(blue);
            s.FarEven[2 * i + 1] = static_cast<std::uint64_t>(red);
            s.FarOdd[2 * i] = static_cast<std::uint64_t>(green);
            s.FarOdd[2 * i + 1] = 0;
        } else {
            s.Far32[4 * i] = static_cast<std::uint32_t>(blue);
            s.Far32[4 * i + 1] = static_cast<std::uint32_t>(green);
            s.Far32[4 * i + 2] = static_cast<std::uint32_t>(red);
            s.Far32[4 * i + 3] = 0;
        }
    }
}

template <int N, bool Sum64>
ORV_SIMD_INLINE void Tile(const Plan& p, Scratch& s, int tile) {
    const int strip = tile % p.Strips, band = tile / p.Strips;
    const int x0 = strip * p.StripWidth, x1 = std::min(p.Src.Width, x0 + p.StripWidth);
    const int y0 = band * p.BandRows, y1 = std::min(p.Src.Height, y0 + p.BandRows);
    const int columns = x1 - x0, margin = columns + 2 * p.Last;
    const std::int64_t base = std::int64_t{y0} - p.Last - 1;  // its table row is all 0
    std::fill(s.Ring.get(), s.Ring.get() + 4 * (margin + 1), 0u);
    for (std::int64_t t = base + 1; t < std::int64_t{y0} + p.Last; ++t)
        AppendRow<N>(p, s.Slot(p, t, base), s.Slot(p, t - 1, base), x0, margin, t);
    const std::size_t w = static_cast<std::size_t>(p.Src.Width);
    for (int y = y0; y < y1; ++y) {
        const std::int64_t entering = std::int64_t{y} + p.Last;
        AppendRow<N>(p, s.Slot(p, entering, base), s.Slot(p, entering - 1, base), x0, margin, entering);
        for (std::size_t t = 0; t < p.Terms.size(); ++t) {
            const std::int64_t d = p.Terms[t].Distance;
            const std::uint32_t* high = s.Slot(p, y + d, base);
            const std::uint32_t* low = s.Slot(p, y - d - 1, base);
            const std::size_t right = 4 * static_cast<std::size_t>(p.Last + d + 1), left = 4 * static_cast<std::size_t>(p.Last - d);
            s.Pointers[4 * t] = high + right;
            s.Pointers[4 * t + 1] = high + left;
            s.Pointers[4 * t + 2] = low + right;
            s.Pointers[4 * t + 3] = low + left;
        }
        if (p.Far) FarShares<Sum64>(p, s, x0, x1, y);
        const Pixel* src = p.Src.Pixels + y * w + x0;
        Pixel* out = p.Dst + y * w + x0;
        OutputRow<N, Sum64>(p, s, src, out, columns);
    }
}

template <int N, bool Sum64>
ORV_SIMD_INLINE void Tiles(const Plan& p, Scratch& s) {
    for (int tile; (tile = p.NextTile->fetch_add(1)) < p.Tiles();) Tile<N, Sum64>(p, s, tile);
}

template <int N>
ORV_SIMD_INLINE void Tiles32(const Plan& p, Scratch& s) {
    Tiles<N, false>(p, s);
}
template <int N>
ORV_SIMD_INLINE void Tiles64(const Plan& p, Scratch& s) {
    Tiles<N, true>(p, s);
}
ORV_SIMD_ENTRIES(Tiles32, (const Plan& p, Scratch& s), (p, s))
ORV_SIMD_ENTRIES(Tiles64, (const Plan& p, Scratch& s), (p, s))

// Beyond these the tables would crowd out the rest of the process (the
// row-by-row pass needs none): one job's table, and all jobs' together.
constexpr std::size_t TableBytesLimit = std::size_t{64} << 20;
constexpr std::size_t AllTablesBytesLimit = std::size_t{256} << 20;

}  // namespace tiled

// The tiled pass where box sums fit 32 bits and its tables fit; false when
// the row-by-row pass must do it.
bool TiledGaussian(const SourceImage& src, Pixel* dst, std::int64_t last, const RingWeights& weight, UInt128 total,
                   const FarRings* far) {
    using namespace tiled;
    if (2 * last + 1 > 4103) return false;  // box sums past 2^32
    // Sums past 64 bits (radius and B both huge, far rings) take the
    // 128-bit ones of the row-by-row pass.
    if (total > static_cast<UInt128>(~std::uint64_t{0} / 255)) return false;
    Plan p{};
    p.Src = src;
    p.Dst = dst;
    p.Last = static_cast<int>(last);
    p.Total = static_cast<std::uint64_t>(total);
    p.Far = far;
    UInt128 current = weight(0);
    for (std::int64_t d = 0; d <= last; ++d) {
        const UInt128 next = d < last ? weight(d + 1) : 0;
        const UInt128 factor = current - next;
        current = next;
        if (d == 0)
            p.Centre = static_cast<std::uint64_t>(factor);
        else if (factor != 0)
            p.Terms.push_back({d, static_cast<std::uint64_t>(factor)});
    }
    // Wide strips where the margins are thin; narrow ones where they are not,
    // so that a tile's table stays near the core's own cache. Bands long
    // enough that the 2 last rows a tile adds before its first output row
    // stay a small share, short enough that every core gets tiles.
    p.StripWidth = std::min(src.Width, last <= 8 ? 1024 : last <= 32 ? 256 : 128);
    p.Strips = (src.Width + p.StripWidth - 1) / p.StripWidth;
    p.BandRows = static_cast<int>(std::max<std::int64_t>(128, 16 * last));
    p.Bands = (src.Height + p.BandRows - 1) / p.BandRows;
    p.RowLanes = (4 * (static_cast<std::size_t>(p.StripWidth) + 2 * static_cast<std::size_t>(last) + 1) + 15) / 16 * 16;
    const std::size_t tableBytes = p.TableLanes() * sizeof(std::uint32_t);
    if (tableBytes > TableBytesLimit) return false;
    const int threads = img::MaxThreads() > 0 ? img::MaxThreads() : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const int jobs = static_cast<int>(std::min<std::size_t>({AllTablesBytesLimit / tableBytes, static_cast<std::size_t>(p.Tiles()),
                                                             static_cast<std::size_t>(threads)}));
    // Every job's memory first, so that running short of it means the
    // row-by-row pass rather than a failed edit.
    const bool sum64 = p.Total > (std::uint64_t{1} << 31) / 255;
    std::vector<Scratch> scratch;
    try {
        for (int j = 0; j < std::max(1, jobs); ++j) scratch.emplace_back(p, sum64);
    } catch (const std::bad_alloc&) {
        if (scratch.empty()) return false;
    }
    std::atomic<int> next{0};
    p.NextTile = &next;
    img::ParallelRows(static_cast<int>(scratch.size()), [&](int j0, int j1) {
        for (int j = j0; j < j1; ++j) {  // the first job takes every tile left; the others find none
            if (sum64)
                Tiles64Dispatch(p, scratch[static_cast<std::size_t>(j)]);
            else
                Tiles32Dispatch(p, scratch[static_cast<std::size_t>(j)]);
        }
    }, 1);
    return true;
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

namespace {

// What both passes start from: the rings summed as boxes (0..last), the
// weight total and what the rings past the whole image add.
struct RingSetup {
    RingWeights Weight;
    std::int64_t Last;
    UInt128 Total;
    std::unique_ptr<FarRings> Far;

    RingSetup(const SourceImage& src, std::int64_t radius, std::int64_t b)
        : Weight(radius, b), Last(std::min<std::int64_t>(radius, std::max(src.Width, src.Height) - 1)) {
        // The weight total: the centre once, ring d has 8d cells. Below 2^95 for
        // any int32 parameters, so the numerators (<= total x 255) fit 128 bits.
        Total = Weight(0);
        for (std::int64_t d = 1; d <= Last; ++d) Total += Weight(d) * static_cast<UInt128>(8 * d);
        // Rings past the whole image only repeat border pixels (see FarRings).
        if (Last < radius) {
            const RingSums sums = SumRings(Weight, Last + 1, radius);
            Total += 8 * sums.Moments;
            Far = std::make_unique<FarRings>(src, sums);
        }
    }
};

void RowByRow(const SourceImage& src, Pixel* dst, const RingSetup& s) {
    const std::uint64_t n = static_cast<std::uint64_t>(2 * s.Last + 1);
    const bool sum32 = n <= 4103;                      // box sums below 2^32
    const bool sum64 = n <= (std::uint64_t{1} << 27);  // below 2^63
    const bool exactInDouble = s.Total < static_cast<UInt128>(DoubleExactDivisor);
    // (Radii of 32-bit box sums never reach a total past 2^64 / 255.)
    const bool acc64 = s.Total <= static_cast<UInt128>(~std::uint64_t{0} / 255);
    if (sum32 && exactInDouble)
        GaussianRows<std::uint32_t, double>(src, dst, s.Last, s.Weight, s.Total, s.Far.get());
    else if (sum32 && acc64)
        GaussianRows<std::uint32_t, std::uint64_t>(src, dst, s.Last, s.Weight, s.Total, s.Far.get());
    else if (sum64 && acc64)
        GaussianRows<std::uint64_t, std::uint64_t>(src, dst, s.Last, s.Weight, s.Total, s.Far.get());
    else
        GaussianRows<UInt128, UInt128>(src, dst, s.Last, s.Weight, s.Total, s.Far.get());
}

}  // namespace

void GaussianPass(const SourceImage& src, Pixel* dst, std::int64_t radius, std::int64_t b) {
    const RingSetup s(src, radius, b);
    if (!TiledGaussian(src, dst, s.Last, s.Weight, s.Total, s.Far.get())) RowByRow(src, dst, s);
}

void GaussianPassRowByRow(const SourceImage& src, Pixel* dst, std::int64_t radius, std::int64_t b) {
    RowByRow(src, dst, RingSetup(src, radius, b));
}

}  // namespace orv::fx
