#include "effects/SparseKernels.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/crt/Simd.h"
#include "platform/imaging/Parallel.h"

namespace orv::fx {

namespace {

// What the vector rows read of a kernel: the taps' offsets and weights (the
// divisor's sign folded in), and the positive divisor left to apply.
struct VectorTaps {
    const std::ptrdiff_t* Offsets;
    const std::int32_t* Weights;
    const std::uint16_t* Weights16;
    int Count;
    std::int32_t Divisor;  // 0 and 1 divide by nothing
    NarrowDivider Narrow;
    std::ptrdiff_t Stride;  // pixels from one row to the next
};

// ---------------------------------------------------------------- 16-bit sums

// The high halves of the lanes' products a * m (one multiply-high).
template <class W>
ORV_SIMD_INLINE W MulHigh(const W& a, std::uint16_t m) {
    W r;
    for (std::size_t j = 0; j < sizeof(W) / 2; ++j)
        r[j] = static_cast<std::uint16_t>((static_cast<std::uint32_t>(a[j]) * m) >> 16);
    return r;
}

// The sums of N / 4 pixels, kept as they are in memory: each 16-bit lane
// holds blue and green, or red and alpha. Whole takes every lane whole,
// w * (low + 256 high) modulo 2^16; High the high bytes alone; the low
// bytes' sum is their difference, exact because every channel's sum fits
// 16 bits (|s| <= 128 x 255).
template <int N>
struct NarrowSums {
    simd::U16<N> Whole{}, High{};

