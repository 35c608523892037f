// Colour adjustments: point operations that rewrite every pixel of the current
// image in place, opaque. Each effect is a table builder or a small pixel
// function; RunInPlace does the history step and the lock around it.
//
// Results are defined to the bit (double precision, truncation toward zero,
// left-to-right sums), so the fast paths only move work out of the pixel
// loop: every table entry is the pixel formula evaluated once for that input,
// and the luma tables hold the very products that the formula multiplies,
// added in the same order.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "effects/ColourAdjustments.h"
#include "effects/EffectMath.h"
#include "effects/PointEffects.h"
#include "engine/ImageEngine.h"
#include "platform/crt/Crt.h"
#include "platform/crt/Simd.h"

namespace orv {

namespace {

using fx::ChannelTables;
using fx::Clamp255;
using fx::Trunc;

// The three luma products of each channel value, so the pixel loop only adds.
struct LumaTables {
    std::array<double, 256> R{}, G{}, B{};
    LumaTables() {
        for (int v = 0; v < 256; ++v) {
            R[v] = fx::LumaRed * v;
            G[v] = fx::LumaGreen * v;
            B[v] = fx::LumaBlue * v;
        }
    }
    // trunc((0.2125 R + 0.7154 G) + 0.0721 B). The sum lies in 0..255 plus at
    // most a rounding step (white gives 255.00000000000003), so the plain
    // conversion truncates exactly; the cap at 255 is the one Saturate asks for.
    std::uint32_t Luma(std::uint32_t p) const {
        const int y = static_cast<int>((R[fx::Red(p)] + G[fx::Green(p)]) + B[fx::Blue(p)]);
        return y > 255 ? 255u : static_cast<std::uint32_t>(y);
    }
};

const LumaTables& Luma() {
    static const LumaTables tables;
    return tables;
}

// Runs a pixel function over the whole current image after a history step.
template <class F>
void MapCurrentImage(CImageEngine& e, const F& pixelFunction) {
    e.RunMapped([&](const std::uint32_t* source, std::uint32_t* target, int width, int height) {
        fx::MapPixels(source, target, fx::PixelCount(width, height), pixelFunction);
    });
}

// Runs a per-channel table, built once the frame is open, over the current image.
template <class Build>
void MapThroughTables(CImageEngine& e, const Build& build) {
    e.RunMapped([&](const std::uint32_t* source, std::uint32_t* target, int width, int height) {
        const ChannelTables tables = build();
        fx::MapPixels(source, target, fx::PixelCount(width, height), [&tables](std::uint32_t p) { return tables.Apply(p); });
    });
}

// A table indexed by the channel sum R + G + B (0..765), holding whole
// opaque pixels: Monochrome and Hue depend on the pixel only through div3 of it.
using SumTable = std::array<std::uint32_t, 766>;

std::uint32_t ChannelSum(std::uint32_t p) { return fx::Red(p) + fx::Green(p) + fx::Blue(p); }

template <class Build>
void MapThroughSums(CImageEngine& e, const Build& build) {
    e.RunMapped([&](const std::uint32_t* source, std::uint32_t* target, int width, int height) {
        const SumTable table = build();
        fx::MapPixels(source, target, fx::PixelCount(width, height), [&table](std::uint32_t p) { return table[ChannelSum(p)]; });
    });
}

// ------------------------------------------------------------ table builders

// Saturate: for each luma Y a row of 256 results, so the loop needs the luma
// and three lookups. Entry [Y][v] = clamp(trunc(v s + trunc(Y (1 - s)))).
std::vector<std::uint8_t> SaturateTable(std::int32_t nValue) {
    const double s = nValue * 0.01;
    const double k = 1.0 - s;
    std::vector<std::uint8_t> table(256 * 256);
    for (int y = 0; y < 256; ++y) {
        const std::int32_t base = Trunc(y * k);
        for (int v = 0; v < 256; ++v)
            table[static_cast<std::size_t>(y) * 256 + v] = static_cast<std::uint8_t>(Clamp255(Trunc(v * s + base)));
    }
    return table;
}

ChannelTables ContrastTables(std::int32_t nValue) {
    const double c = nValue * 0.01;
    const std::int64_t off = Trunc((1.0 - c) * 127.0);
    ChannelTables t;
    for (int v = 0; v < 256; ++v) {
        const std::uint32_t out = Clamp255(static_cast<std::int64_t>(Trunc(v * c)) + off);
        t.Set(v, out, out, out);
    }
    return t;
}

ChannelTables BrightnessTables(std::int32_t nRed, std::int32_t nGreen, std::int32_t nBlue) {
    ChannelTables t;
    for (std::int64_t v = 0; v < 256; ++v)
        t.Set(static_cast<int>(v), Clamp255(v + nRed), Clamp255(v + nGreen), Clamp255(v + nBlue));
    return t;
}

ChannelTables TemperatureTables(std::int32_t nVal) {
    const double t = nVal * 0.01;
    const double warm = 1.0 + t, cool = 1.0 - t;
    ChannelTables tables;
    for (int v = 0; v < 256; ++v)
        tables.Set(v, Clamp255(Trunc(v * warm)), static_cast<std::uint32_t>(v), Clamp255(Trunc(v * cool)));
    return tables;
}

ChannelTables LightnessTables(std::int32_t nRedVal, std::int32_t nGreenVal, std::int32_t nBlueVal) {
    const double kr = nRedVal * 0.01, kg = nGreenVal * 0.01, kb = nBlueVal * 0.01;
    // The factors are not negative, so only the top needs a limit.
    auto scale = [](int v, double k) { return static_cast<std::uint32_t>(std::min<std::int32_t>(255, Trunc(v * k))); };
    ChannelTables t;
    for (int v = 0; v < 256; ++v) t.Set(v, scale(v, kr), scale(v, kg), scale(v, kb));
    return t;
}

SumTable MonochromeTable(std::int32_t nLevel, std::uint32_t color1, std::uint32_t color2) {
    SumTable t;
    for (int sum = 0; sum < 766; ++sum) t[sum] = sum / 3 > nLevel ? color1 : color2;
    return t;
}

// The ramp black -> (r0, g0, b0) -> white over the brightness index 0..255.
// The second segment stops one step short of white (index 255 gives values
// just below 255), and overwrites the entry at m with exactly the tint.
SumTable HueTable(std::int32_t r0, std::int32_t g0, std::int32_t b0) {
    std::array<std::int32_t, 256> tr{}, tg{}, tb{};
    const int m = (r0 + g0 + b0) / 3;
    if (m > 0) {
        const double inv = 1.0 / m;
        for (int i = 0; i <= m; ++i) {
            const double t = i * inv;
            tr[i] = Trunc(r0 * t);
            tg[i] = Trunc(g0 * t);
            tb[i] = Trunc(b0 * t);
        }
    }
    const double inv2 = 1.0 / (256 - m);
    for (int j = 0; j <= 255 - m; ++j) {
        const double s = j * inv2;
        tr[m + j] = Trunc((1.0 - s) * r0 + s * 255.0);
        tg[m + j] = Trunc((1.0 - s) * g0 + s * 255.0);
        tb[m + j] = Trunc((1.0 - s) * b0 + s * 255.0);
    }
    SumTable out;
    for (int sum = 0; sum < 766; ++sum) {
        const int i = sum / 3;
        out[sum] = fx::Opaque(static_cast<std::uint32_t>(tr[i]), static_cast<std::uint32_t>(tg[i]),
                              static_cast<std::uint32_t>(tb[i]));
    }
    return out;
}

ChannelTables GammaTables(double level) {
    const double step = 1.0 / 255.0;
    ChannelTables t;
    t.Set(0, 0, 0, 0);
    for (int i = 1; i < 256; ++i) {
        const double x = i * step;
        // x is exactly 1 at 255, and 1 to any power is 1: said outright, so
        // that an infinite Level (inf x log2 1 = NaN) keeps white white too.
        const double power = x == 1.0 ? 1.0 : std::exp2(level * std::log2(x));
        const std::uint32_t v = static_cast<std::uint32_t>(Trunc(255.0 * power)) & 0xFFu;
        t.Set(i, v, v, v);
    }
    return t;
}

// ------------------------------------------------------------ noise

// A channel plus a noise offset. Offsets beyond +-255 act like +-255 once
// clamped, so the draw table stores them limited to that range: no overflow
// when a huge nVal saturates the truncation, nor when such a value is negated.
struct NoiseDeltas {
    std::vector<std::int16_t> ByDraw;  // trunc(draw x k) for every draw 0..32767
    explicit NoiseDeltas(std::int32_t nVal) : ByDraw(32768) {
        const double k = nVal * fx::RandScale;
        for (int r = 0; r < 32768; ++r) {
            const std::int32_t d = Trunc(r * k);
            ByDraw[r] = static_cast<std::int16_t>(d < -255 ? -255 : (d > 255 ? 255 : d));
        }
    }
    // One offset: a magnitude draw, then a sign draw (above 16383 negates).
    [[gnu::always_inline]] int Next(crt::RandStream& rand) const {
        const int d = ByDraw[rand()];
        // Draws are 0..32767, so "above 16383" is bit 14; negating by mask
        // keeps the half-random sign from costing a mispredicted branch.
        const int negate = -(rand() >> 14);
        return (d ^ negate) - negate;
    }
};

std::uint32_t AddClamped(std::uint32_t channel, int d) { return Clamp255(static_cast<int>(channel) + d); }

// Inlined so the stream states stay in registers.
template <bool Colour>
[[gnu::always_inline]] inline std::uint32_t NoisyPixel(std::uint32_t p, const NoiseDeltas& deltas, crt::RandStream& rand) {
    if constexpr (Colour) {
        const std::uint32_t r = AddClamped(fx::Red(p), deltas.Next(rand));
        const std::uint32_t g = AddClamped(fx::Green(p), deltas.Next(rand));
        const std::uint32_t b = AddClamped(fx::Blue(p), deltas.Next(rand));
        return fx::Opaque(r, g, b);
    } else {
        const int d = deltas.Next(rand);
        return fx::Opaque(AddClamped(fx::Red(p), d), AddClamped(fx::Green(p), d), AddClamped(fx::Blue(p), d));
    }
}

// One block of pixels. Each draw depends on the one before, so a single
// stream is one long chain of multiplies; four streams, each jumped to the
// start of its quarter of the block, give the core four chains to overlap
// (about 1.5 x faster on one core).
template <bool Colour>
void NoiseBlock(std::uint32_t* px, std::size_t n, const NoiseDeltas& deltas, crt::RandStream rand) {
    constexpr std::uint64_t drawsPerPixel = Colour ? 6 : 2;
    const std::size_t quarter = n / 4;
    // Separate locals, not an array, so the four states stay in registers.
    crt::RandStream s0 = rand, s1 = rand, s2 = rand, s3 = rand;
    s1.Skip(drawsPerPixel * quarter);
    s2.Skip(drawsPerPixel * quarter * 2);
    s3.Skip(drawsPerPixel * quarter * 3);
    std::uint32_t* p0 = px;
    std::uint32_t* p1 = px + quarter;
    std::uint32_t* p2 = px + 2 * quarter;
    std::uint32_t* p3 = px + 3 * quarter;
    for (std::size_t i = 0; i < quarter; ++i) {
        p0[i] = NoisyPixel<Colour>(p0[i], deltas, s0);
        p1[i] = NoisyPixel<Colour>(p1[i], deltas, s1);
        p2[i] = NoisyPixel<Colour>(p2[i], deltas, s2);
        p3[i] = NoisyPixel<Colour>(p3[i], deltas, s3);
    }
    // The fourth stream has reached the pixels after the four quarters.
    for (std::size_t i = 4 * quarter; i < n; ++i) px[i] = NoisyPixel<Colour>(px[i], deltas, s3);
}

// The draws are consumed in memory order, two per pixel (grey) or two per
// channel in the order red, green, blue (colour). The whole share of the
// shared generator is taken at once; each block of pixels jumps to its own
// place in that sequence, so the cores draw in parallel and the image is the
// one a single serial pass would make.
void NoisePass(std::uint32_t* pixels, std::size_t count, bool colour, std::int32_t nVal) {
    const NoiseDeltas deltas(nVal);
    const std::uint64_t drawsPerPixel = colour ? 6 : 2;
    const crt::RandStream start = crt::TakeRand(count * drawsPerPixel);
    fx::ForEachBlock(count, [&](std::size_t first, std::size_t n) {
        crt::RandStream rand = start;
        rand.Skip(first * drawsPerPixel);
        if (colour) NoiseBlock<true>(pixels + first, n, deltas, rand);
        else NoiseBlock<false>(pixels + first, n, deltas, rand);
    });
}

}  // namespace

// ---------------------------------------------------------------- the operations

namespace {

// Desaturate on a run of pixels, N / 4 at a time: the luma products and
// their sum in doubles in the order of the scalar formula, then the same
// truncation and cap, so every lane gives LumaTables::Luma's byte.
template <int N>
ORV_SIMD_INLINE void DesaturateRun(const std::uint32_t* source, std::uint32_t* target, std::size_t count) {
    using Pixels = simd::U32<N>;
    using Ints = simd::I32<N>;
    using Doubles = simd::F64<2 * N>;
    constexpr std::size_t lanes = N / 4;
    std::size_t i = 0;
    for (; i + lanes <= count; i += lanes) {
        const Pixels p = simd::Load<Pixels>(source + i);
        const Doubles r = __builtin_convertvector(reinterpret_cast<Ints>((p >> 16) & 0xFFu), Doubles);
        const Doubles g = __builtin_convertvector(reinterpret_cast<Ints>((p >> 8) & 0xFFu), Doubles);
        const Doubles b = __builtin_convertvector(reinterpret_cast<Ints>(p & 0xFFu), Doubles);
        const Doubles sum = (r * fx::LumaRed + g * fx::LumaGreen) + b * fx::LumaBlue;
        Ints y = __builtin_convertvector(sum, Ints);
        y = y > 255 ? 255 : y;
        const Pixels v = reinterpret_cast<Pixels>(y);
        simd::Store(target + i, 0xFF000000u | (v << 16) | (v << 8) | v);
    }
    const LumaTables& luma = Luma();
    for (; i < count; ++i) {
        const std::uint32_t y = luma.Luma(source[i]);
        target[i] = fx::Opaque(y, y, y);
    }
}

ORV_SIMD_ENTRIES(DesaturateRun, (const std::uint32_t* source, std::uint32_t* target, std::size_t count),
                 (source, target, count))

}  // namespace

void fx::Desaturate(CImageEngine& e) {
    Luma();  // the tables of the tails are made before the cores share the work
    e.RunMapped([](const std::uint32_t* source, std::uint32_t* target, int width, int height) {
        fx::ForEachBlock(fx::PixelCount(width, height), [&](std::size_t first, std::size_t n) {
            DesaturateRunDispatch(source + first, target + first, n);
        });
    });
}

void fx::Saturate(CImageEngine& e, std::int32_t nValue) {
    e.RunMapped([nValue](const std::uint32_t* source, std::uint32_t* target, int width, int height) {
        const LumaTables& luma = Luma();
        const std::vector<std::uint8_t> table = SaturateTable(nValue);
        const std::uint8_t* rows = table.data();
        fx::MapPixels(source, target, fx::PixelCount(width, height), [&luma, rows](std::uint32_t p) {
            const std::uint8_t* row = rows + luma.Luma(p) * 256;
            return fx::Opaque(row[fx::Red(p)], row[fx::Green(p)], row[fx::Blue(p)]);
        });
    });
}

void fx::Contrast(CImageEngine& e, std::int32_t nValue) {
    MapThroughTables(e, [nValue] { return ContrastTables(nValue); });
}

void fx::Brightness(CImageEngine& e, std::int32_t nRed, std::int32_t nGreen, std::int32_t nBlue) {
    MapThroughTables(e, [=] { return BrightnessTables(nRed, nGreen, nBlue); });
}

void fx::Temperature(CImageEngine& e, std::int32_t nVal) {
    if (nVal < -100 || nVal > 100) return;
    MapThroughTables(e, [nVal] { return TemperatureTables(nVal); });
}

void fx::Lightness(CImageEngine& e, std::int32_t nRedVal, std::int32_t nGreenVal, std::int32_t nBlueVal) {
    if (nRedVal < 0 || nGreenVal < 0 || nBlueVal < 0) return;
    MapThroughTables(e, [=] { return LightnessTables(nRedVal, nGreenVal, nBlueVal); });
}

void fx::Noise(CImageEngine& e, std::int32_t nType, std::int32_t nVal) {
    e.RunInPlace([nType, nVal](std::uint32_t* pixels, int width, int height) {
        NoisePass(pixels, fx::PixelCount(width, height), nType != 0, nVal);
    });
}

void fx::Invert(CImageEngine& e) {
    MapCurrentImage(e, [](std::uint32_t p) { return (p ^ 0x00FFFFFFu) | 0xFF000000u; });
}

void fx::Monochrome(CImageEngine& e, std::int32_t nLevel, std::uint32_t color1, std::uint32_t color2) {
    // The colours come in as opaque ARGB32 and are written as they are.
    MapThroughSums(e, [=] { return MonochromeTable(nLevel, color1, color2); });
}

void fx::Hue(CImageEngine& e, std::int32_t r, std::int32_t g, std::int32_t b) {
    if (r < 0 || r > 255 || g < 0 || g > 255 || b < 0 || b > 255) return;
    MapThroughSums(e, [=] { return HueTable(r, g, b); });
}

void fx::Sepia(CImageEngine& e) { Hue(e, 160, 133, 107); }

void fx::Gamma(CImageEngine& e, double level) {
    if (!(level >= 0.02)) return;  // NaN is rejected too
    MapThroughTables(e, [level] { return GammaTables(level); });
}

}  // namespace orv
