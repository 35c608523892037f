// Artistic effects: light bloom around bright pixels (Glow), glowing outlines
// (GlowingEdge), a sharp spot in a progressively blurred surrounding
// (SoftFocus), a colour spot in grey (FocalBW) and the watercolour look
// (Aquarelle).
//
// The results have to match the plain per-pixel formulas bit for bit, and
// Glow sums doubles, where the order of the additions shows in the last bit.
// So Glow gathers per band of target rows but still visits the bright source
// pixels column by column, top to bottom, exactly the order in which the
// plain loop spreads them: every target sees the same additions in the same
// order, whichever core computes it. Skipped offsets add +0.0, which leaves
// a sum of non-negative terms unchanged.
//
// Only offsets that land inside the image carry light, so Glow's tables stop
// at the image, whatever the radius; but its normalising sum runs over the
// whole radius, and for huge radii adding it up would be all the cost. Past
// a million terms it is bracketed instead, and the glow is computed from
// both ends of the bracket (see ArtisticEffects.h).
//
// SoftFocus repeats one map of the image nVal times; it stops at the first
// pass that changes nothing, since every later one would do the same.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "effects/ArtisticEffects.h"
#include "effects/EffectMath.h"
#include "effects/Kernel.h"
#include "effects/NeighbourhoodFilters.h"
#include "engine/ImageEngine.h"
#include "platform/crt/Int128.h"
#include "platform/imaging/Parallel.h"

namespace orv {

namespace {

using fx::Offset;
using fx::Trunc;

// ---------------------------------------------------------------- Glow

double FalloffSlope(std::int32_t radius, std::int32_t intensity) { return static_cast<double>(intensity - 1) / radius; }

double Falloff(std::int64_t d, double f) { return 1.0 / (static_cast<double>(d) * f + 1.0); }

// Up to this many terms the normalising sum is simply added up (a millisecond).
constexpr std::int64_t ExactFalloffTerms = std::int64_t{1} << 20;

// The falloff and distance tables of one Glow call, cut to the offsets that
// can land inside the image: rows j = -ReachY..ReachY, columns
// i = -ReachX..ReachX, each row with the span of offsets that carry light.
struct GlowTables {
    int ReachX = 0, ReachY = 0, RowLength = 0;
    std::vector<double> Weights;        // w[D(i, j)] for 1 <= D <= Radius, else 0
    std::vector<int> SpanLo, SpanHi;    // per row: non-zero offsets lie in SpanLo..SpanHi
};

GlowTables BuildGlowTables(int w, int h, std::int32_t radius, std::int32_t intensity, double sum) {
    GlowTables t;
    t.ReachX = std::min(radius, w - 1);
    t.ReachY = std::min(radius, h - 1);
    t.RowLength = 2 * t.ReachX + 1;
    const int rows = 2 * t.ReachY + 1;

    std::vector<std::int32_t> distance(static_cast<std::size_t>(rows) * t.RowLength);
    std::int32_t maxD = 0;
    for (int j = -t.ReachY; j <= t.ReachY; ++j)
        for (int i = -t.ReachX; i <= t.ReachX; ++i) {
            const std::int32_t d = Trunc(std::sqrt(static_cast<double>(i) * i + static_cast<double>(j) * j));
            distance[static_cast<std::size_t>(j + t.ReachY) * t.RowLength + (i + t.ReachX)] = d;
            maxD = std::max(maxD, d);
        }

    // The normalising sum runs over the whole radius; the weights are kept
    // only for the distances that occur.
    const double f = FalloffSlope(radius, intensity);
    const std::int32_t kept = std::min(radius, maxD);
    std::vector<double> falloff(static_cast<std::size_t>(kept) + 1);
    for (std::int32_t d = 0; d <= kept; ++d) falloff[static_cast<std::size_t>(d)] = Falloff(d, f);
    const double scale = (1.0 / (sum * 765.0)) * intensity;
    for (double& v : falloff) v *= scale;

    t.Weights.assign(distance.size(), 0.0);
    t.SpanLo.assign(static_cast<std::size_t>(rows), 1);
    t.SpanHi.assign(static_cast<std::size_t>(rows), 0);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < t.RowLength; ++c) {
            const std::size_t k = static_cast<std::size_t>(r) * t.RowLength + c;
            const std::int32_t d = distance[k];
            if (d < 1 || d > radius) continue;
            t.Weights[k] = falloff[static_cast<std::size_t>(d)];
            const int i = c - t.ReachX;
            if (t.SpanLo[static_cast<std::size_t>(r)] > t.SpanHi[static_cast<std::size_t>(r)]) {
                t.SpanLo[static_cast<std::size_t>(r)] = t.SpanHi[static_cast<std::size_t>(r)] = i;
            } else {
                t.SpanLo[static_cast<std::size_t>(r)] = std::min(t.SpanLo[static_cast<std::size_t>(r)], i);
                t.SpanHi[static_cast<std::size_t>(r)] = std::max(t.SpanHi[static_cast<std::size_t>(r)], i);
            }
        }
    }
    return t;
}

