#pragma once
// The border rule and the kernel evaluator that the neighbourhood filters, the
// directional blurs, the artistic effects and Mosaic share.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "effects/EffectMath.h"

namespace orv::fx {

// The index of pixel (x, y) in rows of the given width.
inline std::size_t Offset(int x, int y, int width) {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
}

// The border rule on one coordinate: v moved into 0..length-1 (length >= 1).
inline int ClampIndex(std::int64_t v, int length) {
    return v < 0 ? 0 : (v >= length ? length - 1 : static_cast<int>(v));
}

// A window [p - r, p + r] over 0..length-1: the inside part First..Last, and
// how many positions fall below 0 (Low) and above length - 1 (High); those
// read the end pixels. Low + (Last - First + 1) + High = 2r + 1.
struct ClampedSpan {
    std::int64_t Low = 0;
    std::int64_t High = 0;
    int First = 0;
    int Last = 0;
};

inline ClampedSpan Span(std::int64_t p, std::int64_t r, int length) {
    ClampedSpan s;
    s.Low = std::max<std::int64_t>(0, r - p);
    s.High = std::max<std::int64_t>(0, p + r - (length - 1));
    s.First = static_cast<int>(std::max<std::int64_t>(0, p - r));
    s.Last = static_cast<int>(std::min<std::int64_t>(length - 1, p + r));
    return s;
}

// A read-only ARGB32 image, rows top first, stride = width pixels. Reads
// outside it follow the border rule: each coordinate is clamped separately
// to the nearest image pixel.
struct SourceImage {
    const std::uint32_t* Pixels;
    int Width;
    int Height;

    std::uint32_t At(int x, int y) const {  // SourcePixel
        x = std::clamp(x, 0, Width - 1);
        y = std::clamp(y, 0, Height - 1);
        return Pixels[Offset(x, y, Width)];
    }
    std::uint32_t AtInside(int x, int y) const { return Pixels[Offset(x, y, Width)]; }
};

// The kernel at (x, y): a run of n x n weights listed column by column (element
// k weights the pixel at column offset k / n - h, row offset k % n - h). Zero
// weights are skipped; the sums are divided by the weight total unless it is 0.
// Sums run in 64 bits, so huge host-supplied weights clamp instead of wrapping.
// The result is opaque; n < 1 gives opaque black.
inline std::uint32_t ApplyKernel(const SourceImage& src, int x, int y, const std::int32_t* kernel, int n) {
    if (n < 1) return 0xFF000000u;
    const int h = (n - 1) / 2;
    std::int64_t sr = 0, sg = 0, sb = 0, sw = 0;
    for (int a = 0; a < n; ++a) {
        for (int b = 0; b < n; ++b) {
            const std::int64_t w = kernel[a * n + b];
            if (w == 0) continue;
            sw += w;
            const std::uint32_t p = src.At(x - h + a, y - h + b);
            sr += w * Red(p);
            sg += w * Green(p);
            sb += w * Blue(p);
        }
    }
    if (sw != 0) {
        sr /= sw;
        sg /= sw;
        sb /= sw;
    }
    return Opaque(Clamp255(sr), Clamp255(sg), Clamp255(sb));
}

// Over the (2r + 1) x (2r + 1) window at (x, y), the smallest of the three
// channel ranges max - min.
inline std::int32_t LocalRange(const SourceImage& src, int x, int y, int r) {
    int minR = 255, minG = 255, minB = 255, maxR = 0, maxG = 0, maxB = 0;
    for (int dx = -r; dx <= r; ++dx) {
        for (int dy = -r; dy <= r; ++dy) {
            const std::uint32_t p = src.At(x + dx, y + dy);
            const int cr = static_cast<int>(Red(p)), cg = static_cast<int>(Green(p)), cb = static_cast<int>(Blue(p));
            minR = std::min(minR, cr); maxR = std::max(maxR, cr);
            minG = std::min(minG, cg); maxG = std::max(maxG, cg);
            minB = std::min(minB, cb); maxB = std::max(maxB, cb);
        }
    }
    return std::min({maxR - minR, maxG - minG, maxB - minB});
}

// The Sharpen kernel (corners 1, edge neighbours 0, centre -8; weight total -4),
// symmetric, so its column-by-column run reads like its rows.
inline constexpr std::int32_t SharpenKernel[9] = {1, 0, 1, 0, -8, 0, 1, 0, 1};

}  // namespace orv::fx