    ORV_SIMD_INLINE void Add(const Pixel* p, std::uint16_t w) {
        const simd::U16<N> v = simd::Load<simd::U16<N>>(p);
        Whole += v * w;
        High += (v >> 8) * w;
    }
    ORV_SIMD_INLINE void Subtract(const Pixel* p, std::uint16_t w) {
        const simd::U16<N> v = simd::Load<simd::U16<N>>(p);
        Whole -= v * w;
        High -= (v >> 8) * w;
    }
};

// Channel sums s (16-bit lanes, two's complement) to clamped bytes in the
// low half of each lane: Clamp255 of s, or of s div the divisor. The lanes
// stay below 2^15 from the first step on, so the signed minimum serves.
template <int N, bool Divide>
ORV_SIMD_INLINE simd::I16<N> NarrowFinish(const simd::U16<N>& sums, const NarrowDivider& d) {
    using W = simd::U16<N>;
    using S = simd::I16<N>;
    S a = simd::Max(reinterpret_cast<S>(sums), S{});
    if constexpr (Divide) a = reinterpret_cast<S>(MulHigh(reinterpret_cast<W>(a), d.Magic) >> d.Shift);
    return simd::Min(a, S{} + 255);
}

template <int N, bool Divide>
ORV_SIMD_INLINE simd::U32<N> NarrowValues(const NarrowSums<N>& s, const NarrowDivider& d) {
    using W = simd::U16<N>;
    const W low = reinterpret_cast<W>(NarrowFinish<N, Divide>(s.Whole - (s.High << 8), d));
    const W high = reinterpret_cast<W>(NarrowFinish<N, Divide>(s.High, d));
    return reinterpret_cast<simd::U32<N>>(low | high << 8) | AlphaMask;
}

// Any kernel whose sums fit 16 bits, tap by tap; two vectors at a time
// share each tap's offset and weight.
template <bool Divide>
struct NarrowKernel {
    template <int N>
    static ORV_SIMD_INLINE simd::U32<N> One(const VectorTaps& k, const Pixel* p) {
        NarrowSums<N> s;
        for (int t = 0; t < k.Count; ++t) s.Add(p + k.Offsets[t], k.Weights16[t]);
        return NarrowValues<N, Divide>(s, k.Narrow);
    }
    template <int N>
    static ORV_SIMD_INLINE void Two(const VectorTaps& k, const Pixel* p, Pixel* out) {
        constexpr std::size_t lanes = N / 4;
        NarrowSums<N> a, b;
        for (int t = 0; t < k.Count; ++t) {
            const Pixel* q = p + k.Offsets[t];
            const std::uint16_t w = k.Weights16[t];
            a.Add(q, w);
            b.Add(q + lanes, w);
        }
        simd::Store(out, NarrowValues<N, Divide>(a, k.Narrow));
        simd::Store(out + lanes, NarrowValues<N, Divide>(b, k.Narrow));
    }
};

// A fixed 3 x 3 kernel compiled with its weights (the run column by
// column, the divisor's sign folded in): no tap list to read, and weights
// of 1, 2 or 8 become additions and shifts.
struct FixedRun {
    std::int32_t Run[9];
    std::int32_t Divisor;
};

template <int N, FixedRun K, int I = 0>
ORV_SIMD_INLINE void AddFixed(NarrowSums<N>& s, const Pixel* p, std::ptrdiff_t stride) {
    if constexpr (I < 9) {
        constexpr std::int32_t w = K.Run[I];
        const Pixel* q = p + (I % 3 - 1) * stride + (I / 3 - 1);
        if constexpr (w > 0) s.Add(q, static_cast<std::uint16_t>(w));
        if constexpr (w < 0) s.Subtract(q, static_cast<std::uint16_t>(-w));
        AddFixed<N, K, I + 1>(s, p, stride);
    }
}

template <FixedRun K>
struct FixedKernel {
    static constexpr bool Divide = K.Divisor > 1;
    static constexpr NarrowDivider Divider = Divide ? NarrowDivider(K.Divisor) : NarrowDivider();
    template <int N>
    static ORV_SIMD_INLINE simd::U32<N> One(const VectorTaps& k, const Pixel* p) {
        NarrowSums<N> s;
        AddFixed<N, K>(s, p, k.Stride);
        return NarrowValues<N, Divide>(s, Divider);
    }
    template <int N>
    static ORV_SIMD_INLINE void Two(const VectorTaps& k, const Pixel* p, Pixel* out) {
        simd::Store(out, One<N>(k, p));
        simd::Store(out + N / 4, One<N>(k, p + N / 4));
    }
};

// The fixed kernels: Sharpen (the divisor -4 folded in), Laplas and the
// four Sobel directions.
constexpr FixedRun FixedRuns[] = {
    {{-1, 0, -1, 0, 8, 0, -1, 0, -1}, 4},
    {{0, -1, 0, -1, 4, -1, 0, -1, 0}, 0},
    {{-1, -2, -1, 0, 0, 0, 1, 2, 1}, 0},
    {{1, 2, 1, 0, 0, 0, -1, -2, -1}, 0},
    {{-1, 0, 1, -2, 0, 2, -1, 0, 1}, 0},
    {{1, 0, -1, 2, 0, -2, 1, 0, -1}, 0},
};

// ---------------------------------------------------------------- 32-bit sums

// How the 32-bit rows divide: not at all (divisors 0 and 1); in floats,
// for divisors below 2^16, once the sums are cut to 0 .. 256 d - 1 (the
// quotients that clamp to 255 still do); else in doubles.
enum class WideDivision { None, Float, Double };

// Channel sums to clamped bytes: Clamp255 of s, or of trunc(s / d) through
// one correctly rounded division, exact as in ClampedQuotient: the cut
// sums are below 2^24, whole in a float, and d < 2^16 keeps the quotient's
// fraction, at least 1 / d, above half a float's ulp at 256.
template <int N, WideDivision Divide>
ORV_SIMD_INLINE simd::I32<N> WideFinish(simd::I32<N> s, std::int32_t d) {
    using I = simd::I32<N>;
    s = simd::Max(s, I{});
    if constexpr (Divide == WideDivision::Float) {
        s = simd::Min(s, I{} + (256 * d - 1));
        return __builtin_convertvector(__builtin_convertvector(s, simd::F32<N>) / static_cast<float>(d), I);
    }
    if constexpr (Divide == WideDivision::Double)
        s = __builtin_convertvector(__builtin_convertvector(s, simd::F64<2 * N>) / static_cast<double>(d), I);
    return simd::Min(s, I{} + 255);
}

// Kernels whose sums need 32 bits: the three channels in lanes of their own.
template <WideDivision Divide>
struct WideKernel {
    template <int N>
    static ORV_SIMD_INLINE simd::U32<N> One(const VectorTaps& k, const Pixel* p) {
        using U = simd::U32<N>;
        using I = simd::I32<N>;
        I b{}, g{}, r{};
        for (int t = 0; t < k.Count; ++t) {
            const U v = simd::Load<U>(p + k.Offsets[t]);
            const std::int32_t w = k.Weights[t];
            b += reinterpret_cast<I>(v & 0xFFu) * w;
            g += reinterpret_cast<I>((v >> 8) & 0xFFu) * w;
            r += reinterpret_cast<I>((v >> 16) & 0xFFu) * w;
        }
        const std::int32_t d = k.Divisor;
        const U bytes = reinterpret_cast<U>(WideFinish<N, Divide>(b, d)) |
                        reinterpret_cast<U>(WideFinish<N, Divide>(g, d)) << 8 |
                        reinterpret_cast<U>(WideFinish<N, Divide>(r, d)) << 16;
        return bytes | AlphaMask;
    }
    template <int N>
    static ORV_SIMD_INLINE void Two(const VectorTaps& k, const Pixel* p, Pixel* out) {
        simd::Store(out, One<N>(k, p));
        simd::Store(out + N / 4, One<N>(k, p + N / 4));
    }
};

// ---------------------------------------------------------------- rows

// count pixels from first on, two vectors of N / 4 at a time, then one; the
// last vector overlaps the one before instead of leaving a remainder. Runs
// shorter than one vector are left to the caller (false).
template <int N, class Kernel>
ORV_SIMD_INLINE bool Rows(const VectorTaps& k, const Pixel* first, std::size_t count, Pixel* out) {
    constexpr std::size_t lanes = N / 4;
    if (count < lanes) return false;
    std::size_t i = 0;
    for (; i + 2 * lanes <= count; i += 2 * lanes) Kernel::template Two<N>(k, first + i, out + i);
    if (i + lanes <= count) {
        simd::Store(out + i, Kernel::template One<N>(k, first + i));
        i += lanes;
    }
    if (i < count) simd::Store(out + count - lanes, Kernel::template One<N>(k, first + count - lanes));
    return true;
}

// How a kernel's rows are computed: one of FixedRuns, or by its tap list
// in 16- or 32-bit sums.
enum class RowKind { Fixed0, Fixed1, Fixed2, Fixed3, Fixed4, Fixed5, Narrow, Wide };

template <int N>
ORV_SIMD_INLINE void KernelRow(const VectorTaps& k, RowKind kind, const Pixel* first, std::size_t count, Pixel* out,
                               bool& done) {
    const bool divide = k.Divisor > 1;
    switch (kind) {
        case RowKind::Fixed0: done = Rows<N, FixedKernel<FixedRuns[0]>>(k, first, count, out); break;
        case RowKind::Fixed1: done = Rows<N, FixedKernel<FixedRuns[1]>>(k, first, count, out); break;
        case RowKind::Fixed2: done = Rows<N, FixedKernel<FixedRuns[2]>>(k, first, count, out); break;
        case RowKind::Fixed3: done = Rows<N, FixedKernel<FixedRuns[3]>>(k, first, count, out); break;
        case RowKind::Fixed4: done = Rows<N, FixedKernel<FixedRuns[4]>>(k, first, count, out); break;
        case RowKind::Fixed5: done = Rows<N, FixedKernel<FixedRuns[5]>>(k, first, count, out); break;
        case RowKind::Narrow:
            done = divide ? Rows<N, NarrowKernel<true>>(k, first, count, out)
                          : Rows<N, NarrowKernel<false>>(k, first, count, out);
            break;
        case RowKind::Wide:
            done = !divide                 ? Rows<N, WideKernel<WideDivision::None>>(k, first, count, out)
                   : k.Divisor < (1 << 16) ? Rows<N, WideKernel<WideDivision::Float>>(k, first, count, out)
                                           : Rows<N, WideKernel<WideDivision::Double>>(k, first, count, out);
            break;
    }
    // A run too short for this width may still fill the narrowest vectors.
    if constexpr (N > 16)
        if (!done) KernelRow<16>(k, kind, first, count, out, done);
}

ORV_SIMD_ENTRIES(KernelRow,
                 (const VectorTaps& k, RowKind kind, const Pixel* first, std::size_t count, Pixel* out, bool& done),
                 (k, kind, first, count, out, done))

// ---------------------------------------------------------------- Emboss

// Emboss on a run whose neighbours are all inside: per byte
// (p - q + 255) div 2 = (p + ~q) div 2 = (p & ~q) + ((p ^ ~q) >> 1).
ORV_SIMD_INLINE Pixel EmbossPixel(Pixel a, Pixel q) {
    const Pixel b = ~q;
    return ((a & b) + (((a ^ b) >> 1) & 0x7F7F7F7Fu)) | AlphaMask;
}

template <int N>
ORV_SIMD_INLINE void EmbossRun(Pixel* out, const Pixel* p, const Pixel* q, std::size_t n) {
    using U = simd::U32<N>;
    constexpr std::size_t lanes = N / 4;
    std::size_t i = 0;
    for (; i + lanes <= n; i += lanes) {
        const U a = simd::Load<U>(p + i), b = ~simd::Load<U>(q + i);
        simd::Store(out + i, ((a & b) + (((a ^ b) >> 1) & 0x7F7F7F7Fu)) | AlphaMask);
    }
    for (; i < n; ++i) out[i] = EmbossPixel(p[i], q[i]);
}

ORV_SIMD_ENTRIES(EmbossRun, (Pixel * out, const Pixel* p, const Pixel* q, std::size_t n), (out, p, q, n))

}  // namespace

SparseKernel::SparseKernel(const std::int32_t* kernel, int n, int width) : m_kernel(kernel), m_n(n), m_stride(width) {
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
    // Vector sums where the weights allow: 16 bits up to an absolute
    // weight total of 128 (every fixed kernel), 32 bits below 2^31 / 255.
    m_sumBits = absoluteSum <= 128 ? 16 : absoluteSum * 255 < (std::int64_t{1} << 31) ? 32 : 64;
    if (m_sumBits > 32) return;
    // Here |weight total| < 2^23: negating it, and any weight, is exact.
    const std::int32_t sign = m_weightSum < 0 ? -1 : 1;
    m_divisor = static_cast<std::int32_t>(m_weightSum) * sign;
    if (m_sumBits == 16 && m_divisor > 1) m_narrow = NarrowDivider(m_divisor);
    for (const Tap& t : m_taps) {
        m_offsets.push_back(t.Offset);
        m_weights.push_back(static_cast<std::int32_t>(t.Weight) * sign);
        m_weights16.push_back(static_cast<std::uint16_t>(m_weights.back()));
    }
    // The fixed kernels have bodies of their own (the sign folded the same way).
    if (n == 3)
        for (int f = 0; f < static_cast<int>(std::size(FixedRuns)); ++f)
            if (FixedRuns[f].Divisor == m_divisor &&
                std::equal(kernel, kernel + 9, FixedRuns[f].Run, [sign](std::int32_t a, std::int32_t b) { return a * sign == b; }))
                m_fixed = f;
}

Pixel SparseKernel::Inside(const Pixel* centre) const {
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

void SparseKernel::InsideRow(const Pixel* first, std::size_t count, Pixel* out) const {
    bool done = false;
    if (m_sumBits <= 32) {
        const VectorTaps k{m_offsets.data(), m_weights.data(), m_weights16.data(), static_cast<int>(m_offsets.size()),
                           m_divisor,        m_narrow,         m_stride};
        const RowKind kind = m_fixed >= 0 ? static_cast<RowKind>(m_fixed) : m_sumBits == 16 ? RowKind::Narrow : RowKind::Wide;
        KernelRowDispatch(k, kind, first, count, out, done);
    }
    if (!done)
        for (std::size_t i = 0; i < count; ++i) out[i] = Inside(first + i);
}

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
            for (int x = 0; x < inBegin; ++x) out[x] = EmbossPixel(p[x], q[ClampIndex(x + dx, w)]);
            EmbossRunDispatch(out + inBegin, p + inBegin, q + inBegin + dx, static_cast<std::size_t>(inEnd - inBegin));
            for (int x = inEnd; x < w; ++x) out[x] = EmbossPixel(p[x], q[ClampIndex(x + dx, w)]);
        }
    }, 16);
}

}  // namespace orv::fx
