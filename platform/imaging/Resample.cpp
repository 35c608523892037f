// The stretched draw's resampling (see Resample.h for the filter).
//
// Order of the arithmetic, which fixes the bytes: a source pixel becomes
// premultiplied floats (f = a * (1/255), channels f * c, alpha a); each output
// row sums its rows' pixels, weight times value, in tap order, skipping zero
// weights; each output pixel then sums weight times that row's values over its
// columns in tap order, from zero; the straight colour is v * (255 / alpha) +
// 0.5, held to 0..255 and truncated, alpha min(alpha + 0.5, 255), and a pixel
// whose alpha is below one half is transparent. The vector loops keep that
// order lane by lane; tail columns take the same steps one at a time.
//
// The integer path: when a weight is W / 2^s with integer W and a coordinate's
// weights sum to exactly 1, an opaque pixel (f is then exactly 1) gives sums
// that are multiples of 2^-(sv + sh) below 256, which single precision holds
// exactly while sv + sh is at most 16; alpha sums to exactly 255, the divisor
// is 1, and the result is (N + 2^(s-1)) >> s of the integer sum N. With
// sv + sh at most 8 every sum fits 16 bits. Rows with a see-through pixel
// take the float path.
#include "platform/imaging/Resample.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <utility>
#include <vector>

#include "platform/crt/Simd.h"
#include "platform/imaging/Graphics.h"
#include "platform/imaging/Parallel.h"

