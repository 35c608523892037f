// The alpha of a styled stamp. Every fade evaluates
//   lerp(t) = trunc((1 - t) * T1 + T2 * t)
// in double precision exactly in this form, so that the alphas match the
// defined values bit for bit (T1 = T2 = 100 gives 99 in places, and must).
// Distances are taken from squares in double, exact for any image the
// bitmap limit allows.
#include "tracks/StampStyle.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "platform/imaging/Parallel.h"

namespace orv {

namespace {

struct Fade {
    double t1, t2;
    std::uint32_t operator()(double t) const {
        return static_cast<std::uint32_t>(static_cast<std::int32_t>((1.0 - t) * t1 + t2 * t));
    }
};

// The alpha rule of one row: alpha(x) for the row's y. Uniform is the rule of
// style 0 and of every style when both opacities are 255.
struct Rule {
    std::int32_t style;
    Fade fade;
    int w, h;
    double divisor;  // h, w, D, D / 2 or r, by style
    double cx, cy;   // the centre of the radial styles

    template <class Alpha>
    static void Row(std::uint32_t* row, int w, bool useKey, std::uint32_t key, const Alpha& alpha) {
        for (int x = 0; x < w; ++x) {
            const std::uint32_t colour = row[x] & 0x00FFFFFFu;
            row[x] = colour | (useKey && colour == key ? 0u : alpha(x) << 24);
        }
    }

    void Apply(std::uint32_t* row, int y, bool useKey, std::uint32_t key) const {
        const double dy = y - cy, dy2 = dy * dy;
        switch (style) {
            case 1: {
                const std::uint32_t a = fade(y / divisor);
                Row(row, w, useKey, key, [a](int) { return a; });
                break;
            }
            case 2: Row(row, w, useKey, key, [this](int x) { return fade(x / divisor); }); break;
            case 3:
            case 4:
            case 5:
                Row(row, w, useKey, key, [&](int x) {
                    const double dx = x - cx;
                    return fade(std::sqrt(dx * dx + dy2) / divisor);
                });
                break;
            case 6:
                Row(row, w, useKey, key, [&](int x) {
                    const double dx = x - cx;
                    const double d = std::sqrt(dx * dx + dy2);
                    return d <= divisor ? fade(d / divisor) : 0u;
                });
                break;
            default: {
                const std::uint32_t a = static_cast<std::uint32_t>(fade.t1);
                Row(row, w, useKey, key, [a](int) { return a; });
                break;
            }
        }
    }
};

Rule MakeRule(const StampStyle& s, int w, int h) {
    Rule r{s.Style, Fade{double(s.Transparency1), double(s.Transparency2)}, w, h, 1.0, 0.0, 0.0};
    if (!StampStyleValid(s.Style) || (s.Transparency1 == 255 && s.Transparency2 == 255)) r.style = 0;
    const double diagonal = std::sqrt(double(w) * w + double(h) * h);
    switch (r.style) {
        case 1: r.divisor = h; break;
        case 2: r.divisor = w; break;
        case 3: r.divisor = diagonal; break;
        case 4:
            r.divisor = diagonal;
            r.cx = w;
            break;
        case 5:
            r.divisor = diagonal * 0.5;
            r.cx = w / 2;
            r.cy = h / 2;
            break;
        case 6:
            r.divisor = std::min(w, h) * 0.5;
            r.cx = w / 2;
            r.cy = h / 2;
            break;
        default: break;
    }
    return r;
}

}  // namespace

void ApplyStampStyle(const StampStyle& style, std::uint32_t* pixels, int width, int height) {
    if (!pixels || width < 1 || height < 1) return;
    const Rule rule = MakeRule(style, width, height);
    const bool useKey = style.UseMaskColor;
    const std::uint32_t key = style.MaskColor & 0x00FFFFFFu;
    // Each row is independent: the result does not depend on how rows are shared.
    img::ParallelRows(height, [&](int begin, int end) {
        for (int y = begin; y < end; ++y)
            rule.Apply(pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(width), y, useKey, key);
    }, std::max(1, (1 << 16) / width));
}

}  // namespace orv
