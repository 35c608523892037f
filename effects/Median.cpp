#include "effects/Median.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/crt/Simd.h"
#include "platform/imaging/Parallel.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orv::fx {

namespace {

// ---------------------------------------------------------------- selection networks
//
// Small windows take the median by comparisons alone: min and max of whole
// vectors of bytes, each byte one channel of one pixel, so one comparison
// serves a vector's worth of pixels and all four channels (alpha is carried
// along and overwritten). The networks are built when the program is
// compiled, from three facts:
//
// - Each window row is sorted once (the n values at column offsets -r..r)
//   and then serves the 2r + 1 output rows whose windows hold it.
// - Output rows are taken in tiles: the outputs of a tile share the window
//   rows they all hold, so those are merged once for the whole tile, then
//   for each half the rows that half shares, and so on down to each output.
// - Index k of the union of a long ascending run a and a short one b is
//   min(a[k], max(a[k - 1], b[0]), ..., max(a[k - m], b[m - 1])), m = |b|:
//   the first i values of b and the first k + 1 - i of a are k + 1 values,
//   so their largest is at least the k-th smallest of the union, and for i
//   the number of b's values among the k + 1 smallest they are exactly
//   those, so their largest is it. The last window row of each output is
//   brought in this way.
//
// The merges are Batcher's odd-even merges, which hold for runs of any
// lengths. Only the comparisons an output depends on are kept (the merges
// are full, the medians need a few ranks of them), and values share slots
// once they are dead, so the network fits in few registers.

// One comparison: slot Out becomes the smaller (or the larger) of slots A and B.
struct Comparison {
    std::uint16_t Out = 0, A = 0, B = 0;
    bool Larger = false;
};

// An ascending run of values, by number.
using Run = std::vector<int>;

// A network under construction: the inputs are values 0..inputs-1, each
// comparison adds the next value.
class NetworkBuilder {
public:
    constexpr explicit NetworkBuilder(int inputs) : m_inputs(inputs) {}

    constexpr int Min(int a, int b) { return Add(a, b, false); }
    constexpr int Max(int a, int b) { return Add(a, b, true); }

    // Batcher's odd-even merge: the even-indexed and the odd-indexed values
    // of both runs merged apart, then one compare-exchange per neighbouring
    // pair.
    constexpr Run Merge(const Run& a, const Run& b) {
        if (a.empty()) return b;
        if (b.empty()) return a;
        if (a.size() == 1 && b.size() == 1) {
            const int lo = Min(a[0], b[0]);
            const int hi = Max(a[0], b[0]);
            return Run{lo, hi};
        }
        Run aEven, aOdd, bEven, bOdd;
        for (std::size_t i = 0; i < a.size(); ++i) (i % 2 ? aOdd : aEven).push_back(a[i]);
        for (std::size_t i = 0; i < b.size(); ++i) (i % 2 ? bOdd : bEven).push_back(b[i]);
        const Run even = Merge(aEven, bEven);
        const Run odd = Merge(aOdd, bOdd);
        Run out{even[0]};
        const std::size_t pairs = std::min(odd.size(), even.size() - 1);
        for (std::size_t i = 0; i < pairs; ++i) {
            const int lo = Min(odd[i], even[i + 1]);
            const int hi = Max(odd[i], even[i + 1]);
            out.push_back(lo);
            out.push_back(hi);
        }
        for (std::size_t i = pairs; i < odd.size(); ++i) out.push_back(odd[i]);
        for (std::size_t i = pairs + 1; i < even.size(); ++i) out.push_back(even[i]);
        return out;
    }

    // Merge sort of any values.
    constexpr Run Sort(const Run& v) {
        if (v.size() <= 1) return v;
        const std::size_t half = v.size() / 2;
        const Run low = Sort(Run(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(half)));
        const Run high = Sort(Run(v.begin() + static_cast<std::ptrdiff_t>(half), v.end()));
        return Merge(low, high);
    }

