// Neighbourhood filters: every output pixel from a square window of source
// pixels around it, window positions outside the image reading the nearest
// image pixel (each coordinate clamped on its own, windows never shrunk).
//
// The plain definitions cost a window's worth of work per pixel; the passes
// here give the same bytes at a cost that does not grow with the window:
//
// - Box sums (Blur, Average, SmartBlur): a row of running column sums per
//   band of rows, then one prefix sum per row. A clamped window is its inside
//   part plus "so many times the end pixel", so even windows far larger than
//   the image cost one row of arithmetic.
// - GaussianBlur: its weights are constant on square rings, so the kernel is
//   a sum of box filters, sum over d of (w(d) - w(d + 1)) x box(d), each
//   box(d) grown from the previous one's column sums: O(radius) per pixel
//   instead of O(radius^2), exact in integers. Rings past max(W, H) - 1 only
//   add more copies of the border, in a closed form of the sums of w(d) and
//   d w(d); those sums go a run of equal weights at a time, so even radius
//   2^31 - 1 costs a few million integer steps, not 2^31 per row.
// - Minimal, Maximal and the ranges of SmartBlur and SharpenEdge: the
//   extremum of a square is the row extremum of the column extrema; columns
//   by block prefix / suffix extrema, rows by doubling, both whole-row byte
//   operations whatever the radius.
// - Median: 3 x 3 by a selection network on whole rows of bytes; larger
//   windows keep one 256-bin histogram per column and one for the window,
//   slid one column per pixel (constant time in the radius). Counts carry the
//   multiplicity of border pixels, so huge windows need no padding.
// - Weighted kernels: the zero weights are dropped once; interior pixels add
//   their taps row by row in narrow integers, only the border ring goes
//   through the clamping evaluator.
//
// Sums are exact: 16 or 32 bits where a window cannot exceed them (wrapping
// unsigned arithmetic, exact as long as the final sum fits), 64 or 128 bits
// where it can. Every pass works row by row or tile by tile on disjoint
// output, so the result never depends on the number of threads.
//
// The element-wise loops live in small functions with restrict parameters,
// kept out of line so the no-alias promise survives, and fixed-length
// blocks: that is what lets the compiler's -O2 vectorizer take them.
#include "effects/NeighbourhoodFilters.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "effects/EffectMath.h"
#include "effects/Kernel.h"
#include "engine/ImageEngine.h"
#include "platform/crt/Int128.h"
#include "platform/imaging/Parallel.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orv::fx {

