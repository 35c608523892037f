// The band rasteriser on GDI+: the job's figures as one GDI+ path, filled
// with the job's rule or stroked with its pen (flat caps, miter joins), with
// smoothing off, into a 32-bit ARGB bitmap of the band's size whose alpha
// channel is the coverage.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/imaging/Shapes.h"
#include "platform/imaging/windows/Gdiplus.h"

namespace orv::img {

namespace {

namespace gp = Gdiplus::DllExports;

// Owners of the GDI+ objects of one band, released in any case.
struct Objects {
    Gdiplus::GpBitmap* bitmap = nullptr;
    Gdiplus::GpGraphics* graphics = nullptr;
    Gdiplus::GpPath* path = nullptr;
    Gdiplus::GpSolidFill* brush = nullptr;
    Gdiplus::GpPen* pen = nullptr;
    Gdiplus::GpMatrix* matrix = nullptr;
    Objects() = default;
    Objects(const Objects&) = delete;
    Objects& operator=(const Objects&) = delete;
    ~Objects() {
        if (matrix) gp::GdipDeleteMatrix(matrix);
        if (pen) gp::GdipDeletePen(pen);
        if (brush) gp::GdipDeleteBrush(brush);
        if (path) gp::GdipDeletePath(path);
        if (graphics) gp::GdipDeleteGraphics(graphics);
        if (bitmap) gp::GdipDisposeImage(bitmap);
    }
};

// The points are given to GDI+ in band coordinates, and for a stroke in the
// pen's own (world-unit) frame: unmapped through the inverse of the linear
// part, so that the world transform of the graphics, which is that linear
// part, brings them back and shapes the pen as GDI+ shapes its pens. The
// arithmetic stays in double precision until the point is near the band.
struct Placement {
    double ox = 0, oy = 0;                  // band origin
    double i11 = 1, i12 = 0, i21 = 0, i22 = 1;  // inverse of the linear part (stroke only)

