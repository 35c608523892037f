// The pixel work of the freehand tools: the spray's per-dot blend, the frame
// of a brush stroke's series of shapes, and the red-eye correction.
#include <algorithm>
#include <cstdint>
#include <exception>

#include "engine/ImageEngine.h"

namespace orv {

namespace {

// colour over d: alpha 255 replaces; any other alpha a moves each channel
// a / 255 of the way from d to the colour, truncated, and the result is opaque.
std::uint32_t BlendOnto(std::uint32_t d, std::uint32_t colour) {
    const std::uint32_t a = colour >> 24;
    if (a == 255) return colour;
    const double f = a * 0.00392156862745098;
    std::uint32_t out = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const int c = static_cast<int>(colour >> shift & 0xFFu);
        const int old = static_cast<int>(d >> shift & 0xFFu);
        out |= static_cast<std::uint32_t>(TruncToInt32((c - old) * f + old)) << shift;
    }
    return out;
}

std::uint32_t Red(std::uint32_t p) { return p >> 16 & 0xFFu; }
std::uint32_t Green(std::uint32_t p) { return p >> 8 & 0xFFu; }
std::uint32_t Blue(std::uint32_t p) { return p & 0xFFu; }

// The part [from, to) of 0..size, as a range of ints (empty when it misses).
struct Span {
    int begin = 0, end = 0;
};
Span Clip(std::int64_t from, std::int64_t to, int size) {
    Span s;
    s.begin = static_cast<int>(std::clamp<std::int64_t>(from, 0, size));
    s.end = static_cast<int>(std::clamp<std::int64_t>(to, 0, size));
    if (s.end < s.begin) s.end = s.begin;
    return s;
}

// Whether (px, py) lies within radius of (cx, cy). The box test first keeps
// the squares well inside 64 bits for any int32 input.
bool InDisc(std::int64_t px, std::int64_t py, std::int64_t cx, std::int64_t cy, std::int64_t radius) {
    if (radius < 0) return false;
    const std::int64_t dx = px - cx, dy = py - cy;
    if (dx > radius || -dx > radius || dy > radius || -dy > radius) return false;
    const auto ux = static_cast<std::uint64_t>(dx < 0 ? -dx : dx), uy = static_cast<std::uint64_t>(dy < 0 ? -dy : dy);
    const auto ur = static_cast<std::uint64_t>(radius);
    return ux * ux + uy * uy <= ur * ur;
}

}  // namespace

void CImageEngine::BlendPixel(std::int32_t x, std::int32_t y, std::uint32_t colour) {
    img::Bitmap* image = CurrentImage();
    if (!image) return;
    std::uint32_t d = 0xFF000000u;
    if (colour >> 24 != 255 && image->GetPixel(x, y, &d) != img::Status::Ok) d = 0xFF000000u;
    image->SetPixel(x, y, BlendOnto(d, colour));  // fails, and is ignored, outside the image
}

bool CImageEngine::BlendPixels(const img::Point* points, std::int32_t count, std::uint32_t colour) {
    if (!PushHistory()) return false;
    // The blends go straight into the locked pixels: one frame for the
    // whole list instead of a pixel read and write per dot.
    if (!LockPixels()) return true;
    auto* pixels = reinterpret_cast<std::uint32_t*>(Pixels);
    const int w = Widths[Current], h = Heights[Current];
    for (std::int32_t i = 0; points && i < count; ++i) {
        const img::Point p = points[i];
        if (p.X < 0 || p.Y < 0 || p.X >= w || p.Y >= h) continue;
        std::uint32_t& px = pixels[static_cast<std::size_t>(p.Y) * static_cast<std::size_t>(w) + p.X];
        px = BlendOnto(px, colour);
    }
    UnlockPixels();
    return true;
}

bool CImageEngine::ImageStrokeSeries(FunctionRef<void()> strokes) {
    if (!PushHistory()) return false;
    try {
        strokes();
    } catch (const std::exception&) {
        // Never half a stroke: the step keeps the image as it was.
        RestoreStepSource();
        return false;
    }
    return true;
}

bool CImageEngine::RedEye(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    if (!PushHistory()) return false;
    if (!LockPixels()) return true;  // the step holds an unchanged copy
    auto* pixels = reinterpret_cast<std::uint32_t*>(Pixels);
    const int w = Widths[Current], h = Heights[Current];
    auto at = [&](int px, int py) -> std::uint32_t& {
        return pixels[static_cast<std::size_t>(py) * static_cast<std::size_t>(w) + px];
    };

    // The search disc, inscribed in the rectangle (integer halving).
    const std::int64_t left = x, top = y, right = left + width, bottom = top + height;
    const std::int64_t r0 = std::min(std::int64_t{width} / 2, std::int64_t{height} / 2);
    const std::int64_t sx = left + width / 2, sy = top + height / 2;

    // The bounding box of the strongly red pixels; inside out while none is found.
    std::int64_t minX = right, maxX = left, minY = bottom, maxY = top;
    const Span cols = Clip(left, right, w), rows = Clip(top, bottom, h);
    for (int py = rows.begin; py < rows.end; ++py)
        for (int px = cols.begin; px < cols.end; ++px) {
            if (!InDisc(px, py, sx, sy, r0)) continue;
            const std::uint32_t p = at(px, py);
            if (Red(p) > 120 && Green(p) < 90 && Blue(p) < 90) {
                minX = std::min<std::int64_t>(minX, px);
                maxX = std::max<std::int64_t>(maxX, px);
                minY = std::min<std::int64_t>(minY, py);
                maxY = std::max<std::int64_t>(maxY, py);
            }
        }

    // The correction disc about the centre of that box, one pixel wider than
    // its larger half side. With no red pixel found the box is inside out
    // and the radius comes out negative.
    const std::int64_t cx = (minX + maxX) / 2, cy = (minY + maxY) / 2;
    const std::int64_t radius = std::max((maxY - minY) / 2, (maxX - minX) / 2) + 1;
    if (cx - radius <= cx + radius) {
        const Span dcols = Clip(cx - radius, cx + radius + 1, w), drows = Clip(cy - radius, cy + radius + 1, h);
        for (int py = drows.begin; py < drows.end; ++py)
            for (int px = dcols.begin; px < dcols.end; ++px) {
                if (!InDisc(px, py, cx, cy, radius)) continue;
                std::uint32_t& p = at(px, py);
                // The highlight, bright on every channel, keeps its red.
                if (Red(p) < 140 || Green(p) < 140 || Blue(p) < 140) p = 0xFF000000u | (Red(p) / 2) << 16 | (p & 0xFFFFu);
            }
    }
    UnlockPixels();
    return true;
}

}  // namespace orv