namespace orv::img {

namespace {

// ---------------------------------------------------------------- taps

// The filter along one axis for count output coordinates, every coordinate
// padded to the same number of taps with weight 0.
struct AxisTaps {
    int count = 0;
    int maxTaps = 1;
    int lo = 0, hi = 0;  // the source coordinates the taps read, [lo, hi)
    std::vector<int> first, taps;
    std::vector<float> weights;  // count x maxTaps
    // s when every weight is an integer multiple of 2^-s and each
    // coordinate's weights add up to exactly 1; -1 otherwise.
    int shift = -1;
    std::vector<std::uint16_t> fixed;  // weights x 2^shift
};

constexpr int MaxShift = 8;

// floor and ceil of values that a 64-bit integer holds, exactly as the
// library's (both are whole numbers beyond 2^52), without its calls.
inline double Floor(double x) {
    const double t = static_cast<double>(static_cast<std::int64_t>(x));
    return t > x ? t - 1.0 : t;
}
inline double Ceil(double x) {
    const double t = static_cast<double>(static_cast<std::int64_t>(x));
    return t < x ? t + 1.0 : t;
}

// The smallest s for which v x 2^s is a whole number (MaxShift + 1 when
// there is none that small): a float is m x 2^(e - 150) with a 24-bit m.
inline int WholeShift(float v) {
    if (v == 0.0f) return 0;
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    const int e = static_cast<int>((bits >> 23) & 0xFF);
    if (e == 0 || e == 0xFF) return MaxShift + 1;  // subnormal, infinite or NaN: never
    const std::uint32_t m = (bits & 0x7FFFFFu) | 0x800000u;
    return std::clamp(150 - e - __builtin_ctz(m), 0, MaxShift + 1);
}

// What the taps of a range of output coordinates are made from, and what
// the range found out about them.
struct AxisArgs {
    int srcSize, dstOffset;
    double scale, support;
    std::size_t bound;  // the stride of wide
    int* first;
    int* taps;
    float* wide;
};
struct Extent {
    int lo, hi, maxTaps, shift;
};

// The taps of outputs i0..i1-1. The weights are the double-precision steps
// below, tap by tap as written; the vectors only do several taps' divisions
// at once, and the sum runs in tap order.
template <int N>
ORV_SIMD_INLINE void AxisRange(const AxisArgs& a, int i0, int i1, double* w, Extent& part) {
    using D = simd::F64<N>;
    constexpr int Lanes = N / 8;
    D step;
    for (int k = 0; k < Lanes; ++k) step[k] = k;
    for (int i = i0; i < i1; ++i) {
        const std::size_t at = static_cast<std::size_t>(i);
        const double centre = (a.dstOffset + i + 0.5) / a.scale - 0.5;
        const int lo = static_cast<int>(Floor(centre - a.support)) + 1;
        const int hi = static_cast<int>(Ceil(centre + a.support)) - 1;
        const int first = std::clamp(lo, 0, a.srcSize - 1), last = std::clamp(hi, 0, a.srcSize - 1);
        a.first[at] = first;
        a.taps[at] = last - first + 1;
        part.maxTaps = std::max(part.maxTaps, last - first + 1);
        part.lo = std::min(part.lo, first);
        part.hi = std::max(part.hi, last + 1);
        const int n = hi - lo + 1;
        for (int k = 0; k < n; k += Lanes) {
            const D d = (static_cast<double>(lo + k) + step) - centre;  // s - centre, s = lo + k + lane
            const D v = 1.0 - (d < 0 ? -d : d) / a.support;
            simd::Store(w + k, v > 0 ? v : D{});
        }
        double total = 0;
        for (int k = 0; k < n; ++k) total += w[k];
        // Taps outside the source fold onto the edge pixel, in tap order.
        float* row = a.wide + at * a.bound;
        if (lo >= 0 && hi < a.srcSize) {
            for (int k = 0; k < n; k += Lanes) {
                const D q = simd::Load<D>(w + k) / total;
                for (int l = 0; l < Lanes && k + l < n; ++l) row[k + l] = static_cast<float>(q[l]);
            }
        } else {
            for (int s = lo; s <= hi; ++s) {
                const int c = std::clamp(s, 0, a.srcSize - 1);
                row[c - first] += static_cast<float>(w[s - lo] / total);
            }
        }
        for (int k = 0; k <= last - first; ++k) part.shift = std::max(part.shift, WholeShift(row[k]));
    }
}

ORV_SIMD_TARGET_AVX512 void AxisRangeAvx512(const AxisArgs& a, int i0, int i1, double* w, Extent& part) {
    AxisRange<64>(a, i0, i1, w, part);
}
ORV_SIMD_TARGET_AVX2 void AxisRangeAvx2(const AxisArgs& a, int i0, int i1, double* w, Extent& part) {
    AxisRange<32>(a, i0, i1, w, part);
}
void AxisRangeBase(const AxisArgs& a, int i0, int i1, double* w, Extent& part) { AxisRange<16>(a, i0, i1, w, part); }

AxisTaps BuildAxis(int srcSize, int dstSize, int dstOffset, int count, simd::Level level) {
    AxisTaps t;
    t.count = count;
    t.first.resize(static_cast<std::size_t>(count));
    t.taps.resize(static_cast<std::size_t>(count));
    const double scale = static_cast<double>(dstSize) / srcSize;
    const double support = scale >= 1.0 ? 1.0 : 1.0 / scale;
    // No output has more than 2 x support + 1 taps before the edges fold
    // them: the weights are made at that stride (on every core for very long
    // axes) and packed to the widest output's after.
    const std::size_t bound = static_cast<std::size_t>(2.0 * support) + 2;
    std::vector<float> wide(static_cast<std::size_t>(count) * bound, 0.0f);
    const AxisArgs args{srcSize, dstOffset, scale, support, bound, t.first.data(), t.taps.data(), wide.data()};
    std::mutex extentLock;
    Extent all{srcSize, 0, 1, 0};
    ParallelRows(count, [&](int i0, int i1) {
        std::vector<double> w(bound + 8);
        Extent part{srcSize, 0, 1, 0};
        switch (level) {
            case simd::Level::Avx512: AxisRangeAvx512(args, i0, i1, w.data(), part); break;
            case simd::Level::Avx2: AxisRangeAvx2(args, i0, i1, w.data(), part); break;
            default: AxisRangeBase(args, i0, i1, w.data(), part); break;
        }
        const std::lock_guard<std::mutex> hold(extentLock);
        all = {std::min(all.lo, part.lo), std::max(all.hi, part.hi), std::max(all.maxTaps, part.maxTaps),
               std::max(all.shift, part.shift)};
    }, 8192);  // waking the cores costs more than a few thousand outputs take
    t.lo = all.lo;
    t.hi = all.hi;
    t.maxTaps = all.maxTaps;
    const std::size_t stride = static_cast<std::size_t>(t.maxTaps);
    t.weights.resize(static_cast<std::size_t>(count) * stride);
    for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i)
        std::copy_n(wide.data() + i * bound, stride, t.weights.data() + i * stride);
    if (all.shift > MaxShift) return t;
    const int shift = all.shift;
    t.fixed.resize(t.weights.size());
    for (int i = 0; i < count; ++i) {
        long sum = 0;
        for (std::size_t k = 0; k < stride; ++k) {
            const std::size_t at = static_cast<std::size_t>(i) * stride + k;
            t.fixed[at] = static_cast<std::uint16_t>(t.weights[at] * static_cast<float>(1u << shift));
            sum += t.fixed[at];
        }
        if (sum != (1L << shift)) {
            t.fixed.clear();
            return t;
        }
    }
    t.shift = shift;
    return t;
}

// ---------------------------------------------------------------- vector types

template <int N> struct Wide;
template <> struct Wide<16> { typedef std::uint64_t U64 __attribute__((vector_size(16))); };
template <> struct Wide<32> { typedef std::uint64_t U64 __attribute__((vector_size(32))); };
template <> struct Wide<64> { typedef std::uint64_t U64 __attribute__((vector_size(64))); };
template <int N> using U64 = typename Wide<N>::U64;

// Pixels per vector: 16-bit channels (integer path), float channels.
template <int N> constexpr int IntLanes = N / 8;
template <int N> constexpr int FloatLanes = N / 16;

// ---------------------------------------------------------------- plans

// The horizontal pass of the integer path: blocks of outputs whose taps all
// lie in a window of 2 x IntLanes pixels, read as two vectors; for each tap
// the lane of the window each output takes, and its weight on every channel.
// Blocks that take the same lanes with the same weights share them (a factor
// such as 1/2 repeats one set), so the sets stay in the nearest cache.
struct IntPlan {
    bool usable = false;
    int lanes = 0;
    std::vector<int> out, base, set;   // per block: first output, first window pixel (from lo), its set
    int tail = 0;                      // the first block whose vector reaches past the last output
    std::vector<std::uint64_t> index;  // sets x maxTaps x lanes
    std::vector<std::uint16_t> weight; // sets x maxTaps x lanes x 4
    // Halving (a factor of 1/2): the outputs pairFrom..pairTo-1 (a whole
    // number of vectors) each take four taps with the same weights, two
    // pixels further on per output, from pairFirst (from lo) for the first.
    // They are made by PairAcross, after the blocks.
    int pairFrom = 0, pairTo = 0, pairFirst = 0;
    std::uint16_t pairWeight[4] = {};
};

// The longest run of outputs that halve (see IntPlan), cut to whole vectors
// of lanes outputs; none when it is shorter than two vectors.
void FindPairs(const AxisTaps& h, int lanes, IntPlan& p) {
    if (h.maxTaps != 4) return;
    auto same = [&h](int x, int y) {
        return std::equal(h.fixed.begin() + 4 * x, h.fixed.begin() + 4 * x + 4, h.fixed.begin() + 4 * y);
    };
    int bestFrom = 0, bestTo = 0;
    for (int x = 0; x < h.count;) {
        if (h.taps[static_cast<std::size_t>(x)] != 4) {
            ++x;
            continue;
        }
        int y = x + 1;
        while (y < h.count && h.taps[static_cast<std::size_t>(y)] == 4 &&
               h.first[static_cast<std::size_t>(y)] == h.first[static_cast<std::size_t>(y - 1)] + 2 && same(x, y))
            ++y;
        if (y - x > bestTo - bestFrom) {
            bestFrom = x;
            bestTo = y;
        }
        x = y;
    }
    const int n = (bestTo - bestFrom) / lanes * lanes;
    if (n < 2 * lanes) return;
    p.pairFrom = bestFrom;
    p.pairTo = bestFrom + n;
    p.pairFirst = h.first[static_cast<std::size_t>(bestFrom)] - h.lo;
    std::copy_n(h.fixed.begin() + 4 * bestFrom, 4, p.pairWeight);
}

// Whether the block of n outputs from x takes the same lanes with the same
// weights as the block of outputs from a to b (the one before it): the same
// number of outputs, and output by output the same taps, offsets from the
// block's first and weights. Padded lanes hold nothing in either.
bool SameBlock(const AxisTaps& h, int a, int b, int x, int n, int lanes) {
    if (b - a != n || n > lanes) return false;
    const std::size_t m = static_cast<std::size_t>(h.maxTaps);
    for (int l = 0; l < n; ++l) {
        const std::size_t o = static_cast<std::size_t>(x + l), q = static_cast<std::size_t>(a + l);
        if (h.taps[o] != h.taps[q] || h.first[o] - h.first[static_cast<std::size_t>(x)] != h.first[q] - h.first[static_cast<std::size_t>(a)] ||
            !std::equal(h.fixed.begin() + static_cast<std::ptrdiff_t>(o * m), h.fixed.begin() + static_cast<std::ptrdiff_t>(o * m + m),
                        h.fixed.begin() + static_cast<std::ptrdiff_t>(q * m)))
            return false;
    }
    return true;
}

IntPlan BuildIntPlan(const AxisTaps& h, int lanes) {
    IntPlan p;
    p.lanes = lanes;
    const std::size_t m = static_cast<std::size_t>(h.maxTaps), l4 = static_cast<std::size_t>(lanes) * 4;
    std::vector<std::uint64_t> index(m * static_cast<std::size_t>(lanes));
    std::vector<std::uint16_t> weight(m * l4);
    int sets = 0, lastCount = 0;
    for (int x = 0; x < h.count;) {
        const int base = h.first[static_cast<std::size_t>(x)] - h.lo;
        int n = 0;
        while (n < lanes && x + n < h.count &&
               h.first[static_cast<std::size_t>(x + n)] - h.lo - base + h.taps[static_cast<std::size_t>(x + n)] <= 2 * lanes)
            ++n;
        if (n == 0) return p;  // taps wider than the window
        if (!p.out.empty() && SameBlock(h, p.out.back(), p.out.back() + lastCount, x, n, lanes)) {
            // The common case: this block repeats the one before it.
            p.out.push_back(x);
            p.base.push_back(base);
            p.set.push_back(p.set.back());
            lastCount = n;
            x += n;
            continue;
        }
        for (std::size_t j = 0; j < m; ++j)
            for (int l = 0; l < lanes; ++l) {
                const std::size_t o = static_cast<std::size_t>(x + l);
                const bool used = l < n && static_cast<int>(j) < h.taps[o];
                index[j * static_cast<std::size_t>(lanes) + static_cast<std::size_t>(l)] =
                    used ? static_cast<std::uint64_t>(h.first[o] - h.lo - base + static_cast<int>(j)) : 0;
                for (std::size_t c = 0; c < 4; ++c)
                    weight[j * l4 + static_cast<std::size_t>(l) * 4 + c] = used ? h.fixed[o * m + j] : std::uint16_t{0};
            }
        int found = -1;
        for (int k = sets - 1; k >= 0 && k >= sets - 4 && found < 0; --k)
            if (std::equal(index.begin(), index.end(), p.index.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(k) * index.size())) &&
                std::equal(weight.begin(), weight.end(), p.weight.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(k) * weight.size())))
                found = k;
        if (found < 0) {
            p.index.insert(p.index.end(), index.begin(), index.end());
            p.weight.insert(p.weight.end(), weight.begin(), weight.end());
            found = sets++;
        }
        p.out.push_back(x);
        p.base.push_back(base);
        p.set.push_back(found);
        lastCount = n;
        x += n;
    }
    p.tail = static_cast<int>(p.out.size());
    while (p.tail > 0 && p.out[static_cast<std::size_t>(p.tail - 1)] + lanes > h.count) --p.tail;
    FindPairs(h, lanes, p);
    p.usable = true;
    return p;
}