    // All runs merged into one, the two shortest first.
    constexpr Run MergeAll(std::vector<Run> runs) {
        while (runs.size() > 1) {
            std::size_t first = 0, second = 1;
            if (runs[second].size() < runs[first].size()) std::swap(first, second);
            for (std::size_t i = 2; i < runs.size(); ++i) {
                if (runs[i].size() < runs[first].size()) {
                    second = first;
                    first = i;
                } else if (runs[i].size() < runs[second].size()) {
                    second = i;
                }
            }
            const Run merged = Merge(runs[first], runs[second]);
            std::vector<Run> rest;
            for (std::size_t i = 0; i < runs.size(); ++i)
                if (i != first && i != second) rest.push_back(runs[i]);
            rest.push_back(merged);
            runs = rest;
        }
        Run out;
        if (!runs.empty()) out = runs[0];
        return out;
    }

    // Index k of the union of the runs a and b (a holds index k, and b is at
    // most k long), as min over i of max(a[k - i], b[i - 1]).
    constexpr int Select(const Run& a, const Run& b, int k) {
        int best = a[static_cast<std::size_t>(k)];
        for (int i = 1; i <= static_cast<int>(b.size()); ++i)
            best = Min(best, Max(a[static_cast<std::size_t>(k - i)], b[static_cast<std::size_t>(i - 1)]));
        return best;
    }

    // The comparisons the outputs depend on, in order, with slots: the inputs
    // start in slots 0..inputs-1, and a slot is reused once its value is dead.
    struct Compiled {
        std::vector<Comparison> Steps;
        std::vector<int> Outputs;  // slots
        int Slots = 0;
    };
    constexpr Compiled Compile(const Run& outputs) const {
        const int values = m_inputs + static_cast<int>(m_nodes.size());
        std::vector<bool> needed(static_cast<std::size_t>(values), false);
        for (const int v : outputs) needed[static_cast<std::size_t>(v)] = true;
        for (int v = values - 1; v >= m_inputs; --v) {
            if (!needed[static_cast<std::size_t>(v)]) continue;
            const Node& node = m_nodes[static_cast<std::size_t>(v - m_inputs)];
            needed[static_cast<std::size_t>(node.A)] = needed[static_cast<std::size_t>(node.B)] = true;
        }
        constexpr int Forever = 1 << 30;
        std::vector<int> lastUse(static_cast<std::size_t>(values), -1);
        for (int v = m_inputs; v < values; ++v) {
            if (!needed[static_cast<std::size_t>(v)]) continue;
            const Node& node = m_nodes[static_cast<std::size_t>(v - m_inputs)];
            lastUse[static_cast<std::size_t>(node.A)] = lastUse[static_cast<std::size_t>(node.B)] = v;
        }
        for (const int v : outputs) lastUse[static_cast<std::size_t>(v)] = Forever;
        Compiled c;
        std::vector<int> slot(static_cast<std::size_t>(values), -1), free;
        c.Slots = m_inputs;
        for (int v = 0; v < m_inputs; ++v) {
            slot[static_cast<std::size_t>(v)] = v;
            if (lastUse[static_cast<std::size_t>(v)] < 0) free.push_back(v);
        }
        for (int v = m_inputs; v < values; ++v) {
            if (!needed[static_cast<std::size_t>(v)]) continue;
            const Node& node = m_nodes[static_cast<std::size_t>(v - m_inputs)];
            const int a = slot[static_cast<std::size_t>(node.A)], b = slot[static_cast<std::size_t>(node.B)];
            if (lastUse[static_cast<std::size_t>(node.A)] == v) free.push_back(a);
            if (lastUse[static_cast<std::size_t>(node.B)] == v && b != a) free.push_back(b);
            int out = c.Slots;
            if (!free.empty()) {
                out = free.back();
                free.pop_back();
            } else {
                ++c.Slots;
            }
            slot[static_cast<std::size_t>(v)] = out;
            c.Steps.push_back(Comparison{static_cast<std::uint16_t>(out), static_cast<std::uint16_t>(a),
                                         static_cast<std::uint16_t>(b), node.Larger});
        }
        for (const int v : outputs) c.Outputs.push_back(slot[static_cast<std::size_t>(v)]);
        return c;
    }

private:
    struct Node {
        int A, B;
        bool Larger;
    };
    constexpr int Add(int a, int b, bool larger) {
        m_nodes.push_back(Node{a, b, larger});
        return m_inputs + static_cast<int>(m_nodes.size()) - 1;
    }