namespace {

using Pixel = std::uint32_t;
constexpr Pixel AlphaMask = 0xFF000000u;

std::size_t Offset(int x, int y, int width) {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
}

int ClampIndex(std::int64_t v, int length) { return static_cast<int>(std::clamp<std::int64_t>(v, 0, length - 1)); }

// A window [p - r, p + r] over 0..length-1: the inside part First..Last, and
// how many positions fall below 0 (Low) and above length - 1 (High); those
// read the end pixels. Low + (Last - First + 1) + High = 2r + 1.
struct ClampedSpan {
    std::int64_t Low = 0;
    std::int64_t High = 0;
    int First = 0;
    int Last = 0;
};

ClampedSpan Span(std::int64_t p, std::int64_t r, int length) {
    ClampedSpan s;
    s.Low = std::max<std::int64_t>(0, r - p);
    s.High = std::max<std::int64_t>(0, p + r - (length - 1));
    s.First = static_cast<int>(std::max<std::int64_t>(0, p - r));
    s.Last = static_cast<int>(std::min<std::int64_t>(length - 1, p + r));
    return s;
}

// Clamp255 of s / d truncated toward zero, d != 0, through one correctly
// rounded division. Exact while s is exact in the floating type and |d| is
// below 2^45 (double; 2^17 for float): a quotient k + f with 0 < f < 1 lies
// at least 1 / |d| below k + 1, more than half an ulp of any value under
// 256, so rounding never reaches the next integer (and outside 0..255 only
// the side matters). Callers check the bounds once per call.
std::uint32_t ClampedQuotient(std::int64_t s, std::int64_t d) {
    return Clamp255(Trunc(static_cast<double>(s) / static_cast<double>(d)));
}

constexpr std::int64_t DoubleExactDivisor = std::int64_t{1} << 45;

// x / d for every 32-bit x by one multiplication (d >= 2): with
// m = ceil(2^64 / d) the high half of m * x is the quotient.
class ReciprocalDivider {
public:
    explicit ReciprocalDivider(std::uint32_t d) : m_m(~std::uint64_t{0} / d + 1) {}
    std::uint32_t operator()(std::uint32_t x) const {
        return static_cast<std::uint32_t>(MulHigh64(m_m, x));
    }

private:
    std::uint64_t m_m;
};

// Clamping for the wide integers of windows whose sums leave 64 bits.
std::uint32_t ClampWide(Int128 v) { return v < 0 ? 0u : (v > 255 ? 255u : static_cast<std::uint32_t>(v)); }

template <class T>
std::uint32_t ClampUnsigned(T v) {
    return v > 255 ? 255u : static_cast<std::uint32_t>(v);
}

struct EveryPixel {
    bool operator()(int, int) const { return true; }
};

// An uninitialised image-sized buffer: every pass writes all of it, and
// zeroing 48 MB on one thread would cost more than the pass.
std::unique_ptr<Pixel[]> ImageBuffer(const SourceImage& src) {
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

// Per-byte extrema; on whole pixels the alpha byte comes along, and the
// callers overwrite or ignore it.
struct MaxOp {
    static std::uint8_t Byte(std::uint8_t a, std::uint8_t b) { return a > b ? a : b; }
};

struct MinOp {
    static std::uint8_t Byte(std::uint8_t a, std::uint8_t b) { return a < b ? a : b; }
};

template <class Op>
[[gnu::noinline]]
void CombineBytes(std::uint8_t* __restrict out, const std::uint8_t* __restrict a, const std::uint8_t* __restrict b,
                  std::size_t n) {
    Blocked(n, [&](std::size_t i) { out[i] = Op::Byte(a[i], b[i]); });
}

template <class Op>
[[gnu::noinline]]
void FoldBytes(std::uint8_t* __restrict acc, const std::uint8_t* __restrict b, std::size_t n) {
    Blocked(n, [&](std::size_t i) { acc[i] = Op::Byte(acc[i], b[i]); });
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

// += add - sub (unsigned, wrapping).
template <class Sum>
[[gnu::noinline]]
void MoveChannels(Sum* __restrict r, Sum* __restrict g, Sum* __restrict b, const Pixel* __restrict add,
                  const Pixel* __restrict sub, std::size_t n) {
    Blocked<8>(n, [&](std::size_t x) {
        const Pixel p = add[x], q = sub[x];
        r[x] += Sum((p >> 16) & 0xFF) - Sum((q >> 16) & 0xFF);
        g[x] += Sum((p >> 8) & 0xFF) - Sum((q >> 8) & 0xFF);
        b[x] += Sum(p & 0xFF) - Sum(q & 0xFF);
    });
}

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

// pre[0] = 0, pre[x + 1] = pre[x] + v[x].
template <class Sum>
void PrefixSums(Sum* __restrict pre, const Sum* __restrict v, std::size_t n) {
    Sum total = 0;
    pre[0] = 0;
    for (std::size_t x = 0; x < n; ++x) pre[x + 1] = total += v[x];
}

// out[x] = sum of v[x - r .. x + r] for x in [begin, end), all inside.
template <class Sum>
[[gnu::noinline]]
void WindowSums(Sum* __restrict out, const Sum* __restrict pre, std::size_t r, std::size_t begin, std::size_t end) {
    Blocked<8>(end - begin, [&](std::size_t k) {
        const std::size_t x = begin + k;
        out[x] = pre[x + r + 1] - pre[x - r];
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

// The clamped window sum over x - r .. x + r of the row v with prefix pre.
template <class Sum>
Sum ClampedWindowSum(const Sum* pre, const Sum* v, std::int64_t x, std::int64_t r, int w) {
    const ClampedSpan s = Span(x, r, w);
    return Sum(pre[s.Last + 1] - pre[s.First]) + Sum(s.Low) * v[0] + Sum(s.High) * v[w - 1];
}

// One kernel tap over a run of pixels, into narrow planar sums.
template <class Sum>
[[gnu::noinline]]
void AddTap(Sum* __restrict r, Sum* __restrict g, Sum* __restrict b, const Pixel* __restrict p, Sum weight,
            std::size_t n) {
    Blocked(n, [&](std::size_t i) {
        const Pixel v = p[i];
        r[i] = static_cast<Sum>(r[i] + weight * static_cast<Sum>((v >> 16) & 0xFF));
        g[i] = static_cast<Sum>(g[i] + weight * static_cast<Sum>((v >> 8) & 0xFF));
        b[i] = static_cast<Sum>(b[i] + weight * static_cast<Sum>(v & 0xFF));
    });
}

inline std::uint32_t ClampInt(std::int32_t v) { return static_cast<std::uint32_t>(std::min(std::max(v, 0), 255)); }

template <class Sum>
[[gnu::noinline]]
void FinishClamped(Pixel* __restrict out, const Sum* __restrict r, const Sum* __restrict g, const Sum* __restrict b,
                   std::size_t n) {
    Blocked<8>(n, [&](std::size_t i) {
        out[i] = AlphaMask | ClampInt(r[i]) << 16 | ClampInt(g[i]) << 8 | ClampInt(b[i]);
    });
}

// Exact as ClampedQuotient (float for 16-bit sums and totals up to 128).
template <class Sum, class Real>
[[gnu::noinline]]
void FinishQuotients(Pixel* __restrict out, const Sum* __restrict r, const Sum* __restrict g, const Sum* __restrict b,
                     Real d, std::size_t n) {
    auto q = [d](Sum v) { return ClampInt(static_cast<std::int32_t>(static_cast<Real>(v) / d)); };
    Blocked<8>(n, [&](std::size_t i) { out[i] = AlphaMask | q(r[i]) << 16 | q(g[i]) << 8 | q(b[i]); });
}

// Emboss on a run whose neighbours are all inside: per byte
// (p - q + 255) div 2 = (p + ~q) div 2 = (p & ~q) + ((p ^ ~q) >> 1).
[[gnu::noinline]]
void EmbossRun(Pixel* __restrict out, const Pixel* __restrict p, const Pixel* __restrict q, std::size_t n) {
    Blocked<8>(n, [&](std::size_t i) {
        const Pixel a = p[i], b = ~q[i];
        out[i] = ((a & b) + (((a ^ b) >> 1) & 0x7F7F7F7Fu)) | AlphaMask;
    });
}

// ---------------------------------------------------------------- weighted kernels

// A kernel run without its zero weights, each tap also as a pointer offset
// for the interior, where no coordinate needs clamping.
class SparseKernel {
public:
    SparseKernel(const std::int32_t* kernel, int n, int width) : m_kernel(kernel), m_n(n) {
        if (n < 1) return;
        const int h = (n - 1) / 2;
        std::int64_t absoluteSum = 0;
        for (int a = 0; a < n; ++a)
            for (int b = 0; b < n; ++b) {
                const std::int32_t w = kernel[static_cast<std::size_t>(a) * n + b];
                if (w == 0) continue;
                const int dx = a - h, dy = b - h;
                m_taps.push_back({static_cast<std::ptrdiff_t>(dy) * width + dx, w});
                m_weightSum += w;
                absoluteSum = std::min<std::int64_t>(absoluteSum + (w < 0 ? -static_cast<std::int64_t>(w) : w),
                                                     DoubleExactDivisor);
                m_minDx = std::min(m_minDx, dx);
                m_maxDx = std::max(m_maxDx, dx);
                m_minDy = std::min(m_minDy, dy);
                m_maxDy = std::max(m_maxDy, dy);
            }
        // Sums of up to 2^45 x 255 stay exact in a double; beyond that (only
        // windows of thousands of huge weights) every pixel takes the
        // clamping evaluator itself.
        m_fast = absoluteSum < DoubleExactDivisor;
        // Narrow sums where the weights allow: 16 bits up to an absolute
        // weight total of 128 (every fixed kernel), 32 bits below 2^31 / 255.
        m_sumBits = absoluteSum <= 128 ? 16 : absoluteSum * 255 < (std::int64_t{1} << 31) ? 32 : 64;
    }

    // Writes the kernel's value to every target pixel where select(x, y) holds.
    template <class Select>
    void Run(const SourceImage& src, Pixel* dst, const Select& select) const {
        const int w = src.Width, h = src.Height;
        img::ParallelRows(h, [&](int y0, int y1) {
            std::array<std::vector<std::int16_t>, 3> sums16;
            std::array<std::vector<std::int32_t>, 3> sums32;
            std::vector<Pixel> values;
            if (m_sumBits <= 32) {
                for (int c = 0; c < 3; ++c) {
                    if (m_sumBits == 16)
                        sums16[c].resize(static_cast<std::size_t>(w));
                    else
                        sums32[c].resize(static_cast<std::size_t>(w));
                }
                values.resize(static_cast<std::size_t>(w));
            }
            for (int y = y0; y < y1; ++y) {
                Pixel* out = dst + Offset(0, y, w);
                if (m_n < 1) {
                    for (int x = 0; x < w; ++x)
                        if (select(x, y)) out[x] = AlphaMask;
                    continue;
                }
                const bool insideRows = m_fast && y + m_minDy >= 0 && y + m_maxDy < h;
                const int xBegin = insideRows ? std::min(w, -m_minDx) : w;
                const int xEnd = insideRows ? std::max(xBegin, w - m_maxDx) : w;
                for (int x = 0; x < xBegin; ++x)
                    if (select(x, y)) out[x] = ApplyKernel(src, x, y, m_kernel, m_n);
                const Pixel* centre = src.Pixels + Offset(0, y, w);
                if (m_sumBits <= 32 && xEnd > xBegin) {
                    const std::size_t count = static_cast<std::size_t>(xEnd - xBegin);
                    if (m_sumBits == 16)
                        InsideRow<std::int16_t, float>(centre + xBegin, count, sums16, values.data());
                    else
                        InsideRow<std::int32_t, double>(centre + xBegin, count, sums32, values.data());
                    for (int x = xBegin; x < xEnd; ++x)
                        if (select(x, y)) out[x] = values[static_cast<std::size_t>(x - xBegin)];
                } else {
                    for (int x = xBegin; x < xEnd; ++x)
                        if (select(x, y)) out[x] = Inside(centre + x);
                }
                for (int x = xEnd; x < w; ++x)
                    if (select(x, y)) out[x] = ApplyKernel(src, x, y, m_kernel, m_n);
            }
        });
    }

private:
    struct Tap {
        std::ptrdiff_t Offset;
        std::int64_t Weight;
    };

    Pixel Inside(const Pixel* centre) const {
        std::int64_t sr = 0, sg = 0, sb = 0;
        for (const Tap& t : m_taps) {
            const Pixel p = centre[t.Offset];
            sr += t.Weight * Red(p);
            sg += t.Weight * Green(p);
            sb += t.Weight * Blue(p);
        }
        if (m_weightSum == 0) return Opaque(Clamp255(sr), Clamp255(sg), Clamp255(sb));
        return Opaque(ClampedQuotient(sr, m_weightSum), ClampedQuotient(sg, m_weightSum),
                      ClampedQuotient(sb, m_weightSum));
    }

    // count interior pixels from first on: tap by tap over the run into
    // narrow planar sums, then one finishing pass (float division is exact
    // for the 16-bit case: sums below 2^15, totals of at most 128).
    template <class Sum, class Real>
    void InsideRow(const Pixel* first, std::size_t count, std::array<std::vector<Sum>, 3>& sums, Pixel* values) const {
        for (auto& s : sums) std::fill(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(count), Sum{0});
        for (const Tap& t : m_taps)
            AddTap(sums[0].data(), sums[1].data(), sums[2].data(), first + t.Offset, static_cast<Sum>(t.Weight), count);
        if (m_weightSum == 0)
            FinishClamped(values, sums[0].data(), sums[1].data(), sums[2].data(), count);
        else
            FinishQuotients(values, sums[0].data(), sums[1].data(), sums[2].data(), static_cast<Real>(m_weightSum),
                            count);
    }

    const std::int32_t* m_kernel;
    int m_n;
    std::vector<Tap> m_taps;
    std::int64_t m_weightSum = 0;
    bool m_fast = false;
    int m_sumBits = 64;
    int m_minDx = 0, m_maxDx = 0, m_minDy = 0, m_maxDy = 0;
};

// ---------------------------------------------------------------- extrema

// The per-byte extremum over the rows y - ry .. y + ry (clamped) of every
// pixel. Clamping only repeats rows that the window already holds, so ry is
// at most h - 1. Rows are split into blocks of m = 2 ry + 1 (in coordinates
// shifted by ry); a window starts inside one block and ends in the next, so
// it is the suffix extremum of the first block combined with the prefix
// extremum of the second: three whole-row byte operations per row, whatever
// the radius. Each task is one block over one strip of bytes.
template <class Op>
void ColumnExtrema(const SourceImage& src, std::int64_t r, Pixel* dst) {
    const int w = src.Width, h = src.Height;
    const int ry = static_cast<int>(std::min<std::int64_t>(r, h - 1));
    const int m = 2 * ry + 1;
    const std::size_t rowBytes = static_cast<std::size_t>(w) * 4;
    constexpr std::size_t StripBytes = 1024;
    const int strips = static_cast<int>((rowBytes + StripBytes - 1) / StripBytes);
    const int blocks = (h + m - 1) / m;
    const auto* in = reinterpret_cast<const std::uint8_t*>(src.Pixels);
    auto* out = reinterpret_cast<std::uint8_t*>(dst);
    img::ParallelRows(blocks * strips, [&](int t0, int t1) {
        std::vector<std::uint8_t> prefix(static_cast<std::size_t>(m) * StripBytes), suffix(StripBytes);
        for (int t = t0; t < t1; ++t) {
            const int block = t / strips;
            const std::size_t b0 = static_cast<std::size_t>(t % strips) * StripBytes;
            const std::size_t len = std::min(StripBytes, rowBytes - b0);
            const int first = block * m;
            const int count = std::min(m, h - first);
            // Shifted row e is image row e - ry, clamped.
            auto shifted = [&](int e) { return in + static_cast<std::size_t>(ClampIndex(e - ry, h)) * rowBytes + b0; };
            for (int j = 0; j + 1 < count; ++j) {
                std::uint8_t* g = prefix.data() + static_cast<std::size_t>(j) * StripBytes;
                if (j == 0)
                    std::memcpy(g, shifted(first + m), len);
                else
                    CombineBytes<Op>(g, g - StripBytes, shifted(first + m + j), len);
            }
            std::uint8_t* s = suffix.data();
            std::memcpy(s, shifted(first + m - 1), len);
            for (int e = first + m - 1; e >= first; --e) {
                if (e < first + m - 1) FoldBytes<Op>(s, shifted(e), len);
                const int k = e - first;
                if (k >= count) continue;
                std::uint8_t* o = out + static_cast<std::size_t>(e) * rowBytes + b0;
                if (k == 0)
                    std::memcpy(o, s, len);
                else
                    CombineBytes<Op>(o, s, prefix.data() + static_cast<std::size_t>(k - 1) * StripBytes, len);
            }
        }
    }, 1);
}

// The per-byte extremum along one row over x - rx .. x + rx (clamped, rx at
// most w - 1). The row is extended by its end pixels once; then extrema of
// 1, 2, 4, .. k pixels (k the largest power of two up to n = 2 rx + 1) by
// doubling, and each window is two overlapping runs of k: log2(n) + 1
// whole-row byte operations.
template <class Op>
class RowExtrema {
public:
    RowExtrema(int width, std::int64_t r)
        : m_w(width), m_rx(static_cast<int>(std::min<std::int64_t>(r, width - 1))),
          m_a(static_cast<std::size_t>(width + 2 * m_rx) * 4), m_b(m_a.size()) {}

    void operator()(const Pixel* row, Pixel* out) {
        const int n = 2 * m_rx + 1;
        const std::size_t length = static_cast<std::size_t>(m_w + 2 * m_rx);
        auto* a = reinterpret_cast<Pixel*>(m_a.data());
        for (int i = 0; i < m_rx; ++i) {
            a[i] = row[0];
            a[static_cast<std::size_t>(m_rx + m_w + i)] = row[m_w - 1];
        }
        std::memcpy(a + m_rx, row, static_cast<std::size_t>(m_w) * 4);
        std::uint8_t* from = m_a.data();
        std::uint8_t* to = m_b.data();
        int k = 1;
        for (; 2 * k <= n; k *= 2) {
            const std::size_t bytes = (length - static_cast<std::size_t>(2 * k - 1)) * 4;
            CombineBytes<Op>(to, from, from + static_cast<std::size_t>(k) * 4, bytes);
            std::swap(from, to);
        }
        CombineBytes<Op>(reinterpret_cast<std::uint8_t*>(out), from, from + static_cast<std::size_t>(n - k) * 4,
                         static_cast<std::size_t>(m_w) * 4);
    }

private:
    int m_w, m_rx;
    std::vector<std::uint8_t> m_a, m_b;
};

// The per-channel extremum over the clamped (2r + 1)^2 window of every pixel,
// opaque: the window's extremum is the row extremum of the column extrema.
template <class Op>
void ExtremumFilter(const SourceImage& src, Pixel* dst, std::int64_t r) {
    const std::unique_ptr<Pixel[]> columns = ImageBuffer(src);
    ColumnExtrema<Op>(src, r, columns.get());
    const int w = src.Width;
    img::ParallelRows(src.Height, [&](int y0, int y1) {
        RowExtrema<Op> rows(w, r);
        for (int y = y0; y < y1; ++y) {
            Pixel* out = dst + Offset(0, y, w);
            rows(columns.get() + Offset(0, y, w), out);
            for (int x = 0; x < w; ++x) out[x] |= AlphaMask;
        }
    }, 8);
}

// For every pixel, the smallest of the three channel ranges (max - min) over
// its clamped (2r + 1)^2 window.
std::vector<std::uint8_t> LocalRanges(const SourceImage& src, std::int64_t r) {
    const int w = src.Width;
    const std::unique_ptr<Pixel[]> high = ImageBuffer(src), low = ImageBuffer(src);
    ColumnExtrema<MaxOp>(src, r, high.get());
    ColumnExtrema<MinOp>(src, r, low.get());
    std::vector<std::uint8_t> range(static_cast<std::size_t>(w) * src.Height);
    img::ParallelRows(src.Height, [&](int y0, int y1) {
        RowExtrema<MaxOp> rowMax(w, r);
        RowExtrema<MinOp> rowMin(w, r);
        std::vector<Pixel> a(static_cast<std::size_t>(w)), b(a.size());
        for (int y = y0; y < y1; ++y) {
            rowMax(high.get() + Offset(0, y, w), a.data());
            rowMin(low.get() + Offset(0, y, w), b.data());
            std::uint8_t* out = range.data() + Offset(0, y, w);
            for (int x = 0; x < w; ++x) {
                const Pixel p = a[static_cast<std::size_t>(x)], q = b[static_cast<std::size_t>(x)];
                out[x] = static_cast<std::uint8_t>(std::min({Red(p) - Red(q), Green(p) - Green(q), Blue(p) - Blue(q)}));
            }
        }
    }, 8);
    return range;
}

// ---------------------------------------------------------------- median

// The first of 16 bins whose running total passes limit (the total does),
// with the running total before it in below.
template <class Count>
int FirstPast(const Count* counts, Count limit, Count& below) {
    Count total = 0;
    int bin = 0;
    while (static_cast<Count>(total + counts[bin]) <= limit) total = static_cast<Count>(total + counts[bin++]);
    below = total;
    return bin;
}

#if defined(__SSE2__)
// The same without branches for 16-bit counts: running totals by three
// shifted adds, one compare, the first set bit.
inline int FirstPast(const std::uint16_t* counts, std::uint16_t limit, std::uint16_t& below) {
    __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(counts));
    __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(counts + 8));
    lo = _mm_add_epi16(lo, _mm_slli_si128(lo, 2));
    hi = _mm_add_epi16(hi, _mm_slli_si128(hi, 2));
    lo = _mm_add_epi16(lo, _mm_slli_si128(lo, 4));
    hi = _mm_add_epi16(hi, _mm_slli_si128(hi, 4));
    lo = _mm_add_epi16(lo, _mm_slli_si128(lo, 8));
    hi = _mm_add_epi16(hi, _mm_slli_si128(hi, 8));
    const __m128i loTotal = _mm_shufflehi_epi16(lo, 0xFF);
    hi = _mm_add_epi16(hi, _mm_unpackhi_epi64(loTotal, loTotal));
    // Unsigned compare through the sign bit.
    const __m128i bias = _mm_set1_epi16(static_cast<short>(0x8000));
    const __m128i bound = _mm_set1_epi16(static_cast<short>(limit ^ 0x8000));
    const __m128i pastLo = _mm_cmpgt_epi16(_mm_xor_si128(lo, bias), bound);
    const __m128i pastHi = _mm_cmpgt_epi16(_mm_xor_si128(hi, bias), bound);
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(pastLo, pastHi)));
    alignas(16) std::uint16_t running[17];
    running[0] = 0;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(running + 1), lo);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(running + 9), hi);
    const int bin = std::countr_zero(mask);
    below = running[bin];
    return bin;
}
#endif