// The horizontal pass of the float path: groups of FloatLanes outputs, each
// reading its own columns; per tap the weight of every lane.
struct FloatPlan {
    int lanes = 0, groups = 0;
    int tail = 0;                // the first group that reaches past the last output
    std::vector<int> offset;     // groups x lanes: first column of the output, in floats from lo
    std::vector<float> weight;   // groups x maxTaps x lanes, and room to read a whole vector at the end
};

FloatPlan BuildFloatPlan(const AxisTaps& h, int lanes) {
    FloatPlan p;
    p.lanes = lanes;
    p.groups = (h.count + lanes - 1) / lanes;
    p.tail = h.count / lanes;
    const int m = h.maxTaps;
    p.offset.resize(static_cast<std::size_t>(p.groups) * lanes);
    p.weight.assign(static_cast<std::size_t>(p.groups) * m * lanes + 16, 0.0f);
    for (int g = 0; g < p.groups; ++g)
        for (int l = 0; l < lanes; ++l) {
            const int x = std::min(g * lanes + l, h.count - 1);
            p.offset[static_cast<std::size_t>(g) * lanes + l] = (h.first[static_cast<std::size_t>(x)] - h.lo) * 4;
            if (g * lanes + l >= h.count) continue;  // past the last output: weight 0
            for (int j = 0; j < m; ++j)
                p.weight[(static_cast<std::size_t>(g) * m + j) * lanes + l] = h.weights[static_cast<std::size_t>(x) * m + j];
        }
    return p;
}

// ---------------------------------------------------------------- the axes, kept

int VectorBytes(simd::Level level) {
    return level == simd::Level::Avx512 ? 64 : (level == simd::Level::Avx2 ? 32 : 16);
}

// One axis ready for the rows: its taps and, across, the plans of both
// horizontal passes for one vector width.
struct Axis {
    AxisTaps taps;
    IntPlan ip;    // across, when the weights allow the integers
    FloatPlan fp;  // across
};

struct AxisKey {
    int srcSize = 0, dstSize = 0, dstOffset = 0, count = 0;
    simd::Level level = simd::Level::Base;
    bool across = false;
    friend bool operator==(const AxisKey&, const AxisKey&) = default;
};

// A view drawn again at the same zoom, or every image of a batch scaled to
// the same size, asks for the same axes again: the last few made are kept
// (the taps cost two double divisions each, as much as the rows of a small
// drawing).
std::shared_ptr<const Axis> GetAxis(const AxisKey& key) {
    constexpr int Kept = 4;
    static std::mutex lock;
    static std::pair<AxisKey, std::shared_ptr<const Axis>> kept[Kept];
    static int next = 0;
    {
        const std::lock_guard<std::mutex> hold(lock);
        for (const auto& [k, axis] : kept)
            if (axis && k == key) return axis;
    }
    auto axis = std::make_shared<Axis>();
    axis->taps = BuildAxis(key.srcSize, key.dstSize, key.dstOffset, key.count, key.level);
    if (key.across) {
        const int n = VectorBytes(key.level);
        axis->fp = BuildFloatPlan(axis->taps, n / 16);
        if (axis->taps.shift >= 0) axis->ip = BuildIntPlan(axis->taps, n / 8);
    }
    const std::lock_guard<std::mutex> hold(lock);
    kept[next] = {key, axis};
    next = (next + 1) % Kept;
    return axis;
}

// ---------------------------------------------------------------- the job

enum class Sink { Store, BlendArgb, BlendRgb };

struct Job {
    const std::uint8_t* src = nullptr;  // ARGB32 rows
    std::size_t srcStride = 0;
    std::shared_ptr<const Axis> across, down;
    const AxisTaps* h = nullptr;
    const AxisTaps* v = nullptr;
    const IntPlan* ip = nullptr;
    const FloatPlan* fp = nullptr;
    simd::Level level = simd::Level::Base;
    bool intPath = false;
    int intShift = 0;
    int slots = 0;  // premultiplied rows kept while later rows need them; 0: made again per use
    Bitmap* target = nullptr;
    int x0 = 0, y0 = 0;
    Sink sink = Sink::Store;

    int Span() const { return h->hi - h->lo; }
    const std::uint8_t* SourceRow(int y) const {
        return src + static_cast<std::size_t>(y) * srcStride + static_cast<std::size_t>(h->lo) * 4;
    }
};

// What one job of rows works in. Columns past the span are zero and stay so:
// padded taps read them with weight 0.
struct Scratch {
    bool HasFloats() const { return col != nullptr; }
    std::unique_ptr<std::uint16_t[]> col16;  // (span + 2 lanes) x 4
    std::unique_ptr<float[]> col;            // (span + maxTaps) x 4
    int slots = 0;                           // rows the ring holds; 0: no ring
    std::unique_ptr<float[]> ring;           // slots x span x 4
    std::unique_ptr<int[]> ringRow;
    std::unique_ptr<std::uint32_t[]> out;    // count + lanes
};

// The float path's buffers; with ring set, also the ring of premultiplied
// rows when the rows are few enough to keep (without it every row is
// premultiplied as it is read, which needs nothing more).
void AddFloats(Scratch& s, const Job& job, bool ring) {
    const std::size_t span = static_cast<std::size_t>(job.Span());
    const std::size_t n = (span + static_cast<std::size_t>(job.h->maxTaps)) * 4;
    std::unique_ptr<float[]> col(new float[n]);
    std::fill_n(col.get() + span * 4, n - span * 4, 0.0f);
    if (ring && job.slots > 0) {
        s.ring.reset(new float[static_cast<std::size_t>(job.slots) * span * 4]);
        s.ringRow.reset(new int[static_cast<std::size_t>(job.slots)]);
        s.slots = job.slots;
    }
    s.col = std::move(col);  // last: HasFloats only once everything is there
}

// The buffers of the integer path and the output row; the float path's
// when floats is set or there is no integer path.
Scratch MakeScratch(const Job& job, bool floats, bool ring) {
    Scratch s;
    const std::size_t span = static_cast<std::size_t>(job.Span());
    if (job.intPath) {
        const std::size_t n = (span + 2 * static_cast<std::size_t>(job.ip->lanes)) * 4;
        s.col16.reset(new std::uint16_t[n]);
        std::fill_n(s.col16.get() + span * 4, n - span * 4, std::uint16_t{0});
    }
    s.out.reset(new std::uint32_t[static_cast<std::size_t>(job.h->count) + 64]);
    if (floats || !job.intPath) AddFloats(s, job, ring);
    return s;
}

// ---------------------------------------------------------------- kernels

template <int N>
ORV_SIMD_INLINE simd::I32<N> AlphaIndex() {
    simd::I32<N> m;
    for (int i = 0; i < N / 4; ++i) m[i] = i | 3;
    return m;
}

template <int N>
ORV_SIMD_INLINE simd::I32<N> AlphaLanes() {
    simd::I32<N> m;
    for (int i = 0; i < N / 4; ++i) m[i] = (i & 3) == 3 ? -1 : 0;
    return m;
}

// Part q (0..3) of the N / 4 pixels of a vector as one int per channel,
// FloatLanes pixels.
template <int N, int Q>
ORV_SIMD_INLINE simd::I32<N> Channels(const simd::U32<N>& pixels) {
    if constexpr (N == 16) {
        // Bytes, then words, interleaved with zeros.
        using B = simd::U8<16>;
        using W = simd::U16<16>;
        const B bytes = reinterpret_cast<B>(pixels), zb{};
        const W zw{};
        W words;
        if constexpr (Q < 2)
            words = reinterpret_cast<W>(__builtin_shufflevector(bytes, zb, 0, 16, 1, 16, 2, 16, 3, 16, 4, 16, 5, 16, 6, 16, 7, 16));
        else
            words = reinterpret_cast<W>(__builtin_shufflevector(bytes, zb, 8, 16, 9, 16, 10, 16, 11, 16, 12, 16, 13, 16, 14, 16, 15, 16));
        if constexpr (Q % 2 == 0)
            return reinterpret_cast<simd::I32<16>>(__builtin_shufflevector(words, zw, 0, 8, 1, 8, 2, 8, 3, 8));
        else
            return reinterpret_cast<simd::I32<16>>(__builtin_shufflevector(words, zw, 4, 8, 5, 8, 6, 8, 7, 8));
    } else {
        // Each pixel into its four lanes, then each lane its byte.
        simd::U32<N> index, shift;
        for (int i = 0; i < N / 4; ++i) {
            index[i] = static_cast<std::uint32_t>(Q * FloatLanes<N> + i / 4);
            shift[i] = static_cast<std::uint32_t>(8 * (i % 4));
        }
        return reinterpret_cast<simd::I32<N>>((__builtin_shuffle(pixels, index) >> shift) & 0xFFu);
    }
}

