// Directional blurs: BlurMotion (a box blur along a line through each pixel),
// BlurZoom (along rays from the border to a centre) and BlurRadial (along
// concentric circles around a centre, then a fill pass for the gaps).
//
// BlurMotion writes every pixel from its own window, a running sum along its
// line, so the cost per pixel does not depend on the radius: the vector lines
// of effects/BoxLines.h walk bands of image rows, the sums of all lines
// through a row side by side. Windows whose sums leave 32 bits take the scalar lines
// here, walked in strips of neighbouring lines, one image row at a time, so
// that every step reads and writes contiguous memory.
//
// BlurZoom and BlurRadial let the first ray or circle that reaches a pixel
// decide its value. Neither tracing a path nor its window sums depend on
// that order, and "the first in order" is simply the lowest path number: so
// a batch of paths is traced in parallel, every path offers its pixels (an
// atomic minimum per pixel), and then every path computes the pixels it won,
// again in parallel, from prefix sums of its colours. A window of any length
// costs O(1) that way, which also keeps huge strengths and angles from
// taking forever.
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "effects/BoxLines.h"
#include "effects/DirectionalBlurs.h"
#include "effects/EffectMath.h"
#include "effects/Kernel.h"
#include "engine/ImageEngine.h"
#include "platform/crt/Int128.h"
#include "platform/imaging/Parallel.h"

namespace orv {

namespace {

using fx::ClampIndex;
using fx::SourceImage;

// Neighbour steps, clockwise from straight up (the Emboss direction order).
constexpr std::array<int, 8> StepX = {0, 1, 1, 1, 0, -1, -1, -1};
constexpr std::array<int, 8> StepY = {-1, -1, 0, 1, 1, 1, 0, -1};

// Calls f(step) for the eight steps in order, with the step as a constant, so
// that the candidate tests of the path traces compile to straight-line code.
template <class F, std::size_t... S>
inline void ForEachStepIn(const F& f, std::index_sequence<S...>) {
    (f(std::integral_constant<std::size_t, S>{}), ...);
}
template <class F>
inline void ForEachStep(const F& f) {
    ForEachStepIn(f, std::make_index_sequence<8>{});
}

inline int Sign(int v) { return (v > 0) - (v < 0); }

// Channel sums of a window. 64 bits, so that windows far longer than the image
// (large radii, strengths or angles) cannot overflow.
struct ChannelSums {
    std::int64_t R = 0, G = 0, B = 0;

    void Add(std::uint32_t p) {
        R += fx::Red(p);
        G += fx::Green(p);
        B += fx::Blue(p);
    }
    void Sub(std::uint32_t p) {
        R -= fx::Red(p);
        G -= fx::Green(p);
        B -= fx::Blue(p);
    }
    void AddTimes(std::uint32_t p, std::int64_t times) {
        R += times * fx::Red(p);
        G += times * fx::Green(p);
        B += times * fx::Blue(p);
    }
};

// The window mean as integer division truncates it, opaque. The sums are never
// negative and stay below 2^53, and there the correctly rounded double quotient
// never reaches the next integer, so truncating it gives the exact integer
// quotient (and the division pipelines far better than a 64-bit idiv).
inline std::uint32_t WindowMean(const ChannelSums& s, double count) {
    return fx::Opaque(static_cast<std::uint32_t>(static_cast<double>(s.R) / count),
                      static_cast<std::uint32_t>(static_cast<double>(s.G) / count),
                      static_cast<std::uint32_t>(static_cast<double>(s.B) / count));
}

// The safe centre of BlurZoom and BlurRadial: into 1..size-2, and for images
// one pixel wide or high (where that range is empty) onto column or row 0.
inline int ClampCentre(int c, int size) {
    c = std::min(std::max(c, 1), size - 2);
    return std::max(c, 0);
}

// The scratch target is fresh memory whose pages are mapped on first write.
// Writers that sweep it by columns or along rays would have every thread
// fault the same pages at once and queue on the page-table lock, so it is
// first touched by bands of rows. The pixels stay 0, as they were.
void FaultInByRows(std::uint32_t* target, int width, int height) {
    img::ParallelRows(height, [&](int y0, int y1) {
        std::uint32_t* p = target + static_cast<std::size_t>(y0) * width;
        const std::size_t n = static_cast<std::size_t>(y1 - y0) * width;
        for (std::size_t i = 0; i < n; i += 1024) p[i] = 0;  // one store per 4 KiB page
    }, 16);
}

// --------------------------------------------------------------- BlurMotion

// The scalar lines below serve windows whose sums leave 32 bits (the vector
// lines of effects/BoxLines.h take every other window); their mean divides in
// double.
struct DoubleMean {
    double Count;