    int m_inputs;
    std::vector<Node> m_nodes;
};

// The sort of one window row: n = 2r + 1 inputs, the n outputs ascending.
constexpr NetworkBuilder::Compiled RowSortNetwork(int r) {
    NetworkBuilder b(2 * r + 1);
    Run row;
    for (int i = 0; i < 2 * r + 1; ++i) row.push_back(i);
    return b.Compile(b.Sort(row));
}

// The outputs first..last - 1 of a tile of t output rows, given the merged
// run of the window rows that the enclosing group shares (rows lo..hi).
// Window rows are numbered from the first output's row - r; input
// row * n + j is index j of sorted row `row`.
constexpr void TileGroup(NetworkBuilder& b, int r, int first, int last, const Run& shared, int lo, int hi,
                         Run& outputs) {
    const int n = 2 * r + 1, k = n * n / 2;
    // The rows every output of first..last - 1 reads: those of its last
    // output's window that its first output's also holds.
    const int groupLo = last - 1, groupHi = first + 2 * r;
    std::vector<Run> fresh;
    for (int row = groupLo; row <= groupHi; ++row) {
        if (row >= lo && row <= hi) continue;
        Run values;
        for (int j = 0; j < n; ++j) values.push_back(row * n + j);
        fresh.push_back(values);
    }
    if (last - first == 1 && fresh.size() == 1 && !shared.empty()) {
        outputs.push_back(b.Select(shared, fresh[0], k));
        return;
    }
    const Run added = b.MergeAll(fresh);
    Run merged = added;  // (no conditional operator on vectors: GCC 12 mis-evaluates it in constant expressions)
    if (!shared.empty()) merged = b.Merge(shared, added);
    if (last - first == 1) {
        outputs.push_back(merged[static_cast<std::size_t>(k)]);
        return;
    }
    const int middle = (first + last) / 2;
    TileGroup(b, r, first, middle, merged, groupLo, groupHi, outputs);
    TileGroup(b, r, middle, last, merged, groupLo, groupHi, outputs);
}

// The medians of t consecutive output rows from their 2r + t sorted window rows.
constexpr NetworkBuilder::Compiled TileNetwork(int r, int t) {
    NetworkBuilder b((2 * r + t) * (2 * r + 1));
    Run outputs;
    TileGroup(b, r, 0, t, Run{}, 1, 0, outputs);
    return b.Compile(outputs);
}

constexpr NetworkBuilder::Compiled MakeNetwork(int r, int tile) {
    if (tile == 0) return RowSortNetwork(r);
    return TileNetwork(r, tile);
}

// A network as constants: the row sort of radius R (Tile 0) or its tile
// network. It is built twice when compiled: once for its length, once to
// copy it out.
template <std::size_t StepCount, std::size_t OutputCount>
struct FixedNetwork {
    std::array<Comparison, StepCount> Steps{};
    std::array<int, OutputCount> Outputs{};
    int Slots = 0;
};

template <int R, int Tile>
struct Network {
    static constexpr std::size_t StepCount = MakeNetwork(R, Tile).Steps.size();
    static constexpr std::size_t OutputCount = Tile == 0 ? 2 * R + 1 : Tile;
    static constexpr FixedNetwork<StepCount, OutputCount> Fixed = [] {
        FixedNetwork<StepCount, OutputCount> fixed;
        const NetworkBuilder::Compiled c = MakeNetwork(R, Tile);
        for (std::size_t i = 0; i < StepCount; ++i) fixed.Steps[i] = c.Steps[i];
        for (std::size_t i = 0; i < OutputCount; ++i) fixed.Outputs[i] = c.Outputs[i];
        fixed.Slots = c.Slots;
        return fixed;
    }();
    static constexpr int Slots = Fixed.Slots;
    static constexpr const std::array<Comparison, StepCount>& Steps = Fixed.Steps;
    static constexpr const std::array<int, OutputCount>& Outputs = Fixed.Outputs;
};

// 64 values of 0 or 1 at once, one per bit: the smaller is the and, the
// larger the or. A network that selects the median of every window of
// zeros and ones selects it of every window.
struct Bits {
    std::uint64_t Word = 0;
};
inline Bits Smaller(Bits a, Bits b) { return Bits{a.Word & b.Word}; }
inline Bits Larger(Bits a, Bits b) { return Bits{a.Word | b.Word}; }
template <class V>
ORV_SIMD_INLINE V Smaller(const V& a, const V& b) {
    return simd::Min(a, b);
}
template <class V>
ORV_SIMD_INLINE V Larger(const V& a, const V& b) {
    return simd::Max(a, b);
}

template <class Net, std::size_t I, class V>
ORV_SIMD_INLINE void Compare(V* slot) {
    constexpr Comparison c = Net::Steps[I];
    if constexpr (c.Larger)
        slot[c.Out] = Larger(slot[c.A], slot[c.B]);
    else
        slot[c.Out] = Smaller(slot[c.A], slot[c.B]);
}

template <class Net, class V, std::size_t... I>
ORV_SIMD_INLINE void Evaluate(V* slot, std::index_sequence<I...>) {
    (Compare<Net, I>(slot), ...);
}

// Runs the network on its inputs in slot[0..]; the results are in slot[Outputs[i]].
template <class Net, class V>
ORV_SIMD_INLINE void Evaluate(V* slot) {
    Evaluate<Net>(slot, std::make_index_sequence<Net::StepCount>{});
}

// ---------------------------------------------------------------- the network pass
//
// Output rows are taken a tile at a time across the whole width, so the
// source and target rows are read and written in memory order, which the
// memory system streams best. For each vector of pixels the tile's window
// rows are loaded at the n column offsets and sorted, and the tile network
// gives the tile's medians; everything stays in registers. The columns near
// the left and right edges read a copy of their rows with the end pixels
// repeated.

// Output rows per tile, by radius (0: no network: from 11 x 11 on the
// histograms). More rows share more of their merges, up to the point where
// the values no longer fit the registers; past 9 x 9 the networks would
// still be faster than the histograms, but their code grows too large.
constexpr int NetworkTile(std::int64_t r) { return r == 1 ? 8 : r == 2 ? 4 : r == 3 ? 8 : r == 4 ? 4 : 0; }

// Bytes of the rows of a tile ahead that are fetched while a vector is computed.
constexpr std::size_t PrefetchBytes = 256;

template <int R>
struct TileShape {
    static constexpr int T = NetworkTile(R), n = 2 * R + 1, Rows = 2 * R + T;
};

struct NetworkPass {
    const SourceImage* Src;
    Pixel* Dst;
};

// Loads the n values of a window row for one vector of pixels (row points
// at the pixel r columns left of the first) and sorts them into slot[0..n-1].
template <int N, int R, std::size_t... D>
ORV_SIMD_INLINE void SortedRow(simd::U8<N>* slot, const std::uint8_t* row, std::index_sequence<D...>) {
    using V = simd::U8<N>;
    using Sort = Network<R, 0>;
    V s[Sort::Slots];
    ((s[D] = simd::Load<V>(row + 4 * D)), ...);
    Evaluate<Sort>(s);
    ((slot[D] = s[Sort::Outputs[D]]), ...);
}

// Stores a median vector, opaque, whole or its first `bytes` bytes; to no
// row when out is null (a row below the image).
template <int N>
ORV_SIMD_INLINE void StoreMedian(std::uint8_t* out, const simd::U8<N>& median, std::size_t bytes) {
    using V = simd::U8<N>;
    if (!out) return;
    const V opaque = median | reinterpret_cast<V>(simd::U32<N>{} + AlphaMask);
    if (bytes == N) {
        simd::Store(out, opaque);
    } else {
        std::uint8_t part[N];
        simd::Store(part, opaque);
        std::memcpy(out, part, bytes);
    }
}

// The tile's medians for the vector of pixels at byte `at` of the rows:
// rows[i] is window row i (of 2r + t, from the first output's row - r), out[o]
// output row o.
template <int N, int R, std::size_t... I, std::size_t... O>
ORV_SIMD_INLINE void TileVector(const std::uint8_t* const* rows, std::uint8_t* const* out, std::size_t at,
                                std::size_t bytes, std::index_sequence<I...>, std::index_sequence<O...>) {
    using V = simd::U8<N>;
    using Tile = Network<R, TileShape<R>::T>;
    V slot[Tile::Slots];
    (SortedRow<N, R>(slot + I * TileShape<R>::n, rows[I] + at, std::make_index_sequence<TileShape<R>::n>{}), ...);
    Evaluate<Tile>(slot);
    (StoreMedian<N>(out[O] ? out[O] + at : nullptr, slot[Tile::Outputs[O]], bytes), ...);
}

// Pixels of a copy of a window row for the columns near an edge: the
// columns of up to two vectors and their r neighbours on each side.
template <int N, int R>
constexpr int EdgeRowPixels = 2 * (N / 4) + 2 * R;

// Tiles t0..t1-1 (tile k holds output rows k*T..k*T+T-1). Each tile's row
// runs in segments: the columns whose vectors read their windows in place,
// and on each side the columns that read copies of the rows with the border
// rule applied (at most two vectors at a time). The network is written out
// once, in the one loop that all segments share.
template <int N, int R>
ORV_SIMD_INLINE void MedianTiles(const NetworkPass& pass, int t0, int t1) {
    using Shape = TileShape<R>;
    constexpr int P = N / 4;  // pixels per vector
    const SourceImage& src = *pass.Src;
    const int w = src.Width, h = src.Height;
    auto* dst = reinterpret_cast<std::uint8_t*>(pass.Dst);
    Pixel copies[Shape::Rows * EdgeRowPixels<N, R>];
    // Columns left..inner-1 read in place: whole vectors whose windows lie
    // inside the image.
    const int innerVectors = w - 2 * R >= P ? (w - 2 * R) / P : 0;
    const int left = innerVectors > 0 ? R : std::min(w, P), inner = left + innerVectors * P;
    for (int tile = t0; tile < t1; ++tile) {
        const int y = tile * Shape::T;
        const Pixel* source[Shape::Rows + Shape::T];  // the window rows, then the next tile's new rows
        for (int i = 0; i < Shape::Rows + Shape::T; ++i)
            source[i] = src.Pixels + Offset(0, ClampIndex(y - R + i, h), w);
        for (int x0 = 0; x0 < w;) {
            const bool inPlace = x0 == left && innerVectors > 0;
            const int x1 = inPlace ? inner : x0 < left ? left : std::min(w, x0 + 2 * P);
            const std::uint8_t* rows[Shape::Rows];
            for (int i = 0; i < Shape::Rows; ++i) {
                const Pixel* row = source[i] + (x0 - R);
                if (!inPlace) {
                    Pixel* copy = copies + i * EdgeRowPixels<N, R>;
                    for (int k = 0; k < x1 - x0 + 2 * R; ++k) copy[k] = source[i][ClampIndex(x0 - R + k, w)];
                    row = copy;
                }
                rows[i] = reinterpret_cast<const std::uint8_t*>(row);
            }
            std::uint8_t* out[Shape::T];
            const std::uint8_t* ahead[Shape::T];
            for (int o = 0; o < Shape::T; ++o) {
                out[o] = y + o < h ? dst + Offset(x0, y + o, w) * 4 : nullptr;
                ahead[o] = reinterpret_cast<const std::uint8_t*>(source[Shape::Rows + o] + x0);
            }
            const std::size_t bytes = static_cast<std::size_t>(x1 - x0) * 4;
            for (std::size_t at = 0; at < bytes; at += N) {
                if (inPlace)
                    for (int o = 0; o < Shape::T; ++o) __builtin_prefetch(ahead[o] + at + PrefetchBytes);
                TileVector<N, R>(rows, out, at, std::min<std::size_t>(N, bytes - at),
                                 std::make_index_sequence<Shape::Rows>{}, std::make_index_sequence<Shape::T>{});
            }
            x0 = x1;
        }
    }
}

template <int N>
ORV_SIMD_INLINE void MedianTiles1(const NetworkPass& pass, int t0, int t1) {
    MedianTiles<N, 1>(pass, t0, t1);
}
template <int N>
ORV_SIMD_INLINE void MedianTiles2(const NetworkPass& pass, int t0, int t1) {
    MedianTiles<N, 2>(pass, t0, t1);
}
template <int N>
ORV_SIMD_INLINE void MedianTiles3(const NetworkPass& pass, int t0, int t1) {
    MedianTiles<N, 3>(pass, t0, t1);
}
template <int N>
ORV_SIMD_INLINE void MedianTiles4(const NetworkPass& pass, int t0, int t1) {
    MedianTiles<N, 4>(pass, t0, t1);
}
ORV_SIMD_ENTRIES(MedianTiles1, (const NetworkPass& pass, int t0, int t1), (pass, t0, t1))
ORV_SIMD_ENTRIES(MedianTiles2, (const NetworkPass& pass, int t0, int t1), (pass, t0, t1))
ORV_SIMD_ENTRIES(MedianTiles3, (const NetworkPass& pass, int t0, int t1), (pass, t0, t1))
ORV_SIMD_ENTRIES(MedianTiles4, (const NetworkPass& pass, int t0, int t1), (pass, t0, t1))

// The network's median of one output of a tile on 0/1 windows, through the
// same row sorts and tile network as the images.
template <int R>
std::uint64_t NetworkBits(int output, const std::uint64_t* window) {
    using Shape = TileShape<R>;
    using Sort = Network<R, 0>;
    using Tile = Network<R, Shape::T>;
    Bits tile[Tile::Slots];
    for (int row = 0; row < Shape::Rows; ++row) {
        Bits sort[Sort::Slots];
        const int windowRow = row - output;
        for (int j = 0; j < Shape::n; ++j)
            sort[j].Word = windowRow >= 0 && windowRow < Shape::n ? window[windowRow * Shape::n + j] : 0;
        Evaluate<Sort>(sort);
        for (int j = 0; j < Shape::n; ++j) tile[row * Shape::n + j] = sort[Sort::Outputs[static_cast<std::size_t>(j)]];
    }
    Evaluate<Tile>(tile);
    return tile[Tile::Outputs[static_cast<std::size_t>(output)]].Word;
}

}  // namespace