// A bright pixel: its row and its channel sum R + G + B.
struct GlowSource {
    std::int32_t Y;
    std::int32_t Sum;
};

// The bright pixels of each column, top to bottom, in one run: column x owns
// Sources[Start[x] .. Start[x + 1]).
struct GlowSources {
    std::vector<std::int32_t> Start;
    std::vector<GlowSource> Sources;
};

bool Bright(std::uint32_t p, std::int32_t level) {
    return static_cast<std::int32_t>(fx::Red(p)) >= level && static_cast<std::int32_t>(fx::Green(p)) >= level &&
           static_cast<std::int32_t>(fx::Blue(p)) >= level;
}

GlowSources CollectGlowSources(const std::uint32_t* src, int w, int h, std::int32_t level) {
    GlowSources s;
    s.Start.assign(static_cast<std::size_t>(w) + 1, 0);
    // Blocks of columns, each read row by row; the rows come in ascending
    // order, so every column's list is sorted by construction.
    constexpr int Columns = 256;
    const int blocks = (w + Columns - 1) / Columns;
    img::ParallelRows(blocks, [&](int b0, int b1) {
        const int x0 = b0 * Columns, x1 = std::min(w, b1 * Columns);
        for (int y = 0; y < h; ++y) {
            const std::uint32_t* row = src + Offset(0, y, w);
            for (int x = x0; x < x1; ++x)
                if (Bright(row[x], level)) ++s.Start[static_cast<std::size_t>(x) + 1];
        }
    }, 1);
    for (int x = 0; x < w; ++x) s.Start[static_cast<std::size_t>(x) + 1] += s.Start[static_cast<std::size_t>(x)];
    s.Sources.resize(static_cast<std::size_t>(s.Start[static_cast<std::size_t>(w)]));
    if (s.Sources.empty()) return s;
    img::ParallelRows(blocks, [&](int b0, int b1) {
        const int x0 = b0 * Columns, x1 = std::min(w, b1 * Columns);
        std::vector<std::int32_t> next(s.Start.begin() + x0, s.Start.begin() + x1);
        for (int y = 0; y < h; ++y) {
            const std::uint32_t* row = src + Offset(0, y, w);
            for (int x = x0; x < x1; ++x) {
                const std::uint32_t p = row[x];
                if (!Bright(p, level)) continue;
                s.Sources[static_cast<std::size_t>(next[static_cast<std::size_t>(x - x0)]++)] =
                    GlowSource{y, static_cast<std::int32_t>(fx::Red(p) + fx::Green(p) + fx::Blue(p))};
            }
        }
    }, 1);
    return s;
}

std::uint32_t Brighten(std::uint32_t p, double glow) {
    const std::int64_t g = Trunc(glow);  // never negative: every term is >= 0
    auto add = [g](std::uint32_t v) { return static_cast<std::uint32_t>(std::min<std::int64_t>(255, v + g)); };
    return fx::Opaque(add(fx::Red(p)), add(fx::Green(p)), add(fx::Blue(p)));
}

