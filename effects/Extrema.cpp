#include "effects/Extrema.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "platform/crt/Simd.h"
#include "platform/imaging/Parallel.h"

namespace orv::fx {

namespace {

// One pixel's bytes as a vector: the step of the loops on rows shorter than
// one vector.
typedef std::uint8_t PixelBytes __attribute__((vector_size(4)));

// The body of a loop over byte positions, compiled into the vector entry
// point that runs it.
#define EXTREMA_LANES [&]<class V>(std::size_t i) __attribute__((always_inline))

// Radii whose column windows are taken row by row, two output rows at a
// time sharing the rows their windows have in common; wider windows go by
// blocks.
constexpr int DirectColumnRadius = 4;
// The pixels of the widest vector: the least margin of an extended row.
constexpr int WidestPixels = 16;
// The row pass's taps at most (see Plane).
constexpr int MaxTaps = 16;

template <class V>
ORV_SIMD_INLINE V Splat(Pixel p) {
    V v;
    for (std::size_t k = 0; k < sizeof(V); k += 4) std::memcpy(reinterpret_cast<std::uint8_t*>(&v) + k, &p, 4);
    return v;
}

// body.template operator()<V>(i) for the bytes i .. i + sizeof(V) - 1, over
// 0 .. n - 1 (n a multiple of 4): whole vectors, the last one overlapping the
// one before, or pixel by pixel when n is shorter than a vector. A byte done
// twice gets the same value, as every loop here either reads inputs it does
// not write or updates bytes in place by an extremum or an OR.
template <int N, class Body>
ORV_SIMD_INLINE void Sweep(std::size_t n, const Body& body) {
    if (n >= static_cast<std::size_t>(N)) {
        std::size_t i = 0;
        for (; i + N <= n; i += N) body.template operator()<simd::U8<N>>(i);
        if (i < n) body.template operator()<simd::U8<N>>(n - N);
    } else {
        for (std::size_t i = 0; i < n; i += 4) body.template operator()<PixelBytes>(i);
    }
}

std::unique_ptr<std::uint8_t[]> Bytes(std::size_t n) { return std::make_unique_for_overwrite<std::uint8_t[]>(n); }

// The image and the window, radii clamped to the image (clamping only
// repeats pixels that the window already holds). Columns work in shifted
// row coordinates: shifted row e is image row e - Ry (clamped), so the
// window of output row y is shifted rows y .. y + M - 1.
//
// The row pass's plan: Levels doublings give runs of k = 2^Levels pixels,
// then Taps overlapping runs of k cover each window of 2 Rx + 1 (offsets in
// bytes). The plan minimises about three units per doubling (two loads and
// a store over the row) plus one per tap.
struct Plane {
    const std::uint8_t* Src;
    int W, H, Rx, Ry, M;
    std::size_t RowBytes;
    int Levels = 0, Taps = 1;
    std::size_t TapOffset[MaxTaps] = {};

    Plane(const SourceImage& src, std::int64_t r)
        : Src(reinterpret_cast<const std::uint8_t*>(src.Pixels)), W(src.Width), H(src.Height),
          Rx(static_cast<int>(std::min<std::int64_t>(r, W - 1))), Ry(static_cast<int>(std::min<std::int64_t>(r, H - 1))),
          M(2 * Ry + 1), RowBytes(static_cast<std::size_t>(W) * 4) {
        const int n = 2 * Rx + 1;
        int best = n;
        for (int levels = 1; (1 << levels) <= n; ++levels) {
            const int k = 1 << levels, cost = 3 * levels + (n + k - 1) / k;
            if (cost < best) {
                best = cost;
                Levels = levels;
            }
        }
        const int k = 1 << Levels;
        Taps = (n + k - 1) / k;
        for (int q = 0; q + 1 < Taps; ++q) TapOffset[q] = static_cast<std::size_t>(q) * k * 4;
        TapOffset[Taps - 1] = static_cast<std::size_t>(n - k) * 4;
    }