int MedianNetworkTile(std::int64_t r) { return NetworkTile(r); }

std::uint64_t MedianNetworkBits(int r, int output, const std::uint64_t* window) {
    switch (r) {
        case 1: return NetworkBits<1>(output, window);
        case 2: return NetworkBits<2>(output, window);
        case 3: return NetworkBits<3>(output, window);
        case 4: return NetworkBits<4>(output, window);

        default: return 0;
    }
}

void MedianNetwork(const SourceImage& src, Pixel* dst, int r) {
    const int t = NetworkTile(r);
    if (t == 0 || src.Width <= 0 || src.Height <= 0) return;
    const NetworkPass pass{&src, dst};
    img::ParallelRows((src.Height + t - 1) / t, [&](int t0, int t1) {
        switch (r) {
            case 1: MedianTiles1Dispatch(pass, t0, t1); break;
            case 2: MedianTiles2Dispatch(pass, t0, t1); break;
            case 3: MedianTiles3Dispatch(pass, t0, t1); break;
            case 4: MedianTiles4Dispatch(pass, t0, t1); break;

            default: break;
        }
    }, 2);
}

void Median3x3(const SourceImage& src, Pixel* dst) { MedianNetwork(src, dst, 1); }

// ---------------------------------------------------------------- sliding histograms