void SpreadGlow(const std::uint32_t* src, std::uint32_t* dst, int w, int h, const GlowSources& bright,
                const GlowTables& t) {
    constexpr int Band = 32;
    img::ParallelRows(h, [&](int y0, int y1) {
        std::vector<double> acc(static_cast<std::size_t>(std::min(Band, y1 - y0)) * w);
        for (int b0 = y0; b0 < y1; b0 += Band) {
            const int b1 = std::min(y1, b0 + Band);
            std::fill(acc.begin(), acc.end(), 0.0);
            const int syLo = b0 - t.ReachY, syHi = b1 - 1 + t.ReachY;
            for (int x = 0; x < w; ++x) {
                const GlowSource* it = bright.Sources.data() + bright.Start[static_cast<std::size_t>(x)];
                const GlowSource* last = bright.Sources.data() + bright.Start[static_cast<std::size_t>(x) + 1];
                it = std::lower_bound(it, last, syLo, [](const GlowSource& s, int y) { return s.Y < y; });
                for (; it != last && it->Y <= syHi; ++it) {
                    const int sy = it->Y;
                    const double v = it->Sum;
                    const int tyLo = std::max(b0, sy - t.ReachY), tyHi = std::min(b1 - 1, sy + t.ReachY);
                    for (int ty = tyLo; ty <= tyHi; ++ty) {
                        const int r = ty - sy + t.ReachY;
                        const int lo = std::max(t.SpanLo[static_cast<std::size_t>(r)], -x);
                        const int hi = std::min(t.SpanHi[static_cast<std::size_t>(r)], w - 1 - x);
                        const double* weight = t.Weights.data() + static_cast<std::size_t>(r) * t.RowLength + t.ReachX;
                        double* a = acc.data() + Offset(x, ty - b0, w);
                        for (int i = lo; i <= hi; ++i) a[i] += v * weight[i];
                    }
                }
            }
            for (int y = b0; y < b1; ++y) {
                const std::uint32_t* in = src + Offset(0, y, w);
                std::uint32_t* out = dst + Offset(0, y, w);
                const double* a = acc.data() + Offset(0, y - b0, w);
                for (int x = 0; x < w; ++x) out[x] = Brighten(in[x], a[x]);
            }
        }
    }, Band);
}

void SpreadGlow(const std::uint32_t* src, std::uint32_t* dst, int w, int h, const GlowSources& bright,
                std::int32_t radius, std::int32_t intensity, const fx::GlowSum& sum) {
    if (sum.Exact()) {
        SpreadGlow(src, dst, w, h, bright, BuildGlowTables(w, h, radius, intensity, sum.Lo));
        return;
    }
    // The faintest glow the interval allows, then the brightest.
    SpreadGlow(src, dst, w, h, bright, BuildGlowTables(w, h, radius, intensity, sum.Hi));
    const std::size_t count = static_cast<std::size_t>(w) * h;
    std::unique_ptr<std::uint32_t[]> brightest(new std::uint32_t[count]);  // every pixel is written
    SpreadGlow(src, brightest.get(), w, h, bright, BuildGlowTables(w, h, radius, intensity, sum.Lo));
    if (std::equal(dst, dst + count, brightest.get())) return;
    SpreadGlow(src, dst, w, h, bright,
               BuildGlowTables(w, h, radius, intensity, fx::GlowFalloffSumInOrder(radius, intensity)));
}

// No light to spread: every pixel only becomes opaque.
void OpaqueCopy(const std::uint32_t* src, std::uint32_t* dst, int w, int h) {
    img::ParallelRows(h, [&](int y0, int y1) {
        for (std::size_t i = Offset(0, y0, w), e = Offset(0, y1, w); i < e; ++i) dst[i] = src[i] | 0xFF000000u;
    }, 64);
}

void GlowPass(const std::uint32_t* src, std::uint32_t* dst, int w, int h, std::int32_t level, std::int32_t radius,
              std::int32_t intensity) {
    const GlowSources bright = CollectGlowSources(src, w, h, level);
    if (bright.Sources.empty()) {
        OpaqueCopy(src, dst, w, h);
        return;
    }
    SpreadGlow(src, dst, w, h, bright, radius, intensity, fx::GlowFalloffSum(radius, intensity));
}

bool GlowRejected(std::int32_t level, std::int32_t radius, std::int32_t intensity) {
    return level < 1 || radius < 1 || intensity < 1;
}

// Centre 8, the eight neighbours -1: weight total 0, so the undivided sum,
// clamped, leaves a dark image with bright edges.
constexpr std::int32_t EdgeKernel[9] = {-1, -1, -1, -1, 8, -1, -1, -1, -1};

// ---------------------------------------------------------------- SoftFocus

constexpr std::int32_t KeepPixel = -1;  // inside the sharp zone