    int ImageRow(int e) const { return ClampIndex(static_cast<std::int64_t>(e) - Ry, H); }
    const std::uint8_t* Shifted(int e) const { return Src + static_cast<std::size_t>(ImageRow(e)) * RowBytes; }
    std::size_t Side() const { return static_cast<std::size_t>(Rx) * 4; }
    std::size_t Extended() const { return RowBytes + 2 * Side(); }
    int Blocks() const { return (H + M - 1) / M; }
    // The margins of an extended row: at least one vector of pixels on the
    // left and two on the right, so a row shorter than a vector fills one.
    std::size_t Margin() const { return static_cast<std::size_t>(std::max(Rx, WidestPixels)) * 4; }
    std::size_t Padded() const { return 3 * Margin() + RowBytes; }
};

// Two rows extended by their end pixels on either side (E, F, with the
// margins of Plane::Margin), and the doubling levels (A, B).
struct RowBuffers {
    explicit RowBuffers(const Plane& g)
        : E(Bytes(g.Padded())), F(Bytes(g.Padded())), A(g.Levels > 0 ? Bytes(g.Extended()) : nullptr),
          B(g.Levels > 1 ? Bytes(g.Extended()) : nullptr), EMiddle(E.get() + g.Margin()),
          FMiddle(F.get() + g.Margin()) {}
    std::unique_ptr<std::uint8_t[]> E, F, A, B;
    std::uint8_t* EMiddle;
    std::uint8_t* FMiddle;
};

// ---------------------------------------------------------------- whole-row loops

// The rows a loop reads next, asked for while it works on the present ones:
// a row above or two below is too far for the processor's own prefetching
// to see coming, and waiting for them costs more than the loops' arithmetic.
struct Ahead {
    const std::uint8_t* First;
    const std::uint8_t* Second;
    ORV_SIMD_INLINE void Fetch(std::size_t i) const {
        __builtin_prefetch(First + i, 0, 3);
        __builtin_prefetch(Second + i, 0, 3);
    }
};

// Image rows e and e + 1 (clamped).
inline Ahead AheadOf(const Plane& g, int e) {
    auto row = [&](int r) { return g.Src + static_cast<std::size_t>(ClampIndex(r, g.H)) * g.RowBytes; };
    return {row(e), row(e + 1)};
}

template <int N, class Op>
ORV_SIMD_INLINE void Combine(std::uint8_t* out, const std::uint8_t* a, const std::uint8_t* b, std::size_t n) {
    Sweep<N>(n, EXTREMA_LANES { simd::Store(out + i, Op::Of(simd::Load<V>(a + i), simd::Load<V>(b + i))); });
}

// Combine, asking for the next source row (b's byte range in it) meanwhile.
template <int N, class Op>
ORV_SIMD_INLINE void CombineAhead(std::uint8_t* out, const std::uint8_t* a, const std::uint8_t* b, std::size_t n,
                                  const std::uint8_t* next) {
    Sweep<N>(n, EXTREMA_LANES {
        __builtin_prefetch(next + i, 0, 3);
        simd::Store(out + i, Op::Of(simd::Load<V>(a + i), simd::Load<V>(b + i)));
    });
}

template <int N>
ORV_SIMD_INLINE void Fill(std::uint8_t* out, Pixel p, std::size_t n) {
    Sweep<N>(n, EXTREMA_LANES { simd::Store(out + i, Splat<V>(p)); });
}

// out = the extremum of the Count rows from[q] (mask ORed in), over n bytes.
template <int N, class Op, int Count>
ORV_SIMD_INLINE void Taps(const std::uint8_t* const* from, std::uint8_t* out, std::size_t n, Pixel mask) {
    Sweep<N>(n, EXTREMA_LANES {
        V v = simd::Load<V>(from[0] + i);
        for (int q = 1; q < Count; ++q) v = Op::Of(v, simd::Load<V>(from[q] + i));
        simd::Store(out + i, v | Splat<V>(mask));
    });
}

template <int N, class Op>
ORV_SIMD_INLINE void AnyTaps(const std::uint8_t* const* from, int count, std::uint8_t* out, std::size_t n, Pixel mask) {
    switch (count) {
        case 1: Taps<N, Op, 1>(from, out, n, mask); break;
        case 2: Taps<N, Op, 2>(from, out, n, mask); break;
        case 3: Taps<N, Op, 3>(from, out, n, mask); break;
        case 4: Taps<N, Op, 4>(from, out, n, mask); break;
        case 5: Taps<N, Op, 5>(from, out, n, mask); break;
        default:
            Sweep<N>(n, EXTREMA_LANES {
                V v = simd::Load<V>(from[0] + i);
                for (int q = 1; q < count; ++q) v = Op::Of(v, simd::Load<V>(from[q] + i));
                simd::Store(out + i, v | Splat<V>(mask));
            });
    }
}

// first = the extremum of the Shared rows and one row more, second = of the
// same and another one (masks ORed in).
template <int N, class Op, int Shared>
ORV_SIMD_INLINE void PairTaps(const std::uint8_t* const* shared, const std::uint8_t* one, const std::uint8_t* other,
                              std::uint8_t* first, std::uint8_t* second, std::size_t n, Pixel mask,
                              const Ahead& ahead) {
    Sweep<N>(n, EXTREMA_LANES {
        ahead.Fetch(i);
        V v = simd::Load<V>(shared[0] + i);
        for (int q = 1; q < Shared; ++q) v = Op::Of(v, simd::Load<V>(shared[q] + i));
        simd::Store(first + i, Op::Of(v, simd::Load<V>(one + i)) | Splat<V>(mask));
        simd::Store(second + i, Op::Of(v, simd::Load<V>(other + i)) | Splat<V>(mask));
    });
}

// The column extrema of row y into first and, when second is not null, of
// row y + 1 into second, from the 2 Ry + 1 rows around each (Ry at most
// DirectColumnRadius; mask ORed in).
template <int N, class Op>
ORV_SIMD_INLINE void ColumnPair(const Plane& g, int y, std::uint8_t* first, std::uint8_t* second, Pixel mask) {
    const std::uint8_t* rows[2 * DirectColumnRadius + 2];
    for (int d = -g.Ry; d <= g.Ry + 1; ++d)
        rows[d + g.Ry] = g.Src + static_cast<std::size_t>(ClampIndex(static_cast<std::int64_t>(y) + d, g.H)) * g.RowBytes;
    if (!second) {
        AnyTaps<N, Op>(rows, 2 * g.Ry + 1, first, g.RowBytes, mask);
        return;
    }
    const Ahead ahead = AheadOf(g, y + g.Ry + 2);
    const std::uint8_t* const* shared = rows + 1;
    const std::uint8_t* one = rows[0];
    const std::uint8_t* other = rows[2 * g.Ry + 1];
    switch (g.Ry) {
        case 0:
            Taps<N, Op, 1>(&one, first, g.RowBytes, mask);
            Taps<N, Op, 1>(&other, second, g.RowBytes, mask);
            break;
        case 1: PairTaps<N, Op, 2>(shared, one, other, first, second, g.RowBytes, mask, ahead); break;
        case 2: PairTaps<N, Op, 4>(shared, one, other, first, second, g.RowBytes, mask, ahead); break;
        case 3: PairTaps<N, Op, 6>(shared, one, other, first, second, g.RowBytes, mask, ahead); break;
        default: PairTaps<N, Op, 8>(shared, one, other, first, second, g.RowBytes, mask, ahead); break;
    }
}

// The column extrema of output rows lo .. hi - 1 of block j (rows jM ..
// jM + M - 1), over the bytes b0 .. b0 + len - 1 of each row, into row(y) +
// b0. A window starts inside its block and ends in the next: the block's
// suffix extremum from y, combined with the next block's prefix extremum up
// to y + M - 1. Suffixes are built from the block's end up, in the rows
// themselves (acc for the rows past hi); then the prefix runs down the next
// block in acc and each row takes it in place. Rows that repeat the border
// row before them change no extremum and are skipped.
template <int N, class Op, class Storage>
ORV_SIMD_INLINE void ColumnBlock(const Plane& g, int j, int lo, int hi, std::size_t b0, std::size_t len,
                                 const Storage& row, std::uint8_t* acc) {
    const int top = j * g.M, last = top + g.M - 1;
    auto source = [&](int e) { return g.Shifted(e) + b0; };
    const std::uint8_t* run = source(last);
    if (last < hi) {
        std::memcpy(row(last) + b0, run, len);
        run = row(last) + b0;
    }
    for (int e = last - 1; e >= lo; --e) {
        if (e >= hi) {
            if (g.ImageRow(e) == g.ImageRow(e + 1)) continue;
            CombineAhead<N, Op>(acc, run, source(e), len, source(e - 1));
            run = acc;
        } else {
            std::uint8_t* out = row(e) + b0;
            CombineAhead<N, Op>(out, run, source(e), len, source(e - 1));
            run = out;
        }
    }
    run = source(last + 1);
    for (int y = top + 1; y < hi; ++y) {
        const int e = y + g.M - 1;
        if (e > last + 1 && g.ImageRow(e) != g.ImageRow(e - 1)) {
            CombineAhead<N, Op>(acc, run, source(e), len, source(e + 1));
            run = acc;
        }
        if (y >= lo) {
            std::uint8_t* out = row(y) + b0;
            Combine<N, Op>(out, out, run, len);
        }
    }
}

// Lanes D .. D + L - 1 of the pixels of a followed by those of b (L each).
template <int N, int D, std::size_t... I>
ORV_SIMD_INLINE simd::U32<N> Concatenated(const simd::U32<N>& a, const simd::U32<N>& b, std::index_sequence<I...>) {
    return __builtin_shufflevector(a, b, (I + D)...);
}

template <int N, int D>
ORV_SIMD_INLINE simd::U8<N> Pixels(const simd::U8<N>& a, const simd::U8<N>& b) {
    using U32 = simd::U32<N>;
    return (simd::U8<N>)Concatenated<N, D>((U32)a, (U32)b, std::make_index_sequence<N / 4>{});
}

// A vector's pixels (Run[0]) and its runs of 2, 4 and 8 pixels ending at
// each pixel (Run[1 ..]), as many levels as a window of radius R needs. A
// vector's runs come from its pixels and the runs of the vector before, so
// each level costs one shift and one extremum per vector.
template <int N, class Op, int R>
struct Runs {
    static constexpr int L = N / 4;
    static constexpr int Levels = R == 1 ? 0 : R == 2 ? 1 : R == 3 ? 2 : 3;
    simd::U8<N> Run[Levels + 1];