    explicit DoubleMean(std::int64_t d) : Count(static_cast<double>(d)) {}
    std::uint32_t operator()(const ChannelSums& s) const { return WindowMean(s, Count); }
};

// The window sum at t0 of a line whose samples sample(u) are constant below
// uLo and above uHi (the border rule holds every coordinate there). Only the
// part of the window between uLo and uHi is read; the rest is counted.
template <class Sample>
ChannelSums InitialWindow(const Sample& sample, std::int64_t t0, std::int64_t n, std::int64_t uLo, std::int64_t uHi) {
    ChannelSums s;
    const std::int64_t lo = t0 - n, hi = t0 + n;
    if (lo < uLo) s.AddTimes(sample(uLo), uLo - lo);
    if (hi > uHi) s.AddTimes(sample(uHi), hi - uHi);
    for (std::int64_t u = std::max(lo, uLo), end = std::min(hi, uHi); u <= end; ++u) s.Add(sample(u));
    return s;
}

template <class Mean>
void MotionAlongRows(const SourceImage& src, std::uint32_t* dst, std::int64_t n, const Mean& mean) {
    const int w = src.Width;
    img::ParallelRows(src.Height, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const std::uint32_t* row = src.Pixels + static_cast<std::size_t>(y) * w;
            std::uint32_t* out = dst + static_cast<std::size_t>(y) * w;
            const auto sample = [row, w](std::int64_t u) { return row[ClampIndex(u, w)]; };
            ChannelSums s = InitialWindow(sample, 0, n, 0, w - 1);
            for (int x = 0; x < w; ++x) {
                out[x] = mean(s);
                s.Sub(sample(x - n));
                s.Add(sample(x + n + 1));
            }
        }
    }, 8);
}

// Lines that cross every image row once: pixel t of line l is (l + Sigma t, t),
// so Sigma 0 gives the columns (l = x), 1 the diagonals down to the right
// (l = x - y) and -1 those down to the left (l = x + y). The window of pixel t
// holds the samples (l + Sigma u, u) for u = t - n .. t + n, border rule.
template <int Sigma>
struct LineFamily {
    int W, H;

    int First() const { return Sigma == 1 ? -(H - 1) : 0; }
    int Last() const { return Sigma == -1 ? W + H - 2 : W - 1; }
    // Rows at which line l lies inside the image.
    int TopRow(int l) const { return Sigma == 0 ? 0 : (Sigma == 1 ? std::max(0, -l) : std::max(0, l - (W - 1))); }
    int BottomRow(int l) const { return Sigma == 0 ? H - 1 : (Sigma == 1 ? std::min(H - 1, W - 1 - l) : std::min(H - 1, l)); }
    // Beyond these both coordinates of a sample are held by the border rule,
    // so the samples are constant (a corner pixel, or the column's end).
    std::int64_t ConstantBelow(int l) const {
        return Sigma == 0 ? 0 : (Sigma == 1 ? std::min(0, -l) : std::min(0, l - (W - 1)));
    }
    std::int64_t ConstantAbove(int l) const {
        return Sigma == 0 ? H - 1 : (Sigma == 1 ? std::max(H - 1, W - 1 - l) : std::max(H - 1, l));
    }
};

constexpr int StripLines = 64;