    Gdiplus::PointF Map(const PointD& p) const {
        const double x = p.x - ox, y = p.y - oy;
        return Gdiplus::PointF(static_cast<Gdiplus::REAL>(x * i11 + y * i21), static_cast<Gdiplus::REAL>(x * i12 + y * i22));
    }
};

void SetRows(Figure& f) {
    f.top = INFINITY;
    f.bottom = -INFINITY;
    for (const PointD& p : f.pts) {
        f.top = std::min(f.top, p.y);
        f.bottom = std::max(f.bottom, p.y);
    }
}

// Cuts a stroked figure into its dashes, open figures in device coordinates
// that keep the figure's corners inside a dash. The pattern is walked in
// world lengths from the job's dash offset plus the length before the
// figure, each entry alternately on and off (an odd pattern repeats itself
// once more to pair them); on a closed figure a dash that runs over the
// starting point joins the first one, as the stroke of a closed figure has
// no end there.
void CutDashes(const Figure& f, const Job& job, const Placement& at, Figures& out) {
    const std::size_t n = f.pts.size();
    if (n < 2) return;
    std::vector<double> dashes = job.dashes;
    if (dashes.size() % 2) dashes.insert(dashes.end(), job.dashes.begin(), job.dashes.end());
    DashPosition start;
    if (!DashPositionAt(dashes, job.dashOffset + f.dashStart, &start)) return;
    std::size_t entry = start.entry;
    double remaining = start.remaining;

    const std::size_t first = out.size();
    const bool startsOn = entry % 2 == 0;
    bool everOff = false;
    Figure piece;
    auto finish = [&] {
        if (piece.pts.size() >= 2) {
            SetRows(piece);
            out.push_back(std::move(piece));
        }
        piece = Figure{};
    };
    const std::size_t segments = f.closed ? n : n - 1;
    std::size_t steps = 0;
    for (std::size_t i = 0; i < segments; ++i) {
        const PointD a = f.pts[i], b = f.pts[(i + 1) % n];
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double len = std::hypot(dx * at.i11 + dy * at.i21, dx * at.i12 + dy * at.i22);
        if (!(len > 0) || !std::isfinite(len)) continue;
        auto point = [&](double pos) { return PointD{a.x + dx * (pos / len), a.y + dy * (pos / len)}; };
        double pos = 0;
        while (pos < len) {
            if (++steps > (1u << 22)) {  // a pattern far finer than a pixel
                finish();
                return;
            }
            const double take = std::min(remaining, len - pos);
            const bool on = entry % 2 == 0;
            if (on) {
                if (piece.pts.empty()) piece.pts.push_back(point(pos));
                piece.pts.push_back(pos + take >= len ? b : point(pos + take));
            }
            pos += take;
            remaining -= take;
            if (!(remaining > 0)) {
                if (on) finish();
                everOff = true;
                entry = (entry + 1) % dashes.size();
                remaining = dashes[entry];
            }
        }
    }
    if (f.closed && startsOn && !everOff) {
        // One dash all the way round: the closed figure itself.
        piece = Figure{};
        piece.pts = f.pts;
        piece.closed = true;
        SetRows(piece);
        out.push_back(std::move(piece));
        return;
    }
    if (f.closed && startsOn && !piece.pts.empty() && out.size() > first) {
        // The last dash runs on into the first.
        Figure& head = out[first];
        piece.pts.insert(piece.pts.end(), head.pts.begin() + 1, head.pts.end());
        head = std::move(piece);
        SetRows(head);
        piece = Figure{};
        return;
    }
    finish();
}

// Adds the figure to the path. A figure that does not reach the band's rows
// (widened by the pad) changes no pixel in it: it crosses none of the band's
// scan lines. A lone point draws nothing, as a move without a line does not.
bool AddFigure(Gdiplus::GpPath* path, const Figure& f, const Rect& band, double pad, const Placement& at,
               std::vector<Gdiplus::PointF>& scratch) {
    if (f.pts.size() < 2) return true;
    if (f.bottom < band.Y - pad || f.top > double(band.Y) + band.Height + pad) return true;
    scratch.clear();
    for (const PointD& p : f.pts) scratch.push_back(at.Map(p));
    if (gp::GdipStartPathFigure(path) != Gdiplus::Ok) return false;
    if (gp::GdipAddPathLine2(path, scratch.data(), static_cast<INT>(scratch.size())) != Gdiplus::Ok) return false;
    if (f.closed && gp::GdipClosePathFigure(path) != Gdiplus::Ok) return false;
    return true;
}

bool PathIsEmpty(Gdiplus::GpPath* path) {
    INT count = 0;
    return gp::GdipGetPointCount(path, &count) != Gdiplus::Ok || count == 0;
}

}  // namespace

bool RasteriseBand(const Job& job, const Rect& band, CoverageMask& mask) {
    mask.X = band.X;
    mask.Y = band.Y;
    mask.Width = band.Width;
    mask.Height = band.Height;
    mask.Alpha.assign(static_cast<std::size_t>(band.Width) * static_cast<std::size_t>(band.Height), 0);
    if (band.Width <= 0 || band.Height <= 0) return true;
    if (!win::EnsureGdiplus()) return false;

    // The bitmap draws into memory of our own, cleared to transparent black.
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(band.Width) * static_cast<std::size_t>(band.Height), 0);
    Objects o;
    if (gp::GdipCreateBitmapFromScan0(band.Width, band.Height, band.Width * 4, PixelFormat32bppARGB,
                                      reinterpret_cast<BYTE*>(pixels.data()), &o.bitmap) != Gdiplus::Ok)
        return false;
    if (gp::GdipGetImageGraphicsContext(o.bitmap, &o.graphics) != Gdiplus::Ok) return false;
    // No antialiasing; pixel centres on integer coordinates (no half-pixel offset).
    if (gp::GdipSetSmoothingMode(o.graphics, Gdiplus::SmoothingModeNone) != Gdiplus::Ok) return false;
    if (gp::GdipSetPixelOffsetMode(o.graphics, Gdiplus::PixelOffsetModeNone) != Gdiplus::Ok) return false;
    if (gp::GdipSetCompositingMode(o.graphics, Gdiplus::CompositingModeSourceCopy) != Gdiplus::Ok) return false;

    Placement at;
    at.ox = band.X;
    at.oy = band.Y;
    std::vector<Gdiplus::PointF> scratch;
    bool ok = true;