    ORV_SIMD_INLINE static Runs After(const Runs& before, const simd::U8<N>& v) {
        Runs r;
        r.Run[0] = v;
        if constexpr (Levels >= 1) r.Run[1] = Op::Of(v, Pixels<N, L - 1>(before.Run[0], v));
        if constexpr (Levels >= 2) r.Run[2] = Op::Of(r.Run[1], Pixels<N, L - 2>(before.Run[1], r.Run[1]));
        if constexpr (Levels >= 3) r.Run[3] = Op::Of(r.Run[2], Pixels<N, L - 4>(before.Run[2], r.Run[2]));
        return r;
    }
    // The runs of v with v itself before it: right in every lane that the
    // runs of a next vector use (with at least 8 pixels a vector), and in
    // all of them when v is one pixel repeated.
    ORV_SIMD_INLINE static Runs Alone(const simd::U8<N>& v) {
        Runs self;
        for (auto& run : self.Run) run = v;
        return After(self, v);
    }
    // The window of radius R around each pixel of c (p before it, n after).
    ORV_SIMD_INLINE static simd::U8<N> Window(const Runs& p, const Runs& c, const Runs& n) {
        if constexpr (R == 1)
            return Op::Of(Op::Of(c.Run[0], Pixels<N, L - 1>(p.Run[0], c.Run[0])), Pixels<N, 1>(c.Run[0], n.Run[0]));
        else if constexpr (R == 2)  // pairs ending at x and x + 2, and x - 2
            return Op::Of(Op::Of(c.Run[1], Pixels<N, 2>(c.Run[1], n.Run[1])), Pixels<N, L - 2>(p.Run[0], c.Run[0]));
        else if constexpr (R == 3)  // fours ending at x and x + 3
            return Op::Of(c.Run[2], Pixels<N, 3>(c.Run[2], n.Run[2]));
        else  // the eight ending at x + 4, and x - 4
            return Op::Of(Pixels<N, 4>(c.Run[3], n.Run[3]), Pixels<N, L - 4>(p.Run[0], c.Run[0]));
    }
};

// The row windows of radius R (at most 4) of the extended row whose pixels
// start at v, into out. 16-byte vectors have no cheap shift across two
// registers and load every shifted window; wider ones take each vector
// once and shift runs across it and its neighbours.
template <int N, class Op, int R>
ORV_SIMD_INLINE void ShiftedRow(const std::uint8_t* v, std::uint8_t* out, int w, Pixel mask) {
    using U8 = simd::U8<N>;
    using Run = Runs<N, Op, R>;
    const std::size_t n = static_cast<std::size_t>(w) * 4;
    const U8 alpha = Splat<U8>(mask);
    auto window = [&](std::size_t x) __attribute__((always_inline)) {
        if constexpr (N == 16) {
            U8 o = simd::Load<U8>(v + x);
            for (int d = 1; d <= R; ++d)
                o = Op::Of(Op::Of(o, simd::Load<U8>(v + x - 4 * d)), simd::Load<U8>(v + x + 4 * d));
            return o | alpha;
        } else {
            const Run p = Run::Alone(simd::Load<U8>(v + x - N));
            const Run c = Run::After(p, simd::Load<U8>(v + x));
            return Run::Window(p, c, Run::After(c, simd::Load<U8>(v + x + N))) | alpha;
        }
    };
    if (n < N) {
        const U8 o = window(0);
        std::memcpy(out, &o, n);
        return;
    }
    std::size_t x = 0;
    if constexpr (N == 16) {
        for (; x + N <= n; x += N) simd::Store(out + x, window(x));
    } else {
        Run p = Run::Alone(simd::Load<U8>(v - N));
        Run c = Run::After(p, simd::Load<U8>(v));
        for (; x + N <= n; x += N) {
            const Run next = Run::After(c, simd::Load<U8>(v + x + N));
            simd::Store(out + x, Run::Window(p, c, next) | alpha);
            p = c;
            c = next;
        }
    }
    if (x < n) simd::Store(out + n - N, window(n - N));
}

// The row windows by doubling: runs of 2, 4, .. 2^Levels pixels, then the
// planned taps over them.
template <int N, class Op>
ORV_SIMD_INLINE void DoubledRow(const Plane& g, const RowBuffers& b, const std::uint8_t* e, std::uint8_t* out,
                                Pixel mask) {
    const std::uint8_t* from = e;
    std::uint8_t* to = b.A.get();
    std::size_t count = g.Extended();
    for (int level = 0; level < g.Levels; ++level) {
        const std::size_t shift = std::size_t{4} << level;
        count -= shift;
        Combine<N, Op>(to, from, from + shift, count);
        from = to;
        to = to == b.A.get() ? b.B.get() : b.A.get();
    }
    const std::uint8_t* at[MaxTaps];
    for (int q = 0; q < g.Taps; ++q) at[q] = from + g.TapOffset[q];
    AnyTaps<N, Op>(at, g.Taps, out, g.RowBytes, mask);
}

// Copies the end pixels of the row at middle into the margins around it.
template <int N>
ORV_SIMD_INLINE void ExtendRow(const Plane& g, std::uint8_t* middle) {
    Pixel first, last;
    std::memcpy(&first, middle, 4);
    std::memcpy(&last, middle + g.RowBytes - 4, 4);
    Fill<N>(middle - g.Margin(), first, g.Margin());
    Fill<N>(middle + g.RowBytes, last, 2 * g.Margin());
}

// The row pass of the row at middle (its margins filled) into out.
template <int N, class Op>
ORV_SIMD_INLINE void RowPass(const Plane& g, const RowBuffers& b, const std::uint8_t* middle, std::uint8_t* out,
                             Pixel mask) {
    switch (g.Rx) {
        case 0: Taps<N, Op, 1>(&middle, out, g.RowBytes, mask); break;
        case 1: ShiftedRow<N, Op, 1>(middle, out, g.W, mask); break;
        case 2: ShiftedRow<N, Op, 2>(middle, out, g.W, mask); break;
        case 3: ShiftedRow<N, Op, 3>(middle, out, g.W, mask); break;
        case 4: ShiftedRow<N, Op, 4>(middle, out, g.W, mask); break;
        default: DoubledRow<N, Op>(g, b, middle - g.Side(), out, mask); break;
    }
}

// The row pass of the column extrema in v (out may be v).
template <int N, class Op>
ORV_SIMD_INLINE void FinishRow(const Plane& g, const RowBuffers& b, const std::uint8_t* v, std::uint8_t* out,
                               Pixel mask) {
    if (g.Rx == 0) {
        Taps<N, Op, 1>(&v, out, g.RowBytes, mask);
        return;
    }
    std::memcpy(b.EMiddle, v, g.RowBytes);
    ExtendRow<N>(g, b.EMiddle);
    RowPass<N, Op>(g, b, b.EMiddle, out, mask);
}

// Broadcasts the first pixel of v.
template <int N, std::size_t... I>
ORV_SIMD_INLINE simd::U8<N> FirstPixel(const simd::U8<N>& v, std::index_sequence<I...>) {
    using U32 = simd::U32<N>;
    return (simd::U8<N>)__builtin_shufflevector((U32)v, (U32)v, (I * 0)...);
}

// The column windows of rows y and y + 1 (radius R) at byte x: the 2R rows
// they share, then one more row each.
template <int N, class Op, int R>
struct ColumnWindows {
    const std::uint8_t* Rows[2 * R + 2];  // rows y - R .. y + 1 + R, clamped