template <int Sigma, class Mean>
void MotionAlongLines(const SourceImage& src, std::uint32_t* dst, std::int64_t n, const Mean& mean) {
    const int w = src.Width, h = src.Height;
    const LineFamily<Sigma> family{w, h};
    const int lineCount = family.Last() - family.First() + 1;
    const int strips = (lineCount + StripLines - 1) / StripLines;
    FaultInByRows(dst, w, h);
    img::ParallelRows(strips, [&](int s0, int s1) {
        std::array<ChannelSums, StripLines> sums;
        std::array<int, StripLines> top;
        for (int strip = s0; strip < s1; ++strip) {
            const int l0 = family.First() + strip * StripLines;
            const int l1 = std::min(l0 + StripLines, family.Last() + 1);
            int yTop = h, yBottom = -1;
            for (int l = l0; l < l1; ++l) {
                top[static_cast<std::size_t>(l - l0)] = family.TopRow(l);
                yTop = std::min(yTop, family.TopRow(l));
                yBottom = std::max(yBottom, family.BottomRow(l));
            }
            for (int y = yTop; y <= yBottom; ++y) {
                // The lines of the strip that cross row y form one run.
                int a = l0, b = l1 - 1;
                if (Sigma == 1) a = std::max(a, -y), b = std::min(b, w - 1 - y);
                if (Sigma == -1) a = std::max(a, y), b = std::min(b, w - 1 + y);
                const std::int64_t enter = y + n + 1, leave = y - n;
                const std::uint32_t* enterRow = src.Pixels + static_cast<std::size_t>(ClampIndex(enter, h)) * w;
                const std::uint32_t* leaveRow = src.Pixels + static_cast<std::size_t>(ClampIndex(leave, h)) * w;
                const std::int64_t enterShift = Sigma * enter, leaveShift = Sigma * leave;
                std::uint32_t* out = dst + static_cast<std::size_t>(y) * w;
                for (int l = a; l <= b; ++l) {
                    const std::size_t i = static_cast<std::size_t>(l - l0);
                    if (top[i] == y) {
                        const auto sample = [&src, l](std::int64_t u) {
                            return src.At(ClampIndex(l + Sigma * u, src.Width), ClampIndex(u, src.Height));
                        };
                        sums[i] = InitialWindow(sample, y, n, family.ConstantBelow(l), family.ConstantAbove(l));
                    }
                    out[l + Sigma * y] = mean(sums[i]);
                    sums[i].Sub(leaveRow[ClampIndex(l + leaveShift, w)]);
                    sums[i].Add(enterRow[ClampIndex(l + enterShift, w)]);
                }
            }
        }
    }, 1);
}

// ------------------------------------------------- paths claimed in order

// One traced path (a ray or a circle): per point its pixel index in the
// image (-1 outside) and its colour under the border rule. The buffers keep
// their size from path to path, so tracing never reallocates.
struct Path {
    std::vector<std::int32_t> Index;
    std::vector<std::uint32_t> Colour;
    std::size_t Count = 0;
    std::vector<std::int32_t> Claimed;  // the points whose pixel this path writes

    void Start(std::size_t maxPoints) {
        if (Index.size() < maxPoints) {
            Index.resize(maxPoints);
            Colour.resize(maxPoints);
        }
        Count = 0;
        Claimed.clear();
    }
    void Append(const SourceImage& src, int x, int y) {
        const bool inside = x >= 0 && x < src.Width && y >= 0 && y < src.Height;
        Index[Count] = inside ? y * src.Width + x : -1;
        Colour[Count] = inside ? src.AtInside(x, y) : src.At(x, y);
        ++Count;
    }
    std::size_t Size() const { return Count; }
};

// Prefix sums of a path's colours: entry i holds the sums of points 0..i-1.
struct PrefixSums {
    std::vector<ChannelSums> Sums;

    // Sums over the first `points` points of the path.
    void Build(const Path& path, std::size_t points) {
        Sums.resize(points + 1);
        ChannelSums s;
        Sums[0] = s;
        for (std::size_t i = 0; i < points; ++i) {
            s.Add(path.Colour[i]);
            Sums[i + 1] = s;
        }
    }
    // Sums of points [from, to).
    ChannelSums Range(std::size_t from, std::size_t to) const {
        const ChannelSums& a = Sums[from];
        const ChannelSums& b = Sums[to];
        return {b.R - a.R, b.G - a.G, b.B - a.B};
    }
};