// Part q of the N / 4 pixels of a vector as premultiplied floats.
template <int N, int Q>
ORV_SIMD_INLINE simd::F32<N> Premultiplied(const simd::U32<N>& pixels) {
    using F = simd::F32<N>;
    const F v = __builtin_convertvector(Channels<N, Q>(pixels), F);
    const F a = __builtin_shuffle(v, AlphaIndex<N>());
    const F f = a * (1.0f / 255.0f);
    const F c = f * v;
    return AlphaLanes<N>() ? v : c;
}

inline void PremultipliedPixel(const std::uint8_t* p, float* out) {
    const float a = static_cast<float>(static_cast<int>(p[3]));
    const float f = a * (1.0f / 255.0f);
    out[0] = f * static_cast<float>(static_cast<int>(p[0]));
    out[1] = f * static_cast<float>(static_cast<int>(p[1]));
    out[2] = f * static_cast<float>(static_cast<int>(p[2]));
    out[3] = a;
}

template <int N>
ORV_SIMD_INLINE void PremultiplyRow(const std::uint8_t* src, int pixels, float* out) {
    using U = simd::U32<N>;
    constexpr int P = FloatLanes<N>;
    const int whole = pixels / (4 * P) * (4 * P);
    // An opaque row has f = 255 x (1 / 255) = 1 exactly, so its values are
    // the channels themselves: the multiplications can go.
    U all = U{} + 0xFFFFFFFFu;
    for (int i = 0; i < whole; i += 4 * P) all &= simd::Load<U>(src + 4 * i);
    bool opaque = true;
    for (int l = 0; l < N / 4; ++l) opaque = opaque && (all[l] >> 24) == 0xFF;
    for (int i = 0; i < whole; i += 4 * P) {
        const U block = simd::Load<U>(src + 4 * i);
        float* o = out + 4 * i;
        if (opaque) {
            using F = simd::F32<N>;
            simd::Store(o, __builtin_convertvector(Channels<N, 0>(block), F));
            simd::Store(o + N / 4, __builtin_convertvector(Channels<N, 1>(block), F));
            simd::Store(o + N / 2, __builtin_convertvector(Channels<N, 2>(block), F));
            simd::Store(o + 3 * N / 4, __builtin_convertvector(Channels<N, 3>(block), F));
        } else {
            simd::Store(o, Premultiplied<N, 0>(block));
            simd::Store(o + N / 4, Premultiplied<N, 1>(block));
            simd::Store(o + N / 2, Premultiplied<N, 2>(block));
            simd::Store(o + 3 * N / 4, Premultiplied<N, 3>(block));
        }
    }
    for (int i = whole; i < pixels; ++i) PremultipliedPixel(src + 4 * i, out + 4 * i);
}

