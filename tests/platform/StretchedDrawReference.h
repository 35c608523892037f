/*
 * Produces the expected image for the stretched draw tests. ReferenceStretchedDraw cuts the
 * destination to the clip and the target, then has BuildTaps make weights for just the visible
 * columns and rows. For each target row it gathers source rows through ReadRowArgb, converts the
 * weighted sums with StraightFromPremultiplied and hands the finished row to BlendIntoRow. The
 * results are compared byte for byte, so the order and precision of the float operations are part
 * of the outcome and can't be rearranged freely.
 */
#pragma once
// The stretched draw as the compositor first wrote it, kept as the reference
// that the vector resampling must match byte for byte: triangle-filter taps in
// a vector per output coordinate, the vertical pass on premultiplied floats
// into one source-wide row, the horizontal pass per pixel, back to straight
// colours, blended into the target row. One thread, no shortcuts.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/imaging/Bitmap.h"
#include "platform/imaging/Graphics.h"

namespace orv::test {

namespace reference {

// out must have room for the image's full width. RGB24 bytes lie in the order blue, green, red and
// get alpha 255, so later steps see one format.
inline void ReadRowArgb(const img::Bitmap& b, int y, std::uint32_t* out) {
    const std::uint8_t* p = b.Bits() + static_cast<std::size_t>(y) * b.Stride();
    if (b.Format() == img::PixelFormat::Argb32) {
        std::memcpy(out, p, static_cast<std::size_t>(b.Width()) * 4);
    } else {
        for (int x = 0; x < b.Width(); ++x, p += 3)
            out[x] = 0xFF000000u | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
    }
}

// Nothing is checked against the target's bounds: the caller must have clipped y, x0 and count.
inline void BlendIntoRow(img::Bitmap& target, int y, int x0, const std::uint32_t* src, int count) {
    if (target.Format() == img::PixelFormat::Argb32) {
        auto* row = reinterpret_cast<std::uint32_t*>(target.Bits() + static_cast<std::size_t>(y) * target.Stride()) + x0;
        for (int i = 0; i < count; ++i) {
            const std::uint32_t a = src[i] >> 24;
            // Alpha 255 replaces and alpha 0 leaves the pixel alone, so only the values between go
            // through the blend.
            if (a == 255) row[i] = src[i];
            else if (a != 0) row[i] = img::BlendSourceOver(src[i], row[i]);
        }
        return;
    }
    std::uint8_t* p = target.Bits() + static_cast<std::size_t>(y) * target.Stride() + 3 * static_cast<std::size_t>(x0);
    for (int i = 0; i < count; ++i, p += 3) {
        const std::uint32_t a = src[i] >> 24;
        if (a == 0) continue;
        std::uint32_t r = src[i];
        // The RGB24 target counts as opaque in the blend, and the result's alpha is dropped
        // because only three bytes are stored.
        if (a != 255) r = img::BlendSourceOver(src[i], 0xFF000000u | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0]);
        p[0] = static_cast<std::uint8_t>(r);
        p[1] = static_cast<std::uint8_t>(r >> 8);
        p[2] = static_cast<std::uint8_t>(r >> 16);
    }
}

// Takes premultiplied sums on a 0..255 scale. With a = 128 and r = 128, k is 1.9921875 and r
// becomes 255.5, which is cut to 255.
inline std::uint32_t StraightFromPremultiplied(float b, float g, float r, float a) {
    // An alpha that would round to 0 gives a fully zero pixel. This also keeps the division below
    // away from zero, and the negated test catches NaN.
    if (!(a >= 0.5f)) return 0;
    const float k = 255.0f / a;
    auto ch = [&](float v) {
        const float s = v * k + 0.5f;
        // The value is limited before the cast, since a channel above 255 would spill into its
        // neighbour.
        return static_cast<std::uint32_t>(s >= 255.0f ? 255.0f : (s <= 0.0f ? 0.0f : s));
    };
    const auto ab = static_cast<std::uint32_t>(std::min(a + 0.5f, 255.0f));
    return ab << 24 | ch(r) << 16 | ch(g) << 8 | ch(b);
}

// weights[k] belongs to source pixel first + k, and the weights add up to 1 apart from rounding.
struct Taps {
    int first = 0;
    std::vector<float> weights;
};

// dstSize is the whole stretched length, while dstOffset and count choose the part wanted. For 16
// to 4 the support is 4 and output 0 has its centre at 0.5 / 0.25 - 0.5 = 1.5, so the taps run
// from -2 to 5.
inline std::vector<Taps> BuildTaps(int srcSize, int dstSize, int dstOffset, int count) {
    std::vector<Taps> taps(static_cast<std::size_t>(count));
    const double scale = static_cast<double>(dstSize) / srcSize;
    const double support = scale >= 1.0 ? 1.0 : 1.0 / scale;
    for (int i = 0; i < count; ++i) {
        const double centre = (dstOffset + i + 0.5) / scale - 0.5;
        // Pixels exactly at the support's distance would weigh 0 and are left out, so a centre on
        // a whole pixel at scale 1 has a single tap.
        const int lo = static_cast<int>(std::floor(centre - support)) + 1;
        const int hi = static_cast<int>(std::ceil(centre + support)) - 1;
        Taps& t = taps[static_cast<std::size_t>(i)];
        std::vector<double> w;
        double total = 0;
        for (int s = lo; s <= hi; ++s) {
            const double v = 1.0 - std::abs(s - centre) / support;
            w.push_back(v > 0 ? v : 0);
            total += w.back();
        }
        const int first = std::clamp(lo, 0, srcSize - 1);
        const int last = std::clamp(hi, 0, srcSize - 1);
        t.first = first;
        t.weights.assign(static_cast<std::size_t>(last - first + 1), 0.0f);
        // Taps beyond the edge add their weight to the edge pixel. In the 16 to 4 example, pixel 0
        // gets (0.125 + 0.375 + 0.625) / 4 = 0.28125.
        for (int s = lo; s <= hi; ++s) {
            const int c = std::clamp(s, 0, srcSize - 1);
            t.weights[static_cast<std::size_t>(c - first)] += static_cast<float>(w[static_cast<std::size_t>(s - lo)] / total);
        }
    }
    return taps;
}

}  // namespace reference

