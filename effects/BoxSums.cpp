// Box sums in vector lanes.
//
// A band of target rows keeps one row of running line sums: the sums of the
// 2r + 1 samples on the line (column, or diagonal) through each pixel of the
// current row. Row by row the sums take in the sample that enters the window
// and give back the one that leaves it, whole vectors at a time. The box adds
// a running sum along the row: W[x] = W[x - 1] + C[x + r] - C[x - r - 1] over
// the column sums C, which is the prefix sum of the differences, taken inside
// a vector by log2(lanes) shifted additions and carried from one vector to
// the next. The column sums lie in a row padded with r + 1 copies of the
// first and r of the last, so the border rule costs no test in the loops.
//
// Lanes hold the channels of pixels as planes of 32-bit words, one word per
// pixel: for sums below 2^16, two words of 16-bit halves, (blue, red) and
// (green, 0); beyond that three words, blue, green and red. A pixel is one
// word, so a shift by one pixel is a shift by one word, and a vector of N
// bytes holds N / 4 pixels of a plane. The arithmetic wraps within the lane
// and every true sum fits it, so the sums are exact. The row ends run the same
// code on vectors of one pixel.
#include "effects/BoxSums.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <utility>
#include <vector>

#include "effects/BoxLines.h"
#include "platform/crt/Int128.h"
#include "platform/crt/Simd.h"
#include "platform/imaging/Parallel.h"

