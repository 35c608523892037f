// Automatic corrections: tonal stretches whose levels come from the image
// itself. Each is two passes over the current image in place: statistics
// (gathered per block on all cores and summed, so the totals are the same
// whatever the split), then one lookup per channel through tables built
// from them.
#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

#include "effects/AutomaticCorrections.h"
#include "effects/EffectMath.h"
#include "effects/PointEffects.h"
#include "engine/ImageEngine.h"
#include "platform/crt/Crt.h"

namespace orv {

namespace {

using fx::ChannelTables;
using fx::Clamp255;
using fx::Trunc;

// MulDiv(a, 5, 100): five percent rounded to nearest. A count beyond the
// 32-bit argument (images past 2^29 pixels) gets the same rounding in 64
// bits instead of wrapping.
std::int64_t FivePercent(std::int64_t a) {
    if (a <= std::numeric_limits<std::int32_t>::max()) return crt::MulDiv(static_cast<std::int32_t>(a), 5, 100);
    return (a * 5 + 50) / 100;
}

template <class Build>
void StretchCurrentImage(CImageEngine& e, const Build& build) {
    e.RunMapped([&](const std::uint32_t* source, std::uint32_t* target, int width, int height) {
        const std::size_t count = fx::PixelCount(width, height);
        const ChannelTables tables = build(source, count);
        fx::MapPixels(source, target, count, [&tables](std::uint32_t p) { return tables.Apply(p); });
    });
}

// ------------------------------------------------------------ Autocolor

struct ChannelRanges {
    std::array<int, 3> Min{255, 255, 255};
    std::array<int, 3> Max{0, 0, 0};
};

// Minimum and maximum of every byte lane over runs of four pixels: sixteen
// independent byte minima and maxima that the compiler turns into a couple of
// vector instructions, folded into the three channels at the end.
void GatherRanges(ChannelRanges& r, const std::uint32_t* pixels, std::size_t n) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(pixels);
    std::uint8_t lo[16], hi[16];
    for (int j = 0; j < 16; ++j) {
        lo[j] = 255;
        hi[j] = 0;
    }
    const std::size_t whole = n / 4 * 16;
    for (std::size_t i = 0; i < whole; i += 16)
        for (int j = 0; j < 16; ++j) {
            // Written as plain selections of values: that is the shape GCC vectorises at -O2.
            const std::uint8_t b = bytes[i + j];
            lo[j] = b < lo[j] ? b : lo[j];
            hi[j] = b > hi[j] ? b : hi[j];
        }
    for (std::size_t i = whole; i < n * 4; ++i) {  // the last one to three pixels
        lo[i % 4] = std::min(lo[i % 4], bytes[i]);
        hi[i % 4] = std::max(hi[i % 4], bytes[i]);
    }
    // Lanes 2, 1, 0 of each pixel are red, green, blue.
    for (int j = 0; j < 16; ++j) {
        const int c = 2 - j % 4;
        if (c < 0) continue;  // alpha
        r.Min[c] = std::min<int>(r.Min[c], lo[j]);
        r.Max[c] = std::max<int>(r.Max[c], hi[j]);
    }
}

ChannelRanges FindRanges(const std::uint32_t* pixels, std::size_t count) {
    return fx::ReducePixels(pixels, count, ChannelRanges{}, GatherRanges, [](ChannelRanges& total, const ChannelRanges& part) {
        for (int c = 0; c < 3; ++c) {
            total.Min[c] = std::min(total.Min[c], part.Min[c]);
            total.Max[c] = std::max(total.Max[c], part.Max[c]);
        }
    });
}

// Every varying channel goes to 5..250; a constant one stays as it is.
ChannelTables AutocolorTables(const ChannelRanges& r) {
    std::array<std::array<std::uint32_t, 256>, 3> t{};
    for (int c = 0; c < 3; ++c) {
        const int lo = r.Min[c], hi = r.Max[c];
        const double k = lo < hi ? 245.0 / (hi - lo) : 0.0;
        for (int v = 0; v < 256; ++v)
            t[c][v] = lo < hi ? static_cast<std::uint32_t>(Trunc((v - lo) * k + 5.0)) & 0xFFu : static_cast<std::uint32_t>(v);
    }
    ChannelTables tables;
    for (int v = 0; v < 256; ++v) tables.Set(v, t[0][v], t[1][v], t[2][v]);
    return tables;
}

// The clipped levels of a histogram: low is the first value with at least
// clip counts below it, high the last with at least clip counts above it
// (0 when none qualifies); low stays below 255 and high above low. Where
// zeroCounts is false a hit at value 0 does not count.
struct Levels {
    int Low = 0;
    int High = 0;
};

Levels ClipLevels(const std::array<std::int64_t, 256>& counts, std::int64_t clip, bool zeroCounts) {
    Levels l;
    std::int64_t s = 0;
    for (int i = 0; i < 256; ++i) {
        if (s >= clip && (zeroCounts || i > 0)) {
            l.Low = i;
            break;
        }
        s += counts[i];
    }
    s = 0;
    for (int j = 255; j >= 0; --j) {
        if (s >= clip) {
            l.High = j;
            break;
        }
        s += counts[j];
    }
    l.Low = std::min(l.Low, 254);
    l.High = std::max(l.High, l.Low + 1);
    return l;
}

// ------------------------------------------------------------ Autocontrast

// One histogram of all three channels; clip a fifth of the pixel count of
// channel values at either end, one ramp for all channels.
ChannelTables AutocontrastTables(const fx::ChannelHistograms& h, std::size_t pixelCount) {
    std::array<std::int64_t, 256> all{};
    for (int v = 0; v < 256; ++v) all[v] = h.Counts[0][v] + h.Counts[1][v] + h.Counts[2][v];
    const std::int64_t clip = FivePercent(4 * static_cast<std::int64_t>(pixelCount));

    const Levels levels = ClipLevels(all, clip, true);
    const int low = levels.Low, range = levels.High - levels.Low;

    ChannelTables tables;
    for (int i = 0; i < 256; ++i) {
        const std::uint32_t v = Clamp255(Trunc((i - low) * 255.0 / range));
        tables.Set(i, v, v, v);
    }
    return tables;
}

// ------------------------------------------------------------ Autolevels

// Levels of one channel: the first value with at least clip counts below it
// (value 0 never qualifies) and the last with at least clip counts above it.
std::array<std::uint32_t, 256> LevelsTable(const std::array<std::int64_t, 256>& counts, std::int64_t clip) {
    const Levels levels = ClipLevels(counts, clip, false);
    const int low = levels.Low;
    const double inverse = 1.0 / (levels.High - levels.Low);

    std::array<std::uint32_t, 256> t{};
    for (int i = 0; i < 256; ++i) t[i] = Clamp255(Trunc((i - low) * inverse * 255.0));
    return t;
}

ChannelTables AutolevelsTables(const fx::ChannelHistograms& h, std::size_t pixelCount) {
    const std::int64_t clip = FivePercent(static_cast<std::int64_t>(pixelCount) / 3);
    const auto r = LevelsTable(h.Counts[0], clip);
    const auto g = LevelsTable(h.Counts[1], clip);
    const auto b = LevelsTable(h.Counts[2], clip);
    ChannelTables tables;
    for (int v = 0; v < 256; ++v) tables.Set(v, r[v], g[v], b[v]);
    return tables;
}

}  // namespace

void fx::Autocolor(CImageEngine& e) {
    StretchCurrentImage(e, [](const std::uint32_t* pixels, std::size_t count) {
        return AutocolorTables(FindRanges(pixels, count));
    });
}

void fx::Autocontrast(CImageEngine& e) {
    StretchCurrentImage(e, [](const std::uint32_t* pixels, std::size_t count) {
        return AutocontrastTables(fx::CountChannels(pixels, count), count);
    });
}

void fx::Autolevels(CImageEngine& e) {
    StretchCurrentImage(e, [](const std::uint32_t* pixels, std::size_t count) {
        return AutolevelsTables(fx::CountChannels(pixels, count), count);
    });
}

}  // namespace orv