    ColumnWindows(const Plane& g, int y) {
        for (int d = -R; d <= R + 1; ++d)
            Rows[d + R] = g.Src + static_cast<std::size_t>(ClampIndex(static_cast<std::int64_t>(y) + d, g.H)) * g.RowBytes;
    }
    ORV_SIMD_INLINE void At(std::size_t x, simd::U8<N>& first, simd::U8<N>& second) const {
        using U8 = simd::U8<N>;
        U8 shared = simd::Load<U8>(Rows[1] + x);
        for (int q = 2; q <= 2 * R; ++q) shared = Op::Of(shared, simd::Load<U8>(Rows[q] + x));
        first = Op::Of(shared, simd::Load<U8>(Rows[0] + x));
        second = Op::Of(shared, simd::Load<U8>(Rows[2 * R + 1] + x));
    }
};

// Rows y and y + 1 of a square window of radius R (at most one vector's
// pixels) with both passes in registers: each vector's column extrema are
// taken once, then serve as the next, the current and the previous vector
// of the row windows. The last vector or two go through the extended rows.
// Rows of at least two vectors.
template <int N, class Op, int R>
ORV_SIMD_INLINE void FusedPair(const Plane& g, const RowBuffers& b, int y, std::uint8_t* first, std::uint8_t* second,
                               Pixel mask) {
    using U8 = simd::U8<N>;
    const ColumnWindows<N, Op, R> column(g, y);
    const std::size_t n = g.RowBytes;
    const U8 alpha = Splat<U8>(mask);
    using Run = Runs<N, Op, R>;
    U8 va, vc;
    column.At(0, va, vc);
    // Left of the row its first pixel repeats.
    Run pa = Run::Alone(FirstPixel<N>(va, std::make_index_sequence<N / 4>{}));
    Run pc = Run::Alone(FirstPixel<N>(vc, std::make_index_sequence<N / 4>{}));
    Run a = Run::After(pa, va), c = Run::After(pc, vc);
    std::size_t x = 0;
    const Ahead ahead = AheadOf(g, y + R + 2);
    for (; x + 2 * N <= n; x += N) {
        ahead.Fetch(x);
        column.At(x + N, va, vc);
        const Run na = Run::After(a, va), nc = Run::After(c, vc);
        simd::Store(first + x, Run::Window(pa, a, na) | alpha);
        simd::Store(second + x, Run::Window(pc, c, nc) | alpha);
        pa = a;
        a = na;
        pc = c;
        c = nc;
    }
    // The column extrema from one vector before x to the end of the row.
    const std::size_t tail = n - x, span = tail + N;
    std::uint8_t* ea = b.EMiddle;
    std::uint8_t* ec = b.FMiddle;
    auto keep = [&](std::size_t i) __attribute__((always_inline)) {
        column.At(x - N + i, va, vc);
        simd::Store(ea - N + i, va);
        simd::Store(ec - N + i, vc);
    };
    std::size_t i = 0;
    for (; i + N <= span; i += N) keep(i);
    if (i < span) keep(span - N);
    for (std::uint8_t* e : {ea, ec}) {
        Pixel last;
        std::memcpy(&last, e + tail - 4, 4);
        Fill<N>(e + tail, last, 2 * N);
    }
    ShiftedRow<N, Op, R>(ea, first + x, static_cast<int>(tail / 4), mask);
    ShiftedRow<N, Op, R>(ec, second + x, static_cast<int>(tail / 4), mask);
}

// Row y (into first) and, when second is not null, row y + 1 by direct
// column windows, then their row passes.
template <int N, class Op>
ORV_SIMD_INLINE void DirectPair(const Plane& g, const RowBuffers& b, int y, std::uint8_t* first, std::uint8_t* second,
                                Pixel mask) {
    if (g.Rx == 0) {
        ColumnPair<N, Op>(g, y, first, second, mask);
        return;
    }
    if constexpr (N > 16) {
        if (second && g.Rx == g.Ry && g.RowBytes >= 2 * N) {
            switch (g.Rx) {
                case 1: FusedPair<N, Op, 1>(g, b, y, first, second, mask); return;
                case 2: FusedPair<N, Op, 2>(g, b, y, first, second, mask); return;
                case 3: FusedPair<N, Op, 3>(g, b, y, first, second, mask); return;
                case 4: FusedPair<N, Op, 4>(g, b, y, first, second, mask); return;
                default: break;
            }
        }
    }
    ColumnPair<N, Op>(g, y, b.EMiddle, second ? b.FMiddle : nullptr, 0);
    ExtendRow<N>(g, b.EMiddle);
    RowPass<N, Op>(g, b, b.EMiddle, first, mask);
    if (second) {
        ExtendRow<N>(g, b.FMiddle);
        RowPass<N, Op>(g, b, b.FMiddle, second, mask);
    }
}

// ---------------------------------------------------------------- Minimal and Maximal

template <int N, class Op>
ORV_SIMD_INLINE void FilterRows(const Plane& g, std::uint8_t* out, int y0, int y1) {
    const RowBuffers b(g);
    auto target = [&](int y) __attribute__((always_inline)) { return out + static_cast<std::size_t>(y) * g.RowBytes; };
    if (g.Ry <= DirectColumnRadius) {
        for (int y = y0; y < y1; y += 2)
            DirectPair<N, Op>(g, b, y, target(y), y + 1 < y1 ? target(y + 1) : nullptr, AlphaMask);
        return;
    }
    // The target's rows hold their own block's column extrema until their row pass.
    const std::unique_ptr<std::uint8_t[]> acc = Bytes(g.RowBytes);
    for (int j = y0 / g.M; j * g.M < y1; ++j) {
        const int lo = std::max(y0, j * g.M), hi = std::min(y1, j * g.M + g.M);
        ColumnBlock<N, Op>(g, j, lo, hi, 0, g.RowBytes, target, acc.get());
        for (int y = lo; y < hi; ++y) FinishRow<N, Op>(g, b, target(y), target(y), AlphaMask);
    }
}

// Column extrema of (block, strip) pieces t0 .. t1 - 1 into image-sized storage.
template <int N, class Op>
ORV_SIMD_INLINE void ColumnStrips(const Plane& g, std::uint8_t* storage, std::size_t stripBytes, int strips, int t0,
                                  int t1) {
    const std::unique_ptr<std::uint8_t[]> acc = Bytes(stripBytes);
    auto row = [&](int y) __attribute__((always_inline)) { return storage + static_cast<std::size_t>(y) * g.RowBytes; };
    for (int t = t0; t < t1; ++t) {
        const int j = t / strips;
        const std::size_t b0 = static_cast<std::size_t>(t % strips) * stripBytes;
        const int top = j * g.M;
        ColumnBlock<N, Op>(g, j, top, std::min(g.H, top + g.M), b0, std::min(stripBytes, g.RowBytes - b0), row,
                           acc.get());
    }
}

template <int N, class Op>
ORV_SIMD_INLINE void RowsInPlace(const Plane& g, std::uint8_t* out, int y0, int y1) {
    const RowBuffers b(g);
    for (int y = y0; y < y1; ++y) {
        std::uint8_t* row = out + static_cast<std::size_t>(y) * g.RowBytes;
        FinishRow<N, Op>(g, b, row, row, AlphaMask);
    }
}

template <int N>
ORV_SIMD_INLINE void FilterBand(const Plane& g, std::uint8_t* out, bool maximum, int y0, int y1) {
    if (maximum)
        FilterRows<N, MaxOp>(g, out, y0, y1);
    else
        FilterRows<N, MinOp>(g, out, y0, y1);
}
ORV_SIMD_ENTRIES(FilterBand, (const Plane& g, std::uint8_t* out, bool maximum, int y0, int y1),
                 (g, out, maximum, y0, y1))

template <int N>
ORV_SIMD_INLINE void FilterStrips(const Plane& g, std::uint8_t* out, bool maximum, std::size_t stripBytes, int strips,
                                  int t0, int t1) {
    if (maximum)
        ColumnStrips<N, MaxOp>(g, out, stripBytes, strips, t0, t1);
    else
        ColumnStrips<N, MinOp>(g, out, stripBytes, strips, t0, t1);
}
ORV_SIMD_ENTRIES(FilterStrips,
                 (const Plane& g, std::uint8_t* out, bool maximum, std::size_t stripBytes, int strips, int t0, int t1),
                 (g, out, maximum, stripBytes, strips, t0, t1))

template <int N>
ORV_SIMD_INLINE void FilterRowsInPlace(const Plane& g, std::uint8_t* out, bool maximum, int y0, int y1) {
    if (maximum)
        RowsInPlace<N, MaxOp>(g, out, y0, y1);
    else
        RowsInPlace<N, MinOp>(g, out, y0, y1);
}
ORV_SIMD_ENTRIES(FilterRowsInPlace, (const Plane& g, std::uint8_t* out, bool maximum, int y0, int y1),
                 (g, out, maximum, y0, y1))

// ---------------------------------------------------------------- ranges

// Narrow<N>: the bytes of one vector of N bytes' pixels.
template <int N> struct Narrow;
template <> struct Narrow<16> { using T = PixelBytes; };
template <> struct Narrow<32> { using T = simd::U8<8>; };
template <> struct Narrow<64> { using T = simd::U8<16>; };

// out[x] = the smallest channel of high[x] - low[x] (high >= low in every byte).
template <int N>
ORV_SIMD_INLINE void Ranges(const std::uint8_t* high, const std::uint8_t* low, std::uint8_t* out, int w) {
    using U8 = simd::U8<N>;
    using U32 = simd::U32<N>;
    auto vector = [&](std::size_t x) __attribute__((always_inline)) {
        // Alpha set to 255 drops out of the smallest of the four bytes.
        const U8 d = (simd::Load<U8>(high + 4 * x) - simd::Load<U8>(low + 4 * x)) | Splat<U8>(AlphaMask);
        U32 t = (U32)d;
        t = (U32)simd::Min((U8)t, (U8)(t >> 8));
        t = (U32)simd::Min((U8)t, (U8)(t >> 16));
        simd::Store(out + x, __builtin_convertvector(t, typename Narrow<N>::T));
    };
    constexpr std::size_t step = N / 4;
    const std::size_t n = static_cast<std::size_t>(w);
    if (n >= step) {
        std::size_t x = 0;
        for (; x + step <= n; x += step) vector(x);
        if (x < n) vector(n - step);
        return;
    }
    for (std::size_t x = 0; x < n; ++x) {
        const std::uint8_t* p = high + 4 * x;
        const std::uint8_t* q = low + 4 * x;
        out[x] = static_cast<std::uint8_t>(std::min({p[0] - q[0], p[1] - q[1], p[2] - q[2]}));
    }
}

// The ranges of rows y0 .. y1 - 1: both extrema of each row, then its ranges.
template <int N>
ORV_SIMD_INLINE void RangeRows(const Plane& g, std::uint8_t* range, int y0, int y1) {
    const RowBuffers b(g);
    const std::unique_ptr<std::uint8_t[]> high = Bytes(2 * g.RowBytes), low = Bytes(2 * g.RowBytes);
    auto ranges = [&](int y, std::size_t k) __attribute__((always_inline)) {
        Ranges<N>(high.get() + k * g.RowBytes, low.get() + k * g.RowBytes, range + static_cast<std::size_t>(y) * g.W,
                  g.W);
    };
    if (g.Ry <= DirectColumnRadius) {
        for (int y = y0; y < y1; y += 2) {
            const bool two = y + 1 < y1;
            DirectPair<N, MaxOp>(g, b, y, high.get(), two ? high.get() + g.RowBytes : nullptr, 0);
            DirectPair<N, MinOp>(g, b, y, low.get(), two ? low.get() + g.RowBytes : nullptr, 0);
            ranges(y, 0);
            if (two) ranges(y + 1, 1);
        }
        return;
    }
    // Column extrema of up to one block of rows at a time.
    const std::size_t rows = static_cast<std::size_t>(std::min(g.M, y1 - y0));
    const std::unique_ptr<std::uint8_t[]> acc = Bytes(g.RowBytes), highs = Bytes(rows * g.RowBytes),
                                          lows = Bytes(rows * g.RowBytes);
    for (int j = y0 / g.M; j * g.M < y1; ++j) {
        const int lo = std::max(y0, j * g.M), hi = std::min(y1, j * g.M + g.M);
        auto highRow = [&](int y) __attribute__((always_inline)) {
            return highs.get() + static_cast<std::size_t>(y - lo) * g.RowBytes;
        };
        auto lowRow = [&](int y) __attribute__((always_inline)) {
            return lows.get() + static_cast<std::size_t>(y - lo) * g.RowBytes;
        };
        ColumnBlock<N, MaxOp>(g, j, lo, hi, 0, g.RowBytes, highRow, acc.get());
        ColumnBlock<N, MinOp>(g, j, lo, hi, 0, g.RowBytes, lowRow, acc.get());
        for (int y = lo; y < hi; ++y) {
            FinishRow<N, MaxOp>(g, b, highRow(y), high.get(), 0);
            FinishRow<N, MinOp>(g, b, lowRow(y), low.get(), 0);
            ranges(y, 0);
        }
    }
}
ORV_SIMD_ENTRIES(RangeRows, (const Plane& g, std::uint8_t* range, int y0, int y1), (g, range, y0, y1))

template <int N>
ORV_SIMD_INLINE void RangeStrips(const Plane& g, std::uint8_t* high, std::uint8_t* low, std::size_t stripBytes,
                                 int strips, int t0, int t1) {
    ColumnStrips<N, MaxOp>(g, high, stripBytes, strips, t0, t1);
    ColumnStrips<N, MinOp>(g, low, stripBytes, strips, t0, t1);
}
ORV_SIMD_ENTRIES(RangeStrips,
                 (const Plane& g, std::uint8_t* high, std::uint8_t* low, std::size_t stripBytes, int strips, int t0,
                  int t1),
                 (g, high, low, stripBytes, strips, t0, t1))

template <int N>
ORV_SIMD_INLINE void RangeRowsFrom(const Plane& g, std::uint8_t* high, std::uint8_t* low, std::uint8_t* range, int y0,
                                   int y1) {
    const RowBuffers b(g);
    for (int y = y0; y < y1; ++y) {
        std::uint8_t* h = high + static_cast<std::size_t>(y) * g.RowBytes;
        std::uint8_t* l = low + static_cast<std::size_t>(y) * g.RowBytes;
        FinishRow<N, MaxOp>(g, b, h, h, 0);
        FinishRow<N, MinOp>(g, b, l, l, 0);
        Ranges<N>(h, l, range + static_cast<std::size_t>(y) * g.W, g.W);
    }
}
ORV_SIMD_ENTRIES(RangeRowsFrom, (const Plane& g, std::uint8_t* high, std::uint8_t* low, std::uint8_t* range, int y0,
                                 int y1),
                 (g, high, low, range, y0, y1))

#undef EXTREMA_LANES

// ---------------------------------------------------------------- schedules

int Workers() {
    const int cores = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    const int cap = img::MaxThreads();
    return cap > 0 ? std::min(cap, cores) : cores;
}

// Bands, unless the blocks are too few to keep every core busy.
bool InStrips(const Plane& g, ExtremaSchedule schedule) {
    if (schedule != ExtremaSchedule::Auto) return schedule == ExtremaSchedule::Strips;
    if (g.Ry <= DirectColumnRadius) return false;
    const int workers = Workers();
    return workers > 1 && g.Blocks() < workers;
}

// Strips of at most 4 KB (a block of them stays in cache), narrower when
// needed for about four pieces per core; whole pixels, 64-byte multiples.
struct Strips {
    std::size_t Bytes;
    int Count;
};

Strips StripsFor(const Plane& g) {
    const std::size_t wanted = static_cast<std::size_t>((4 * Workers() + g.Blocks() - 1) / g.Blocks());
    std::size_t bytes = std::min<std::size_t>(4096, (g.RowBytes + wanted - 1) / wanted);
    bytes = std::max<std::size_t>(256, (bytes + 63) / 64 * 64);
    bytes = std::min(bytes, g.RowBytes);
    return {bytes, static_cast<int>((g.RowBytes + bytes - 1) / bytes)};
}

}  // namespace

template <class Op>
void ExtremumRows(const SourceImage& src, Pixel* dst, std::int64_t r, int y0, int y1) {
    if (src.Width <= 0 || src.Height <= 0 || y0 >= y1) return;
    FilterBandDispatch(Plane(src, std::max<std::int64_t>(r, 0)), reinterpret_cast<std::uint8_t*>(dst), Op::Maximum,
                       y0, y1);
}

template <class Op>
void ExtremumFilter(const SourceImage& src, Pixel* dst, std::int64_t r, ExtremaSchedule schedule) {
    if (src.Width <= 0 || src.Height <= 0) return;
    const Plane g(src, std::max<std::int64_t>(r, 0));
    auto* out = reinterpret_cast<std::uint8_t*>(dst);
    if (!InStrips(g, schedule)) {
        if (g.Ry <= DirectColumnRadius) {
            img::ParallelRows(g.H, [&](int y0, int y1) { FilterBandDispatch(g, out, Op::Maximum, y0, y1); }, 8);
        } else {
            img::ParallelRows(g.Blocks(), [&](int b0, int b1) {
                FilterBandDispatch(g, out, Op::Maximum, b0 * g.M, std::min(g.H, b1 * g.M));
            }, 1);
        }
        return;
    }
    const Strips s = StripsFor(g);
    img::ParallelRows(g.Blocks() * s.Count,
                      [&](int t0, int t1) { FilterStripsDispatch(g, out, Op::Maximum, s.Bytes, s.Count, t0, t1); }, 1);
    img::ParallelRows(g.H, [&](int y0, int y1) { FilterRowsInPlaceDispatch(g, out, Op::Maximum, y0, y1); }, 8);
}

void LocalRangeRows(const SourceImage& src, std::int64_t r, std::uint8_t* range, int y0, int y1) {
    if (src.Width <= 0 || src.Height <= 0 || y0 >= y1) return;
    RangeRowsDispatch(Plane(src, std::max<std::int64_t>(r, 0)), range, y0, y1);
}

std::vector<std::uint8_t> LocalRanges(const SourceImage& src, std::int64_t r, ExtremaSchedule schedule) {
    if (src.Width <= 0 || src.Height <= 0) return {};
    const Plane g(src, std::max<std::int64_t>(r, 0));
    std::vector<std::uint8_t> range(static_cast<std::size_t>(g.W) * g.H);
    // Bands keep a block of column extrema per core; past 8 MB of them the
    // strips' two image-sized buffers are no dearer.
    const bool strips = InStrips(g, schedule) ||
                        (schedule == ExtremaSchedule::Auto && g.Ry > DirectColumnRadius &&
                         static_cast<std::size_t>(g.M) * g.RowBytes * 2 > (std::size_t{8} << 20));
    if (!strips) {
        if (g.Ry <= DirectColumnRadius) {
            img::ParallelRows(g.H, [&](int y0, int y1) { RangeRowsDispatch(g, range.data(), y0, y1); }, 8);
        } else {
            img::ParallelRows(g.Blocks(), [&](int b0, int b1) {
                RangeRowsDispatch(g, range.data(), b0 * g.M, std::min(g.H, b1 * g.M));
            }, 1);
        }
        return range;
    }
    const std::size_t bytes = g.RowBytes * static_cast<std::size_t>(g.H);
    const std::unique_ptr<std::uint8_t[]> high = Bytes(bytes), low = Bytes(bytes);
    const Strips s = StripsFor(g);
    img::ParallelRows(g.Blocks() * s.Count, [&](int t0, int t1) {
        RangeStripsDispatch(g, high.get(), low.get(), s.Bytes, s.Count, t0, t1);
    }, 1);
    img::ParallelRows(g.H, [&](int y0, int y1) { RangeRowsFromDispatch(g, high.get(), low.get(), range.data(), y0, y1); },
                      8);
    return range;
}

template void ExtremumRows<MinOp>(const SourceImage&, Pixel*, std::int64_t, int, int);
template void ExtremumRows<MaxOp>(const SourceImage&, Pixel*, std::int64_t, int, int);
template void ExtremumFilter<MinOp>(const SourceImage&, Pixel*, std::int64_t, ExtremaSchedule);
template void ExtremumFilter<MaxOp>(const SourceImage&, Pixel*, std::int64_t, ExtremaSchedule);

}  // namespace orv::fx