// FloatLanes pixels of the summed row at the given float offsets (+ extra).
template <int N>
ORV_SIMD_INLINE simd::F32<N> Gather(const float* col, const int* offset, int extra) {
    using F4 = simd::F32<16>;
    if constexpr (N == 16) {
        return simd::Load<F4>(col + offset[0] + extra);
    } else if constexpr (N == 32) {
        const F4 a = simd::Load<F4>(col + offset[0] + extra), b = simd::Load<F4>(col + offset[1] + extra);
        return __builtin_shufflevector(a, b, 0, 1, 2, 3, 4, 5, 6, 7);
    } else {
        const F4 a = simd::Load<F4>(col + offset[0] + extra), b = simd::Load<F4>(col + offset[1] + extra);
        const F4 c = simd::Load<F4>(col + offset[2] + extra), d = simd::Load<F4>(col + offset[3] + extra);
        const simd::F32<32> ab = __builtin_shufflevector(a, b, 0, 1, 2, 3, 4, 5, 6, 7);
        const simd::F32<32> cd = __builtin_shufflevector(c, d, 0, 1, 2, 3, 4, 5, 6, 7);
        return __builtin_shufflevector(ab, cd, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    }
}

// Both taps of a two-tap group: each lane's two pixels are next to each other
// in the summed row, so one load per lane and a transpose give what two
// Gathers give.
template <int N>
ORV_SIMD_INLINE void Gather2(const float* col, const int* offset, simd::F32<N>& g0, simd::F32<N>& g1) {
    if constexpr (N == 16) {
        g0 = simd::Load<simd::F32<16>>(col + offset[0]);
        g1 = simd::Load<simd::F32<16>>(col + offset[0] + 4);
    } else if constexpr (N == 32) {
        const simd::F32<32> a = simd::Load<simd::F32<32>>(col + offset[0]), b = simd::Load<simd::F32<32>>(col + offset[1]);
        g0 = __builtin_shufflevector(a, b, 0, 1, 2, 3, 8, 9, 10, 11);
        g1 = __builtin_shufflevector(a, b, 4, 5, 6, 7, 12, 13, 14, 15);
    } else {
        using F8 = simd::F32<32>;
        const F8 a = simd::Load<F8>(col + offset[0]), b = simd::Load<F8>(col + offset[1]);
        const F8 c = simd::Load<F8>(col + offset[2]), d = simd::Load<F8>(col + offset[3]);
        const simd::F32<64> ab = __builtin_shufflevector(a, b, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
        const simd::F32<64> cd = __builtin_shufflevector(c, d, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
        g0 = __builtin_shufflevector(ab, cd, 0, 1, 2, 3, 8, 9, 10, 11, 16, 17, 18, 19, 24, 25, 26, 27);
        g1 = __builtin_shufflevector(ab, cd, 4, 5, 6, 7, 12, 13, 14, 15, 20, 21, 22, 23, 28, 29, 30, 31);
    }
}

// The alphas of four vectors of sums, one per pixel, in pixel order.
template <int N>
ORV_SIMD_INLINE simd::F32<N> Alphas4(const simd::F32<N>* acc) {
    if constexpr (N == 16) {
        return simd::F32<16>{acc[0][3], acc[1][3], acc[2][3], acc[3][3]};
    } else if constexpr (N == 32) {
        const simd::F32<16> lo = __builtin_shufflevector(acc[0], acc[1], 3, 7, 11, 15);
        const simd::F32<16> hi = __builtin_shufflevector(acc[2], acc[3], 3, 7, 11, 15);
        return __builtin_shufflevector(lo, hi, 0, 1, 2, 3, 4, 5, 6, 7);
    } else {
        const simd::F32<32> lo = __builtin_shufflevector(acc[0], acc[1], 3, 7, 11, 15, 19, 23, 27, 31);
        const simd::F32<32> hi = __builtin_shufflevector(acc[2], acc[3], 3, 7, 11, 15, 19, 23, 27, 31);
        return __builtin_shufflevector(lo, hi, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    }
}

// The lanes of vector Q of four taking, from the factors (one per pixel of
// the four, see Alphas4) followed by the alpha bytes, its pixels' factor in
// the colour lanes and its alpha in the alpha lane.
template <int N, int Q>
ORV_SIMD_INLINE simd::I32<N> FactorAndAlphaIndex() {
    simd::I32<N> m;
    for (int i = 0; i < N / 4; ++i) m[i] = Q * (N / 16) + i / 4 + ((i & 3) == 3 ? N / 4 : 0);
    return m;
}

// Vector Q of four (see StoreStraight4) as one int per channel.
template <int N, int Q>
ORV_SIMD_INLINE simd::I32<N> StraightOf4(const simd::F32<N>& acc, const simd::F32<N>& k, const simd::F32<N>& alpha) {
    using F = simd::F32<N>;
    const F ka = __builtin_shuffle(k, alpha, FactorAndAlphaIndex<N, Q>());
    const F s = simd::Max(simd::Min(acc * ka + 0.5f, F{} + 255.0f), F{});
    return __builtin_convertvector(AlphaLanes<N>() ? ka : s, simd::I32<N>);
}

// Two vectors of ints packed into 16-bit lanes (signed saturation, which
// leaves 0..255 alone), then two of those into bytes, 128 bits at a time as
// the instructions do. Assembly for the wider ones (see simd::Min).
template <int N>
ORV_SIMD_INLINE simd::I32<N> PackWords(const simd::I32<N>& a, const simd::I32<N>& b) {
    if constexpr (N == 16) {
        return reinterpret_cast<simd::I32<N>>(__builtin_ia32_packssdw128(a, b));
    } else {
        simd::I32<N> r;
        asm("vpackssdw %2, %1, %0" : "=v"(r) : "v"(a), "v"(b));
        return r;
    }
}
template <int N>
ORV_SIMD_INLINE simd::I32<N> PackBytes(const simd::I32<N>& a, const simd::I32<N>& b) {
    if constexpr (N == 16) {
        typedef short W __attribute__((vector_size(16)));
        return reinterpret_cast<simd::I32<N>>(
            __builtin_ia32_packuswb128(reinterpret_cast<W>(a), reinterpret_cast<W>(b)));
    } else {
        simd::I32<N> r;
        asm("vpackuswb %2, %1, %0" : "=v"(r) : "v"(a), "v"(b));
        return r;
    }
}

// After the packs, 128-bit part p holds pixel p of each vector in turn:
// back into pixel order.
template <int N>
ORV_SIMD_INLINE simd::I32<N> PackedPixelOrder() {
    constexpr int P = N / 16;  // pixels per vector
    simd::I32<N> m;
    for (int i = 0; i < N / 4; ++i) m[i] = 4 * (i % P) + i / P;
    return m;
}

// Four vectors of premultiplied sums (FloatLanes pixels each) as straight
// ARGB32 pixels, consecutive at out: per pixel the factor 255 / alpha (one
// division for the alphas of all four), the colour v x factor + 0.5 held to
// 0..255, alpha min(alpha + 0.5, 255), both truncated; a pixel whose alpha
// is below one half gets the factor 0, which makes its colour bytes 0, and
// the alpha 0.
template <int N>
ORV_SIMD_INLINE void StoreStraight4(const simd::F32<N>* acc, std::uint8_t* out) {
    using F = simd::F32<N>;
    const F a = Alphas4<N>(acc);
    const simd::I32<N> seen = a >= 0.5f;
    const F k = seen ? 255.0f / a : F{};
    const F alpha = seen ? simd::Min(a + 0.5f, F{} + 255.0f) : F{};
    const simd::I32<N> lo = PackWords<N>(StraightOf4<N, 0>(acc[0], k, alpha), StraightOf4<N, 1>(acc[1], k, alpha));
    const simd::I32<N> hi = PackWords<N>(StraightOf4<N, 2>(acc[2], k, alpha), StraightOf4<N, 3>(acc[3], k, alpha));
    simd::I32<N> pixels = PackBytes<N>(lo, hi);
    if constexpr (N > 16) pixels = __builtin_shuffle(pixels, PackedPixelOrder<N>());
    simd::Store(out, pixels);
}

// The source rows that the next output row of the job reads and this one
// does not: fetched into the cache while this row is summed, a line per row
// at each step, so that the next row does not wait for memory. (The next
// job's rows are another core's.)
struct Ahead {
    static constexpr int Max = 8;
    const std::uint8_t* rows[Max];
    int n = 0;
    Ahead(const Job& job, int r, int end) {
        if (r + 1 >= end) return;
        const std::size_t at = static_cast<std::size_t>(r);
        const int from = std::max(job.v->first[at] + job.v->taps[at], job.v->first[at + 1]);
        const int to = std::min(job.v->first[at + 1] + job.v->taps[at + 1], from + Max);
        for (int y = from; y < to; ++y) rows[n++] = job.SourceRow(y);
    }
    ORV_SIMD_INLINE void Fetch(std::size_t byte) const {
        for (int k = 0; k < n; ++k) __builtin_prefetch(rows[k] + byte);
    }
};

// The weights of tap j of a group, one per lane, on every channel of its lane.
template <int N>
ORV_SIMD_INLINE simd::F32<N> LaneWeights(const float* w) {
    using F = simd::F32<N>;
    if constexpr (N == 16) {
        return F{} + w[0];
    } else {
        simd::I32<N> index;
        for (int i = 0; i < N / 4; ++i) index[i] = i / 4;
        return __builtin_shuffle(simd::Load<F>(w), index);
    }
}

// The horizontal pass of the float path with M taps (0: as many as the plan
// has), FloatLanes outputs at a time, into out, or tail for the last group
// when it reaches past the last output.
template <int N, int M>
ORV_SIMD_INLINE void FloatAcross(const Job& job, const float* col, std::uint32_t* out, std::uint32_t* tail) {
    using F = simd::F32<N>;
    constexpr int P = FloatLanes<N>;
    const int m = M > 0 ? M : job.h->maxTaps;
    const FloatPlan& fp = *job.fp;
    const int* offsets = fp.offset.data();
    const float* weights = fp.weight.data();
    int g = 0;
    for (; g + 4 <= fp.tail; g += 4) {
        F acc[4] = {};
#pragma GCC unroll 4
        for (int q = 0; q < 4; ++q) {
            const int* offset = offsets + static_cast<std::size_t>(g + q) * P;
            const float* w = weights + static_cast<std::size_t>(g + q) * m * P;
            if constexpr (M == 2) {
                F g0, g1;
                Gather2<N>(col, offset, g0, g1);
                acc[q] = acc[q] + LaneWeights<N>(w) * g0;
                acc[q] = acc[q] + LaneWeights<N>(w + P) * g1;
            } else {
#pragma GCC unroll 8
                for (int j = 0; j < m; ++j) acc[q] = acc[q] + LaneWeights<N>(w + j * P) * Gather<N>(col, offset, 4 * j);
            }
        }
        StoreStraight4<N>(acc, reinterpret_cast<std::uint8_t*>(out + static_cast<std::size_t>(g) * P));
    }
    for (; g < fp.groups; ++g) {
        const int* offset = offsets + static_cast<std::size_t>(g) * P;
        const float* w = weights + static_cast<std::size_t>(g) * m * P;
        F acc{};
#pragma GCC unroll 8
        for (int j = 0; j < m; ++j) acc = acc + LaneWeights<N>(w + j * P) * Gather<N>(col, offset, 4 * j);
        // The last groups one at a time: made as four alike, one of them kept.
        const F four[4] = {acc, acc, acc, acc};
        std::uint32_t pixels[4 * P];
        StoreStraight4<N>(four, reinterpret_cast<std::uint8_t*>(pixels));
        std::memcpy((g < fp.tail ? out : tail) + static_cast<std::size_t>(g) * P, pixels, sizeof pixels / 4);
    }
}

// One output row on floats into out (tail for the last group, see FloatAcross).
template <int N>
ORV_SIMD_INLINE void FloatRow(const Job& job, Scratch& s, int r, const Ahead& ahead, std::uint32_t* out) {
    using F = simd::F32<N>;
    constexpr int P = FloatLanes<N>;
    const int span = job.Span();
    const int m = job.v->maxTaps;
    const int first = job.v->first[static_cast<std::size_t>(r)], taps = job.v->taps[static_cast<std::size_t>(r)];
    const float* wv = job.v->weights.data() + static_cast<std::size_t>(r) * m;
    float* col = s.col.get();
    if (s.slots > 0) {
        // The rows' premultiplied values, kept in a ring while later output rows need them.
        constexpr int MaxRows = 16;
        const float* rows[MaxRows];
        float weights[MaxRows];
        int n = 0;
        for (int k = 0; k < taps; ++k) {
            if (wv[k] == 0.0f) continue;
            const int sy = first + k, slot = sy % s.slots;
            float* p = s.ring.get() + static_cast<std::size_t>(slot) * span * 4;
            if (s.ringRow[slot] != sy) {
                PremultiplyRow<N>(job.SourceRow(sy), span, p);
                s.ringRow[slot] = sy;
            }
            rows[n] = p;
            weights[n++] = wv[k];
        }
        const int len = span * 4;
        int i = 0;
        if (n == 0) {
            std::fill_n(col, len, 0.0f);
            i = len;
        }
        constexpr int V = N / 4;  // floats per vector
        for (; i + 4 * V <= len; i += 4 * V) {
            F a0 = weights[0] * simd::Load<F>(rows[0] + i), a1 = weights[0] * simd::Load<F>(rows[0] + i + V);
            F a2 = weights[0] * simd::Load<F>(rows[0] + i + 2 * V), a3 = weights[0] * simd::Load<F>(rows[0] + i + 3 * V);
            for (int k = 1; k < n; ++k) {
                const float w = weights[k];
                const float* rk = rows[k] + i;
                a0 = a0 + w * simd::Load<F>(rk);
                a1 = a1 + w * simd::Load<F>(rk + V);
                a2 = a2 + w * simd::Load<F>(rk + 2 * V);
                a3 = a3 + w * simd::Load<F>(rk + 3 * V);
            }
            simd::Store(col + i, a0);
            simd::Store(col + i + V, a1);
            simd::Store(col + i + 2 * V, a2);
            simd::Store(col + i + 3 * V, a3);
            ahead.Fetch(static_cast<std::size_t>(i));  // a float per byte of the source
        }
        for (; i + V <= len; i += V) {
            F acc = weights[0] * simd::Load<F>(rows[0] + i);
            for (int k = 1; k < n; ++k) acc = acc + weights[k] * simd::Load<F>(rows[k] + i);
            simd::Store(col + i, acc);
        }
        for (; i < len; ++i) {
            float acc = weights[0] * rows[0][i];
            for (int k = 1; k < n; ++k) acc = acc + weights[k] * rows[k][i];
            col[i] = acc;
        }
    } else {
        // Many rows per output row, each used by few: premultiplied as they are read.
        int k0 = 0;
        while (k0 < taps && wv[k0] == 0.0f) ++k0;
        if (k0 == taps) {
            std::fill_n(col, span * 4, 0.0f);
        } else {
            const std::uint8_t* row0 = job.SourceRow(first + k0);
            int x = 0;
            for (; x + 4 * P <= span; x += 4 * P) {
                const simd::U32<N> b0 = simd::Load<simd::U32<N>>(row0 + 4 * x);
                F a0 = wv[k0] * Premultiplied<N, 0>(b0), a1 = wv[k0] * Premultiplied<N, 1>(b0);
                F a2 = wv[k0] * Premultiplied<N, 2>(b0), a3 = wv[k0] * Premultiplied<N, 3>(b0);
                for (int k = k0 + 1; k < taps; ++k) {
                    const float w = wv[k];
                    if (w == 0.0f) continue;
                    const simd::U32<N> b = simd::Load<simd::U32<N>>(job.SourceRow(first + k) + 4 * x);
                    a0 = a0 + w * Premultiplied<N, 0>(b);
                    a1 = a1 + w * Premultiplied<N, 1>(b);
                    a2 = a2 + w * Premultiplied<N, 2>(b);
                    a3 = a3 + w * Premultiplied<N, 3>(b);
                }
                float* o = col + 4 * x;
                simd::Store(o, a0);
                simd::Store(o + N / 4, a1);
                simd::Store(o + N / 2, a2);
                simd::Store(o + 3 * N / 4, a3);
                ahead.Fetch(static_cast<std::size_t>(4 * x));
            }
            for (; x < span; ++x) {
                float acc[4], p[4];
                PremultipliedPixel(row0 + 4 * x, p);
                for (int c = 0; c < 4; ++c) acc[c] = wv[k0] * p[c];
                for (int k = k0 + 1; k < taps; ++k) {
                    if (wv[k] == 0.0f) continue;
                    PremultipliedPixel(job.SourceRow(first + k) + 4 * x, p);
                    for (int c = 0; c < 4; ++c) acc[c] = acc[c] + wv[k] * p[c];
                }
                std::memcpy(col + 4 * x, acc, sizeof acc);
            }
        }
    }
    switch (job.h->maxTaps) {
        case 1: FloatAcross<N, 1>(job, col, out, s.out.get()); break;
        case 2: FloatAcross<N, 2>(job, col, out, s.out.get()); break;
        case 3: FloatAcross<N, 3>(job, col, out, s.out.get()); break;
        case 4: FloatAcross<N, 4>(job, col, out, s.out.get()); break;
        case 5: FloatAcross<N, 5>(job, col, out, s.out.get()); break;
        case 6: FloatAcross<N, 6>(job, col, out, s.out.get()); break;
        case 7: FloatAcross<N, 7>(job, col, out, s.out.get()); break;
        case 8: FloatAcross<N, 8>(job, col, out, s.out.get()); break;
        default: FloatAcross<N, 0>(job, col, out, s.out.get()); break;
    }
}

// Bytes interleaved with zeros: 16-bit lanes of the bytes from Offset on.
template <int Offset, int Zero, class V, std::size_t... I>
ORV_SIMD_INLINE auto Interleave(const V& bytes, std::index_sequence<I...>) {
    return __builtin_shufflevector(bytes, V{}, (I % 2 ? Zero : Offset + static_cast<int>(I / 2))...);
}

// N bytes at p as 16-bit lanes, the first half in lo, the second in hi.
// (Written so that the compiler finds its widening loads.)
template <int N>
ORV_SIMD_INLINE void Widen(const std::uint8_t* p, simd::U16<N>& lo, simd::U16<N>& hi) {
    using H = simd::U16<N>;
    if constexpr (N == 16) {
        const simd::U8<16> b = simd::Load<simd::U8<16>>(p);
        lo = reinterpret_cast<H>(Interleave<0, 16>(b, std::make_index_sequence<16>()));
        hi = reinterpret_cast<H>(Interleave<8, 16>(b, std::make_index_sequence<16>()));
    } else {
        using B = simd::U8<N / 2>;
        lo = reinterpret_cast<H>(Interleave<0, N / 2>(simd::Load<B>(p), std::make_index_sequence<N>()));
        hi = reinterpret_cast<H>(Interleave<0, N / 2>(simd::Load<B>(p + N / 2), std::make_index_sequence<N>()));
    }
}

// The vertical pass of the integer path with T taps: the rows' bytes times
// their weights into col, and the AND of every 16-bit lane read.
template <int N, int T>
ORV_SIMD_INLINE simd::U16<N> IntDown(const std::uint8_t* const* rows, const std::uint16_t* weights, std::uint16_t* col,
                                    int len, const Ahead& ahead) {
    using H = simd::U16<N>;
    H all = H{} + 0xFF;
    for (int i = 0; i + N <= len; i += N) {
        H lo, hi;
        Widen<N>(rows[0] + i, lo, hi);
        H acc0 = lo * weights[0], acc1 = hi * weights[0];
        all &= lo & hi;
#pragma GCC unroll 8
        for (int k = 1; k < T; ++k) {
            Widen<N>(rows[k] + i, lo, hi);
            acc0 += lo * weights[k];
            acc1 += hi * weights[k];
            all &= lo & hi;
        }
        simd::Store(col + i, acc0);
        simd::Store(col + i + N / 2, acc1);
        ahead.Fetch(static_cast<std::size_t>(i));
    }
    return all;
}

// The horizontal pass of the integer path with M taps: each block's window
// as two vectors, each tap's lanes picked from it, weighted and summed,
// rounded and shifted back to bytes. Blocks whose vector reaches past the
// last output go to tail instead of out.
template <int N, int M>
ORV_SIMD_INLINE void IntAcross(const IntPlan& ip, const std::uint16_t* col, int shift, std::uint32_t* out,
                               std::uint32_t* tail) {
    using H = simd::U16<N>;
    using B = simd::U8<N / 2>;
    using Q = U64<N>;
    constexpr int L = IntLanes<N>;
    const int* outs = ip.out.data();
    const int* bases = ip.base.data();
    const int* sets = ip.set.data();
    const std::uint64_t* indexes = ip.index.data();
    const std::uint16_t* weights = ip.weight.data();
    const std::uint16_t half = static_cast<std::uint16_t>(shift > 0 ? 1u << (shift - 1) : 0u);
    const H round = H{} + half;
    const int blocks = static_cast<int>(ip.out.size());
    for (int b = 0; b < blocks; ++b) {
        // A block whose outputs all halve is left to PairAcross (a block's
        // store also writes past its outputs, which the next block or
        // PairAcross then writes).
        const int end = b + 1 < blocks ? outs[b + 1] : outs[b] + L;
        if (outs[b] >= ip.pairFrom && end <= ip.pairTo) continue;
        const std::uint16_t* window = col + static_cast<std::size_t>(bases[b]) * 4;
        const Q t0 = simd::Load<Q>(window), t1 = simd::Load<Q>(window + 4 * L);
        const std::size_t set = static_cast<std::size_t>(sets[b]) * M * L;
        const std::uint64_t* index = indexes + set;
        const std::uint16_t* w = weights + set * 4;
        H acc = simd::Load<H>(w) * reinterpret_cast<H>(__builtin_shuffle(t0, t1, simd::Load<Q>(index)));
#pragma GCC unroll 8
        for (int j = 1; j < M; ++j)
            acc += simd::Load<H>(w + j * L * 4) * reinterpret_cast<H>(__builtin_shuffle(t0, t1, simd::Load<Q>(index + j * L)));
        acc = (acc + round) >> shift;
        simd::Store((b < ip.tail ? out : tail) + outs[b], __builtin_convertvector(acc, B));
    }
}

// The halving outputs of the integer path (see IntPlan), IntLanes at a
// time: output i of a vector takes the pixels 2i .. 2i + 3 from its first,
// which are the even and the odd pixels of the vectors loaded at the first
// and two pixels on. The same integer sums as IntAcross's, in another order.
template <int N>
ORV_SIMD_INLINE void PairAcross(const IntPlan& ip, const std::uint16_t* col, int shift, std::uint32_t* out) {
    using H = simd::U16<N>;
    using B = simd::U8<N / 2>;
    using Q = U64<N>;
    constexpr int L = IntLanes<N>;
    const std::uint16_t half = static_cast<std::uint16_t>(shift > 0 ? 1u << (shift - 1) : 0u);
    const H round = H{} + half;
    const H w0 = H{} + ip.pairWeight[0], w1 = H{} + ip.pairWeight[1];
    const H w2 = H{} + ip.pairWeight[2], w3 = H{} + ip.pairWeight[3];
    const std::uint16_t* p = col + static_cast<std::size_t>(ip.pairFirst) * 4;
    for (int x = ip.pairFrom; x < ip.pairTo; x += L, p += 8 * L) {
        const Q a = simd::Load<Q>(p), b = simd::Load<Q>(p + 4 * L);
        const Q c = simd::Load<Q>(p + 8), d = simd::Load<Q>(p + 8 + 4 * L);
        H even0, odd0, even2, odd2;
        if constexpr (N == 16) {
            even0 = reinterpret_cast<H>(__builtin_shufflevector(a, b, 0, 2));
            odd0 = reinterpret_cast<H>(__builtin_shufflevector(a, b, 1, 3));
            even2 = reinterpret_cast<H>(__builtin_shufflevector(c, d, 0, 2));
            odd2 = reinterpret_cast<H>(__builtin_shufflevector(c, d, 1, 3));
        } else if constexpr (N == 32) {
            even0 = reinterpret_cast<H>(__builtin_shufflevector(a, b, 0, 2, 4, 6));
            odd0 = reinterpret_cast<H>(__builtin_shufflevector(a, b, 1, 3, 5, 7));
            even2 = reinterpret_cast<H>(__builtin_shufflevector(c, d, 0, 2, 4, 6));
            odd2 = reinterpret_cast<H>(__builtin_shufflevector(c, d, 1, 3, 5, 7));
        } else {
            even0 = reinterpret_cast<H>(__builtin_shufflevector(a, b, 0, 2, 4, 6, 8, 10, 12, 14));
            odd0 = reinterpret_cast<H>(__builtin_shufflevector(a, b, 1, 3, 5, 7, 9, 11, 13, 15));
            even2 = reinterpret_cast<H>(__builtin_shufflevector(c, d, 0, 2, 4, 6, 8, 10, 12, 14));
            odd2 = reinterpret_cast<H>(__builtin_shufflevector(c, d, 1, 3, 5, 7, 9, 11, 13, 15));
        }
        const H acc = ((w0 * even0 + w1 * odd0 + w2 * even2 + w3 * odd2) + round) >> shift;
        simd::Store(out + x, __builtin_convertvector(acc, B));
    }
}

// One output row in integers into out (tail for the last blocks, see
// IntAcross); false, with nothing written, when a pixel it reads is not
// opaque.
template <int N>
ORV_SIMD_INLINE bool IntRow(const Job& job, Scratch& s, int r, const Ahead& ahead, std::uint32_t* out) {
    const int span = job.Span();
    const int m = job.v->maxTaps;
    const int first = job.v->first[static_cast<std::size_t>(r)], taps = job.v->taps[static_cast<std::size_t>(r)];
    const std::uint16_t* weights = job.v->fixed.data() + static_cast<std::size_t>(r) * m;
    constexpr int MaxRows = 8;
    const std::uint8_t* rows[MaxRows];
    for (int k = 0; k < taps; ++k) rows[k] = job.SourceRow(first + k);
    std::uint16_t* col = s.col16.get();
    const int len = span * 4;
    simd::U16<N> all;
    switch (taps) {
        case 1: all = IntDown<N, 1>(rows, weights, col, len, ahead); break;
        case 2: all = IntDown<N, 2>(rows, weights, col, len, ahead); break;
        case 3: all = IntDown<N, 3>(rows, weights, col, len, ahead); break;
        case 4: all = IntDown<N, 4>(rows, weights, col, len, ahead); break;
        case 5: all = IntDown<N, 5>(rows, weights, col, len, ahead); break;
        case 6: all = IntDown<N, 6>(rows, weights, col, len, ahead); break;
        case 7: all = IntDown<N, 7>(rows, weights, col, len, ahead); break;
        default: all = IntDown<N, 8>(rows, weights, col, len, ahead); break;
    }
    std::uint32_t alpha = 0xFF;
    for (int l = 3; l < N / 2; l += 4) alpha &= all[l];
    for (int i = len / N * N; i < len; ++i) {
        std::uint32_t acc = 0;
        for (int k = 0; k < taps; ++k) {
            acc += static_cast<std::uint32_t>(rows[k][i]) * weights[k];
            if ((i & 3) == 3) alpha &= rows[k][i];
        }
        col[i] = static_cast<std::uint16_t>(acc);
    }
    if (alpha != 0xFF) return false;
    const int shift = job.intShift;
    std::uint32_t* tail = s.out.get();
    switch (job.h->maxTaps) {
        case 1: IntAcross<N, 1>(*job.ip, col, shift, out, tail); break;
        case 2: IntAcross<N, 2>(*job.ip, col, shift, out, tail); break;
        case 3: IntAcross<N, 3>(*job.ip, col, shift, out, tail); break;
        case 4: IntAcross<N, 4>(*job.ip, col, shift, out, tail); break;
        case 5: IntAcross<N, 5>(*job.ip, col, shift, out, tail); break;
        case 6: IntAcross<N, 6>(*job.ip, col, shift, out, tail); break;
        case 7: IntAcross<N, 7>(*job.ip, col, shift, out, tail); break;
        default: IntAcross<N, 8>(*job.ip, col, shift, out, tail); break;
    }
    PairAcross<N>(*job.ip, col, shift, out);  // nothing when no outputs halve
    return true;
}

// Rows r0..r1-1, in integers while they are opaque (from the start when
// integers is set). Returns r1, or the first row that needs the floats when
// s has no float buffers.
template <int N>
ORV_SIMD_INLINE int Rows(const Job& job, Scratch& s, int r0, int r1, bool integers) {
    if (s.slots > 0) std::fill_n(s.ringRow.get(), s.slots, -1);
    Bitmap& target = *job.target;
    const int count = job.h->count;
    std::uint32_t* buffer = s.out.get();
    for (int r = r0; r < r1; ++r) {
        std::uint8_t* row = target.Bits() + static_cast<std::size_t>(job.y0 + r) * target.Stride();
        // A plain store goes straight into the target row, all but the last
        // vectors of the row, which reach past it.
        std::uint32_t* direct = job.sink == Sink::Store ? reinterpret_cast<std::uint32_t*>(row) + job.x0 : buffer;
        const Ahead ahead(job, r, r1);
        int from = static_cast<std::size_t>(job.ip->tail) < job.ip->out.size() ? job.ip->out[static_cast<std::size_t>(job.ip->tail)] : count;
        // A row that is not opaque needs the floats, and its neighbours most likely too.
        if (!integers || !IntRow<N>(job, s, r, ahead, direct)) {
            integers = false;
            if (!s.HasFloats()) return r;
            FloatRow<N>(job, s, r, ahead, direct);
            from = job.fp->tail * FloatLanes<N>;
        }
        switch (job.sink) {
            case Sink::Store:
                if (from < count) std::memcpy(direct + from, buffer + from, static_cast<std::size_t>(count - from) * 4);
                break;
            case Sink::BlendArgb:
                BlendRow(buffer, reinterpret_cast<std::uint32_t*>(row) + job.x0, count);
                break;
            case Sink::BlendRgb:
                BlendRowRgb(buffer, row + static_cast<std::size_t>(job.x0) * 3, count);
                break;
        }
    }
    return r1;
}

ORV_SIMD_TARGET_AVX512 int RowsAvx512(const Job& job, Scratch& s, int r0, int r1, bool integers) {
    return Rows<64>(job, s, r0, r1, integers);
}
ORV_SIMD_TARGET_AVX2 int RowsAvx2(const Job& job, Scratch& s, int r0, int r1, bool integers) {
    return Rows<32>(job, s, r0, r1, integers);
}
int RowsBase(const Job& job, Scratch& s, int r0, int r1, bool integers) { return Rows<16>(job, s, r0, r1, integers); }

int RowsAtLevel(const Job& job, Scratch& s, int r0, int r1, bool integers) {
    // The level the plans were made for, whose vector width they assume.
    switch (job.level) {
        case simd::Level::Avx512: return RowsAvx512(job, s, r0, r1, integers);
        case simd::Level::Avx2: return RowsAvx2(job, s, r0, r1, integers);
        default: return RowsBase(job, s, r0, r1, integers);
    }
}

// Rows per job: many small jobs, so that cores slowed by other work leave
// little for the rest to wait on, each still long enough that the source
// rows it shares with its neighbours at either end are few.
int Grain(int rows) {
    const int cores = MaxThreads() > 0 ? MaxThreads() : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    return std::max(8, rows / (16 * cores));
}


// Rows of image as ARGB32: its own bytes, or a converted copy.
struct Source {
    std::vector<std::uint32_t> converted;
    const std::uint8_t* bits = nullptr;
    std::size_t stride = 0;
};

Source ArgbSource(const Bitmap& image) {
    Source s;
    if (image.Format() == PixelFormat::Argb32) {
        s.bits = image.Bits();
        s.stride = static_cast<std::size_t>(image.Stride());
        return s;
    }
    const int w = image.Width(), h = image.Height();
    s.converted.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* p = image.Bits() + static_cast<std::size_t>(y) * image.Stride();
        std::uint32_t* out = s.converted.data() + static_cast<std::size_t>(y) * w;
        for (int x = 0; x < w; ++x, p += 3)
            out[x] = 0xFF000000u | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
    }
    s.bits = reinterpret_cast<const std::uint8_t*>(s.converted.data());
    s.stride = static_cast<std::size_t>(w) * 4;
    return s;
}

// Resamples the part area of dest, row by row into the sink. When mustFinish
// is set nothing may fail once target is written: the jobs' memory comes
// from a block taken first when their own cannot be had, and rows that a
// failed hand-out leaves undone are made on this thread.
void Resample(const Bitmap& image, const Rect& dest, const Rect& area, Bitmap& target, Sink sink, bool mustFinish) {
    const Source source = ArgbSource(image);
    Job job;
    job.src = source.bits;
    job.srcStride = source.stride;
    job.level = simd::Current();
    job.across = GetAxis(AxisKey{image.Width(), dest.Width, area.X - dest.X, area.Width, job.level, true});
    job.down = GetAxis(AxisKey{image.Height(), dest.Height, area.Y - dest.Y, area.Height, job.level, false});
    job.h = &job.across->taps;
    job.v = &job.down->taps;
    job.ip = &job.across->ip;
    job.fp = &job.across->fp;
    if (job.h->shift >= 0 && job.v->shift >= 0 && job.h->shift + job.v->shift <= MaxShift && job.v->maxTaps <= 8 &&
        job.ip->usable) {
        job.intPath = true;
        job.intShift = job.h->shift + job.v->shift;
    }
    job.slots = job.v->maxTaps <= 16 ? job.v->maxTaps : 0;
    job.target = &target;
    job.x0 = area.X;
    job.y0 = area.Y;
    job.sink = sink;

    // Every buffer a job needs (the float path without its ring), for the
    // job that cannot have its own: small enough to cost next to nothing.
    Scratch reserve = MakeScratch(job, true, false);
    std::mutex reserveInUse;
    auto body = [&](int r0, int r1) {
        std::unique_lock<std::mutex> lock(reserveInUse, std::try_to_lock);
        Scratch own;
        Scratch* s = &reserve;
        if (!lock.owns_lock() || job.slots > 0) {
            // Its own, with the ring; the float buffers once a row needs them.
            try {
                own = MakeScratch(job, false, true);
                s = &own;
                if (lock.owns_lock()) lock.unlock();
            } catch (const std::bad_alloc&) {
                if (!lock.owns_lock()) lock.lock();
            }
        }
        bool integers = job.intPath;
        for (int r = r0; r < r1; integers = false) {
            r = RowsAtLevel(job, *s, r, r1, integers);
            if (r == r1) break;
            try {
                AddFloats(*s, job, true);
            } catch (const std::bad_alloc&) {
                lock.lock();
                s = &reserve;
            }
        }
    };
    if (!mustFinish) {
        ParallelRows(area.Height, body, Grain(area.Height));
        return;
    }
    try {
        ParallelRows(area.Height, body, Grain(area.Height));
    } catch (const std::exception&) {
        body(0, area.Height);  // every row again: the stores give the same bytes
    }
}

}  // namespace

void DrawStretched(const Bitmap& image, const Rect& dest, const Rect& area, Bitmap& target) {
    if (area.Width <= 0 || area.Height <= 0 || image.Width() <= 0 || image.Height() <= 0) return;
    Resample(image, dest, area, target, target.Format() == PixelFormat::Argb32 ? Sink::BlendArgb : Sink::BlendRgb, false);
}

void ResampleInto(const Bitmap& image, Bitmap& target) {
    const int w = target.Width(), h = target.Height();
    if (w <= 0 || h <= 0 || image.Width() <= 0 || image.Height() <= 0 || target.Format() != PixelFormat::Argb32) return;
    if (w == image.Width() && h == image.Height()) {
        // Drawn at its own size over transparent pixels the image stays as it
        // is, except that a see-through pixel stays 0.
        const Source source = ArgbSource(image);
        std::uint8_t* bits = target.Bits();
        auto copy = [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y) {
                const auto* in = reinterpret_cast<const std::uint32_t*>(source.bits + static_cast<std::size_t>(y) * source.stride);
                auto* out = reinterpret_cast<std::uint32_t*>(bits + static_cast<std::size_t>(y) * target.Stride());
                for (int x = 0; x < w; ++x) out[x] = in[x] >> 24 ? in[x] : 0u;
            }
        };
        try {
            ParallelRows(h, copy, 64);
        } catch (const std::exception&) {
            copy(0, h);
        }
        return;
    }
    Resample(image, Rect{0, 0, w, h}, Rect{0, 0, w, h}, target, Sink::Store, true);
}

}  // namespace orv::img