// Per pixel, the centre weight of its 3 x 3 kernel (the other eight are 1),
// or KeepPixel. It depends only on the distance to the focus, so it is worked
// out once and serves every pass.
// Left uninitialised on purpose: every entry is written below, by the core
// that later reads it, so no serial pass clears 4 bytes per pixel first.
std::unique_ptr<std::int32_t[]> SoftFocusCentres(int w, int h, std::int32_t r1, std::int32_t r2, std::int32_t focusX,
                                                 std::int32_t focusY) {
    std::unique_ptr<std::int32_t[]> centre(new std::int32_t[static_cast<std::size_t>(w) * h]);
    const std::int64_t outer = std::int64_t{r1} + r2;
    const double step = static_cast<double>(r2 - 1) / r2;
    img::ParallelRows(h, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const double dy = static_cast<double>(std::int64_t{focusY} - y);
            for (int x = 0; x < w; ++x) {
                const double dx = static_cast<double>(std::int64_t{focusX} - x);
                const std::int32_t d = Trunc(std::sqrt(dx * dx + dy * dy));
                std::int32_t c;
                if (d < r1) c = KeepPixel;
                else if (d >= outer) c = 2;
                else c = Trunc((r2 - step * (d - r1)) * 2);
                centre[Offset(x, y, w)] = c;
            }
        }
    }, 32);
    return centre;
}

// R, G and B of a pixel in three 16-bit lanes, so nine of them add up in one
// 64-bit sum without carries (9 x 255 < 65536).
std::uint64_t Lanes(std::uint32_t p) {
    return std::uint64_t{fx::Red(p)} << 32 | std::uint64_t{fx::Green(p)} << 16 | fx::Blue(p);
}

void SoftFocusPass(const std::uint32_t* src, std::uint32_t* dst, int w, int h, const std::int32_t* centre) {
    img::ParallelRows(h, [&](int y0, int y1) {
        std::vector<std::uint64_t> column(static_cast<std::size_t>(w));  // 3-row sums of each column
        for (int y = y0; y < y1; ++y) {
            const std::uint32_t* up = src + Offset(0, std::max(y - 1, 0), w);
            const std::uint32_t* mid = src + Offset(0, y, w);
            const std::uint32_t* down = src + Offset(0, std::min(y + 1, h - 1), w);
            for (int x = 0; x < w; ++x) column[static_cast<std::size_t>(x)] = Lanes(up[x]) + Lanes(mid[x]) + Lanes(down[x]);
            const std::int32_t* weights = centre + Offset(0, y, w);
            std::uint32_t* out = dst + Offset(0, y, w);
            for (int x = 0; x < w; ++x) {
                const std::int32_t c = weights[x];
                if (c == KeepPixel) {
                    out[x] = mid[x];
                    continue;
                }
                // The border rule clamps columns and rows separately, so the
                // window sum is the sum of three clamped column sums.
                const std::uint64_t s = column[static_cast<std::size_t>(std::max(x - 1, 0))] +
                                        column[static_cast<std::size_t>(x)] +
                                        column[static_cast<std::size_t>(std::min(x + 1, w - 1))];
                const std::uint64_t sr = s >> 32, sg = (s >> 16) & 0xFFFFu, sb = s & 0xFFFFu;
                const std::uint32_t p = mid[x];
                // All nine cells with weight 1, then the centre topped up to c.
                if (c == 2) {
                    out[x] = fx::Opaque(static_cast<std::uint32_t>((sr + fx::Red(p)) / 10),
                                        static_cast<std::uint32_t>((sg + fx::Green(p)) / 10),
                                        static_cast<std::uint32_t>((sb + fx::Blue(p)) / 10));
                } else {
                    // Numerator and divisor are exact in a double and the
                    // quotient is at most 255; a fraction, when there is one,
                    // is at least 1 / divisor > 2^-32, far above the rounding
                    // step near 255. So truncating the double quotient gives
                    // the integer one, at a fraction of a 64-bit divide's cost.
                    const double extra = static_cast<double>(c) - 1, total = 8.0 + static_cast<double>(c);
                    auto channel = [&](std::uint64_t sum, std::uint32_t v) {
                        return static_cast<std::uint32_t>((static_cast<double>(sum) + extra * v) / total);
                    };
                    out[x] = fx::Opaque(channel(sr, fx::Red(p)), channel(sg, fx::Green(p)), channel(sb, fx::Blue(p)));
                }
            }
        }
    }, 16);
}

// ---------------------------------------------------------------- FocalBW

