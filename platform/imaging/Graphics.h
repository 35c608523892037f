#pragma once
// Drawing on a bitmap with the platform's default settings: source-over
// compositing on non-premultiplied colours, no transform, no antialiasing.
#include <cstdint>

#include "platform/imaging/Bitmap.h"

namespace orv::img {

struct Rect {
    int X = 0, Y = 0, Width = 0, Height = 0;
};

// Source-over of one non-premultiplied ARGB pixel over another: with
// a = src alpha / 255 and d = dst alpha / 255 the result has alpha a + d(1 - a)
// and channels (src * a + dst * d * (1 - a)) / alpha, rounded to nearest.
inline std::uint32_t BlendSourceOver(std::uint32_t src, std::uint32_t dst) {
    const std::uint32_t sa = src >> 24;
    if (sa == 255) return src;
    if (sa == 0) return dst;
    const std::uint32_t da = dst >> 24;
    // Everything in units of 1/255 so the arithmetic stays exact in integers.
    const std::uint32_t sw = sa * 255;           // source weight
    const std::uint32_t dw = da * (255 - sa);    // destination weight
    const std::uint32_t aw = sw + dw;            // result alpha x 255
    std::uint32_t out = ((aw * 2 + 255) / 510) << 24;
    for (int shift = 0; shift < 24; shift += 8) {
        const std::uint32_t s = (src >> shift) & 0xFF;
        const std::uint32_t d = (dst >> shift) & 0xFF;
        const std::uint32_t num = s * sw + d * dw;
        out |= ((num * 2 + aw) / (2 * aw)) << shift;
    }
    return out;
}

// Blends a row of pixels over another row of the same length.
void BlendRow(const std::uint32_t* src, std::uint32_t* dst, int count);

class Graphics {
public:
    explicit Graphics(Bitmap* target) : m_target(target) {}
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;

    // Sets every pixel to the colour, alpha included.
    Status Clear(std::uint32_t argb);
    // Draws the image at its natural size with its top-left corner at (x, y).
    Status DrawImage(const Bitmap& image, int x, int y);
    // Draws the image stretched into the rectangle; resampling runs on
    // premultiplied colours so transparent edges get no dark fringe, and
    // shrinking averages over the covered area so nothing aliases.
    Status DrawImage(const Bitmap& image, const Rect& dest);
    // Fills a rectangle (clipped to the bitmap) with a solid colour, source-over.
    Status FillRectangle(std::uint32_t argb, const Rect& rect);

    Status LastStatus() const { return m_last; }

private:
    Status Record(Status s) {
        if (s != Status::Ok) m_last = s;
        return s;
    }
    Bitmap* m_target;
    Status m_last = Status::Ok;
};

}  // namespace orv::img