// Which path wrote each pixel. The first path in order that reaches a pixel
// owns it, and that is the path with the lowest number among all that reach
// it: so the paths of a batch offer their pixels in parallel, each lowering
// the pixel's mark to its own number (path index + 1) with an atomic minimum,
// and afterwards the owner, still in parallel, takes the pixel at its first
// point on it and marks it Claimed. Offers never lower a Claimed mark, so
// pixels owned by an earlier batch stay with it.
class PixelClaims {
public:
    static constexpr std::uint32_t Claimed = 0;
    static constexpr std::uint32_t Unclaimed = 0xFFFFFFFFu;

    PixelClaims(int width, int height)
        : m_marks(std::make_unique_for_overwrite<std::uint32_t[]>(static_cast<std::size_t>(width) * height)) {
        img::ParallelRows(height, [&](int y0, int y1) {
            std::fill(m_marks.get() + static_cast<std::size_t>(y0) * width,
                      m_marks.get() + static_cast<std::size_t>(y1) * width, Unclaimed);
        }, 16);
    }
    void Offer(std::int32_t pixel, std::uint32_t number) {
        std::atomic_ref<std::uint32_t> mark(m_marks[static_cast<std::size_t>(pixel)]);
        std::uint32_t seen = mark.load(std::memory_order_relaxed);
        while (seen > number && !mark.compare_exchange_weak(seen, number, std::memory_order_relaxed)) {
        }
    }
    // Only the owner sees its own number, so the test and the store need no
    // stronger ordering than the batches' phases already give.
    bool Take(std::int32_t pixel, std::uint32_t number) {
        std::atomic_ref<std::uint32_t> mark(m_marks[static_cast<std::size_t>(pixel)]);
        if (mark.load(std::memory_order_relaxed) != number) return false;
        mark.store(Claimed, std::memory_order_relaxed);
        return true;
    }
    // Once every path has been through: whether any path reached the pixel.
    bool Reached(std::size_t pixel) const { return m_marks[pixel] == Claimed; }

private:
    std::unique_ptr<std::uint32_t[]> m_marks;
};

// Traces paths 0..pathCount-1 in batches (trace(i, path) starts and fills
// path i, with at most maxPoints(i) points), lets every pixel go to the first
// path that reaches it, and hands every path that won pixels to
// blur(i, path, prefix), which builds as much of the prefix sums as it needs.
// A batch holds at most BatchPoints points and 4096 paths (and at least one
// path), so the memory stays bounded however long the paths grow.
template <class MaxPoints, class Trace, class Blur>
void ClaimPathsInOrder(int pathCount, PixelClaims& claims, const MaxPoints& maxPoints, const Trace& trace,
                       const Blur& blur) {
    constexpr std::int64_t BatchPoints = std::int64_t{1} << 22;
    std::vector<Path> batch;
    for (int first = 0, count = 0; first < pathCount; first += count) {
        std::int64_t points = maxPoints(first);
        count = 1;
        while (first + count < pathCount && count < 4096 && points + maxPoints(first + count) <= BatchPoints)
            points += maxPoints(first + count++);
        if (batch.size() < static_cast<std::size_t>(count)) batch.resize(static_cast<std::size_t>(count));
        const auto number = [first](int i) { return static_cast<std::uint32_t>(first + i) + 1; };
        img::ParallelRows(count, [&](int b, int e) {
            for (int i = b; i < e; ++i) {
                Path& path = batch[static_cast<std::size_t>(i)];
                trace(first + i, path);
                for (std::size_t k = 0; k < path.Size(); ++k)
                    if (path.Index[k] >= 0) claims.Offer(path.Index[k], number(i));
            }
        }, 1);
        img::ParallelRows(count, [&](int b, int e) {
            PrefixSums prefix;
            for (int i = b; i < e; ++i) {
                Path& path = batch[static_cast<std::size_t>(i)];
                for (std::size_t k = 0; k < path.Size(); ++k) {
                    const std::int32_t pixel = path.Index[k];
                    if (pixel >= 0 && claims.Take(pixel, number(i))) path.Claimed.push_back(static_cast<std::int32_t>(k));
                }
                if (!path.Claimed.empty()) blur(first + i, path, prefix);
            }
        }, 1);
    }
}