// The luma products of every channel value, so a pixel's grey is two sums.
struct LumaProducts {
    double R[256], G[256], B[256];
    LumaProducts() {
        for (int v = 0; v < 256; ++v) {
            R[v] = fx::LumaRed * v;
            G[v] = fx::LumaGreen * v;
            B[v] = fx::LumaBlue * v;
        }
    }
};

void FocalBWPass(std::uint32_t* px, int w, int h, std::int32_t r1, std::int32_t r2, std::int32_t focusX,
                 std::int32_t focusY) {
    static const LumaProducts luma;
    const double inv = r2 != 0 ? 1.0 / r2 : 0.0;
    const std::int64_t outer = std::int64_t{r1} + r2;
    img::ParallelRows(h, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const double dy = static_cast<double>(std::int64_t{focusY} - y);
            const double dy2 = dy * dy;
            std::uint32_t* row = px + Offset(0, y, w);
            for (int x = 0; x < w; ++x) {
                const double dx = static_cast<double>(std::int64_t{focusX} - x);
                const std::int32_t d = Trunc(std::sqrt(dy2 + dx * dx));
                if (d < r1) continue;
                const std::uint32_t p = row[x];
                const std::uint32_t r = fx::Red(p), g = fx::Green(p), b = fx::Blue(p);
                const std::int32_t grey = Trunc(luma.B[b] + luma.R[r] + luma.G[g]) & 0xFF;
                if (d >= outer) {
                    const auto v = static_cast<std::uint32_t>(grey);
                    row[x] = fx::Opaque(v, v, v);
                    continue;
                }
                const double t = static_cast<double>(std::int64_t{d} - r1) * inv;
                auto fade = [grey, t](std::uint32_t v) {
                    const auto c = static_cast<std::int32_t>(v);
                    return static_cast<std::uint32_t>(Trunc(static_cast<double>(grey - c) * t + c) & 0xFF);
                };
                row[x] = fx::Opaque(fade(r), fade(g), fade(b));
            }
        }
    }, 32);
}

// s + w(first) + ... + w(last), added one by one in double precision.
double AddFalloffs(double s, std::int64_t first, std::int64_t last, double f) {
    for (std::int64_t d = first; d <= last; ++d) s += Falloff(d, f);
    return s;
}

// While the partial sum stays in one binade, whose spacing is u, adding a
// term v rounds the sum to the nearest multiple of u, that is the sum
// advances by v / u rounded to the nearest integer: the partial sum plays no
// part unless v / u lies exactly halfway (then the tie goes to the even
// multiple). So a block of terms advances the sum by the total of its rounded
// steps, which can be worked out on every core at once.
struct UnitSteps {
    UInt128 Units = 0;
    bool Halfway = false;  // a step whose rounding depends on the sum: add the block one by one
};

UnitSteps StepsInUnits(std::int64_t first, std::int64_t last, double f, double perUnit) {
    // t = v / u is exact (a power-of-two scale), and below 2^52 the sum
    // (t + 2^52) - 2^52 rounds it to the nearest integer, ties to even; it
    // was a tie exactly when that moved t by one half. The rounded steps are
    // integers, summed exactly in four doubles while each stays below 2^52,
    // which is all a block that keeps to its binade can hold. (t at or past
    // 2^52 rounds to at least 2^52, so such a block shows as too big, too.)
    constexpr double Shift = 0x1p52;
    double units[4] = {0.0, 0.0, 0.0, 0.0};
    double halfway = 0.0;
    auto step = [&](double d, double& sum) {
        const double t = 1.0 / (d * f + 1.0) * perUnit;  // Falloff(d, f) / u
        const double rounded = (t + Shift) - Shift;
        sum += rounded;
        halfway += std::fabs(rounded - t) == 0.5 ? 1.0 : 0.0;
    };
    const std::int64_t n = last - first + 1;
    std::int64_t i = 0;
    double d = static_cast<double>(first);  // exact: d < 2^31
    for (; i + 4 <= n; i += 4, d += 4.0)
        for (int j = 0; j < 4; ++j) step(d + j, units[j]);
    for (; i < n; ++i, d += 1.0) step(d, units[0]);
    UnitSteps s;
    s.Halfway = halfway != 0.0;
    for (const double u : units) {
        if (u >= Shift) {
            s.Units = UInt128{1} << 53;  // more than any binade holds
            return s;
        }
        s.Units += static_cast<std::uint64_t>(u);
    }
    return s;
}

}  // namespace