namespace {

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
// shifted adds, one compare, the first set bit. (Written with the SSE2
// intrinsics for the byte mask: the same steps in portable vectors count
// the bins with a longer chain of shuffles, and the next step's addresses
// wait on it; the whole pass took a fifth longer.)
ORV_SIMD_INLINE int FirstPast(const std::uint16_t* counts, std::uint16_t limit, std::uint16_t& below) {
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

// acc += add - sub over 16 counts (wrapping; the true counts never do). The
// 16-bit counts go in 16-byte vectors at every level: FirstPast reads them
// in halves of 16 bytes, which a wider store would not pass on to.
template <int N, class Count>
ORV_SIMD_INLINE void AddSub16(Count* __restrict acc, const Count* __restrict add, const Count* __restrict sub) {
    for (int v = 0; v < 16; ++v) acc[v] = static_cast<Count>(acc[v] + add[v] - sub[v]);
}

template <int N>
ORV_SIMD_INLINE void AddSub16(std::uint16_t* __restrict acc, const std::uint16_t* __restrict add,
                              const std::uint16_t* __restrict sub) {
    using V = simd::U16<16>;
    for (int v = 0; v < 16; v += 8)
        simd::Store(acc + v, simd::Load<V>(acc + v) + simd::Load<V>(add + v) - simd::Load<V>(sub + v));
}

[[gnu::noinline]]
void OpaqueCopy(Pixel* __restrict out, const Pixel* __restrict in, std::size_t n) {
    Blocked(n, [&](std::size_t i) { out[i] = in[i] | AlphaMask; });
}

// Tiles of the output, MedianStrip columns wide. A tile keeps, per channel,
// one 256-bin histogram (and a 16-bin coarse one) for every column of its
// window span over the rows of the current window, and the window's own
// histogram. A step down the rows changes one value per column; a step along
// the row adds one column histogram and removes one. The counts carry the
// multiplicity of repeated border pixels.
constexpr int MedianStrip = 256;

// What every task of the sliding histograms shares.
template <class Count>
struct HistogramPass {
    const SourceImage* Src;
    Pixel* Dst;
    std::int64_t R;
    Count Half;  // index N / 2 of the sorted window
    int Band;    // rows per task
    int Strips;
};

// Tasks t0..t1-1: the tile of strip t % Strips and band t / Strips.
template <int N, class Count>
ORV_SIMD_INLINE void HistogramTiles(const HistogramPass<Count>& pass, int t0, int t1) {
    const SourceImage& src = *pass.Src;
    const int w = src.Width, h = src.Height;
    const std::int64_t r = pass.R;
    const Count half = pass.Half;
    const int band = pass.Band, strips = pass.Strips;
    auto* out = reinterpret_cast<std::uint8_t*>(pass.Dst);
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
                        AddSub16<N>(windowCoarse.data(), coarseOf(entering[i]), coarseOf(leaving[i]));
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
                                AddSub16<N>(segment, histOf(entering[k]) + segmentOffset,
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
}

template <int N>
ORV_SIMD_INLINE void HistogramTiles16(const HistogramPass<std::uint16_t>& pass, int t0, int t1) {
    HistogramTiles<N, std::uint16_t>(pass, t0, t1);
}
ORV_SIMD_ENTRIES(HistogramTiles16, (const HistogramPass<std::uint16_t>& pass, int t0, int t1), (pass, t0, t1))

}  // namespace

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
    const HistogramPass<Count> pass{&src, dst, r, half, band, strips};
    img::ParallelRows(strips * bands, [&](int t0, int t1) {
        // 16-bit counts in vectors of the widest instruction set; the wider
        // counts of huge windows in plain code.
        if constexpr (std::is_same_v<Count, std::uint16_t>)
            HistogramTiles16Dispatch(pass, t0, t1);
        else
            HistogramTiles<16, Count>(pass, t0, t1);
    }, 1);
}

void Median(const SourceImage& src, Pixel* dst, std::int64_t r) {
    if (NetworkTile(r) > 0) {
        MedianNetwork(src, dst, static_cast<int>(r));
        return;
    }
    if (r == 0) {  // the image itself, opaque
        const int w = src.Width;
        img::ParallelRows(src.Height, [&](int y0, int y1) {
            OpaqueCopy(dst + Offset(0, y0, w), src.Pixels + Offset(0, y0, w), Offset(0, y1, w) - Offset(0, y0, w));
        }, 64);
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

template void MedianFilter<std::uint16_t>(const SourceImage&, Pixel*, std::int64_t);
template void MedianFilter<std::uint32_t>(const SourceImage&, Pixel*, std::int64_t);
template void MedianFilter<std::uint64_t>(const SourceImage&, Pixel*, std::int64_t);

}  // namespace orv::fx