// ----------------------------------------------------------------- BlurZoom

struct ZoomGeometry {
    int W, H, Cx, Cy;
    std::int64_t MaxD2;
    // 1 + the largest distance from the centre to an edge: a ray that closes
    // in on the centre at every step never needs more points.
    int MaxPoints;

    int RayCount() const { return 2 * (W - 1) + 2 * (H - 1); }
    // Rays start on the top edge left to right, the right edge downwards, the
    // bottom edge from x = 1 and the left edge from y = 1, each corner once.
    void Start(int i, int& x, int& y) const {
        if (i < W - 1) { x = i; y = 0; return; }
        i -= W - 1;
        if (i < H - 1) { x = W - 1; y = i; return; }
        i -= H - 1;
        if (i < W - 1) { x = i + 1; y = H - 1; return; }
        i -= W - 1;
        x = 0;
        y = i + 1;
    }
};

// Whether a step takes a point farther from the centre in Manhattan distance
// depends only on the signs of the point's offset to the centre. Entry
// 3 (sx + 1) + sy + 1 for the signs sx, sy of (cx - x, cy - y) has bit s set
// when step s keeps or shortens the distance.
constexpr std::array<std::uint8_t, 9> CloserSteps = [] {
    std::array<std::uint8_t, 9> table{};
    for (int sx = -1; sx <= 1; ++sx)
        for (int sy = -1; sy <= 1; ++sy) {
            std::uint8_t bits = 0;
            for (std::size_t s = 0; s < 8; ++s) {
                // |d - step| - |d| for an integer d of sign sd and a step of -1, 0 or 1.
                const auto change = [](int sd, int step) { return sd == 0 ? (step < 0 ? -step : step) : -step * sd; };
                if (change(sx, StepX[s]) + change(sy, StepY[s]) <= 0) bits = static_cast<std::uint8_t>(bits | 1u << s);
            }
            table[static_cast<std::size_t>(3 * (sx + 1) + sy + 1)] = bits;
        }
    return table;
}();

// The digital line from (px, py) to the centre: each step takes the
// neighbour nearest to the straight line (the earlier one on ties) among those
// that come no farther from the centre in Manhattan distance. The walk stops
// at the centre, when no neighbour qualifies, or at the point limit.
void TraceRay(const SourceImage& src, const ZoomGeometry& g, int px, int py, Path& ray) {
    ray.Start(static_cast<std::size_t>(g.MaxPoints));
    const double dxq = static_cast<double>(g.Cx) - px, dyq = static_cast<double>(g.Cy) - py;
    const double length = std::sqrt(dxq * dxq + dyq * dyq);
    if (length < 1) return;
    const double a = (g.Cy - py) / length;
    const double b = (px - g.Cx) / length;
    const double c = -(static_cast<double>(py) * (px - g.Cx) + static_cast<double>(px) * (g.Cy - py)) / length;
    int x = px, y = py;
    double bound = length;
    ray.Append(src, x, y);
    while (!(x == g.Cx && y == g.Cy) && static_cast<int>(ray.Size()) < g.MaxPoints) {
        const unsigned closer = CloserSteps[static_cast<std::size_t>(3 * (Sign(g.Cx - x) + 1) + Sign(g.Cy - y) + 1)];
        int best = -1;
        ForEachStep([&](auto step) {
            constexpr std::size_t s = decltype(step)::value;
            if (!(closer >> s & 1u)) return;
            const double distance = std::fabs(a * (x + StepX[s]) + b * (y + StepY[s]) + c);
            if (distance < bound) {
                bound = distance;
                best = static_cast<int>(s);
            }
        });
        if (best < 0) break;
        x += StepX[static_cast<std::size_t>(best)];
        y += StepY[static_cast<std::size_t>(best)];
        bound = 2.0;
        ray.Append(src, x, y);
    }
}

