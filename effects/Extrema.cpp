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
// Radii whose row windows come from pixel shifts across neighbouring
// vectors (16-byte vectors load their shifted windows instead), and whose
// square windows take both passes in registers; wider ones go by doubling.
constexpr int ShiftedRadius = 4;
// The pixels of the widest vector: the least margin of an extended row.
// Rows of fewer pixels go to the 16-byte body, the only one with a loop
// pixel by pixel for rows shorter than its vectors.
constexpr int WidestPixels = 16;
// The taps of a row window by doubling at most (see DoubledRow).
constexpr int MaxTaps = 16;

template <class V>
ORV_SIMD_INLINE V Splat(Pixel p) {
    V v;
    for (std::size_t k = 0; k < sizeof(V); k += 4) std::memcpy(reinterpret_cast<std::uint8_t*>(&v) + k, &p, 4);
    return v;
}

// body.template operator()<V>(i) for the bytes i .. i + sizeof(V) - 1, over
// 0 .. n - 1 (n a multiple of 4): whole vectors, the last one overlapping the
// one before, or (16-byte body only) pixel by pixel when n is shorter than a
// vector; the wider bodies only see rows and strips of a vector at least. A
// byte done twice gets the same value, as every loop here either reads
// inputs it does not write or updates bytes in place by an extremum or an OR.
template <int N, class Body>
ORV_SIMD_INLINE void Sweep(std::size_t n, const Body& body) {
    if (N > 16 || n >= static_cast<std::size_t>(N)) {
        // One copy of the body: after the whole vectors, one more at n - N.
        for (std::size_t i = 0;; i = std::min(i + N, n - N)) {
            body.template operator()<simd::U8<N>>(i);
            if (i + N >= n) break;
        }
    } else if constexpr (N == 16) {
        for (std::size_t i = 0; i < n; i += 4) body.template operator()<PixelBytes>(i);
    }
}

std::unique_ptr<std::uint8_t[]> Bytes(std::size_t n) { return std::make_unique_for_overwrite<std::uint8_t[]>(n); }

// The image and the window, radii clamped to the image (clamping only
// repeats pixels that the window already holds). Columns work in shifted
// row coordinates: shifted row e is image row e - Ry (clamped), so the
// window of output row y is shifted rows y .. y + M - 1.
struct Plane {
    const std::uint8_t* Src;
    int W, H, Rx, Ry, M;
    std::size_t RowBytes;

    Plane(const SourceImage& src, std::int64_t r)
        : Src(reinterpret_cast<const std::uint8_t*>(src.Pixels)), W(src.Width), H(src.Height),
          Rx(static_cast<int>(std::min<std::int64_t>(r, W - 1))), Ry(static_cast<int>(std::min<std::int64_t>(r, H - 1))),
          M(2 * Ry + 1), RowBytes(static_cast<std::size_t>(W) * 4) {}

    int ImageRow(int e) const { return ClampIndex(static_cast<std::int64_t>(e) - Ry, H); }
    const std::uint8_t* Shifted(int e) const { return Src + static_cast<std::size_t>(ImageRow(e)) * RowBytes; }
    int Blocks() const { return (H + M - 1) / M; }
    // The margins of an extended row: a window's reach and a vector of
    // pixels more on the left, twice that on the right (a row shorter than
    // a vector fills one).
    std::size_t Margin() const { return static_cast<std::size_t>(Rx + WidestPixels) * 4; }
    std::size_t Padded() const { return 3 * Margin() + RowBytes; }
};

// Two rows extended by their end pixels on either side (E, F, with the
// margins of Plane::Margin), the doubling levels of wide row windows (A, B,
// laid out alike) and a spare row. The Middle pointers are the rows' first
// pixels.
struct RowBuffers {
    explicit RowBuffers(const Plane& g)
        : E(Bytes(g.Padded())), F(Bytes(g.Padded())), A(Wide(g) ? Bytes(g.Padded()) : nullptr),
          B(Wide(g) ? Bytes(g.Padded()) : nullptr), EMiddle(E.get() + g.Margin()), FMiddle(F.get() + g.Margin()),
          AMiddle(Wide(g) ? A.get() + g.Margin() : nullptr), BMiddle(Wide(g) ? B.get() + g.Margin() : nullptr),
          Spare(Bytes(g.RowBytes)) {}
    static bool Wide(const Plane& g) { return g.Rx > ShiftedRadius; }
    std::unique_ptr<std::uint8_t[]> E, F, A, B;
    std::uint8_t* EMiddle;
    std::uint8_t* FMiddle;
    std::uint8_t* AMiddle;
    std::uint8_t* BMiddle;
    std::unique_ptr<std::uint8_t[]> Spare;  // a row nobody reads
};

struct BlockSink;