namespace fx {

// The plain loop's sum, bit for bit. The first terms are added one by one;
// then blocks of terms advance the sum by their rounded steps (StepsInUnits)
// as long as the sum cannot leave its binade within the block: each step
// lands at most half a unit past the sum before it, so a block that ends at
// least two units below the binade's top never reached it. A block that
// might cross, or has a halfway step, is added one by one, and the blocks
// after it are reckoned again in the new binade.
double GlowFalloffSumInOrder(std::int32_t radius, std::int32_t intensity) {
    const double f = FalloffSlope(radius, intensity);
    constexpr std::int64_t Head = std::int64_t{1} << 16, Block = std::int64_t{1} << 16, Group = 64;
    double s = AddFalloffs(0.0, 0, std::min<std::int64_t>(radius, Head - 1), f);
    const UInt128 binadeUnits = UInt128{1} << 53;  // a binade holds 2^52 .. 2^53 - 1 units
    for (std::int64_t d = Head; d <= radius;) {
        const int exponent = std::ilogb(s);  // s >= 1: the first term is 1
        const double unit = std::ldexp(1.0, exponent - 52), perUnit = std::ldexp(1.0, 52 - exponent);
        const int blocks = static_cast<int>(std::min<std::int64_t>(Group, (radius - d) / Block + 1));
        std::vector<UnitSteps> steps(static_cast<std::size_t>(blocks));
        img::ParallelRows(blocks, [&](int b0, int b1) {
            for (int b = b0; b < b1; ++b) {
                const std::int64_t first = d + b * Block;
                steps[static_cast<std::size_t>(b)] = StepsInUnits(first, std::min<std::int64_t>(radius, first + Block - 1), f, perUnit);
            }
        }, 1);
        std::int64_t next = d + blocks * Block;
        for (int b = 0; b < blocks; ++b) {
            const std::int64_t first = d + b * Block, last = std::min<std::int64_t>(radius, first + Block - 1);
            const UnitSteps& step = steps[static_cast<std::size_t>(b)];
            const UInt128 units = static_cast<UInt128>(static_cast<std::uint64_t>(s * perUnit)) + step.Units;
            if (!step.Halfway && units <= binadeUnits - 2) {
                s = static_cast<double>(static_cast<std::uint64_t>(units)) * unit;  // exact
                continue;
            }
            s = AddFalloffs(s, first, last, f);
            next = last + 1;
            break;
        }
        d = next;
    }
    return s;
}

GlowSum GlowFalloffSum(std::int32_t radius, std::int32_t intensity) {
    const double f = FalloffSlope(radius, intensity);
    if (f == 0.0) {  // every term is 1: the partial sums are integers, exact
        const double s = static_cast<double>(std::int64_t{radius} + 1);
        return {s, s};
    }
    if (std::int64_t{radius} + 1 <= ExactFalloffTerms) {
        const double s = GlowFalloffSumInOrder(radius, intensity);
        return {s, s};
    }
    // The first terms as they are, the rest from the integral of
    // g(x) = 1 / (f x + 1) over M..R with the Euler-Maclaurin corrections up
    // to B4. g's derivatives alternate in sign, so the error is below the
    // first omitted term, f^5 / (252 (f M + 1)^6) < 1 / (252 M^5): under
    // 4e-15 for M = 256, and S >= 1. With the roundings of this estimate the
    // relative error stays far below 1e-12.
    constexpr std::int64_t M = 256;
    const double r = static_cast<double>(radius);
    double head = 0.0;
    for (std::int64_t d = 0; d < M; ++d) head += Falloff(d, f);
    const double gm = 1.0 / (f * M + 1.0), gr = 1.0 / (f * r + 1.0);
    const double integral = std::log1p(f * (r - M) * gm) / f;
    const double ends = 0.5 * (gm + gr);
    const double b2 = f / 12.0 * (gm * gm - gr * gr);
    const double f3 = f * f * f;
    const double b4 = -f3 / 120.0 * (gm * gm * gm * gm - gr * gr * gr * gr);
    const double estimate = head + integral + ends + b2 + b4;
    // Each term rounds three times (relative error under 4 x 2^-53), and each
    // of the R + 1 additions by at most 2^-53 of a partial sum, which never
    // exceeds the final S: so the in-order S lies within (R + 1) 2^-53 of
    // the true sum, relatively, plus the margin of the estimate.
    const double epsilon = (r + 1.0) * 0x1p-53 + 1e-12;
    return {estimate * (1.0 - epsilon), estimate * (1.0 + epsilon)};
}

void GlowPass(const std::uint32_t* src, std::uint32_t* dst, int w, int h, std::int32_t level, std::int32_t radius,
              std::int32_t intensity, const GlowSum& sum) {
    const GlowSources bright = CollectGlowSources(src, w, h, level);
    if (bright.Sources.empty()) {
        OpaqueCopy(src, dst, w, h);
        return;
    }
    SpreadGlow(src, dst, w, h, bright, radius, intensity, sum);
}

}  // namespace fx