// Each claimed point k averages the ray points k - r .. k + r, the ends of the
// ray standing in for indices beyond them; r grows with the squared distance
// from the centre.
void BlurRay(const ZoomGeometry& g, std::int32_t strength, const Path& ray, PrefixSums& prefix, std::uint32_t* dst) {
    const std::int64_t last = static_cast<std::int64_t>(ray.Size()) - 1;
    // r never exceeds the strength (no image pixel lies farther out than the
    // farthest corner), so no window reaches past the last claimed point + strength.
    prefix.Build(ray, static_cast<std::size_t>(std::min<std::int64_t>(
                          last + 1, std::int64_t{ray.Claimed.back()} + std::max(strength, 0) + 1)));
    for (const std::int32_t k : ray.Claimed) {
        const std::int32_t index = ray.Index[static_cast<std::size_t>(k)];
        const int y = index / g.W, x = index - y * g.W;
        const std::int64_t d2 = static_cast<std::int64_t>(g.Cx - x) * (g.Cx - x) +
                                static_cast<std::int64_t>(g.Cy - y) * (g.Cy - y);
        const std::int64_t r = fx::Trunc(static_cast<double>(d2) / static_cast<double>(g.MaxD2) * strength);
        std::uint32_t out = 0xFF000000u;  // a negative r leaves an empty window: black
        if (r >= 0) {
            const std::int64_t lo = k - r, hi = k + r;
            ChannelSums s = prefix.Range(static_cast<std::size_t>(std::max<std::int64_t>(lo, 0)),
                                         static_cast<std::size_t>(std::min(hi, last) + 1));
            if (lo < 0) s.AddTimes(ray.Colour[0], -lo);
            if (hi > last) s.AddTimes(ray.Colour[static_cast<std::size_t>(last)], hi - last);
            out = WindowMean(s, static_cast<double>(2 * r + 1));
        }
        dst[static_cast<std::size_t>(index)] = out;
    }
}

// ---------------------------------------------------------------- BlurRadial