// acc += add - sub over 16 counts (wrapping; the true counts never do).
template <class Count>
void AddSub16(Count* __restrict acc, const Count* __restrict add, const Count* __restrict sub) {
    for (int v = 0; v < 16; ++v) acc[v] = static_cast<Count>(acc[v] + add[v] - sub[v]);
}

#if defined(__SSE2__)
inline void AddSub16(std::uint16_t* __restrict acc, const std::uint16_t* __restrict add,
                     const std::uint16_t* __restrict sub) {
    for (int half = 0; half < 16; half += 8) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(acc + half));
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(add + half));
        const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sub + half));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(acc + half), _mm_sub_epi16(_mm_add_epi16(a, p), m));
    }
}
#endif

// Tiles of the output, MedianStrip columns wide. A tile keeps, per channel,
// one 256-bin histogram (and a 16-bin coarse one) for every column of its
// window span over the rows of the current window, and the window's own
// histogram. A step down the rows changes one value per column; a step along
// the row adds one column histogram and removes one. The counts carry the
// multiplicity of repeated border pixels.
constexpr int MedianStrip = 256;

template <class Count>
void MedianFilter(const SourceImage& src, Pixel* dst, std::int64_t r) {
    const int w = src.Width, h = src.Height;
    const std::int64_t n = 2 * r + 1;
    // Index N / 2 of the sorted window, N = n^2 (fits 64 bits for any int32 radius).
    const Count half = static_cast<Count>(static_cast<std::uint64_t>(n) * static_cast<std::uint64_t>(n) / 2);
    // Starting a band costs one histogram update per column and window row.
    const int band =
        static_cast<int>(std::min<std::int64_t>(h, std::max<std::int64_t>(256, 2 * std::min<std::int64_t>(n, h))));
    const int strips = (w + MedianStrip - 1) / MedianStrip;
    const int bands = (h + band - 1) / band;
    auto* out = reinterpret_cast<std::uint8_t*>(dst);

    img::ParallelRows(strips * bands, [&](int t0, int t1) {
        std::vector<Count> hist, coarse;
        std::array<Count, 256> window{}, windowStart{};
        std::array<Count, 16> windowCoarse{}, windowStartCoarse{};
        std::array<int, 16> segmentAt{};
        std::vector<std::pair<int, Count>> startColumns;
        // Per step to x0 + i: the span columns entering and leaving, -1 when
        // both are the same clamped column and the window does not change.
        std::vector<int> entering(MedianStrip), leaving(MedianStrip);
        for (int t = t0; t < t1; ++t) {
            const int x0 = (t % strips) * MedianStrip, x1 = std::min(w, x0 + MedianStrip);
            const int y0 = (t / strips) * band, y1 = std::min(h, y0 + band);
            const int cs = static_cast<int>(std::max<std::int64_t>(0, x0 - r));
            const int ce = static_cast<int>(std::min<std::int64_t>(w - 1, x1 - 1 + r));
            const std::size_t span = static_cast<std::size_t>(ce - cs + 1);
            hist.resize(span * 256);
            coarse.resize(span * 16);
            auto histOf = [&](int k) { return hist.data() + static_cast<std::size_t>(k) * 256; };
            auto coarseOf = [&](int k) { return coarse.data() + static_cast<std::size_t>(k) * 16; };
            for (int x = x0 + 1; x < x1; ++x) {
                const int in = ClampIndex(x + r, w), away = ClampIndex(x - 1 - r, w);
                entering[static_cast<std::size_t>(x - x0)] = in == away ? -1 : in - cs;
                leaving[static_cast<std::size_t>(x - x0)] = away - cs;
            }
            const ClampedSpan startSpan = Span(x0, r, w);
            startColumns.clear();
            for (int c = startSpan.First; c <= startSpan.Last; ++c) {
                std::int64_t mult = 1;
                if (c == 0) mult += startSpan.Low;
                if (c == w - 1) mult += startSpan.High;
                startColumns.emplace_back(c, static_cast<Count>(mult));
            }
            for (int channel = 0; channel < 3; ++channel) {
                const int shift = 16 - 8 * channel;
                const std::size_t byteIndex = static_cast<std::size_t>(shift / 8);
                auto value = [shift](const Pixel* row, int c) { return static_cast<int>((row[c] >> shift) & 0xFFu); };
                std::fill(hist.begin(), hist.end(), Count{0});
                std::fill(coarse.begin(), coarse.end(), Count{0});
                auto addRow = [&](int y, Count times) {
                    const Pixel* row = src.Pixels + Offset(0, y, w);
                    for (int c = cs; c <= ce; ++c) {
                        const int v = value(row, c);
                        const std::size_t k = static_cast<std::size_t>(c - cs);
                        hist[k * 256 + static_cast<std::size_t>(v)] += times;
                        coarse[k * 16 + static_cast<std::size_t>(v >> 4)] += times;
                    }
                };
                const ClampedSpan rows = Span(y0, r, h);
                for (int y = rows.First; y <= rows.Last; ++y) addRow(y, 1);
                if (rows.Low > 0) addRow(0, static_cast<Count>(rows.Low));
                if (rows.High > 0) addRow(h - 1, static_cast<Count>(rows.High));

                windowStart.fill(0);
                windowStartCoarse.fill(0);
                for (const auto& [c, mult] : startColumns) {
                    const Count* hc = hist.data() + static_cast<std::size_t>(c - cs) * 256;
                    const Count* cc = coarse.data() + static_cast<std::size_t>(c - cs) * 16;
                    for (int v = 0; v < 256; ++v) windowStart[v] = static_cast<Count>(windowStart[v] + mult * hc[v]);
                    for (int v = 0; v < 16; ++v)
                        windowStartCoarse[v] = static_cast<Count>(windowStartCoarse[v] + mult * cc[v]);
                }

                for (int y = y0; y < y1; ++y) {
                    if (y > y0) {
                        const int away = ClampIndex(static_cast<std::int64_t>(y) - 1 - r, h);
                        const int in = ClampIndex(static_cast<std::int64_t>(y) + r, h);
                        if (away != in) {
                            const Pixel* oldRow = src.Pixels + Offset(0, away, w);
                            const Pixel* newRow = src.Pixels + Offset(0, in, w);
                            for (int c = cs; c <= ce; ++c) {
                                const int vo = value(oldRow, c), vn = value(newRow, c);
                                if (vo == vn) continue;
                                const std::size_t k = static_cast<std::size_t>(c - cs);
                                --hist[k * 256 + static_cast<std::size_t>(vo)];
                                ++hist[k * 256 + static_cast<std::size_t>(vn)];
                                --coarse[k * 16 + static_cast<std::size_t>(vo >> 4)];
                                ++coarse[k * 16 + static_cast<std::size_t>(vn >> 4)];
                            }
                            for (const auto& [c, mult] : startColumns) {
                                const int vo = value(oldRow, c), vn = value(newRow, c);
                                windowStart[vo] = static_cast<Count>(windowStart[vo] - mult);
                                windowStart[vn] = static_cast<Count>(windowStart[vn] + mult);
                                windowStartCoarse[vo >> 4] = static_cast<Count>(windowStartCoarse[vo >> 4] - mult);
                                windowStartCoarse[vn >> 4] = static_cast<Count>(windowStartCoarse[vn >> 4] + mult);
                            }
                        }
                    }
                    // The coarse window follows every step; a 16-bin segment
                    // of the fine window is brought up to date only when the
                    // median falls in it (neighbouring medians mostly share
                    // their segment), by replaying the skipped steps or by
                    // summing its columns afresh, whichever is shorter.
                    window = windowStart;
                    windowCoarse = windowStartCoarse;
                    segmentAt.fill(0);
                    std::uint8_t* outRow = out + (Offset(0, y, w) + static_cast<std::size_t>(x0)) * 4;
                    for (int i = 0; i < x1 - x0; ++i) {
                        if (i > 0 && entering[i] >= 0)
                            AddSub16(windowCoarse.data(), coarseOf(entering[i]), coarseOf(leaving[i]));
                        // The smallest value whose cumulative count passes N / 2.
                        Count below = 0;
                        const int bin = FirstPast(windowCoarse.data(), half, below);
                        Count* segment = window.data() + bin * 16;
                        const std::size_t segmentOffset = static_cast<std::size_t>(bin) * 16;
                        if (const int steps = i - segmentAt[bin]; steps > 0) {
                            const ClampedSpan columns = steps <= 8 ? ClampedSpan{} : Span(x0 + i, r, w);
                            if (steps <= 8 || 2 * steps <= columns.Last - columns.First + 1) {
                                for (int k = segmentAt[bin] + 1; k <= i; ++k) {
                                    if (entering[k] < 0) continue;
                                    AddSub16(segment, histOf(entering[k]) + segmentOffset,
                                             histOf(leaving[k]) + segmentOffset);
                                }
                            } else {
                                std::fill(segment, segment + 16, Count{0});
                                for (int c = columns.First; c <= columns.Last; ++c) {
                                    std::int64_t mult = 1;
                                    if (c == 0) mult += columns.Low;
                                    if (c == w - 1) mult += columns.High;
                                    const Count times = static_cast<Count>(mult);
                                    const Count* hc = histOf(c - cs) + segmentOffset;
                                    for (int v = 0; v < 16; ++v)
                                        segment[v] = static_cast<Count>(segment[v] + times * hc[v]);
                                }
                            }
                            segmentAt[bin] = i;
                        }
                        Count inSegment = 0;
                        const int v = FirstPast(segment, static_cast<Count>(half - below), inSegment);
                        std::uint8_t* px = outRow + static_cast<std::size_t>(i) * 4;
                        px[byteIndex] = static_cast<std::uint8_t>(bin * 16 + v);
                        if (channel == 0) px[3] = 0xFF;
                    }
                }
            }
        }
    }, 1);
}