// The kernels of one row or pair of rows, compiled once per instruction set
// with its instructions and called per row: inlined into every loop that
// runs them, their variants by radius would be copied many times over.
template <int N>
struct RowKernels;
#define EXTREMA_ROW_KERNELS(N, TARGET)                                                                              \
    template <>                                                                                                     \
    struct RowKernels<N> {                                                                                          \
        TARGET static void Pass(bool maximum, const Plane& g, const RowBuffers& b, const std::uint8_t* middle,      \
                                std::uint8_t* out, Pixel mask);                                                     \
        TARGET static bool Shifted(bool maximum, int r, const std::uint8_t* v, std::uint8_t* out, int w, Pixel mask); \
        TARGET static void Pair(bool maximum, const Plane& g, const RowBuffers& b, int y, std::uint8_t* first,      \
                                std::uint8_t* second, Pixel mask);                                                  \
        TARGET static void Finish(bool maximum, const Plane& g, const RowBuffers& b, const std::uint8_t* v,         \
                                  std::uint8_t* out, Pixel mask);                                                   \
        TARGET static void Block(bool maximum, const Plane& g, const RowBuffers& b, int j, int lo, int hi,          \
                                 std::size_t b0, std::size_t len, std::uint8_t* acc, const BlockSink& sink);        \
        TARGET static void Ranges(const std::uint8_t* high, const std::uint8_t* low, std::uint8_t* out, int w);     \
    };
EXTREMA_ROW_KERNELS(16, )
EXTREMA_ROW_KERNELS(32, ORV_SIMD_TARGET_AVX2)
EXTREMA_ROW_KERNELS(64, ORV_SIMD_TARGET_AVX512)
#undef EXTREMA_ROW_KERNELS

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