// The digital circle through (sx, sy) around (cx, cy), clockwise on the
// screen, ending with the start point. Each step takes, among the neighbours
// that advance clockwise, the one whose squared distance from the centre is
// nearest the squared integer radius (the earlier one on ties). The trace
// stops early when no neighbour advances (start on the centre) or after
// maxPoints points.
void TraceCircle(const SourceImage& src, int cx, int cy, int sx, int sy, std::int64_t maxPoints, Path& circle) {
    const std::int64_t dx = cx - sx, dy = cy - sy;
    const std::int64_t radius = fx::Trunc(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
    const std::int64_t r2 = radius * radius;
    circle.Start(static_cast<std::size_t>(std::max<std::int64_t>(maxPoints, 8)));
    if (radius == 1) {
        for (int s = 0; s < 8; ++s)
            circle.Append(src, cx + StepX[static_cast<std::size_t>(s)], cy + StepY[static_cast<std::size_t>(s)]);
        return;
    }
    int x = sx, y = sy;
    do {
        const std::int64_t ex = x - cx, ey = y - cy;
        int best = -1;
        std::int64_t bestError = 0;
        ForEachStep([&](auto step) {
            constexpr std::size_t s = decltype(step)::value;
            constexpr std::int64_t stepX = StepX[s], stepY = StepY[s];
            // (ny ex - nx ey) of the neighbour (nx, ny) = (ex, ey) + step.
            if (stepY * ex - stepX * ey <= 0) return;
            const std::int64_t nx = ex + stepX, ny = ey + stepY;
            const std::int64_t error = std::llabs(r2 - (nx * nx + ny * ny));
            if (best < 0 || error < bestError) {
                best = static_cast<int>(s);
                bestError = error;
            }
        });
        if (best < 0) break;
        x += StepX[static_cast<std::size_t>(best)];
        y += StepY[static_cast<std::size_t>(best)];
        circle.Append(src, x, y);
    } while (!(x == sx && y == sy) && static_cast<std::int64_t>(circle.Size()) < maxPoints);
}

// Each claimed point k averages the circle points k - h .. k + h, wrapping
// around the circle as often as the window is long.
void BlurCircle(std::int64_t h, const Path& circle, PrefixSums& prefix, std::uint32_t* dst) {
    const std::int64_t m = static_cast<std::int64_t>(circle.Size());
    prefix.Build(circle, circle.Size());
    const std::int64_t length = 2 * h + 1;
    const ChannelSums total = prefix.Range(0, static_cast<std::size_t>(m));
    const std::int64_t turns = length / m, rest = length % m;
    for (const std::int32_t k : circle.Claimed) {
        std::uint32_t out = 0xFF000000u;  // a negative h leaves an empty window: black
        if (h >= 0) {
            ChannelSums s{turns * total.R, turns * total.G, turns * total.B};
            const std::int64_t from = ((k - h) % m + m) % m;
            ChannelSums part = from + rest <= m
                                   ? prefix.Range(static_cast<std::size_t>(from), static_cast<std::size_t>(from + rest))
                                   : prefix.Range(static_cast<std::size_t>(from), static_cast<std::size_t>(m));
            if (from + rest > m) {
                const ChannelSums wrapped = prefix.Range(0, static_cast<std::size_t>(from + rest - m));
                part.R += wrapped.R;
                part.G += wrapped.G;
                part.B += wrapped.B;
            }
            s.R += part.R;
            s.G += part.G;
            s.B += part.B;
            out = WindowMean(s, static_cast<double>(length));
        }
        dst[static_cast<std::size_t>(circle.Index[static_cast<std::size_t>(k)])] = out;
    }
}

// The fill kernel of BlurRadial: 5 x 5, every weight 3 but the centre 1.
constexpr std::array<std::int32_t, 25> FillKernel = {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 1,
                                                     3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3};

// The fill kernel over every pixel no circle reached. Away from the border
// the weighted sum is 3 x (the 25-pixel sum) - 2 x centre, read without clamps.
void FillUnvisited(const SourceImage& src, std::uint32_t* dst, const PixelClaims& claims) {
    const int w = src.Width, h = src.Height;
    img::ParallelRows(h, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const std::size_t rowStart = static_cast<std::size_t>(y) * w;
            for (int x = 0; x < w; ++x) {
                if (claims.Reached(rowStart + static_cast<std::size_t>(x))) continue;
                if (x < 2 || x > w - 3 || y < 2 || y > h - 3) {
                    dst[rowStart + static_cast<std::size_t>(x)] = fx::ApplyKernel(src, x, y, FillKernel.data(), 5);
                    continue;
                }
                ChannelSums s;
                for (int dy = -2; dy <= 2; ++dy) {
                    const std::uint32_t* row = src.Pixels + rowStart + static_cast<std::ptrdiff_t>(dy) * w + x;
                    for (int dx = -2; dx <= 2; ++dx) s.Add(row[dx]);
                }
                const std::uint32_t centre = src.Pixels[rowStart + static_cast<std::size_t>(x)];
                const std::int64_t r = 3 * s.R - 2 * fx::Red(centre);
                const std::int64_t g = 3 * s.G - 2 * fx::Green(centre);
                const std::int64_t b = 3 * s.B - 2 * fx::Blue(centre);
                dst[rowStart + static_cast<std::size_t>(x)] = fx::Opaque(static_cast<std::uint32_t>(r / 73),
                                                                         static_cast<std::uint32_t>(g / 73),
                                                                         static_cast<std::uint32_t>(b / 73));
            }
        }
    }, 16);
}

}  // namespace

// --------------------------------------------------------------- operations