std::uint8_t Min8(std::uint8_t a, std::uint8_t b) { return a < b ? a : b; }
std::uint8_t Max8(std::uint8_t a, std::uint8_t b) { return a < b ? b : a; }
std::uint8_t Median3(std::uint8_t a, std::uint8_t b, std::uint8_t c) { return Max8(Min8(a, b), Min8(Max8(a, b), c)); }

// Sorts the three rows a, b, c byte by byte into lo <= mid <= hi.
[[gnu::noinline]]
void SortColumns(std::uint8_t* __restrict lo, std::uint8_t* __restrict mid, std::uint8_t* __restrict hi,
                 const std::uint8_t* __restrict a, const std::uint8_t* __restrict b,
                 const std::uint8_t* __restrict c, std::size_t n) {
    Blocked(n, [&](std::size_t i) {
        const std::uint8_t x = a[i], y = b[i], z = c[i];
        const std::uint8_t smaller = Min8(x, y), larger = Max8(x, y);
        lo[i] = Min8(smaller, z);
        hi[i] = Max8(larger, z);
        mid[i] = Max8(smaller, Min8(larger, z));
    });
}

// out[i] = median of the 3 x 3 bytes at columns i, i + 4, i + 8 of the sorted
// rows: the median of nine values is the median of the largest column
// minimum, the middle column median and the smallest column maximum.
[[gnu::noinline]]
void MedianOfColumns(std::uint8_t* __restrict out, const std::uint8_t* __restrict lo,
                     const std::uint8_t* __restrict mid, const std::uint8_t* __restrict hi,
                     std::size_t n) {
    Blocked(n, [&](std::size_t i) {
        const std::uint8_t low = Max8(Max8(lo[i], lo[i + 4]), lo[i + 8]);
        const std::uint8_t high = Min8(Min8(hi[i], hi[i + 4]), hi[i + 8]);
        out[i] = Median3(low, Median3(mid[i], mid[i + 4], mid[i + 8]), high);
    });
}