namespace orv::fx {

QuotientByReciprocal::QuotientByReciprocal(std::uint64_t d, std::uint64_t xMax)
    : m_inFloat(d <= 26214 && xMax < (std::uint64_t{1} << 24)), m_float(0), m_double(0) {
    const double inverse = 1.0 / static_cast<double>(d);
    // The rounded reciprocal lies within half a unit of 1 / d: the next
    // double is above it, by at most 1.5 units.
    m_double = std::nextafter(inverse, 2.0);
    if (m_inFloat) {
        // The smallest float c with c d >= 1 (c d is exact in a double).
        const double dd = static_cast<double>(d);
        float c = static_cast<float>(inverse);
        while (static_cast<double>(c) * dd < 1.0) c = std::nextafter(c, 2.0f);
        while (static_cast<double>(std::nextafter(c, 0.0f)) * dd >= 1.0) c = std::nextafter(c, 0.0f);
        m_float = c;
    }
}

namespace {

// ------------------------------------------------------------------ lanes

template <class T, int Bytes>
struct VectorOf {
    typedef T Type __attribute__((vector_size(Bytes)));
};
// N bytes of lanes, N / 4 pixels of a plane; N = 4 is the one-pixel form.
template <int N>
using Words = typename VectorOf<std::uint32_t, N>::Type;
template <int N>
using Halves = typename VectorOf<std::uint16_t, N>::Type;
template <int N>
using Ints = typename VectorOf<std::int32_t, N>::Type;
template <int N>
using Floats = typename VectorOf<float, N>::Type;
template <int N>
using Doubles = typename VectorOf<double, 2 * N>::Type;

template <int N>
ORV_SIMD_INLINE Words<N> Splat(std::uint32_t v) {
    return Words<N>{} + v;
}

// Sums below 2^16: per pixel the words (blue | red << 16) and green.
struct NarrowSums {
    static constexpr int Planes = 2;
    template <int N>
    static ORV_SIMD_INLINE Words<N> Add(Words<N> a, Words<N> b) {
        return reinterpret_cast<Words<N>>(reinterpret_cast<Halves<N>>(a) + reinterpret_cast<Halves<N>>(b));
    }
    template <int N>
    static ORV_SIMD_INLINE Words<N> Sub(Words<N> a, Words<N> b) {
        return reinterpret_cast<Words<N>>(reinterpret_cast<Halves<N>>(a) - reinterpret_cast<Halves<N>>(b));
    }
    template <int N>
    static ORV_SIMD_INLINE Words<N> Times(Words<N> a, std::uint64_t k) {
        return reinterpret_cast<Words<N>>(reinterpret_cast<Halves<N>>(a) * static_cast<std::uint16_t>(k));
    }
    template <int N>
    static ORV_SIMD_INLINE void Split(Words<N> p, Words<N>* s) {
        s[0] = p & 0x00FF00FFu;
        s[1] = (p >> 8) & 0xFFu;
    }
    // Blue, green, red as 32-bit values.
    template <int N>
    static ORV_SIMD_INLINE void Channels(const Words<N>* s, Words<N>* c) {
        c[0] = s[0] & 0xFFFFu;
        c[1] = s[1];
        c[2] = s[0] >> 16;
    }
};

// Sums below 2^32: per pixel the words blue, green, red.
struct WideSums {
    static constexpr int Planes = 3;
    template <int N>
    static ORV_SIMD_INLINE Words<N> Add(Words<N> a, Words<N> b) {
        return a + b;
    }
    template <int N>
    static ORV_SIMD_INLINE Words<N> Sub(Words<N> a, Words<N> b) {
        return a - b;
    }
    template <int N>
    static ORV_SIMD_INLINE Words<N> Times(Words<N> a, std::uint64_t k) {
        return a * static_cast<std::uint32_t>(k);
    }
    template <int N>
    static ORV_SIMD_INLINE void Split(Words<N> p, Words<N>* s) {
        s[0] = p & 0xFFu;
        s[1] = (p >> 8) & 0xFFu;
        s[2] = (p >> 16) & 0xFFu;
    }
    template <int N>
    static ORV_SIMD_INLINE void Channels(const Words<N>* s, Words<N>* c) {
        c[0] = s[0];
        c[1] = s[1];
        c[2] = s[2];
    }
};

// Lane i takes lane i - K; the first K lanes become 0.
template <int N, int K, std::size_t... I>
ORV_SIMD_INLINE Words<N> ShiftedIn(Words<N> v, std::index_sequence<I...>) {
    constexpr std::uint32_t lanes = N / 4;
    constexpr Words<N> from{(I >= K ? static_cast<std::uint32_t>(I - K) : lanes + static_cast<std::uint32_t>(I))...};
    return __builtin_shuffle(v, Words<N>{}, from);
}
template <int N, int K>
ORV_SIMD_INLINE Words<N> Shifted(Words<N> v) {
    return ShiftedIn<N, K>(v, std::make_index_sequence<N / 4>{});
}

// Every lane takes the last one.
template <int N, std::size_t... I>
ORV_SIMD_INLINE Words<N> LastIn(Words<N> v, std::index_sequence<I...>) {
    return __builtin_shuffle(v, Words<N>{((void)I, static_cast<std::uint32_t>(N / 4 - 1))...});
}
template <int N>
ORV_SIMD_INLINE Words<N> Last(Words<N> v) {
    return LastIn<N>(v, std::make_index_sequence<N / 4>{});
}

// Inclusive prefix sums over the pixels of a vector.
template <int N, class L>
ORV_SIMD_INLINE Words<N> Prefix(Words<N> v) {
    if constexpr (N >= 8) v = L::template Add<N>(v, Shifted<N, 1>(v));
    if constexpr (N >= 16) v = L::template Add<N>(v, Shifted<N, 2>(v));
    if constexpr (N >= 32) v = L::template Add<N>(v, Shifted<N, 4>(v));
    if constexpr (N >= 64) v = L::template Add<N>(v, Shifted<N, 8>(v));
    return v;
}

// ------------------------------------------------------------- quotients

// QuotientByReciprocal's two forms on 32-bit lanes (the result is 0..255).
struct InFloat {
    float C;  // x below 2^24
    template <int N>
    ORV_SIMD_INLINE Words<N> Of(Words<N> x) const {
        const Floats<N> f = __builtin_convertvector(reinterpret_cast<Ints<N>>(x), Floats<N>);
        return reinterpret_cast<Words<N>>(__builtin_convertvector(f * C, Ints<N>));
    }
};

struct InDouble {
    double C;  // any 32-bit x: moved into the signed range, converted, moved back
    template <int N>
    ORV_SIMD_INLINE Words<N> Of(Words<N> x) const {
        const Doubles<N> f =
            __builtin_convertvector(reinterpret_cast<Ints<N>>(x ^ 0x80000000u), Doubles<N>) + 2147483648.0;
        return reinterpret_cast<Words<N>>(__builtin_convertvector(f * C, Ints<N>));
    }
};

// The window's sums (blue, green, red) to the opaque pixel: sum div d.
template <class Q>
struct PlainFinish {
    Q Quotient;
    template <int N>
    ORV_SIMD_INLINE Words<N> Pixels(const Words<N>* c, const Pixel*) const {
        return Quotient.template Of<N>(c[0]) | Quotient.template Of<N>(c[1]) << 8 |
               Quotient.template Of<N>(c[2]) << 16 | AlphaMask;
    }
};

// Average's centre weight: s = sum + extra x centre, then the clamped
// quotient by the weight total t. With t > 0 (or t < 0 on -s), clamping s into
// 0..256 |t| - 1 first leaves every clamped quotient as it was and keeps the
// division inside QuotientByReciprocal's range; t = 0 divides by 1 after
// clamping into 0..255.
template <class Q>
struct WeightedFinish {
    Q Quotient;
    std::int32_t Extra;
    std::int32_t Negate;  // 0, or -1 when the total is negative
    std::int32_t High;
    template <int N>
    ORV_SIMD_INLINE Words<N> Pixels(const Words<N>* c, const Pixel* centre) const {
        Words<N> own;
        __builtin_memcpy(&own, centre, sizeof own);
        Words<N> out = Splat<N>(AlphaMask);
#pragma GCC unroll 4
        for (int i = 0; i < 3; ++i) {
            const Ints<N> channel = reinterpret_cast<Ints<N>>((own >> (8 * i)) & 0xFFu);
            Ints<N> s = reinterpret_cast<Ints<N>>(c[i]) + channel * Extra;
            s = (s ^ Negate) - Negate;
            s = s < 0 ? 0 : s;
            s = s > High ? High : s;
            out |= Quotient.template Of<N>(reinterpret_cast<Words<N>>(s)) << (8 * i);
        }
        return out;
    }
};

// ------------------------------------------------------------ running sums

template <class V>
ORV_SIMD_INLINE V Load(const void* p) {
    V v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}
template <class V>
ORV_SIMD_INLINE void Store(void* p, const V& v) {
    __builtin_memcpy(p, &v, sizeof v);
}

// planes[p][at + i] += times x (plane p of in[i], or of in[0] for every i
// when Repeat), i = 0..count-1; times only when Scaled.
template <int N, class L, bool Repeat, bool Scaled>
ORV_SIMD_INLINE void AddRun(std::uint32_t* const* planes, std::size_t at, std::size_t count, const Pixel* in,
                            std::uint64_t times) {
    constexpr std::size_t step = N / 4;
    constexpr int K = L::Planes;
    std::uint32_t* rows[K];
#pragma GCC unroll 4
    for (int p = 0; p < K; ++p) rows[p] = planes[p] + at;
    Words<N> fixed[K];
    if constexpr (Repeat) {
        L::template Split<N>(Splat<N>(in[0]), fixed);
        if constexpr (Scaled)
#pragma GCC unroll 4
            for (int p = 0; p < K; ++p) fixed[p] = L::template Times<N>(fixed[p], times);
    }
    std::size_t i = 0;
    for (; i + step <= count; i += step) {
        Words<N> s[K];
        if constexpr (Repeat) {
#pragma GCC unroll 4
            for (int p = 0; p < K; ++p) s[p] = fixed[p];
        } else {
            L::template Split<N>(Load<Words<N>>(in + i), s);
            if constexpr (Scaled)
#pragma GCC unroll 4
                for (int p = 0; p < K; ++p) s[p] = L::template Times<N>(s[p], times);
        }
#pragma GCC unroll 4
        for (int p = 0; p < K; ++p) Store(rows[p] + i, L::template Add<N>(Load<Words<N>>(rows[p] + i), s[p]));
    }
    if constexpr (N > 4)
        if (i < count) AddRun<4, L, Repeat, Scaled>(planes, at + i, count - i, Repeat ? in : in + i, times);
}

// planes[p][at + i] += plane p of (in[i] - out[i]) (in[0], out[0] when repeated).
template <int N, class L, bool RepeatIn, bool RepeatOut>
ORV_SIMD_INLINE void MoveRun(std::uint32_t* const* planes, std::size_t at, std::size_t count, const Pixel* in,
                             const Pixel* out) {
    constexpr std::size_t step = N / 4;
    constexpr int K = L::Planes;
    std::uint32_t* rows[K];
#pragma GCC unroll 4
    for (int p = 0; p < K; ++p) rows[p] = planes[p] + at;
    Words<N> fixedIn[K], fixedOut[K];
    if constexpr (RepeatIn) L::template Split<N>(Splat<N>(in[0]), fixedIn);
    if constexpr (RepeatOut) L::template Split<N>(Splat<N>(out[0]), fixedOut);
    std::size_t i = 0;
    for (; i + step <= count; i += step) {
        Words<N> a[K], b[K];
        if constexpr (RepeatIn) {
#pragma GCC unroll 4
            for (int p = 0; p < K; ++p) a[p] = fixedIn[p];
        } else {
            L::template Split<N>(Load<Words<N>>(in + i), a);
        }
        if constexpr (RepeatOut) {
#pragma GCC unroll 4
            for (int p = 0; p < K; ++p) b[p] = fixedOut[p];
        } else {
            L::template Split<N>(Load<Words<N>>(out + i), b);
        }
#pragma GCC unroll 4
        for (int p = 0; p < K; ++p)
            Store(rows[p] + i, L::template Add<N>(Load<Words<N>>(rows[p] + i), L::template Sub<N>(a[p], b[p])));
    }
    if constexpr (N > 4)
        if (i < count)
            MoveRun<4, L, RepeatIn, RepeatOut>(planes, at + i, count - i, RepeatIn ? in : in + i,
                                               RepeatOut ? out : out + i);
}

// A source row read at x + Shift for the pixels x of a run, the index clamped
// into the row.
struct ShiftedRow {
    const Pixel* Row;
    std::int64_t Shift;
    int Width;
};

// The piece of a run starting at x whose reads fall in one part of the row:
// below it (its first pixel, repeated), inside, or beyond (its last,
// repeated). Sets where the piece reads; returns where it ends.
inline std::int64_t Piece(const ShiftedRow& s, std::int64_t x, std::int64_t end, const Pixel*& at, bool& repeat) {
    const std::int64_t i = x + s.Shift;
    if (i < 0) {
        at = s.Row;
        repeat = true;
        return std::min(end, -s.Shift);
    }
    if (i >= s.Width) {
        at = s.Row + s.Width - 1;
        repeat = true;
        return end;
    }
    at = s.Row + i;
    repeat = false;
    return std::min(end, s.Width - s.Shift);
}

// planes[p][at + x - x0] += plane p of in's read at x, for x in [x0, x1).
template <int N, class L>
ORV_SIMD_INLINE void AddRow(std::uint32_t* const* planes, std::size_t at, std::int64_t x0, std::int64_t x1,
                            const ShiftedRow& in) {
    for (std::int64_t x = x0; x < x1;) {
        const Pixel* a;
        bool repeat;
        const std::int64_t end = Piece(in, x, x1, a, repeat);
        const std::size_t where = at + static_cast<std::size_t>(x - x0), count = static_cast<std::size_t>(end - x);
        if (repeat) AddRun<N, L, true, false>(planes, where, count, a, 1);
        else AddRun<N, L, false, false>(planes, where, count, a, 1);
        x = end;
    }
}

// planes[p][at + x - x0] += plane p of (in's read at x - out's read at x).
template <int N, class L>
ORV_SIMD_INLINE void MoveRow(std::uint32_t* const* planes, std::size_t at, std::int64_t x0, std::int64_t x1,
                             const ShiftedRow& in, const ShiftedRow& out) {
    for (std::int64_t x = x0; x < x1;) {
        const Pixel *a, *b;
        bool repeatA, repeatB;
        const std::int64_t end = std::min(Piece(in, x, x1, a, repeatA), Piece(out, x, x1, b, repeatB));
        const std::size_t where = at + static_cast<std::size_t>(x - x0), count = static_cast<std::size_t>(end - x);
        if (repeatA) {
            if (repeatB) MoveRun<N, L, true, true>(planes, where, count, a, b);
            else MoveRun<N, L, true, false>(planes, where, count, a, b);
        } else {
            if (repeatB) MoveRun<N, L, false, true>(planes, where, count, a, b);
            else MoveRun<N, L, false, false>(planes, where, count, a, b);
        }
        x = end;
    }
}

// The running sums of the lines through the rows of a band. Row t of the
// band (y = Y0 + t) keeps the sum of the line through (x, y) at index
// Offset + x - Sigma t - XFirst. Lines of slope Sigma move by Sigma pixels a
// row, so the band starts with the lines of every x in [XFirst, XEnd) that
// some later row of the band still needs (x outside the image reads clamped,
// like every other sample), and each row takes in and gives back only the
// lines still needed.
struct LineBand {
    int Sigma;  // 0 columns, 1 down to the right, -1 down to the left
    std::int64_t R;
    int Y0;
    int Rows;
    std::int64_t XFirst, XEnd;
    std::size_t Offset;