// Combine, asking for the next source row (b's byte range in it) and the
// next row to write meanwhile.
template <int N, class Op>
ORV_SIMD_INLINE void CombineAhead(std::uint8_t* out, const std::uint8_t* a, const std::uint8_t* b, std::size_t n,
                                  const std::uint8_t* next, const std::uint8_t* nextOut) {
    Sweep<N>(n, EXTREMA_LANES {
        __builtin_prefetch(next + i, 0, 3);
        __builtin_prefetch(nextOut + i, 1, 3);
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

// PairTaps over the 2 r shared rows of radius r (1 .. DirectColumnRadius).
template <int N, class Op, int R = 1>
ORV_SIMD_INLINE void PairTapsOf(int r, const std::uint8_t* const* shared, const std::uint8_t* one,
                                const std::uint8_t* other, std::uint8_t* first, std::uint8_t* second, std::size_t n,
                                Pixel mask, const Ahead& ahead) {
    if constexpr (R < DirectColumnRadius) {
        if (r != R) return PairTapsOf<N, Op, R + 1>(r, shared, one, other, first, second, n, mask, ahead);
    }
    PairTaps<N, Op, 2 * R>(shared, one, other, first, second, n, mask, ahead);
}

// The column extrema of rows y and y + 1 into first and second, from the
// 2 Ry + 1 rows around each (Ry at most DirectColumnRadius; mask ORed in).
template <int N, class Op>
ORV_SIMD_INLINE void ColumnPair(const Plane& g, int y, std::uint8_t* first, std::uint8_t* second, Pixel mask) {
    const std::uint8_t* rows[2 * DirectColumnRadius + 2];
    for (int d = -g.Ry; d <= g.Ry + 1; ++d)
        rows[d + g.Ry] = g.Src + static_cast<std::size_t>(ClampIndex(static_cast<std::int64_t>(y) + d, g.H)) * g.RowBytes;
    const Ahead ahead = AheadOf(g, y + g.Ry + 2);
    const std::uint8_t* const* shared = rows + 1;
    const std::uint8_t* one = rows[0];
    const std::uint8_t* other = rows[2 * g.Ry + 1];
    if (g.Ry == 0) {
        Taps<N, Op, 1>(&one, first, g.RowBytes, mask);
        Taps<N, Op, 1>(&other, second, g.RowBytes, mask);
        return;
    }
    PairTapsOf<N, Op>(g.Ry, shared, one, other, first, second, g.RowBytes, mask, ahead);
}

// acc = run combined with s, and out = v combined with that (asking for
// the next source row meanwhile).
template <int N, class Op>
ORV_SIMD_INLINE void AdvanceAndTake(std::uint8_t* acc, const std::uint8_t* run, const std::uint8_t* s,
                                    const std::uint8_t* v, std::uint8_t* out, std::size_t n, const std::uint8_t* next) {
    Sweep<N>(n, EXTREMA_LANES {
        __builtin_prefetch(next + i, 0, 3);
        const V a = Op::Of(simd::Load<V>(run + i), simd::Load<V>(s + i));
        simd::Store(acc + i, a);
        simd::Store(out + i, Op::Of(simd::Load<V>(v + i), a));
    });
}

// The column extrema of output rows lo .. hi - 1 of block j (rows jM ..
// jM + M - 1), over the bytes b0 .. b0 + len - 1 of each row. A window
// starts inside its block and ends in the next: the block's suffix extremum
// from y, combined with the next block's prefix extremum up to y + M - 1.
// Suffixes are built from the block's end up, in row(y) + b0 (acc for the
// rows past hi); then the prefix runs down the next block in acc, and each
// row's extrema go to into + b0, finish(y) following (or, into null, back
// to the row itself). Rows that repeat the border row before them change
// no extremum and are skipped.
template <int N, class Op, class Storage, class Finish>
ORV_SIMD_INLINE void ColumnBlock(const Plane& g, int j, int lo, int hi, std::size_t b0, std::size_t len,
                                 const Storage& row, std::uint8_t* acc, std::uint8_t* into, const Finish& finish) {
    const int top = j * g.M, last = top + g.M - 1;
    auto source = [&](int e) { return g.Shifted(e) + b0; };
    const std::uint8_t* run = source(last);
    if (last < hi) {
        std::memcpy(row(last) + b0, run, len);
        run = row(last) + b0;
    }
    for (int e = last - 1; e >= lo; --e) {
        // The row written next: the one above, or acc at the first stored row.
        const std::uint8_t* nextOut = e - 1 >= lo && e - 1 < hi ? row(e - 1) + b0 : acc;
        if (e >= hi) {
            if (g.ImageRow(e) == g.ImageRow(e + 1)) continue;
            CombineAhead<N, Op>(acc, run, source(e), len, source(e - 1), nextOut);
            run = acc;
        } else {
            std::uint8_t* out = row(e) + b0;
            CombineAhead<N, Op>(out, run, source(e), len, source(e - 1), nextOut);
            run = out;
        }
    }
    if (lo == top && into) {
        std::memcpy(into + b0, row(top) + b0, len);
        finish(top);
    }
    run = source(last + 1);
    for (int y = top + 1; y < hi; ++y) {
        const int e = y + g.M - 1;
        const bool advance = e > last + 1 && g.ImageRow(e) != g.ImageRow(e - 1);
        if (y < lo) {
            if (advance) {
                CombineAhead<N, Op>(acc, run, source(e), len, source(e + 1), acc);
                run = acc;
            }
            continue;
        }
        const std::uint8_t* v = row(y) + b0;
        std::uint8_t* out = into ? into + b0 : row(y) + b0;
        if (advance) {
            AdvanceAndTake<N, Op>(acc, run, source(e), v, out, len, source(e + 1));
            run = acc;
        } else {
            Combine<N, Op>(out, v, run, len);
        }
        if (into) finish(y);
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

// How a row window of radius R is made of runs of s = 2^K pixels: the runs
// ending at the offsets End[0 .. Taps - 1] from each pixel cover the window
// and stay inside it. Of the chains of ends from the top down and through
// 0 (a run at offset 0 needs no shift), the plan with the fewest shifts and
// extrema for vectors of L pixels (R at most L).
struct RunPlan {
    int K = 0, Taps = 0;
    int End[2 * ShiftedRadius + 1] = {};
};

constexpr RunPlan PlanRuns(int r, int lanes) {
    RunPlan best;
    int bestCost = 1 << 30;
    for (int k = 0; (1 << k) <= lanes && (1 << k) <= 2 * r + 1; ++k) {
        const int s = 1 << k, lo = s - 1 - r;
        for (const bool throughZero : {false, true}) {
            if (throughZero && lo > 0) continue;
            RunPlan p;
            p.K = k;
            int e = throughZero ? 0 : r;
            p.End[p.Taps++] = e;
            if (throughZero)
                while (e < r) p.End[p.Taps++] = e = std::min(e + s, r);
            e = p.End[0];
            while (e - s + 1 > -r) p.End[p.Taps++] = e = std::max(e - s, lo);
            int shifted = 0;
            for (int q = 0; q < p.Taps; ++q) shifted += p.End[q] != 0;
            const int cost = 2 * k + shifted + p.Taps - 1;
            if (cost < bestCost) {
                bestCost = cost;
                best = p;
            }
        }
    }
    return best;
}

// A vector's pixels (Run[0]) and its runs of 2, 4, .. 2^K pixels ending at
// each pixel (2^K at most the vector's pixels). A vector's runs come from
// its pixels and the runs of the vector before, so each level costs one
// shift and one extremum per vector.
template <int N, class Op, int K>
struct Runs {
    static constexpr int L = N / 4;
    simd::U8<N> Run[K + 1];

    template <int k>
    ORV_SIMD_INLINE void Build(const Runs& before) {
        if constexpr (k <= K) {
            Run[k] = Op::Of(Run[k - 1], Pixels<N, L - (1 << (k - 1))>(before.Run[k - 1], Run[k - 1]));
            Build<k + 1>(before);
        }
    }
    ORV_SIMD_INLINE static Runs After(const Runs& before, const simd::U8<N>& v) {
        Runs r;
        r.Run[0] = v;
        r.template Build<1>(before);
        return r;
    }
    // The runs of v with v itself before it: right in every lane whose run
    // lies inside v, which are all the lanes that the runs of a next vector
    // and the windows use; and everywhere when v is one pixel repeated.
    ORV_SIMD_INLINE static Runs Alone(const simd::U8<N>& v) {
        Runs self;
        for (auto& run : self.Run) run = v;
        return After(self, v);
    }
};

// The window of radius R (at most a vector's pixels) from the runs of the
// plan: each tap one run, shifted across the vector before or after.
template <int N, class Op, int R>
struct RowWindow {
    static constexpr int L = N / 4;
    static constexpr RunPlan Plan = PlanRuns(R, L);
    using Run = Runs<N, Op, Plan.K>;

    template <int q>
    ORV_SIMD_INLINE static simd::U8<N> Tap(const Run& p, const Run& c, const Run& n) {
        constexpr int e = Plan.End[q];
        if constexpr (e == 0)
            return c.Run[Plan.K];
        else if constexpr (e > 0)
            return Pixels<N, e>(c.Run[Plan.K], n.Run[Plan.K]);
        else
            return Pixels<N, L + e>(p.Run[Plan.K], c.Run[Plan.K]);
    }
    template <std::size_t... Q>
    ORV_SIMD_INLINE static simd::U8<N> Taps(const Run& p, const Run& c, const Run& n, std::index_sequence<Q...>) {
        simd::U8<N> o = Tap<0>(p, c, n);
        ((o = Op::Of(o, Tap<static_cast<int>(Q) + 1>(p, c, n))), ...);
        return o;
    }
    // Around each pixel of c (p the vector before it, n after).
    ORV_SIMD_INLINE static simd::U8<N> Of(const Run& p, const Run& c, const Run& n) {
        return Taps(p, c, n, std::make_index_sequence<Plan.Taps - 1>{});
    }
};

// The row windows of radius R (at most ShiftedRadius) of the extended row
// whose pixels start at v, into out. 16-byte vectors have no cheap shift
// across two registers and load every shifted window; wider ones take each
// vector once and shift runs across it and its neighbours.
template <int N, class Op, int R>
ORV_SIMD_INLINE void ShiftedRow(const std::uint8_t* v, std::uint8_t* out, int w, Pixel mask) {
    using U8 = simd::U8<N>;
    using Window = RowWindow<N, Op, R>;
    using Run = typename Window::Run;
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
            return Window::Of(p, c, Run::After(c, simd::Load<U8>(v + x + N))) | alpha;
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
            simd::Store(out + x, Window::Of(p, c, next) | alpha);
            p = c;
            c = next;
        }
    }
    if (x < n) simd::Store(out + n - N, window(n - N));
}

// Runs of 2^K pixels ending at each pixel v of from .. to - 1 (pixels of
// the row whose first pixel is at e; whole vectors, so up to a vector
// more), into a.
template <int N, class Op, int K>
ORV_SIMD_INLINE void RunsRow(const std::uint8_t* e, std::uint8_t* a, int from, int to) {
    using Run = Runs<N, Op, K>;
    constexpr int L = N / 4;
    Run p = Run::Alone(simd::Load<simd::U8<N>>(e + 4 * static_cast<std::ptrdiff_t>(from - L)));
    for (int v = from; v < to; v += L) {
        const Run c = Run::After(p, simd::Load<simd::U8<N>>(e + 4 * static_cast<std::ptrdiff_t>(v)));
        simd::Store(a + 4 * static_cast<std::ptrdiff_t>(v), c.Run[K]);
        p = c;
    }
}

// Row windows wider than ShiftedRadius: runs of 2, 4, .. pixels ending at
// each pixel, the first levels (to 8 or 16 pixels) in one pass in
// registers (16-byte vectors: none), the rest by doubling over the row,
// then a few overlapping runs per window, ends from the top down. The
// plan minimises about three units per pass over the row (two loads and a
// store) plus one per tap.
template <int N, class Op>
ORV_SIMD_INLINE void DoubledRow(const Plane& g, const RowBuffers& b, const std::uint8_t* e, std::uint8_t* out,
                                Pixel mask) {
    const int r = g.Rx, n = 2 * r + 1;
    const int K0 = N == 16 ? 0 : N == 64 && n >= 16 ? 4 : 3;
    int levels = 0, best = 1 << 30;
    for (int k = 0; (1 << (K0 + k)) <= n; ++k) {
        const int run = 1 << (K0 + k), cost = 3 * k + (n + run - 1) / run;
        if (cost < best) {
            best = cost;
            levels = k;
        }
    }
    const auto at = [](const std::uint8_t* row, int v) __attribute__((always_inline)) {
        return row + 4 * static_cast<std::ptrdiff_t>(v);
    };
    const std::uint8_t* from = e;
    std::uint8_t* to = b.AMiddle;
    int run = 1;
    if constexpr (N > 16) {
        if (K0 == 4)
            RunsRow<N, Op, 4>(e, b.AMiddle, -r, g.W + r);
        else
            RunsRow<N, Op, 3>(e, b.AMiddle, -r, g.W + r);
        from = b.AMiddle;
        to = b.BMiddle;
        run = 1 << K0;
    }
    for (int level = 0; level < levels; ++level) {
        // Runs of 2 run ending at v, for the v that the wider levels and the taps read.
        const int first = -r + 2 * run - 1;
        Combine<N, Op>(to + 4 * static_cast<std::ptrdiff_t>(first), at(from, first), at(from, first - run),
                       4 * static_cast<std::size_t>(g.W + r - first));
        from = to;
        to = to == b.AMiddle ? b.BMiddle : b.AMiddle;
        run *= 2;
    }
    const std::uint8_t* taps[MaxTaps];
    int count = 0;
    for (int end = r;; end -= run) {
        if (end - run + 1 <= -r) {
            taps[count++] = at(from, std::max(end, run - 1 - r));
            break;
        }
        taps[count++] = at(from, end);
    }
    AnyTaps<N, Op>(taps, count, out, g.RowBytes, mask);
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

// ShiftedRow of radius r, if r is one it takes.
template <int N, class Op, int R = 1>
ORV_SIMD_INLINE bool ShiftedRowOf(int r, const std::uint8_t* v, std::uint8_t* out, int w, Pixel mask) {
    if constexpr (R > ShiftedRadius) {
        return false;
    } else {
        if (r != R) return ShiftedRowOf<N, Op, R + 1>(r, v, out, w, mask);
        ShiftedRow<N, Op, R>(v, out, w, mask);
        return true;
    }
}

// The row pass of the row at middle (its margins filled) into out.
template <int N, class Op>
ORV_SIMD_INLINE void RowPass(const Plane& g, const RowBuffers& b, const std::uint8_t* middle, std::uint8_t* out,
                             Pixel mask) {
    if (g.Rx == 0)
        Taps<N, Op, 1>(&middle, out, g.RowBytes, mask);
    else if (!RowKernels<N>::Shifted(Op::Maximum, g.Rx, middle, out, g.W, mask))
        DoubledRow<N, Op>(g, b, middle, out, mask);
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
    RowKernels<N>::Pass(Op::Maximum, g, b, b.EMiddle, out, mask);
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

// Rows y and y + 1 of a square window of radius R (at most ShiftedRadius)
// with both passes in registers: each vector's column extrema are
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
    using Window = RowWindow<N, Op, R>;
    using Run = typename Window::Run;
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
        simd::Store(first + x, Window::Of(pa, a, na) | alpha);
        simd::Store(second + x, Window::Of(pc, c, nc) | alpha);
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
    RowKernels<N>::Shifted(Op::Maximum, R, ea, first + x, static_cast<int>(tail / 4), mask);
    RowKernels<N>::Shifted(Op::Maximum, R, ec, second + x, static_cast<int>(tail / 4), mask);
}

// FusedPair of radius Rx (= Ry), if it is one it takes.
template <int N, class Op, int R = 1>
ORV_SIMD_INLINE bool FusedPairOf(const Plane& g, const RowBuffers& b, int y, std::uint8_t* first, std::uint8_t* second,
                                 Pixel mask) {
    if constexpr (N == 16 || R > ShiftedRadius) {
        return false;
    } else {
        if (g.Rx != R) return FusedPairOf<N, Op, R + 1>(g, b, y, first, second, mask);
        FusedPair<N, Op, R>(g, b, y, first, second, mask);
        return true;
    }
}

// Row y (into first) and, when second is not null, row y + 1 by direct
// column windows, then their row passes. Without a second row the pair
// still makes one, into a spare row.
template <int N, class Op>
ORV_SIMD_INLINE void DirectPair(const Plane& g, const RowBuffers& b, int y, std::uint8_t* first, std::uint8_t* second,
                                Pixel mask) {
    if (!second) second = b.Spare.get();
    if (g.Rx == 0) {
        ColumnPair<N, Op>(g, y, first, second, mask);
        return;
    }
    if (g.Rx == g.Ry && g.RowBytes >= 2 * N && FusedPairOf<N, Op>(g, b, y, first, second, mask)) return;
    ColumnPair<N, Op>(g, y, b.EMiddle, b.FMiddle, 0);
    ExtendRow<N>(g, b.EMiddle);
    RowKernels<N>::Pass(Op::Maximum, g, b, b.EMiddle, first, mask);
    if (second != b.Spare.get()) {
        ExtendRow<N>(g, b.FMiddle);
        RowKernels<N>::Pass(Op::Maximum, g, b, b.FMiddle, second, mask);
    }
}

// ---------------------------------------------------------------- the row kernels

// Where Block puts each row of column extrema that it finishes. InPlace:
// back into the row's own storage (the strips; their row pass comes
// later). Target: its row pass into the opaque target image Out. High: its
// row pass back into its storage. Ranges: its row pass into Low, then the
// ranges against the High row in Highs into Out (one byte a pixel). Row y's
// storage is Rows + (y - Top) rows, and likewise in Highs.
struct BlockSink {
    enum Kind { InPlace, Target, High, Ranges };
    Kind What = InPlace;
    std::uint8_t* Rows = nullptr;
    int Top = 0;
    std::uint8_t* Out = nullptr;
    const std::uint8_t* Highs = nullptr;
    std::uint8_t* Low = nullptr;
};

// Narrow<N>: the bytes of one vector of N bytes' pixels.
template <int N> struct Narrow;
template <> struct Narrow<16> { using T = PixelBytes; };
template <> struct Narrow<32> { using T = simd::U8<8>; };
template <> struct Narrow<64> { using T = simd::U8<16>; };

// out[x] = the smallest channel of high[x] - low[x] (high >= low in every byte).
template <int N>
ORV_SIMD_INLINE void RangesOf(const std::uint8_t* high, const std::uint8_t* low, std::uint8_t* out, int w) {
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
        for (std::size_t x = 0;; x = std::min(x + step, n - step)) {
            vector(x);
            if (x + step >= n) break;
        }
        return;
    }
    for (std::size_t x = 0; x < n; ++x) {
        const std::uint8_t* p = high + 4 * x;
        const std::uint8_t* q = low + 4 * x;
        out[x] = static_cast<std::uint8_t>(std::min({p[0] - q[0], p[1] - q[1], p[2] - q[2]}));
    }
}

template <int N, class Op>
ORV_SIMD_INLINE void BlockOf(const Plane& g, const RowBuffers& b, int j, int lo, int hi, std::size_t b0,
                             std::size_t len, std::uint8_t* acc, const BlockSink& sink) {
    const auto stored = [&](std::uint8_t* rows, int y) __attribute__((always_inline)) {
        return rows + static_cast<std::size_t>(y - sink.Top) * g.RowBytes;
    };
    const auto row = [&](int y) __attribute__((always_inline)) { return stored(sink.Rows, y); };
    std::uint8_t* const into = sink.What == BlockSink::InPlace ? nullptr : b.EMiddle;
    ColumnBlock<N, Op>(g, j, lo, hi, b0, len, row, acc, into, [&](int y) __attribute__((always_inline)) {
        ExtendRow<N>(g, b.EMiddle);
        switch (sink.What) {
            case BlockSink::Target:
                RowKernels<N>::Pass(Op::Maximum, g, b, b.EMiddle, sink.Out + static_cast<std::size_t>(y) * g.RowBytes,
                                    AlphaMask);
                break;
            case BlockSink::High: RowKernels<N>::Pass(Op::Maximum, g, b, b.EMiddle, row(y), 0); break;
            case BlockSink::Ranges:
                RowKernels<N>::Pass(Op::Maximum, g, b, b.EMiddle, sink.Low, 0);
                RangesOf<N>(stored(const_cast<std::uint8_t*>(sink.Highs), y), sink.Low,
                            sink.Out + static_cast<std::size_t>(y) * g.W, g.W);
                break;
            case BlockSink::InPlace: break;
        }
    });
}

#define EXTREMA_ROW_KERNELS(N, TARGET)                                                                             \
    TARGET void RowKernels<N>::Pass(bool maximum, const Plane& g, const RowBuffers& b, const std::uint8_t* middle, \
                                    std::uint8_t* out, Pixel mask) {                                               \
        if (maximum)                                                                                               \
            RowPass<N, MaxOp>(g, b, middle, out, mask);                                                            \
        else                                                                                                       \
            RowPass<N, MinOp>(g, b, middle, out, mask);                                                            \
    }                                                                                                              \
    TARGET bool RowKernels<N>::Shifted(bool maximum, int r, const std::uint8_t* v, std::uint8_t* out, int w,       \
                                       Pixel mask) {                                                               \
        return maximum ? ShiftedRowOf<N, MaxOp>(r, v, out, w, mask) : ShiftedRowOf<N, MinOp>(r, v, out, w, mask);  \
    }                                                                                                              \
    TARGET void RowKernels<N>::Pair(bool maximum, const Plane& g, const RowBuffers& b, int y, std::uint8_t* first, \
                                    std::uint8_t* second, Pixel mask) {                                            \
        if (maximum)                                                                                               \
            DirectPair<N, MaxOp>(g, b, y, first, second, mask);                                                    \
        else                                                                                                       \
            DirectPair<N, MinOp>(g, b, y, first, second, mask);                                                    \
    }                                                                                                              \
    TARGET void RowKernels<N>::Finish(bool maximum, const Plane& g, const RowBuffers& b, const std::uint8_t* v,    \
                                      std::uint8_t* out, Pixel mask) {                                             \
        if (maximum)                                                                                               \
            FinishRow<N, MaxOp>(g, b, v, out, mask);                                                               \
        else                                                                                                       \
            FinishRow<N, MinOp>(g, b, v, out, mask);                                                               \
    }                                                                                                              \
    TARGET void RowKernels<N>::Block(bool maximum, const Plane& g, const RowBuffers& b, int j, int lo, int hi,     \
                                     std::size_t b0, std::size_t len, std::uint8_t* acc, const BlockSink& sink) {  \
        if (maximum)                                                                                               \
            BlockOf<N, MaxOp>(g, b, j, lo, hi, b0, len, acc, sink);                                                \
        else                                                                                                       \
            BlockOf<N, MinOp>(g, b, j, lo, hi, b0, len, acc, sink);                                                \
    }                                                                                                              \
    TARGET void RowKernels<N>::Ranges(const std::uint8_t* high, const std::uint8_t* low, std::uint8_t* out, int w) { \
        RangesOf<N>(high, low, out, w);                                                                            \
    }
EXTREMA_ROW_KERNELS(16, )
EXTREMA_ROW_KERNELS(32, ORV_SIMD_TARGET_AVX2)
EXTREMA_ROW_KERNELS(64, ORV_SIMD_TARGET_AVX512)
#undef EXTREMA_ROW_KERNELS
#undef EXTREMA_LANES

// One instruction set's row kernels.
struct Kernels {
    decltype(&RowKernels<16>::Pair) Pair;
    decltype(&RowKernels<16>::Finish) Finish;
    decltype(&RowKernels<16>::Block) Block;
    decltype(&RowKernels<16>::Ranges) Ranges;
};

template <int N>
constexpr Kernels KernelsOf = {&RowKernels<N>::Pair, &RowKernels<N>::Finish, &RowKernels<N>::Block,
                               &RowKernels<N>::Ranges};

// The widest the processor has; rows narrower than the widest vector take
// the 16-byte kernels (see Sweep).
const Kernels& KernelsFor(const Plane& g) {
    if (g.W >= WidestPixels) {
        switch (simd::Current()) {
            case simd::Level::Avx512: return KernelsOf<64>;
            case simd::Level::Avx2: return KernelsOf<32>;
            default: break;
        }
    }
    return KernelsOf<16>;
}

// ---------------------------------------------------------------- rows and blocks

// Output rows y0 .. y1 - 1 of Minimal or Maximal: direct column windows two
// rows at a time, or the blocks they cut, each finished row straight
// through its row pass (the target's rows hold their block's suffixes until
// then).
void FilterRows(const Kernels& k, const Plane& g, bool maximum, std::uint8_t* out, int y0, int y1) {
    const RowBuffers b(g);
    const auto target = [&](int y) { return out + static_cast<std::size_t>(y) * g.RowBytes; };
    if (g.Ry <= DirectColumnRadius) {
        for (int y = y0; y < y1; y += 2)
            k.Pair(maximum, g, b, y, target(y), y + 1 < y1 ? target(y + 1) : nullptr, AlphaMask);
        return;
    }
    const std::unique_ptr<std::uint8_t[]> acc = Bytes(g.RowBytes);
    BlockSink sink;
    sink.What = BlockSink::Target;
    sink.Rows = sink.Out = out;
    for (int j = y0 / g.M; j * g.M < y1; ++j)
        k.Block(maximum, g, b, j, std::max(y0, j * g.M), std::min(y1, j * g.M + g.M), 0, g.RowBytes, acc.get(), sink);
}

// The column extrema of (block, strip) pieces t0 .. t1 - 1 into image-sized
// storage: the strips' first pass.
void ColumnStrips(const Kernels& k, const Plane& g, bool maximum, std::uint8_t* storage, std::size_t stripBytes,
                  int strips, int t0, int t1) {
    const RowBuffers b(g);
    const std::unique_ptr<std::uint8_t[]> acc = Bytes(2 * stripBytes);
    BlockSink sink;
    sink.Rows = storage;
    for (int t = t0; t < t1; ++t) {
        const int j = t / strips, s = t % strips;
        const std::size_t b0 = static_cast<std::size_t>(s) * stripBytes;
        k.Block(maximum, g, b, j, j * g.M, std::min(g.H, j * g.M + g.M), b0,
                s + 1 < strips ? stripBytes : g.RowBytes - b0, acc.get(), sink);
    }
}

// The strips' second pass: each row's row pass in place.
void RowsInPlace(const Kernels& k, const Plane& g, bool maximum, std::uint8_t* out, int y0, int y1) {
    const RowBuffers b(g);
    for (int y = y0; y < y1; ++y) {
        std::uint8_t* row = out + static_cast<std::size_t>(y) * g.RowBytes;
        k.Finish(maximum, g, b, row, row, AlphaMask);
    }
}

// The ranges of rows y0 .. y1 - 1: both extrema of each row, then its ranges.
void RangeRows(const Kernels& k, const Plane& g, std::uint8_t* range, int y0, int y1) {
    const RowBuffers b(g);
    const std::unique_ptr<std::uint8_t[]> high = Bytes(2 * g.RowBytes), low = Bytes(2 * g.RowBytes);
    if (g.Ry <= DirectColumnRadius) {
        for (int y = y0; y < y1; y += 2) {
            const bool two = y + 1 < y1;
            k.Pair(true, g, b, y, high.get(), two ? high.get() + g.RowBytes : nullptr, 0);
            k.Pair(false, g, b, y, low.get(), two ? low.get() + g.RowBytes : nullptr, 0);
            for (int q = 0; q <= (two ? 1 : 0); ++q)
                k.Ranges(high.get() + q * g.RowBytes, low.get() + q * g.RowBytes,
                         range + static_cast<std::size_t>(y + q) * g.W, g.W);
        }
        return;
    }
    // The maxima of up to a block of rows end in their own storage; the
    // minima's row passes then give the ranges.
    const std::size_t rows = static_cast<std::size_t>(std::min(g.M, y1 - y0));
    const std::unique_ptr<std::uint8_t[]> acc = Bytes(g.RowBytes), highs = Bytes(rows * g.RowBytes),
                                          lows = Bytes(rows * g.RowBytes);
    for (int j = y0 / g.M; j * g.M < y1; ++j) {
        const int lo = std::max(y0, j * g.M), hi = std::min(y1, j * g.M + g.M);
        BlockSink sink;
        sink.What = BlockSink::High;
        sink.Rows = highs.get();
        sink.Top = lo;
        k.Block(true, g, b, j, lo, hi, 0, g.RowBytes, acc.get(), sink);
        sink.What = BlockSink::Ranges;
        sink.Rows = lows.get();
        sink.Highs = highs.get();
        sink.Low = low.get();
        sink.Out = range;
        k.Block(false, g, b, j, lo, hi, 0, g.RowBytes, acc.get(), sink);
    }
}

// The strips' second pass for the ranges.
void RangeRowsFrom(const Kernels& k, const Plane& g, std::uint8_t* high, std::uint8_t* low, std::uint8_t* range,
                   int y0, int y1) {
    const RowBuffers b(g);
    for (int y = y0; y < y1; ++y) {
        std::uint8_t* h = high + static_cast<std::size_t>(y) * g.RowBytes;
        std::uint8_t* l = low + static_cast<std::size_t>(y) * g.RowBytes;
        k.Finish(true, g, b, h, h, 0);
        k.Finish(false, g, b, l, l, 0);
        k.Ranges(h, l, range + static_cast<std::size_t>(y) * g.W, g.W);
    }
}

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
// needed for about four pieces per core; whole pixels, 64-byte multiples,
// the last one taking the rest of the row.
struct Strips {
    std::size_t Bytes;
    int Count;
};

Strips StripsFor(const Plane& g) {
    const std::size_t wanted = static_cast<std::size_t>((4 * Workers() + g.Blocks() - 1) / g.Blocks());
    std::size_t bytes = std::min<std::size_t>(4096, (g.RowBytes + wanted - 1) / wanted);
    bytes = std::max<std::size_t>(256, (bytes + 63) / 64 * 64);
    bytes = std::min(bytes, g.RowBytes);
    return {bytes, static_cast<int>(g.RowBytes / bytes)};
}

}  // namespace

template <class Op>
void ExtremumRows(const SourceImage& src, Pixel* dst, std::int64_t r, int y0, int y1) {
    if (src.Width <= 0 || src.Height <= 0 || y0 >= y1) return;
    const Plane g(src, std::max<std::int64_t>(r, 0));
    FilterRows(KernelsFor(g), g, Op::Maximum, reinterpret_cast<std::uint8_t*>(dst), y0, y1);
}

template <class Op>
void ExtremumFilter(const SourceImage& src, Pixel* dst, std::int64_t r, ExtremaSchedule schedule) {
    if (src.Width <= 0 || src.Height <= 0) return;
    const Plane g(src, std::max<std::int64_t>(r, 0));
    const Kernels& k = KernelsFor(g);
    auto* out = reinterpret_cast<std::uint8_t*>(dst);
    if (!InStrips(g, schedule)) {
        if (g.Ry <= DirectColumnRadius) {
            img::ParallelRows(g.H, [&](int y0, int y1) { FilterRows(k, g, Op::Maximum, out, y0, y1); }, 8);
        } else {
            img::ParallelRows(g.Blocks(), [&](int b0, int b1) {
                FilterRows(k, g, Op::Maximum, out, b0 * g.M, std::min(g.H, b1 * g.M));
            }, 1);
        }
        return;
    }
    const Strips s = StripsFor(g);
    img::ParallelRows(g.Blocks() * s.Count, [&](int t0, int t1) {
        ColumnStrips(k, g, Op::Maximum, out, s.Bytes, s.Count, t0, t1);
    }, 1);
    img::ParallelRows(g.H, [&](int y0, int y1) { RowsInPlace(k, g, Op::Maximum, out, y0, y1); }, 8);
}

void LocalRangeRows(const SourceImage& src, std::int64_t r, std::uint8_t* range, int y0, int y1) {
    if (src.Width <= 0 || src.Height <= 0 || y0 >= y1) return;
    const Plane g(src, std::max<std::int64_t>(r, 0));
    RangeRows(KernelsFor(g), g, range, y0, y1);
}

std::vector<std::uint8_t> LocalRanges(const SourceImage& src, std::int64_t r, ExtremaSchedule schedule) {
    if (src.Width <= 0 || src.Height <= 0) return {};
    const Plane g(src, std::max<std::int64_t>(r, 0));
    const Kernels& k = KernelsFor(g);
    std::vector<std::uint8_t> range(static_cast<std::size_t>(g.W) * g.H);
    // Bands keep a block of column extrema per core; past 8 MB of them the
    // strips' two image-sized buffers are no dearer.
    const bool strips = InStrips(g, schedule) ||
                        (schedule == ExtremaSchedule::Auto && g.Ry > DirectColumnRadius &&
                         static_cast<std::size_t>(g.M) * g.RowBytes * 2 > (std::size_t{8} << 20));
    if (!strips) {
        if (g.Ry <= DirectColumnRadius) {
            img::ParallelRows(g.H, [&](int y0, int y1) { RangeRows(k, g, range.data(), y0, y1); }, 8);
        } else {
            img::ParallelRows(g.Blocks(), [&](int b0, int b1) {
                RangeRows(k, g, range.data(), b0 * g.M, std::min(g.H, b1 * g.M));
            }, 1);
        }
        return range;
    }
    const std::size_t bytes = g.RowBytes * static_cast<std::size_t>(g.H);
    const std::unique_ptr<std::uint8_t[]> high = Bytes(bytes), low = Bytes(bytes);
    const Strips s = StripsFor(g);
    img::ParallelRows(g.Blocks() * s.Count, [&](int t0, int t1) {
        ColumnStrips(k, g, true, high.get(), s.Bytes, s.Count, t0, t1);
        ColumnStrips(k, g, false, low.get(), s.Bytes, s.Count, t0, t1);
    }, 1);
    img::ParallelRows(g.H, [&](int y0, int y1) { RangeRowsFrom(k, g, high.get(), low.get(), range.data(), y0, y1); },
                      8);
    return range;
}

template void ExtremumRows<MinOp>(const SourceImage&, Pixel*, std::int64_t, int, int);
template void ExtremumRows<MaxOp>(const SourceImage&, Pixel*, std::int64_t, int, int);
template void ExtremumFilter<MinOp>(const SourceImage&, Pixel*, std::int64_t, ExtremaSchedule);
template void ExtremumFilter<MaxOp>(const SourceImage&, Pixel*, std::int64_t, ExtremaSchedule);

}  // namespace orv::fx