// The 3 x 3 median, the most used window, by a selection network on whole
// rows of bytes (all channels at once) instead of histograms.
void Median3x3(const SourceImage& src, Pixel* dst) {
    const int w = src.Width, h = src.Height;
    const std::size_t extBytes = (static_cast<std::size_t>(w) + 2) * 4;
    img::ParallelRows(h, [&](int y0, int y1) {
        std::vector<std::uint8_t> rows(3 * extBytes), sorted(3 * extBytes);
        auto extend = [&](int y, std::uint8_t* ext) {  // the row with its end pixels repeated once
            const Pixel* row = src.Pixels + Offset(0, ClampIndex(y, h), w);
            auto* p = reinterpret_cast<Pixel*>(ext);
            p[0] = row[0];
            std::memcpy(p + 1, row, static_cast<std::size_t>(w) * 4);
            p[w + 1] = row[w - 1];
        };
        for (int y = y0; y < y1; ++y) {
            extend(y - 1, rows.data());
            extend(y, rows.data() + extBytes);
            extend(y + 1, rows.data() + 2 * extBytes);
            SortColumns(sorted.data(), sorted.data() + extBytes, sorted.data() + 2 * extBytes, rows.data(),
                        rows.data() + extBytes, rows.data() + 2 * extBytes, extBytes);
            Pixel* out = dst + Offset(0, y, w);
            MedianOfColumns(reinterpret_cast<std::uint8_t*>(out), sorted.data(), sorted.data() + extBytes,
                            sorted.data() + 2 * extBytes, static_cast<std::size_t>(w) * 4);
            for (int x = 0; x < w; ++x) out[x] |= AlphaMask;
        }
    }, 16);
}