    LineBand(int sigma, std::int64_t r, int y0, int rows, int width, std::size_t offset)
        : Sigma(sigma), R(r), Y0(y0), Rows(rows), XFirst(sigma == 1 ? -(rows - 1) : 0),
          XEnd(sigma == -1 ? width + rows - 1 : width), Offset(offset) {}

    std::size_t Length() const { return static_cast<std::size_t>(XEnd - XFirst); }
    std::size_t Index(std::int64_t x, int t) const {
        return Offset + static_cast<std::size_t>(x - static_cast<std::int64_t>(Sigma) * t - XFirst);
    }
    // The x still needed at row t.
    std::int64_t First(int t) const { return Sigma == 1 ? XFirst + t : XFirst; }
    std::int64_t End(int t) const { return Sigma == -1 ? XEnd - t : XEnd; }
};

// Adds the samples of offsets k = k0..k1 of one source row to every line of
// the band's first row (the row at y0 + k is that row for all of them).
template <int N, class L>
ORV_SIMD_INLINE void AddOffsets(std::uint32_t* const* planes, const LineBand& band, const SourceImage& src,
                                const Pixel* row, std::int64_t k0, std::int64_t k1) {
    if (k0 > k1) return;
    const int w = src.Width;
    const std::size_t at = band.Index(band.XFirst, 0);
    const std::size_t length = band.Length();
    if (band.Sigma == 0) {
        if (k0 == k1) AddRow<N, L>(planes, at, 0, w, ShiftedRow{row, 0, w});
        else AddRun<N, L, false, true>(planes, at, length, row, static_cast<std::uint64_t>(k1 - k0 + 1));
        return;
    }
    // Offsets whose every read clamps to the first or to the last pixel.
    std::int64_t firstFrom, firstTo, lastFrom, lastTo;
    // (On a one-pixel row both hold for offset 0; it is counted once.)
    if (band.Sigma == 1) {
        firstFrom = k0, firstTo = std::min(k1, -(band.XEnd - 1));
        lastFrom = std::max({k0, w - 1 - band.XFirst, firstTo + 1}), lastTo = k1;
    } else {
        lastFrom = k0, lastTo = std::min(k1, -(w - 1 - band.XFirst));
        firstFrom = std::max({k0, band.XEnd - 1, lastTo + 1}), firstTo = k1;
    }
    if (firstTo >= firstFrom)
        AddRun<N, L, true, true>(planes, at, length, row, static_cast<std::uint64_t>(firstTo - firstFrom + 1));
    if (lastTo >= lastFrom)
        AddRun<N, L, true, true>(planes, at, length, row + w - 1, static_cast<std::uint64_t>(lastTo - lastFrom + 1));
    const std::int64_t from = band.Sigma == 1 ? std::max(k0, firstTo + 1) : std::max(k0, lastTo + 1);
    const std::int64_t to = band.Sigma == 1 ? std::min(k1, lastFrom - 1) : std::min(k1, firstFrom - 1);
    for (std::int64_t k = from; k <= to; ++k)
        AddRow<N, L>(planes, at, band.XFirst, band.XEnd, ShiftedRow{row, band.Sigma * k, w});
}

// The band's first row of line sums, from zero.
template <int N, class L>
ORV_SIMD_INLINE void StartLines(std::uint32_t* const* planes, const LineBand& band, const SourceImage& src) {
    const int w = src.Width, h = src.Height;
    const std::int64_t r = band.R, y0 = band.Y0;
#pragma GCC unroll 4
    for (int p = 0; p < L::Planes; ++p)
        std::fill(planes[p] + band.Index(band.XFirst, 0), planes[p] + band.Index(band.XFirst, 0) + band.Length(), 0u);
    const Pixel* top = src.Pixels;
    const Pixel* bottom = src.Pixels + Offset(0, h - 1, w);
    AddOffsets<N, L>(planes, band, src, top, -r, std::min(r, -y0 - 1));
    for (std::int64_t k = std::max(-r, -y0), end = std::min(r, h - 1 - y0); k <= end; ++k)
        AddOffsets<N, L>(planes, band, src, src.Pixels + Offset(0, static_cast<int>(y0 + k), w), k, k);
    AddOffsets<N, L>(planes, band, src, bottom, std::max(-r, h - y0), r);
}

// The source row whose samples enter the windows of row y.
inline int EnteringRow(std::int64_t r, int y, int h) { return ClampIndex(y + r, h); }
// The source row whose samples leave the windows of row y.
inline int LeavingRow(std::int64_t r, int y, int h) { return ClampIndex(std::int64_t{y} - r - 1, h); }

// From row t - 1 of the band to row t: the sample at offset r enters, the one
// at offset -r - 1 leaves.
template <int N, class L>
ORV_SIMD_INLINE void StepLines(std::uint32_t* const* planes, const LineBand& band, const SourceImage& src, int t) {
    const int w = src.Width, h = src.Height;
    const std::int64_t y = band.Y0 + t, r = band.R;
    const int entering = EnteringRow(r, static_cast<int>(y), h), leaving = LeavingRow(r, static_cast<int>(y), h);
    if (band.Sigma == 0 && entering == leaving) return;
    const std::int64_t x0 = band.First(t), x1 = band.End(t);
    MoveRow<N, L>(planes, band.Index(x0, t), x0, x1,
                  ShiftedRow{src.Pixels + Offset(0, entering, w), band.Sigma * r, w},
                  ShiftedRow{src.Pixels + Offset(0, leaving, w), -band.Sigma * (r + 1), w});
}

// ------------------------------------------------------------ row windows

// The padded row around the column sums at planes[p][rp + 1 .. rp + w]:
// rp + 1 copies of the first before, rp of the last after.
inline void PadRow(std::uint32_t* const* planes, int planeCount, int w, int rp) {
    for (int p = 0; p < planeCount; ++p) {
        std::uint32_t* row = planes[p];
        std::fill(row, row + rp + 1, row[rp + 1]);
        std::fill(row + rp + 1 + w, row + 2 * rp + 1 + w, row[rp + w]);
    }
}

// The window sum at x = -1: (r + 1) x C[0] + C[0 .. min(r, w) - 1] +
// max(0, r - w) x C[w - 1].
template <int N, class L>
ORV_SIMD_INLINE void WindowBefore(std::uint32_t* const* planes, int w, std::int64_t r, int rp, std::uint32_t* base) {
    constexpr std::size_t step = N / 4;
    const std::size_t inside = static_cast<std::size_t>(std::min<std::int64_t>(r, w));
#pragma GCC unroll 4
    for (int p = 0; p < L::Planes; ++p) {
        const std::uint32_t* col = planes[p] + rp + 1;
        Words<N> lanes{};
        std::size_t i = 0;
        for (; i + step <= inside; i += step) lanes = L::template Add<N>(lanes, Load<Words<N>>(col + i));
        Words<4> total{};
#pragma GCC unroll 16
        for (std::size_t j = 0; j < step; ++j) total = L::template Add<4>(total, Words<4>{lanes[j]});
        for (; i < inside; ++i) total = L::template Add<4>(total, Words<4>{col[i]});
        const std::uint64_t before = static_cast<std::uint64_t>(r + 1), beyond = static_cast<std::uint64_t>(r - w);
        total = L::template Add<4>(total, L::template Times<4>(Words<4>{col[0]}, before));
        if (r > w) total = L::template Add<4>(total, L::template Times<4>(Words<4>{col[w - 1]}, beyond));
        base[p] = total[0];
    }
}

// out[x] = finish(the window sums of x) for x = 0..w-1, the window sums
// running from base (x = -1) by the differences pad[x + span] - pad[x].
// ahead[0..w-1] and ahead2[0..w-1] (the rows the next step reads) are fetched
// into the cache on the way, so that the next step does not wait for memory.
template <int N, class L, class F>
ORV_SIMD_INLINE void RowWindows(std::uint32_t* const* pad, std::size_t w, std::size_t span, const std::uint32_t* base,
                                const F& finish, const Pixel* centre, Pixel* out, const Pixel* ahead,
                                const Pixel* ahead2) {
    constexpr std::size_t step = N / 4;
    constexpr int K = L::Planes;
    Words<N> carry[K];
    const std::uint32_t* rows[K];  // copies: the stores below cannot change them
#pragma GCC unroll 4
    for (int p = 0; p < K; ++p) {
        carry[p] = Splat<N>(base[p]);
        rows[p] = pad[p];
    }
    std::size_t x = 0;
    for (; x + step <= w; x += step) {
        Words<N> s[K], c[3];
#pragma GCC unroll 4
        for (int p = 0; p < K; ++p) {
            const Words<N> d = L::template Sub<N>(Load<Words<N>>(rows[p] + x + span), Load<Words<N>>(rows[p] + x));
            s[p] = L::template Add<N>(Prefix<N, L>(d), carry[p]);
            carry[p] = Last<N>(s[p]);
        }
        L::template Channels<N>(s, c);
        Store(out + x, finish.template Pixels<N>(c, centre + x));
        __builtin_prefetch(ahead + x);
        __builtin_prefetch(ahead2 + x);
    }
    if constexpr (N > 4) {
        if (x < w) {
            std::uint32_t rest[K];
            std::uint32_t* shifted[K];
#pragma GCC unroll 4
            for (int p = 0; p < K; ++p) {
                rest[p] = carry[p][0];
                shifted[p] = pad[p] + x;
            }
            RowWindows<4, L>(shifted, w - x, span, rest, finish, centre + x, out + x, ahead + x, ahead2 + x);
        }
    }
}

// out[x] = finish(the sums at planes[p][at + x]) for x = 0..w-1, fetching
// ahead and ahead2 like RowWindows.
template <int N, class L, class F>
ORV_SIMD_INLINE void FinishRow(std::uint32_t* const* planes, std::size_t at, std::size_t w, const F& finish,
                               Pixel* out, const Pixel* ahead, const Pixel* ahead2) {
    constexpr std::size_t step = N / 4;
    constexpr int K = L::Planes;
    const std::uint32_t* rows[K];
#pragma GCC unroll 4
    for (int p = 0; p < K; ++p) rows[p] = planes[p] + at;
    std::size_t x = 0;
    for (; x + step <= w; x += step) {
        Words<N> s[K], c[3];
#pragma GCC unroll 4
        for (int p = 0; p < K; ++p) s[p] = Load<Words<N>>(rows[p] + x);
        L::template Channels<N>(s, c);
        Store(out + x, finish.template Pixels<N>(c, nullptr));
        __builtin_prefetch(ahead + x);
        __builtin_prefetch(ahead2 + x);
    }
    if constexpr (N > 4)
        if (x < w) FinishRow<4, L>(planes, at + x, w - x, finish, out + x, ahead + x, ahead2 + x);
}

// planes[p][at + x] = plane p of row[x], x = 0..w-1.
template <int N, class L>
ORV_SIMD_INLINE void SplitRow(std::uint32_t* const* planes, std::size_t at, std::size_t w, const Pixel* row) {
    constexpr std::size_t step = N / 4;
    constexpr int K = L::Planes;
    std::uint32_t* rows[K];
#pragma GCC unroll 4
    for (int p = 0; p < K; ++p) rows[p] = planes[p] + at;
    std::size_t x = 0;
    for (; x + step <= w; x += step) {
        Words<N> s[K];
        L::template Split<N>(Load<Words<N>>(row + x), s);
#pragma GCC unroll 4
        for (int p = 0; p < K; ++p) Store(rows[p] + x, s[p]);
    }
    if constexpr (N > 4)
        if (x < w) SplitRow<4, L>(planes, at + x, w - x, row + x);
}

// Per-band working rows of the planes.
template <int K>
struct PlaneRows {
    std::vector<std::uint32_t> Store;
    std::uint32_t* Planes[K];

