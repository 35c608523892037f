#pragma once
// Inside the imaging platform: the shapes of Graphics as the rasteriser sees
// them. GraphicsShapes builds the figures in device pixels and cuts the work
// into bands; the rasteriser of the platform's drawing library (cairo on
// Linux, GDI+ on Windows) turns one band of one job into a coverage mask
// without antialiasing, pixel centres on integer device coordinates.
#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

#include "platform/imaging/Graphics.h"
#include "platform/imaging/Raster.h"

namespace orv::img {

// GDI-style default miter limit (miter length over pen width).
constexpr double MiterLimit = 10.0;

struct PointD {
    double x = 0, y = 0;
};

struct Figure {
    std::vector<PointD> pts;
    bool closed = false;
    double dashStart = 0;  // world length along the figure before its first point (after a cut)
    double top = 0, bottom = 0;  // device rows the points reach (set once in device space)
};

using Figures = std::vector<Figure>;

struct Job {
    Figures figs;       // device coordinates
    bool stroke = false;
    FillMode mode = FillMode::Winding;
    // Stroke settings in world units; linear is the world matrix without its translation.
    double width = 1;
    std::vector<double> dashes;
    double dashOffset = 0;
    std::array<double, 4> linear{1, 0, 0, 1};  // M11, M12, M21, M22
    double pad = 1;      // device pixels a stroke reaches beyond its path
    bool thin = false;   // a pen of at most one device pixel: drawn as one-pixel lines
    Rect region;         // device pixels to rasterise
};

// Where a dash pattern (dash, gap, dash, ...) stands at a length along a
// figure: the entry (even a dash, odd a gap) and what is left of it. False
// when the pattern has no length; a length that is not finite counts as 0.
struct DashPosition {
    std::size_t entry = 0;
    double remaining = 0;
};
inline bool DashPositionAt(const std::vector<double>& dashes, double length, DashPosition* at) {
    double period = 0;
    for (const double d : dashes) period += d;
    if (!(period > 0) || !std::isfinite(period)) return false;
    double phase = std::fmod(length, period);
    if (!std::isfinite(phase)) phase = 0;
    if (phase < 0) phase += period;
    std::size_t entry = 0;
    while (phase >= dashes[entry]) {
        phase -= dashes[entry];
        entry = (entry + 1) % dashes.size();
    }
    at->entry = entry;
    at->remaining = dashes[entry] - phase;
    return true;
}

// Rasterises the job inside the band into the mask (band.Width x band.Height
// coverage values, rows may be padded: mask.Width is the row length); false
// when the drawing library fails.
bool RasteriseBand(const Job& job, const Rect& band, CoverageMask& mask);

}  // namespace orv::img