void Median(const SourceImage& src, Pixel* dst, std::int64_t r) {
    if (r == 1) {
        Median3x3(src, dst);
        return;
    }
    if (r == 0) {
        for (std::size_t i = 0, count = static_cast<std::size_t>(src.Width) * src.Height; i < count; ++i)
            dst[i] = src.Pixels[i] | AlphaMask;
        return;
    }
    const std::int64_t n = 2 * r + 1;
    if (n <= 255)
        MedianFilter<std::uint16_t>(src, dst, r);
    else if (n <= 65535)
        MedianFilter<std::uint32_t>(src, dst, r);
    else
        MedianFilter<std::uint64_t>(src, dst, r);
}

// ---------------------------------------------------------------- box sums

// Calls rowDone(y, sums) for every row, sums[c][x] being the sum of channel c
// (0 red, 1 green, 2 blue) over the clamped (2r + 1)^2 window of (x, y).
// Unsigned arithmetic wraps; every true sum fits Sum, so the results are exact.
template <class Sum, class RowDone>
void BoxSums(const SourceImage& src, std::int64_t r, const RowDone& rowDone) {
    const int w = src.Width, h = src.Height;
    const std::int64_t n = 2 * r + 1;
    // Starting a band costs about one row per window row; bands at least as
    // tall as the window keep that below the band's own work.
    const int bandRows =
        static_cast<int>(std::min<std::int64_t>(h, std::max<std::int64_t>(64, std::min<std::int64_t>(n, h))));
    const int bands = (h + bandRows - 1) / bandRows;
    // Window sums of x in [midBegin, midEnd) lie inside the row.
    const int midBegin = static_cast<int>(std::min<std::int64_t>(r, w));
    const int midEnd = static_cast<int>(std::max<std::int64_t>(midBegin, w - r));
    const std::size_t width = static_cast<std::size_t>(w);

    img::ParallelRows(bands, [&](int b0, int b1) {
        std::array<std::vector<Sum>, 3> column, prefix, box;
        for (int c = 0; c < 3; ++c) {
            column[c].resize(width);
            prefix[c].resize(width + 1);
            box[c].resize(width);
        }
        const std::array<Sum*, 3> sums{box[0].data(), box[1].data(), box[2].data()};
        auto addRow = [&](int y, Sum times) {
            AddChannels(column[0].data(), column[1].data(), column[2].data(), src.Pixels + Offset(0, y, w), times,
                        width);
        };
        for (int band = b0; band < b1; ++band) {
            const int y0 = band * bandRows, y1 = std::min(h, y0 + bandRows);
            for (auto& c : column) std::fill(c.begin(), c.end(), Sum{0});
            const ClampedSpan rows = Span(y0, r, h);
            for (int y = rows.First; y <= rows.Last; ++y) addRow(y, 1);
            if (rows.Low > 0) addRow(0, Sum(rows.Low));
            if (rows.High > 0) addRow(h - 1, Sum(rows.High));
            for (int y = y0; y < y1; ++y) {
                if (y > y0) {
                    const int leaving = ClampIndex(static_cast<std::int64_t>(y) - 1 - r, h);
                    const int entering = ClampIndex(static_cast<std::int64_t>(y) + r, h);
                    if (leaving != entering)
                        MoveChannels(column[0].data(), column[1].data(), column[2].data(),
                                     src.Pixels + Offset(0, entering, w), src.Pixels + Offset(0, leaving, w), width);
                }
                for (int c = 0; c < 3; ++c) {
                    const Sum* col = column[c].data();
                    Sum* pre = prefix[c].data();
                    Sum* out = sums[c];
                    PrefixSums(pre, col, width);
                    for (int x = 0; x < midBegin; ++x) out[x] = ClampedWindowSum(pre, col, x, r, w);
                    if (midEnd > midBegin)
                        WindowSums(out, pre, static_cast<std::size_t>(r), static_cast<std::size_t>(midBegin),
                                   static_cast<std::size_t>(midEnd));
                    for (int x = midEnd; x < w; ++x) out[x] = ClampedWindowSum(pre, col, x, r, w);
                }
                rowDone(y, sums);
            }
        }
    }, 1);
}