    explicit PlaneRows(std::size_t length) : Store(K * length) {
        for (int p = 0; p < K; ++p) Planes[p] = Store.data() + p * length;
    }
};

// ------------------------------------------------------------------ the box

struct BoxJob {
    SourceImage Src;
    Pixel* Dst;
    std::int64_t R;
    int RPad;  // min(r, w - 1): beyond that the pads change nothing
    bool Narrow;
    QuotientByReciprocal Quotient;
    bool Weighted;
    std::int32_t Extra, Negate, High;
    const RangeAtMost* Select;
};

template <int N, class L, class F>
ORV_SIMD_INLINE void BoxBand(const BoxJob& job, const F& finish, int y0, int y1) {
    const SourceImage& src = job.Src;
    const int w = src.Width, rp = job.RPad;
    const std::size_t span = static_cast<std::size_t>(2 * rp + 1);
    PlaneRows<L::Planes> rows(static_cast<std::size_t>(w) + span);
    std::vector<Pixel> chosen(job.Select ? static_cast<std::size_t>(w) : 0);
    const LineBand band(0, job.R, y0, y1 - y0, w, static_cast<std::size_t>(rp + 1));
    StartLines<N, L>(rows.Planes, band, src);
    for (int y = y0; y < y1; ++y) {
        if (y > y0) StepLines<N, L>(rows.Planes, band, src, y - y0);
        PadRow(rows.Planes, L::Planes, w, rp);
        std::uint32_t base[L::Planes];
        WindowBefore<N, L>(rows.Planes, w, job.R, rp, base);
        Pixel* target = job.Dst + Offset(0, y, w);
        const Pixel* entering = src.Pixels + Offset(0, EnteringRow(job.R, y + 1, src.Height), w);
        const Pixel* leaving = src.Pixels + Offset(0, LeavingRow(job.R, y + 1, src.Height), w);
        RowWindows<N, L>(rows.Planes, static_cast<std::size_t>(w), span, base, finish, src.Pixels + Offset(0, y, w),
                         job.Select ? chosen.data() : target, entering, leaving);
        if (job.Select) {
            const std::uint8_t* range = job.Select->Range + Offset(0, y, w);
            for (int x = 0; x < w; ++x)
                if (range[x] <= job.Select->Level) target[x] = chosen[static_cast<std::size_t>(x)];
        }
    }
}

template <int N, class L, class Q>
ORV_SIMD_INLINE void BoxRowsWith(const BoxJob& job, const Q& quotient, int y0, int y1) {
    if (job.Weighted) BoxBand<N, L>(job, WeightedFinish<Q>{quotient, job.Extra, job.Negate, job.High}, y0, y1);
    else BoxBand<N, L>(job, PlainFinish<Q>{quotient}, y0, y1);
}

template <int N, class L>
ORV_SIMD_INLINE void BoxRowsIn(const BoxJob& job, int y0, int y1) {
    if (job.Quotient.InFloat()) BoxRowsWith<N, L>(job, InFloat{job.Quotient.FloatFactor()}, y0, y1);
    else BoxRowsWith<N, L>(job, InDouble{job.Quotient.DoubleFactor()}, y0, y1);
}

template <int N>
ORV_SIMD_INLINE void BoxRows(const BoxJob& job, int y0, int y1) {
    if (job.Narrow) BoxRowsIn<N, NarrowSums>(job, y0, y1);
    else BoxRowsIn<N, WideSums>(job, y0, y1);
}

ORV_SIMD_ENTRIES(BoxRows, (const BoxJob& job, int y0, int y1), (job, y0, y1))

// ---------------------------------------------------------------- the lines

struct LineJob {
    SourceImage Src;
    Pixel* Dst;
    std::int64_t R;
    BoxLine Line;
    bool Narrow;
    QuotientByReciprocal Quotient;
};

template <int N, class L, class F>
ORV_SIMD_INLINE void LineBandRows(const LineJob& job, const F& finish, int y0, int y1) {
    const SourceImage& src = job.Src;
    const int w = src.Width;
    if (job.Line == BoxLine::Row) {
        // The row's own pixels in the padded row, then the row windows.
        const int rp = static_cast<int>(std::min<std::int64_t>(job.R, w - 1));
        const std::size_t span = static_cast<std::size_t>(2 * rp + 1);
        PlaneRows<L::Planes> rows(static_cast<std::size_t>(w) + span);
        for (int y = y0; y < y1; ++y) {
            const Pixel* row = src.Pixels + Offset(0, y, w);
            SplitRow<N, L>(rows.Planes, static_cast<std::size_t>(rp + 1), static_cast<std::size_t>(w), row);
            PadRow(rows.Planes, L::Planes, w, rp);
            std::uint32_t base[L::Planes];
            WindowBefore<N, L>(rows.Planes, w, job.R, rp, base);
            RowWindows<N, L>(rows.Planes, static_cast<std::size_t>(w), span, base, finish, row,
                             job.Dst + Offset(0, y, w), src.Pixels + Offset(0, std::min(y + 1, src.Height - 1), w),
                             src.Pixels + Offset(0, std::min(y + 1, src.Height - 1), w));
        }
        return;
    }
    const int sigma = job.Line == BoxLine::Column ? 0 : (job.Line == BoxLine::DownRight ? 1 : -1);
    const LineBand band(sigma, job.R, y0, y1 - y0, w, 0);
    PlaneRows<L::Planes> rows(band.Length());
    StartLines<N, L>(rows.Planes, band, src);
    for (int y = y0; y < y1; ++y) {
        const int t = y - y0;
        if (t > 0) StepLines<N, L>(rows.Planes, band, src, t);
        FinishRow<N, L>(rows.Planes, band.Index(0, t), static_cast<std::size_t>(w), finish, job.Dst + Offset(0, y, w),
                        src.Pixels + Offset(0, EnteringRow(job.R, y + 1, src.Height), w),
                        src.Pixels + Offset(0, LeavingRow(job.R, y + 1, src.Height), w));
    }
}

template <int N, class L>
ORV_SIMD_INLINE void LineRowsIn(const LineJob& job, int y0, int y1) {
    if (job.Quotient.InFloat()) LineBandRows<N, L>(job, PlainFinish<InFloat>{{job.Quotient.FloatFactor()}}, y0, y1);
    else LineBandRows<N, L>(job, PlainFinish<InDouble>{{job.Quotient.DoubleFactor()}}, y0, y1);
}

template <int N>
ORV_SIMD_INLINE void LineRows(const LineJob& job, int y0, int y1) {
    if (job.Narrow) LineRowsIn<N, NarrowSums>(job, y0, y1);
    else LineRowsIn<N, WideSums>(job, y0, y1);
}

ORV_SIMD_ENTRIES(LineRows, (const LineJob& job, int y0, int y1), (job, y0, y1))

// ------------------------------------------------- windows beyond 32 bits

// Planar column sums and prefix sums in Sum (64 or 128 bits), one row at a
// time: for windows wider than 4103 pixels (sums up to 2^72) and centre
// weights whose products leave 32 bits. Calls rowDone(y, sums) with sums[c][x]
// the box sum of channel c (0 red, 1 green, 2 blue) of (x, y).
template <class Sum, class RowDone>
void WideBoxSums(const SourceImage& src, std::int64_t r, int y0, int y1, const RowDone& rowDone) {
    const int w = src.Width, h = src.Height;
    const std::size_t width = static_cast<std::size_t>(w);
    std::array<std::vector<Sum>, 3> column, prefix, box;
    for (int c = 0; c < 3; ++c) {
        column[c].assign(width, Sum{0});
        prefix[c].resize(width + 1);
        box[c].resize(width);
    }
    const std::array<Sum*, 3> sums{box[0].data(), box[1].data(), box[2].data()};
    const auto addRow = [&](int y, Sum times) {
        AddChannels(column[0].data(), column[1].data(), column[2].data(), src.Pixels + Offset(0, y, w), times, width);
    };
    const ClampedSpan rows = Span(y0, r, h);
    for (int y = rows.First; y <= rows.Last; ++y) addRow(y, 1);
    if (rows.Low > 0) addRow(0, Sum(rows.Low));
    if (rows.High > 0) addRow(h - 1, Sum(rows.High));
    for (int y = y0; y < y1; ++y) {
        if (y > y0) {
            const int leaving = ClampIndex(static_cast<std::int64_t>(y) - 1 - r, h);
            const int entering = ClampIndex(static_cast<std::int64_t>(y) + r, h);
            if (leaving != entering) {
                addRow(entering, 1);
                addRow(leaving, Sum(0) - Sum(1));
            }
        }
        for (int c = 0; c < 3; ++c) {
            const Sum* col = column[c].data();
            Sum* pre = prefix[c].data();
            PrefixSums(pre, col, width);
            for (int x = 0; x < w; ++x) sums[c][x] = ClampedWindowSum(pre, col, x, r, w);
        }
        rowDone(y, sums);
    }
}

// Clamping for the wide integers of windows whose sums leave 64 bits.
inline std::uint32_t ClampWide(Int128 v) { return v < 0 ? 0u : (v > 255 ? 255u : static_cast<std::uint32_t>(v)); }

void WideBoxRows(const SourceImage& src, Pixel* dst, std::int64_t r, std::int64_t centreWeight,
                 const RangeAtMost* select, int y0, int y1) {
    const int w = src.Width;
    const std::uint64_t n = static_cast<std::uint64_t>(2 * r + 1);
    const Int128 total = static_cast<Int128>(n) * n - 1 + centreWeight;
    const Int128 extra = centreWeight - 1;
    auto done = [&](int y, const auto& s) {
        Pixel* out = dst + Offset(0, y, w);
        const Pixel* centre = src.Pixels + Offset(0, y, w);
        for (int x = 0; x < w; ++x) {
            if (select && select->Range[Offset(x, y, w)] > select->Level) continue;
            const Pixel p = centre[x];
            Int128 v[3] = {static_cast<Int128>(s[0][x]) + extra * Red(p),
                           static_cast<Int128>(s[1][x]) + extra * Green(p),
                           static_cast<Int128>(s[2][x]) + extra * Blue(p)};
            if (total != 0)
                for (Int128& c : v) c /= total;
            out[x] = Opaque(ClampWide(v[0]), ClampWide(v[1]), ClampWide(v[2]));
        }
    };
    if (n <= (std::uint64_t{1} << 27))  // n^2 x 255 < 2^63
        WideBoxSums<std::uint64_t>(src, r, y0, y1, done);
    else
        WideBoxSums<UInt128>(src, r, y0, y1, done);
}

// Starting a band costs about a row of additions per window row, so bands
// are at least as tall as the window, and no more of them than four per core
// (one band on one core); at least 64 rows, and at most the image. A band of
// diagonal lines also carries the lines its later rows enter, rows^2 / 2
// sums in all: there about sqrt(2 w n) rows keep both costs small.
int BandRows(std::int64_t n, int w, int h, bool diagonal) {
    const int cores = img::MaxThreads() > 0 ? img::MaxThreads()
                                            : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const std::int64_t least = std::max<std::int64_t>(64, n);
    const std::int64_t perCore = cores == 1 ? h : (h + 4 * std::int64_t{cores} - 1) / (4 * std::int64_t{cores});
    std::int64_t rows = std::max(least, perCore);
    if (diagonal) {
        const auto balanced = static_cast<std::int64_t>(std::sqrt(2.0 * w * static_cast<double>(n)));
        rows = std::max(least, std::min(perCore, balanced));
    }
    return static_cast<int>(std::min<std::int64_t>(h, rows));
}

template <class Rows>
void InBands(int h, int bandRows, const Rows& rows) {
    const int bands = (h + bandRows - 1) / bandRows;
    img::ParallelRows(bands, [&](int b0, int b1) {
        for (int b = b0; b < b1; ++b) rows(b * bandRows, std::min(h, (b + 1) * bandRows));
    }, 1);
}

}  // namespace

void BoxKernelRows(const SourceImage& src, Pixel* dst, std::int64_t r, std::int64_t centreWeight,
                   const RangeAtMost* select, int y0, int y1) {
    if (src.Width <= 0 || y0 >= y1) return;
    const std::int64_t n = 2 * r + 1;
    const std::int64_t extra = centreWeight - 1;
    const std::int64_t magnitude = extra < 0 ? -extra : extra;
    const std::int64_t area = n <= 4103 ? n * n : 0;
    // 32-bit lanes: every box sum fits them (n^2 x 255 < 2^32), and with a
    // centre weight every weighted sum fits a signed lane.
    const bool fits32 = n <= 4103 && (centreWeight == 1 || 255 * (area + magnitude) < (std::int64_t{1} << 31));
    if (!fits32) {
        WideBoxRows(src, dst, r, centreWeight, select, y0, y1);
        return;
    }
    const int w = src.Width;
    const std::int64_t total = area - 1 + centreWeight;
    // The divisor and the clamp: see WeightedFinish.
    std::uint64_t d = static_cast<std::uint64_t>(area);
    std::int64_t high = 255 * area, reach = high;
    if (centreWeight != 1) {
        d = total == 0 ? 1 : static_cast<std::uint64_t>(total < 0 ? -total : total);
        high = total == 0 ? 255 : std::min<std::int64_t>(256 * static_cast<std::int64_t>(d) - 1, INT32_MAX);
        reach = std::min<std::int64_t>(high, 255 * (area + magnitude));
    }
    const BoxJob job{src,
                     dst,
                     r,
                     static_cast<int>(std::min<std::int64_t>(r, w - 1)),
                     area * 255 < 65536,
                     QuotientByReciprocal(d, static_cast<std::uint64_t>(reach)),
                     centreWeight != 1,
                     static_cast<std::int32_t>(extra),
                     total < 0 ? -1 : 0,
                     static_cast<std::int32_t>(high),
                     select};
    BoxRowsDispatch(job, y0, y1);
}

void BoxKernelPass(const SourceImage& src, Pixel* dst, std::int64_t r, std::int64_t centreWeight, EveryPixel) {
    InBands(src.Height, BandRows(2 * r + 1, src.Width, src.Height, false),
            [&](int y0, int y1) { BoxKernelRows(src, dst, r, centreWeight, nullptr, y0, y1); });
}

void BoxKernelPass(const SourceImage& src, Pixel* dst, std::int64_t r, std::int64_t centreWeight,
                   const RangeAtMost& select) {
    InBands(src.Height, BandRows(2 * r + 1, src.Width, src.Height, false),
            [&](int y0, int y1) { BoxKernelRows(src, dst, r, centreWeight, &select, y0, y1); });
}

void LineMeanRows(const SourceImage& src, Pixel* dst, std::int64_t r, BoxLine line, int y0, int y1) {
    if (src.Width <= 0 || y0 >= y1) return;
    const std::int64_t n = 2 * r + 1;
    const LineJob job{src, dst, r, line, n * 255 < 65536,
                      QuotientByReciprocal(static_cast<std::uint64_t>(n), static_cast<std::uint64_t>(255 * n))};
    LineRowsDispatch(job, y0, y1);
}

void LineMeanPass(const SourceImage& src, Pixel* dst, std::int64_t r, BoxLine line) {
    // Rows need no start (bands as for a window of one row); the other lines
    // start each band like the box.
    const bool diagonal = line == BoxLine::DownRight || line == BoxLine::DownLeft;
    const int bandRows = BandRows(line == BoxLine::Row ? 1 : 2 * r + 1, src.Width, src.Height, diagonal);
    InBands(src.Height, bandRows, [&](int y0, int y1) { LineMeanRows(src, dst, r, line, y0, y1); });
}

}  // namespace orv::fx