void fx::Aquarelle(CImageEngine& e, std::int32_t nVal) {
    // A negative radius has no window to take a median of; it acts as 0, the
    // pixel itself, and the effect is the two sharpenings alone.
    const int radius = std::max(nVal, 0);
    if (!e.RunEffect([radius](const std::uint32_t* src, std::uint32_t* dst, int w, int h) {
            fx::RankFilter(fx::SourceImage{src, w, h}, dst, radius, fx::Rank::Median);
        }))
        return;
    for (int pass = 0; pass < 2; ++pass)
        if (!e.RunEffectPass([](const std::uint32_t* src, std::uint32_t* dst, int w, int h) {
                fx::KernelPass(fx::SourceImage{src, w, h}, dst, fx::SharpenKernel, 3);
            }))
            return;
}

void fx::Glow(CImageEngine& e, std::int32_t level, std::int32_t radius, std::int32_t intensity) {
    if (GlowRejected(level, radius, intensity)) return;
    e.RunEffect([&](const std::uint32_t* src, std::uint32_t* dst, int w, int h) {
        orv::GlowPass(src, dst, w, h, level, radius, intensity);
    });
}

void fx::GlowingEdge(CImageEngine& e, std::int32_t level, std::int32_t radius, std::int32_t intensity) {
    // The edge pass runs whatever the glow parameters; a rejected glow leaves
    // the edge image as the result of the one history step.
    if (!e.RunEffect([](const std::uint32_t* src, std::uint32_t* dst, int w, int h) {
            fx::KernelPass(fx::SourceImage{src, w, h}, dst, EdgeKernel, 3);
        }))
        return;
    if (GlowRejected(level, radius, intensity)) return;
    e.RunEffectPass([&](const std::uint32_t* src, std::uint32_t* dst, int w, int h) {
        orv::GlowPass(src, dst, w, h, level, radius, intensity);
    });
}

void fx::SoftFocus(CImageEngine& e, std::int32_t nVal, std::int32_t r1, std::int32_t r2, std::int32_t x, std::int32_t y) {
    if (nVal < 1 || r1 < 1 || r2 < 1) return;
    if (!e.PushHistory()) return;
    std::unique_ptr<std::int32_t[]> centre;
    // Every pass is the same map of the image, so once a pass gives back its
    // own input, so will every later one: repeated blurring with truncation
    // settles, and a huge nVal ends there. Each pass keeps a copy of its
    // input while there is a pass after the next one, whose skipping it could
    // allow; the next pass compares. (Without memory for the copy the passes
    // simply all run.)
    std::vector<std::uint32_t> previousInput;
    for (std::int32_t pass = 0; pass < nVal; ++pass) {
        bool settled = false;
        const bool done = e.RunEffectPass([&](const std::uint32_t* src, std::uint32_t* dst, int w, int h) {
            if (!centre) centre = SoftFocusCentres(w, h, r1, r2, x, y);
            const std::size_t count = static_cast<std::size_t>(w) * h;
            if (!previousInput.empty() && pass + 1 < nVal)
                settled = std::equal(src, src + count, previousInput.begin());
            if (!settled && std::int64_t{pass} + 2 < nVal) {
                try {
                    previousInput.assign(src, src + count);
                } catch (const std::bad_alloc&) {
                    previousInput = {};
                }
            }
            SoftFocusPass(src, dst, w, h, centre.get());
        });
        if (!done || settled) return;
    }
}

void fx::FocalBW(CImageEngine& e, std::int32_t r1, std::int32_t r2, std::int32_t x, std::int32_t y) {
    e.RunInPlace([&](std::uint32_t* px, int w, int h) { FocalBWPass(px, w, h, r1, r2, x, y); });
}

}  // namespace orv