// The n x n kernel of weight 1 with centre weight centreWeight (Blur and
// SmartBlur: 1), written where select(x, y) holds. The weight total is
// n^2 - 1 + centreWeight (no division when 0); the centre pixel is always
// inside the image, so the sum is the box sum plus (centreWeight - 1) x centre.
template <class Select>
void BoxKernelPass(const SourceImage& src, Pixel* dst, std::int64_t r, std::int64_t centreWeight,
                   const Select& select) {
    const int w = src.Width;
    const std::uint64_t n = static_cast<std::uint64_t>(2 * r + 1);
    const bool fits32 = n <= 4103;                      // n^2 x 255 < 2^32
    const bool fits64 = n <= (std::uint64_t{1} << 27);  // n^2 x 255 < 2^63
    if (fits32) {
        const std::uint32_t area = static_cast<std::uint32_t>(n * n);
        if (centreWeight == 1) {
            const ReciprocalDivider divide(area);
            BoxSums<std::uint32_t>(src, r, [&](int y, const std::array<std::uint32_t*, 3>& s) {
                Pixel* out = dst + Offset(0, y, w);
                for (int x = 0; x < w; ++x)
                    if (select(x, y)) out[x] = Opaque(divide(s[0][x]), divide(s[1][x]), divide(s[2][x]));
            });
            return;
        }
        // |sum| < 2^32 + 2^39 and |total| < 2^24 + 2^31: exact in doubles.
        const std::int64_t total = static_cast<std::int64_t>(area) - 1 + centreWeight;
        const std::int64_t extra = centreWeight - 1;
        BoxSums<std::uint32_t>(src, r, [&](int y, const std::array<std::uint32_t*, 3>& s) {
            Pixel* out = dst + Offset(0, y, w);
            const Pixel* centre = src.Pixels + Offset(0, y, w);
            for (int x = 0; x < w; ++x) {
                if (!select(x, y)) continue;
                const Pixel p = centre[x];
                const std::int64_t sr = s[0][x] + extra * Red(p), sg = s[1][x] + extra * Green(p),
                                   sb = s[2][x] + extra * Blue(p);
                out[x] = total == 0 ? Opaque(Clamp255(sr), Clamp255(sg), Clamp255(sb))
                                    : Opaque(ClampedQuotient(sr, total), ClampedQuotient(sg, total),
                                             ClampedQuotient(sb, total));
            }
        });
        return;
    }
    // Windows wider than 4103 pixels: sums up to 2^72, divided in 128 bits.
    const Int128 total = static_cast<Int128>(n) * n - 1 + centreWeight;
    const Int128 extra = centreWeight - 1;
    auto wide = [&](const auto& s, int y) {
        Pixel* out = dst + Offset(0, y, w);
        const Pixel* centre = src.Pixels + Offset(0, y, w);
        for (int x = 0; x < w; ++x) {
            if (!select(x, y)) continue;
            const Pixel p = centre[x];
            Int128 v[3] = {static_cast<Int128>(s[0][x]) + extra * Red(p),
                           static_cast<Int128>(s[1][x]) + extra * Green(p),
                           static_cast<Int128>(s[2][x]) + extra * Blue(p)};
            if (total != 0)
                for (Int128& c : v) c /= total;
            out[x] = Opaque(ClampWide(v[0]), ClampWide(v[1]), ClampWide(v[2]));
        }
    };
    if (fits64)
        BoxSums<std::uint64_t>(src, r, [&](int y, const std::array<std::uint64_t*, 3>& s) { wide(s, y); });
    else
        BoxSums<UInt128>(src, r, [&](int y, const std::array<UInt128*, 3>& s) { wide(s, y); });
}

// ---------------------------------------------------------------- GaussianBlur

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

// The sums of w(d) and of d w(d) over the rings d = first..radius. Far out the
// weights fall slowly and repeat over long runs of rings, so the rings are
// taken a run of equal weights at a time: about 3 R^(2/3) steps, not R.
struct RingSums {
    UInt128 Weights = 0;  // sum of w(d)
    UInt128 Moments = 0;  // sum of d w(d)
};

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

// The same over first..radius, in pieces of about equal work on all cores
// (integer sums, so the split cannot change them). Up to about (2 R^2)^(1/3)
// the weights change from ring to ring, one step per ring; beyond it one step
// per weight value, and w falls from about (R^2 / 4)^(1/3) to 1 there.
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

// Past the ring D = max(W, H) - 1 every square window holds the whole image,
// and growing it by one ring only adds more copies of the border pixels:
// the top and bottom rows over the window's width and the left and right
// columns over its height, all clamped. For a ring d > D that ring sum is
// K0(x, y) + d K1, with K1 twice the four corners, so the rings D + 1..R add
// K0 x sum w(d) + K1 x sum d w(d), exactly, in integers.
class FarRings {
public:
    FarRings(const SourceImage& src, const RingSums& sums) : m_sums(sums) {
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

// ---------------------------------------------------------------- Emboss

void EmbossPass(const SourceImage& src, Pixel* dst, int v, int direction) {
    int dx = -v, dy = -v;
    switch (direction) {
        case 0: dx = 0; dy = -v; break;
        case 1: dx = v; dy = -v; break;
        case 2: dx = v; dy = 0; break;
        case 3: dx = v; dy = v; break;
        case 4: dx = 0; dy = v; break;
        case 5: dx = -v; dy = v; break;
        case 6: dx = -v; dy = 0; break;
        default: break;
    }
    const int w = src.Width, h = src.Height;
    // Neighbours of x in [inBegin, inEnd) lie inside the row.
    const int inBegin = std::clamp(-dx, 0, w), inEnd = std::max(inBegin, std::min(w, w - dx));
    img::ParallelRows(h, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const Pixel* p = src.Pixels + Offset(0, y, w);
            const Pixel* q = src.Pixels + Offset(0, ClampIndex(y + dy, h), w);
            Pixel* out = dst + Offset(0, y, w);
            auto clamped = [&](int x) {
                const Pixel a = p[x], b = q[ClampIndex(x + dx, w)];
                return Opaque((Red(a) + 255 - Red(b)) >> 1, (Green(a) + 255 - Green(b)) >> 1,
                              (Blue(a) + 255 - Blue(b)) >> 1);
            };
            for (int x = 0; x < inBegin; ++x) out[x] = clamped(x);
            EmbossRun(out + inBegin, p + inBegin, q + inBegin + dx, static_cast<std::size_t>(inEnd - inBegin));
            for (int x = inEnd; x < w; ++x) out[x] = clamped(x);
        }
    }, 16);
}