    if (!job.stroke) {
        const Gdiplus::FillMode mode = job.mode == FillMode::Alternate ? Gdiplus::FillModeAlternate : Gdiplus::FillModeWinding;
        if (gp::GdipCreatePath(mode, &o.path) != Gdiplus::Ok) return false;
        if (gp::GdipCreateSolidFill(0xFFFFFFFFu, &o.brush) != Gdiplus::Ok) return false;
        for (const Figure& f : job.figs) ok = ok && AddFigure(o.path, f, band, job.pad, at, scratch);
        if (!ok) return false;
        if (!PathIsEmpty(o.path) && gp::GdipFillPath(o.graphics, o.brush, o.path) != Gdiplus::Ok) return false;
    } else {
        const double a = job.linear[0], b = job.linear[1], c = job.linear[2], d = job.linear[3];
        const double det = a * d - b * c;
        if (det == 0 || !(job.width > 0)) return false;
        at.i11 = d / det;
        at.i12 = -b / det;
        at.i21 = -c / det;
        at.i22 = a / det;
        if (gp::GdipCreateMatrix2(static_cast<Gdiplus::REAL>(a), static_cast<Gdiplus::REAL>(b),
                                  static_cast<Gdiplus::REAL>(c), static_cast<Gdiplus::REAL>(d), 0, 0,
                                  &o.matrix) != Gdiplus::Ok)
            return false;
        if (gp::GdipSetWorldTransform(o.graphics, o.matrix) != Gdiplus::Ok) return false;
        if (gp::GdipCreatePen1(0xFFFFFFFFu, static_cast<Gdiplus::REAL>(job.width), Gdiplus::UnitWorld, &o.pen) !=
            Gdiplus::Ok)
            return false;
        if (gp::GdipSetPenLineCap197819(o.pen, Gdiplus::LineCapFlat, Gdiplus::LineCapFlat, Gdiplus::DashCapFlat) !=
                Gdiplus::Ok ||
            gp::GdipSetPenLineJoin(o.pen, Gdiplus::LineJoinMiter) != Gdiplus::Ok ||
            gp::GdipSetPenMiterLimit(o.pen, static_cast<Gdiplus::REAL>(MiterLimit)) != Gdiplus::Ok)
            return false;
        if (gp::GdipCreatePath(Gdiplus::FillModeWinding, &o.path) != Gdiplus::Ok) return false;
        if (job.dashes.empty()) {
            for (const Figure& f : job.figs) ok = ok && AddFigure(o.path, f, band, job.pad, at, scratch);
        } else {
            // The dashes are cut here rather than by the pen: Wine's GDI+
            // ignores a pen's dash offset, which the pattern of a figure cut
            // out of a longer one needs.
            Figures pieces;
            for (const Figure& f : job.figs) CutDashes(f, job, at, pieces);
            for (const Figure& f : pieces) ok = ok && AddFigure(o.path, f, band, job.pad, at, scratch);
        }
        if (!ok) return false;
        if (!PathIsEmpty(o.path) && gp::GdipDrawPath(o.graphics, o.pen, o.path) != Gdiplus::Ok) return false;
    }
    if (gp::GdipFlush(o.graphics, Gdiplus::FlushIntentionSync) != Gdiplus::Ok) return false;

    // Read the pixels through a lock rather than from our memory: the lock
    // gives what the bitmap holds however the library keeps it.
    Gdiplus::BitmapData data{};
    Gdiplus::GpRect whole(0, 0, band.Width, band.Height);
    if (gp::GdipBitmapLockBits(o.bitmap, &whole, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data) != Gdiplus::Ok)
        return false;
    for (int y = 0; y < band.Height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const BYTE*>(data.Scan0) +
                                                                 static_cast<std::ptrdiff_t>(y) * data.Stride);
        std::uint8_t* out = mask.Row(y);
        for (int x = 0; x < band.Width; ++x) out[x] = static_cast<std::uint8_t>(row[x] >> 24);
    }
    gp::GdipBitmapUnlockBits(o.bitmap, &data);
    return true;
}

}  // namespace orv::img