void fx::BlurMotion(CImageEngine& e, std::int32_t nVal, std::int32_t direction) {
    if (nVal < 1) return;
    e.RunEffect([nVal, direction](const std::uint32_t* source, std::uint32_t* target, int width, int height) {
        const SourceImage src{source, width, height};
        const std::int64_t n = nVal;
        if (fx::LineMeanFits(n)) {
            // Samples (x - k, y + k) for the last direction: the diagonals down
            // to the left, the same as mirroring, blurring down to the right and
            // mirroring back.
            const fx::BoxLine line = direction == 0   ? fx::BoxLine::Row
                                     : direction == 1 ? fx::BoxLine::DownRight
                                     : direction == 2 ? fx::BoxLine::Column
                                                      : fx::BoxLine::DownLeft;
            fx::LineMeanPass(src, target, n, line);
            return;
        }
        // Windows of more than 16.8 million samples: sums in 64 bits.
        const DoubleMean mean(2 * n + 1);
        switch (direction) {
            case 0: MotionAlongRows(src, target, n, mean); break;
            case 1: MotionAlongLines<1>(src, target, n, mean); break;
            case 2: MotionAlongLines<0>(src, target, n, mean); break;
            default: MotionAlongLines<-1>(src, target, n, mean); break;
        }
    });
}

void fx::BlurZoom(CImageEngine& e, std::int32_t cx, std::int32_t cy, std::int32_t strength) {
    e.RunEffect([cx, cy, strength](const std::uint32_t* source, std::uint32_t* target, int width, int height) {
        const SourceImage src{source, width, height};
        ZoomGeometry g{width, height, ClampCentre(cx, width), ClampCentre(cy, height), 0, 0};
        const auto d2 = [&g](int x, int y) {
            return static_cast<std::int64_t>(g.Cx - x) * (g.Cx - x) + static_cast<std::int64_t>(g.Cy - y) * (g.Cy - y);
        };
        g.MaxD2 = std::max({d2(0, 0), d2(width - 1, 0), d2(width - 1, height - 1), d2(0, height - 1)});
        g.MaxPoints = 1 + std::max({std::abs(g.Cx), std::abs(g.Cy), std::abs(width - g.Cx - 1), std::abs(height - g.Cy - 1)});
        PixelClaims claims(width, height);
        FaultInByRows(target, width, height);
        ClaimPathsInOrder(
            g.RayCount(), claims, [&g](int) { return std::int64_t{g.MaxPoints}; },
            [&](int i, Path& ray) {
                int px = 0, py = 0;
                g.Start(i, px, py);
                TraceRay(src, g, px, py, ray);
            },
            [&](int, const Path& ray, PrefixSums& prefix) { BlurRay(g, strength, ray, prefix, target); });
    });
}

void fx::BlurRadial(CImageEngine& e, std::int32_t cx, std::int32_t cy, std::int32_t angle) {
    std::unique_ptr<PixelClaims> claims;
    const bool done = e.RunEffect([&claims, cx, cy, angle](const std::uint32_t* source, std::uint32_t* target,
                                                          int width, int height) {
        const SourceImage src{source, width, height};
        const int ccx = ClampCentre(cx, width), ccy = ClampCentre(cy, height);
        const std::int64_t mx = std::max(std::abs(ccx + 1), std::abs(width - ccx));
        const std::int64_t my = std::max(std::abs(ccy + 1), std::abs(height - ccy));
        const int rMax = fx::Trunc(std::sqrt(static_cast<double>(mx * mx + my * my)));
        const double theta = (angle / 2) * fx::DegreeToRadian;
        claims = std::make_unique<PixelClaims>(width, height);
        FaultInByRows(target, width, height);
        // A digital circle has about 5.7 r points; the cap only stops a trace
        // that would never close.
        const auto maxPoints = [](int i) { return 8 * std::int64_t{i + 1} + 16; };
        ClaimPathsInOrder(
            rMax, *claims, maxPoints,
            [&](int i, Path& circle) { TraceCircle(src, ccx, ccy, ccx - (i + 1), ccy, maxPoints(i), circle); },
            [&](int i, const Path& circle, PrefixSums& prefix) {
                BlurCircle(fx::Trunc((i + 1) * theta), circle, prefix, target);
            });
    });
    if (!done) return;
    // The gaps between the circles, smoothed from the image as the circles left it.
    e.RunEffectPass([&claims](const std::uint32_t* source, std::uint32_t* target, int width, int height) {
        FillUnvisited(SourceImage{source, width, height}, target, *claims);
    });
}

}  // namespace orv