// Column-by-column runs (element k weights column offset k / 3 - 1, row offset k % 3 - 1).
constexpr std::int32_t LaplasKernel[9] = {0, -1, 0, -1, 4, -1, 0, -1, 0};
constexpr std::int32_t SobelKernels[4][9] = {
    {-1, -2, -1, 0, 0, 0, 1, 2, 1},  // right minus left
    {1, 2, 1, 0, 0, 0, -1, -2, -1},  // left minus right
    {-1, 0, 1, -2, 0, 2, -1, 0, 1},  // bottom minus top
    {1, 0, -1, 2, 0, -2, 1, 0, -1},  // top minus bottom
};

}  // namespace

void KernelPass(const SourceImage& src, std::uint32_t* dst, const std::int32_t* kernel, int n) {
    if (src.Width <= 0 || src.Height <= 0) return;
    SparseKernel(kernel, n, src.Width).Run(src, dst, EveryPixel{});
}

void RankFilter(const SourceImage& src, std::uint32_t* dst, int nVal, Rank rank) {
    if (src.Width <= 0 || src.Height <= 0) return;
    const std::int64_t r = std::max(nVal, 0);
    switch (rank) {
        case Rank::Minimum: ExtremumFilter<MinOp>(src, dst, r); break;
        case Rank::Maximum: ExtremumFilter<MaxOp>(src, dst, r); break;
        case Rank::Median: Median(src, dst, r); break;
    }
}

}  // namespace orv::fx

namespace orv {

namespace {

using fx::SourceImage;

// Runs one source/target pass of a neighbourhood filter after a history step.
// The passes allocate working rows and, for the extrema, image-sized
// buffers; if memory runs out the target is cleared, so the frame still
// closes and the image stays as it was (like a frame that would not open).
template <class Pass>
void RunFilter(CImageEngine& e, const Pass& pass) {
    e.RunEffect([&](const std::uint32_t* source, std::uint32_t* target, int width, int height) {
        if (width <= 0 || height <= 0) return;
        try {
            pass(SourceImage{source, width, height}, target);
        } catch (const std::bad_alloc&) {
            std::fill(target, target + static_cast<std::size_t>(width) * height, 0u);
        }
    });
}

}  // namespace

void fx::Emboss(CImageEngine& e, std::int32_t nValue, std::int32_t direction) {
    if (nValue < -10 || nValue > 10) return;
    RunFilter(e, [&](const SourceImage& s, std::uint32_t* t) { fx::EmbossPass(s, t, nValue, direction); });
}

void fx::Blur(CImageEngine& e, std::int32_t nVal) {
    if (nVal < 1) return;
    RunFilter(e,
              [&](const SourceImage& s, std::uint32_t* t) { fx::BoxKernelPass(s, t, nVal, 1, fx::EveryPixel{}); });
}

void fx::Average(CImageEngine& e, std::int32_t nAverage, std::int32_t nVal) {
    if (nVal < -8) return;
    RunFilter(e, [&](const SourceImage& s, std::uint32_t* t) {
        if (nVal < 0) {  // a window of no cells: opaque black
            std::fill(t, t + static_cast<std::size_t>(s.Width) * s.Height, fx::AlphaMask);
            return;
        }
        fx::BoxKernelPass(s, t, nVal, nAverage, fx::EveryPixel{});
    });
}

void fx::GaussianBlur(CImageEngine& e, std::int32_t nVal, std::int32_t b) {
    if (nVal < 1 || b < 1) return;
    RunFilter(e, [&](const SourceImage& s, std::uint32_t* t) { fx::GaussianPass(s, t, nVal, b); });
}

void fx::SmartBlur(CImageEngine& e, std::int32_t nVal, std::int32_t level) {
    if (nVal < 1) return;
    RunFilter(e, [&](const SourceImage& s, std::uint32_t* t) {
        if (level < 0) return;  // no range is negative: nothing is blurred
        if (level >= 255) {
            fx::BoxKernelPass(s, t, nVal, 1, fx::EveryPixel{});
            return;
        }
        const std::vector<std::uint8_t> range = fx::LocalRanges(s, nVal);
        const int w = s.Width;
        fx::BoxKernelPass(s, t, nVal, 1, [&](int x, int y) { return range[fx::Offset(x, y, w)] <= level; });
    });
}

void fx::SharpenEdge(CImageEngine& e, std::int32_t level) {
    RunFilter(e, [&](const SourceImage& s, std::uint32_t* t) {
        const fx::SparseKernel sharpen(fx::SharpenKernel, 3, s.Width);
        if (level <= 0) {
            sharpen.Run(s, t, fx::EveryPixel{});
            return;
        }
        if (level > 255) return;  // no range reaches it
        const std::vector<std::uint8_t> range = fx::LocalRanges(s, 1);
        const int w = s.Width;
        sharpen.Run(s, t, [&](int x, int y) { return range[fx::Offset(x, y, w)] >= level; });
    });
}

void fx::Sharpen(CImageEngine& e) {
    RunFilter(e, [](const SourceImage& s, std::uint32_t* t) { fx::KernelPass(s, t, fx::SharpenKernel, 3); });
}

void fx::Laplas(CImageEngine& e) {
    RunFilter(e, [](const SourceImage& s, std::uint32_t* t) { fx::KernelPass(s, t, fx::LaplasKernel, 3); });
}

void fx::Sobel(CImageEngine& e, std::int32_t nType) {
    const std::int32_t* kernel = fx::SobelKernels[nType >= 0 && nType <= 2 ? nType : 3];
    RunFilter(e, [kernel](const SourceImage& s, std::uint32_t* t) { fx::KernelPass(s, t, kernel, 3); });
}

void fx::UserEffect(CImageEngine& e, const std::int32_t* kernel, std::int32_t n) {
    if (!kernel || (n != 3 && n != 5)) return;
    RunFilter(e, [&](const SourceImage& s, std::uint32_t* t) { fx::KernelPass(s, t, kernel, n); });
}

void fx::Minimal(CImageEngine& e, std::int32_t nVal) {
    RunFilter(e, [&](const SourceImage& s, std::uint32_t* t) { fx::RankFilter(s, t, nVal, fx::Rank::Minimum); });
}

void fx::Maximal(CImageEngine& e, std::int32_t nVal) {
    RunFilter(e, [&](const SourceImage& s, std::uint32_t* t) { fx::RankFilter(s, t, nVal, fx::Rank::Maximum); });
}

void fx::Median(CImageEngine& e, std::int32_t nVal) {
    RunFilter(e, [&](const SourceImage& s, std::uint32_t* t) { fx::RankFilter(s, t, nVal, fx::Rank::Median); });
}

}  // namespace orv