// image stretched over dest into target, limited to the device rectangle clip
// (the graphics' clip bounds), with the identity transform.
inline void ReferenceStretchedDraw(const img::Bitmap& image, const img::Rect& dest, img::Bitmap& target,
                                   const img::Rect& clip) {
    using namespace reference;
    if (dest.Width <= 0 || dest.Height <= 0) return;
    // The width or height may come out negative when the clip misses the target; the test for an
    // empty range below then returns.
    const img::Rect lim{std::max(clip.X, 0), std::max(clip.Y, 0),
                        std::min(clip.X + clip.Width, target.Width()) - std::max(clip.X, 0),
                        std::min(clip.Y + clip.Height, target.Height()) - std::max(clip.Y, 0)};
    const int x0 = std::max(dest.X, lim.X);
    // The sum is made in long long so that a far or very wide destination can't overflow int.
    const int x1 = static_cast<int>(std::min<long long>(static_cast<long long>(dest.X) + dest.Width,
                                                        static_cast<long long>(lim.X) + lim.Width));
    const int y0 = std::max(dest.Y, lim.Y);
    const int y1 = static_cast<int>(std::min<long long>(static_cast<long long>(dest.Y) + dest.Height,
                                                        static_cast<long long>(lim.Y) + lim.Height));
    if (x0 >= x1 || y0 >= y1) return;
    const int cols = x1 - x0, rows = y1 - y0;
    // The offset into dest keeps the weights those of the whole stretch, so a clipped draw gives
    // the same pixels as the full one.
    const std::vector<Taps> hTaps = BuildTaps(image.Width(), dest.Width, x0 - dest.X, cols);
    const std::vector<Taps> vTaps = BuildTaps(image.Height(), dest.Height, y0 - dest.Y, rows);
    const int sw = image.Width();
    std::vector<std::uint32_t> srcRow(static_cast<std::size_t>(sw));
    std::vector<float> column(static_cast<std::size_t>(sw) * 4);
    std::vector<std::uint32_t> out(static_cast<std::size_t>(cols));
    for (int r = 0; r < rows; ++r) {
        const Taps& vt = vTaps[static_cast<std::size_t>(r)];
        // The row is summed into, so what the previous target row left must go first.
        std::fill(column.begin(), column.end(), 0.0f);
        for (std::size_t k = 0; k < vt.weights.size(); ++k) {
            const float wv = vt.weights[k];
            if (wv == 0.0f) continue;
            ReadRowArgb(image, vt.first + static_cast<int>(k), srcRow.data());
            float* c = column.data();
            for (int sx = 0; sx < sw; ++sx, c += 4) {
                const std::uint32_t p = srcRow[static_cast<std::size_t>(sx)];
                const float a = static_cast<float>(p >> 24);
                // Colours are scaled by alpha / 255, but alpha itself stays on the 0..255 scale
                // that the conversion back expects.
                const float f = a * (1.0f / 255.0f);
                c[0] += wv * (f * static_cast<float>(p & 0xFF));
                c[1] += wv * (f * static_cast<float>((p >> 8) & 0xFF));
                c[2] += wv * (f * static_cast<float>((p >> 16) & 0xFF));
                c[3] += wv * a;
            }
        }
        for (int cx = 0; cx < cols; ++cx) {
            const Taps& ht = hTaps[static_cast<std::size_t>(cx)];
            float acc[4] = {0, 0, 0, 0};
            const float* c = column.data() + static_cast<std::size_t>(ht.first) * 4;
            for (std::size_t k = 0; k < ht.weights.size(); ++k, c += 4)
                for (int j = 0; j < 4; ++j) acc[j] += ht.weights[k] * c[j];
            out[static_cast<std::size_t>(cx)] = StraightFromPremultiplied(acc[0], acc[1], acc[2], acc[3]);
        }
        BlendIntoRow(target, y0 + r, x0, out.data(), cols);
    }
}

}  // namespace orv::test
