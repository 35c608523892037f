#pragma once
// Inside the imaging platform: the limits both text backends hold fonts and
// texts to, so that the two systems refuse the same sizes and texts.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "platform/imaging/Drawing.h"
#include "platform/imaging/Raster.h"

namespace orv::img {

// Largest em size a font may have: half of what FreeType's 16-bit pixel
// sizes can hold, and as far as GDI+'s float glyph outlines stay precise.
constexpr float MaxEmPixels = 32768.0f;

inline bool SizeAllowed(float emPixels) { return std::isfinite(emPixels) && emPixels > 0 && emPixels <= MaxEmPixels; }

// How much the transform enlarges lengths at most (its largest column).
inline double ScaleOf(const Matrix& m) { return std::max(std::hypot(m.M11, m.M12), std::hypot(m.M21, m.M22)); }

// Whether the text can be laid out and drawn: the longest line and the
// number of lines times the em stay below 2^19 pixels (pango keeps positions
// in 1/1024 pixel units in 32-bit integers, with room for glyphs four ems
// wide and lines four ems high), and the em times the transform's scale
// stays below the largest em.
inline bool LayoutFits(const std::string& text, float em, const Matrix& world) {
    std::size_t longest = 0, run = 0, lines = 1;
    for (const char c : text) {
        if (c == '\n' || c == '\r') ++lines;
        if (c == '\n') {
            longest = std::max(longest, run);
            run = 0;
        } else {
            ++run;
        }
    }
    longest = std::max(longest, run);
    constexpr double Limit = 524288.0;
    return double(longest) * em <= Limit && double(lines) * em <= Limit &&
           em * std::max(1.0, ScaleOf(world)) <= MaxEmPixels;
}

inline bool Finite(const Matrix& m) {
    return std::isfinite(m.M11) && std::isfinite(m.M12) && std::isfinite(m.M21) && std::isfinite(m.M22) &&
           std::isfinite(m.Dx) && std::isfinite(m.Dy);
}

// The device pixels a text covers: its world bounds (wl, wt)-(wr, wb) mapped
// by the transform, a pixel wider on every side, cut to the clip. Ok with an
// empty area when the text lies outside the clip, however large it is;
// InvalidParameter when the bounds are not finite or span more than maxSpan
// device pixels. topLeft, when given, receives the unclipped device corner.
inline Status TextDeviceArea(const Matrix& world, const Rect& clip, double wl, double wt, double wr, double wb,
                             double maxSpan, Rect* area, Point* topLeft = nullptr) {
    *area = Rect{};
    double minX, minY, maxX, maxY;
    world.MapBounds(wl, wt, wr, wb, &minX, &minY, &maxX, &maxY);
    const double dl = std::floor(minX) - 1, dr = std::ceil(maxX) + 1;
    const double dt = std::floor(minY) - 1, db = std::ceil(maxY) + 1;
    if (!std::isfinite(dl + dr + dt + db)) return Status::InvalidParameter;
    if (dr <= clip.X || dl >= double(clip.X) + clip.Width || db <= clip.Y || dt >= double(clip.Y) + clip.Height)
        return Status::Ok;
    if (dr - dl > maxSpan || db - dt > maxSpan) return Status::InvalidParameter;
    const int il = static_cast<int>(std::max<double>(dl, clip.X));
    const int it = static_cast<int>(std::max<double>(dt, clip.Y));
    *area = Intersect(clip, Rect{il, it, static_cast<int>(std::min<double>(dr, double(clip.X) + clip.Width) - il),
                                 static_cast<int>(std::min<double>(db, double(clip.Y) + clip.Height) - it)});
    if (topLeft) *topLeft = Point{static_cast<int>(dl), static_cast<int>(dt)};
    return Status::Ok;
}

}  // namespace orv::img
