// The shape calls of Graphics. A shape is built as flattened figures in world
// coordinates, mapped to device pixels, cut to a guard rectangle around the
// visible area when it reaches far beyond it, rasterised without antialiasing
// into coverage masks band by band (platform/imaging/Shapes.h), and blended by
// Composite.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

#include "platform/imaging/Graphics.h"
#include "platform/imaging/Parallel.h"
#include "platform/imaging/Raster.h"
#include "platform/imaging/Shapes.h"

namespace orv::img {

namespace {

constexpr double Pi = 3.14159265358979323846;
// Largest distance, in device pixels, between a flattened curve and the curve.
constexpr double Tolerance = 0.1;
// Rows rasterised and blended per job.
constexpr int BandRows = 32;
// Largest joined band (pixels) when narrow bands are joined.
constexpr double MergedBandPixels = 1 << 17;  // at most Composite's grain, so a band blends on its own thread

// Upper bound of the factor by which the matrix stretches a length.
double Stretch(const Matrix& m) {
    return std::sqrt(double(m.M11) * m.M11 + double(m.M12) * m.M12 + double(m.M21) * m.M21 + double(m.M22) * m.M22);
}

// Builds flattened figures in world coordinates; curves are cut into enough
// chords that they stay within Tolerance device pixels of the curve.
class Builder {
public:
    explicit Builder(const Matrix& m) : m_stretch(Stretch(m)) {}

    void Move(PointD p) {
        m_figs.push_back({});
        m_figs.back().pts.push_back(p);
    }
    void Line(PointD p) { m_figs.back().pts.push_back(p); }
    void Close() { m_figs.back().closed = true; }

    void Bezier(PointD p1, PointD p2, PointD p3) {
        const PointD p0 = m_figs.back().pts.back();
        if (Straight(p0, p1, p2, p3)) {
            Line(p3);
            return;
        }
        // The chord error of n pieces is at most max|B''| / (8 n^2), and
        // |B''| <= 6 max(|p0 - 2 p1 + p2|, |p1 - 2 p2 + p3|).
        const double d1 = std::hypot(p0.x - 2 * p1.x + p2.x, p0.y - 2 * p1.y + p2.y);
        const double d2 = std::hypot(p1.x - 2 * p2.x + p3.x, p1.y - 2 * p2.y + p3.y);
        const double dev = std::max(d1, d2) * m_stretch;
        const int n = Pieces(std::sqrt(0.75 * dev / Tolerance), 1024);
        for (int i = 1; i <= n; ++i) {
            const double t = double(i) / n, u = 1 - t;
            const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
            Line({a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y});
        }
    }

    // Points of the ellipse (centre, radii) for ellipse parameters phi0 to
    // phi1 (radians); the first point starts a figure when move is set.
    void Arc(PointD c, double rx, double ry, double phi0, double phi1, bool move) {
        const double radius = std::max(rx, ry) * m_stretch;
        // Chord angle that keeps the sagitta below the tolerance.
        double step = radius > Tolerance ? 2 * std::acos(1 - Tolerance / radius) : Pi / 2;
        step = std::clamp(step, 1e-4, Pi / 8);
        const int n = Pieces(std::abs(phi1 - phi0) / step, 16384);
        for (int i = 0; i <= n; ++i) {
            const double phi = phi0 + (phi1 - phi0) * i / n;
            const PointD p{c.x + rx * std::cos(phi), c.y + ry * std::sin(phi)};
            if (i == 0 && move)
                Move(p);
            else
                Line(p);
        }
    }

    Figures& Result() { return m_figs; }

private:
    // True when both control points lie on the chord (in device pixels), so
    // that the curve is the chord itself.
    bool Straight(PointD p0, PointD p1, PointD p2, PointD p3) const {
        const double cx = p3.x - p0.x, cy = p3.y - p0.y;
        const double len2 = cx * cx + cy * cy;
        if (!(len2 > 0)) return p1.x == p0.x && p1.y == p0.y && p2.x == p0.x && p2.y == p0.y;
        for (const PointD q : {p1, p2}) {
            const double qx = q.x - p0.x, qy = q.y - p0.y;
            const double t = (qx * cx + qy * cy) / len2;
            const double off = std::abs(qx * cy - qy * cx) / std::sqrt(len2);
            if (t < 0 || t > 1 || off * m_stretch > Tolerance / 4) return false;
        }
        return true;
    }
    static int Pieces(double v, int cap) {
        if (!(v >= 1)) return 1;
        return v >= cap ? cap : static_cast<int>(std::ceil(v));
    }
    double m_stretch;
    Figures m_figs;
};

PointD P(const Point& p) { return {double(p.X), double(p.Y)}; }

// The parameter of the ellipse point that lies in the direction of the
// angle (degrees, clockwise on screen) seen from the centre: angles are
// measured on the ellipse as drawn, not on its parameter circle.
double EllipseParameter(double degrees, double rx, double ry) {
    const double t = degrees * Pi / 180.0;
    const double phi = std::atan2(rx * std::sin(t), ry * std::cos(t));
    // The parameter is never more than a quarter turn from the angle.
    return t + std::remainder(phi - t, 2 * Pi);
}

// Cardinal spline through the points with the tension, as Bezier segments.
void Cardinal(Builder& b, const Point* pts, int count, double tension, bool closed) {
    const double k = tension / 3.0;
    auto at = [&](int i) {
        if (closed) return P(pts[((i % count) + count) % count]);
        return P(pts[std::clamp(i, 0, count - 1)]);
    };
    b.Move(at(0));
    const int segments = closed ? count : count - 1;
    for (int i = 0; i < segments; ++i) {
        const PointD p0 = at(i - 1), p1 = at(i), p2 = at(i + 1), p3 = at(i + 2);
        const PointD c1{p1.x + k * (p2.x - p0.x), p1.y + k * (p2.y - p0.y)};
        const PointD c2{p2.x - k * (p3.x - p1.x), p2.y - k * (p3.y - p1.y)};
        b.Bezier(c1, c2, p2);
    }
    if (closed) b.Close();
}

// Adds the arc of the ellipse in rect; the angles have been checked.
void AddArc(Builder& b, const Rect& rect, double start, double sweep, bool move) {
    const double rx = rect.Width / 2.0, ry = rect.Height / 2.0;
    const PointD c{rect.X + rx, rect.Y + ry};
    sweep = std::clamp(sweep, -360.0, 360.0);
    b.Arc(c, rx, ry, EllipseParameter(start, rx, ry), EllipseParameter(start + sweep, rx, ry), move);
}

bool Finite(double v) { return std::isfinite(v); }

// ------------------------------------------------------------ device geometry

struct Box {
    double l = 0, t = 0, r = 0, b = 0;
    bool Inside(PointD p) const { return p.x >= l && p.x <= r && p.y >= t && p.y <= b; }
};

// Liang-Barsky: the part [t0, t1] of the segment a -> b inside the box.
bool ClipSegment(PointD a, PointD b, const Box& box, double* t0, double* t1) {
    double lo = 0, hi = 1;
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x - box.l, box.r - a.x, a.y - box.t, box.b - a.y};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const double r = q[i] / p[i];
        if (p[i] < 0)
            lo = std::max(lo, r);
        else
            hi = std::min(hi, r);
        if (lo > hi) return false;
    }
    *t0 = lo;
    *t1 = hi;
    return true;
}

// Sutherland-Hodgman against the box. Inside the box every point keeps its
// winding number, so both fill rules see the same shape there.
std::vector<PointD> ClipPolygon(const std::vector<PointD>& in, const Box& box) {
    std::vector<PointD> cur = in, next;
    for (int edge = 0; edge < 4 && !cur.empty(); ++edge) {
        auto inside = [&](PointD p) {
            switch (edge) {
                case 0: return p.x >= box.l;
                case 1: return p.x <= box.r;
                case 2: return p.y >= box.t;
                default: return p.y <= box.b;
            }
        };
        auto cross = [&](PointD a, PointD b) {
            double t;
            switch (edge) {
                case 0: t = (box.l - a.x) / (b.x - a.x); break;
                case 1: t = (box.r - a.x) / (b.x - a.x); break;
                case 2: t = (box.t - a.y) / (b.y - a.y); break;
                default: t = (box.b - a.y) / (b.y - a.y); break;
            }
            PointD p{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
            if (edge < 2) p.x = edge == 0 ? box.l : box.r; else p.y = edge == 2 ? box.t : box.b;
            return p;
        };
        next.clear();
        for (std::size_t i = 0; i < cur.size(); ++i) {
            const PointD a = cur[i], b = cur[(i + 1) % cur.size()];
            const bool ia = inside(a), ib = inside(b);
            if (ia) next.push_back(a);
            if (ia != ib) next.push_back(cross(a, b));
        }
        cur.swap(next);
    }
    return cur;
}

// Columns of the band that the job can touch: the figures' edges that cross
// the band's rows, widened by the pad. Empty when nothing reaches the band.
Rect BandColumns(const Job& job, const Rect& band) {
    const double top = band.Y - job.pad, bottom = band.Y + band.Height + job.pad;
    double lo = INFINITY, hi = -INFINITY;
    for (const Figure& f : job.figs) {
        const std::size_t n = f.pts.size();
        const bool wrap = f.closed || !job.stroke;
        for (std::size_t i = 0; i + 1 < n + (wrap ? 1 : 0); ++i) {
            const PointD a = f.pts[i], b = f.pts[(i + 1) % n];
            if (std::max(a.y, b.y) < top || std::min(a.y, b.y) > bottom) continue;
            double t0 = 0, t1 = 1;
            if (a.y != b.y) {
                double u0 = (top - a.y) / (b.y - a.y), u1 = (bottom - a.y) / (b.y - a.y);
                if (u0 > u1) std::swap(u0, u1);
                t0 = std::max(0.0, u0);
                t1 = std::min(1.0, u1);
            }
            const double x0 = a.x + (b.x - a.x) * t0, x1 = a.x + (b.x - a.x) * t1;
            lo = std::min({lo, x0, x1});
            hi = std::max({hi, x0, x1});
        }
        if (n == 1 && f.pts[0].y >= top && f.pts[0].y <= bottom) {
            lo = std::min(lo, f.pts[0].x);
            hi = std::max(hi, f.pts[0].x);
        }
    }
    if (!(lo <= hi)) return Rect{band.X, band.Y, 0, band.Height};
    const double l = std::max<double>(band.X, std::floor(lo - job.pad));
    const double r = std::min<double>(double(band.X) + band.Width, std::ceil(hi + job.pad) + 1);
    if (r <= l) return Rect{band.X, band.Y, 0, band.Height};
    return Rect{static_cast<int>(l), band.Y, static_cast<int>(r - l), band.Height};
}

// A pen of one device pixel or less draws lines one pixel thick along their
// minor axis: each segment becomes a quadrilateral one pixel tall (x-major)
// or wide (y-major), so every column (or row) it crosses gets one pixel.
// Ends at joins reach half a pixel further so that corners close; free ends
// (the line's and the dashes') keep the half-open rule of the fills.
class ThinLines {
public:
    ThinLines(const Job& job, const Matrix& deviceToWorld) : m_job(job), m_inv(deviceToWorld) {}

    Figures Build() {
        for (const Figure& f : m_job.figs) Add(f);
        return std::move(m_quads);
    }

private:
    double WorldLength(PointD a, PointD b) const {
        const double dx = b.x - a.x, dy = b.y - a.y;
        return std::hypot(m_inv.M11 * dx + m_inv.M21 * dy, m_inv.M12 * dx + m_inv.M22 * dy);
    }

    void Quad(PointD a, PointD b, bool joinA, bool joinB) {
        const double dx = b.x - a.x, dy = b.y - a.y;
        const bool xMajor = std::abs(dx) >= std::abs(dy);
        const double major = xMajor ? std::abs(dx) : std::abs(dy);
        if (!(major > 0)) return;
        const double k = 0.5 / major;
        if (joinA) a = {a.x - dx * k, a.y - dy * k};
        if (joinB) b = {b.x + dx * k, b.y + dy * k};
        const PointD o = xMajor ? PointD{0, 0.5} : PointD{0.5, 0};
        Figure q;
        q.closed = true;
        q.pts = {{a.x - o.x, a.y - o.y}, {b.x - o.x, b.y - o.y}, {b.x + o.x, b.y + o.y}, {a.x + o.x, a.y + o.y}};
        // One orientation for all, so that the winding fill is their union.
        const double turn = (b.x - a.x) * (2 * o.y) - (b.y - a.y) * (2 * o.x);
        if (turn < 0) std::reverse(q.pts.begin(), q.pts.end());
        m_quads.push_back(std::move(q));
    }

    void Add(const Figure& f) {
        const std::size_t n = f.pts.size();
        if (n < 2) return;
        const std::size_t segments = f.closed ? n : n - 1;
        auto seg = [&](std::size_t i, PointD* a, PointD* b) {
            *a = f.pts[i];
            *b = f.pts[(i + 1) % n];
        };
        const std::vector<double>& dashes = m_job.dashes;
        if (dashes.empty()) {
            for (std::size_t i = 0; i < segments; ++i) {
                PointD a, b;
                seg(i, &a, &b);
                Quad(a, b, i > 0 || f.closed, i + 1 < segments || f.closed);
            }
            return;
        }
        // Walk the dash pattern along the figure in world lengths.
        DashPosition start;
        if (!DashPositionAt(dashes, m_job.dashOffset + f.dashStart, &start)) return;
        std::size_t entry = start.entry;
        double remaining = start.remaining;
        bool carried = false;  // a dash runs on from the previous segment
        std::size_t steps = 0;
        for (std::size_t i = 0; i < segments; ++i) {
            PointD a, b;
            seg(i, &a, &b);
            const double len = WorldLength(a, b);
            if (!(len > 0)) continue;
            double pos = 0;
            while (pos < len) {
                if (++steps > (1u << 22)) return;  // a pattern far finer than a pixel
                const double take = std::min(remaining, len - pos);
                const bool on = entry % 2 == 0;
                const bool runsOn = remaining > take && i + 1 < segments;
                if (on) {
                    const double t0 = pos / len, t1 = (pos + take) / len;
                    Quad({a.x + (b.x - a.x) * t0, a.y + (b.y - a.y) * t0}, {a.x + (b.x - a.x) * t1, a.y + (b.y - a.y) * t1},
                         pos == 0 && carried, runsOn);
                }
                pos += take;
                remaining -= take;
                carried = on && remaining > 0;
                if (!(remaining > 0)) {
                    entry = (entry + 1) % dashes.size();
                    remaining = dashes[entry];
                }
            }
        }
    }

    const Job& m_job;
    Matrix m_inv;
    Figures m_quads;
};

}  // namespace

// ------------------------------------------------------------ the drawing core

namespace {

// Everything a shape call shares once its world figures are built.
class ShapeRenderer {
public:
    explicit ShapeRenderer(Graphics& g) : m_g(g) {}

    Status Fill(const Brush& brush, Figures&& world, FillMode mode) {
        Job job;
        job.mode = mode;
        job.pad = 1;
        return Run(brush, std::move(world), std::move(job));
    }

    Status Stroke(const Pen& pen, Figures&& world) {
        const Matrix& m = m_g.Transform();
        const double det = std::abs(double(m.M11) * m.M22 - double(m.M12) * m.M21);
        const double width = pen.Width();
        if (!Finite(width) || !Finite(det) || det == 0) return Status::Ok;
        Job job;
        job.stroke = true;
        // A pen thinner than one device pixel still draws one pixel wide.
        const double unit = 1.0 / std::sqrt(det);  // world length of about one device pixel
        job.width = std::max(std::abs(width), unit);
        for (const float d : pen.DashPattern()) job.dashes.push_back(d * job.width);
        job.dashOffset = pen.DashOffset() * job.width;
        if (!Finite(job.dashOffset)) job.dashOffset = 0;
        job.linear = {m.M11, m.M12, m.M21, m.M22};
        job.thin = std::abs(width) * std::sqrt(det) <= 1.0 + 1e-6;
        job.pad = job.thin ? 2 : job.width * Stretch(m) / 2 * MiterLimit + 2;
        if (!Finite(job.pad) || job.pad > 1e6) return Status::Ok;
        return Run(pen.Fill(), std::move(world), std::move(job));
    }

private:
    Status Run(const Brush& brush, Figures&& world, Job&& job) {
        Bitmap* target = m_g.Target();
        if (!target) return Status::InvalidParameter;
        if (target->Locked()) return Status::WrongState;
        const Matrix& m = m_g.Transform();
        if (!m.IsInvertible()) return Status::Ok;
        const Rect clip = m_g.ClipBounds();
        if (clip.Width <= 0 || clip.Height <= 0) return Status::Ok;
        // To device pixels, and the guard box that no visible pixel can feel
        // the outside of.
        const Box guard{clip.X - job.pad - 64, clip.Y - job.pad - 64, double(clip.X) + clip.Width + job.pad + 64,
                        double(clip.Y) + clip.Height + job.pad + 64};
        for (Figure& f : world) {
            if (f.pts.empty()) continue;
            std::vector<PointD> dev(f.pts.size());
            bool inside = true;
            for (std::size_t i = 0; i < f.pts.size(); ++i) {
                m.Apply(f.pts[i].x, f.pts[i].y, &dev[i].x, &dev[i].y);
                if (!Finite(dev[i].x) || !Finite(dev[i].y)) return Status::InvalidParameter;
                inside = inside && guard.Inside(dev[i]);
            }
            if (inside) {
                job.figs.push_back({std::move(dev), f.closed, 0, 0, 0});
            } else if (!job.stroke) {
                std::vector<PointD> cut = ClipPolygon(dev, guard);
                if (cut.size() >= 3) job.figs.push_back({std::move(cut), true, 0, 0, 0});
            } else {
                CutStroke(f, dev, guard, job.figs);
            }
        }
        if (job.thin) {
            job.figs = ThinLines(job, m.Inverted()).Build();
            job.stroke = false;
            job.mode = FillMode::Winding;
        }
        if (job.figs.empty()) return Status::Ok;
        // Device rows the figures reach.
        double top = INFINITY, bottom = -INFINITY;
        for (Figure& f : job.figs) {
            f.top = INFINITY;
            f.bottom = -INFINITY;
            for (const PointD& p : f.pts) {
                f.top = std::min(f.top, p.y);
                f.bottom = std::max(f.bottom, p.y);
            }
            top = std::min(top, f.top);
            bottom = std::max(bottom, f.bottom);
        }
        const double t = std::max<double>(clip.Y, std::floor(top - job.pad));
        const double b = std::min<double>(double(clip.Y) + clip.Height, std::ceil(bottom + job.pad) + 1);
        if (b <= t) return Status::Ok;
        job.region = Rect{clip.X, static_cast<int>(t), clip.Width, static_cast<int>(b - t)};
        const Matrix deviceToWorld = m.Inverted();
        // The bands with the columns the shape reaches in each; small work
        // stays on this thread.
        std::vector<Rect> bands;
        double area = 0;
        for (int y = job.region.Y; y < job.region.Y + job.region.Height; y += BandRows) {
            const Rect rows{job.region.X, y, job.region.Width, std::min(BandRows, job.region.Y + job.region.Height - y)};
            const Rect band = BandColumns(job, rows);
            if (band.Width <= 0) continue;
            area += double(band.Width) * band.Height;
            // Narrow bands (a thin line, say) join the one above while the
            // joined rectangle stays small: fewer rasteriser set-ups.
            if (!bands.empty()) {
                Rect& last = bands.back();
                const int l = std::min(last.X, band.X);
                const int r = std::max(last.X + last.Width, band.X + band.Width);
                const double joined = double(r - l) * (last.Height + band.Height);
                const double apart = double(last.Width) * last.Height + double(band.Width) * band.Height;
                if (last.Y + last.Height == band.Y && joined <= MergedBandPixels && joined <= 1.25 * apart + 512) {
                    last.X = l;
                    last.Width = r - l;
                    last.Height += band.Height;
                    continue;
                }
            }
            bands.push_back(band);
        }
        const int grain = area < 1 << 16 && bands.size() < 16 ? static_cast<int>(bands.size()) : 1;
        std::atomic<bool> failed{false};
        ParallelRows(static_cast<int>(bands.size()), [&](int b0, int b1) {
            CoverageMask mask;
            for (int k = b0; k < b1; ++k) {
                const Rect& band = bands[static_cast<std::size_t>(k)];
                if (!RasteriseBand(job, band, mask)) {
                    failed = true;
                    continue;
                }
                Composite(*target, mask, brush, deviceToWorld, band);
            }
        }, grain);
        return failed ? Status::OutOfMemory : Status::Ok;
    }

    // The parts of a stroked figure inside the guard, each remembering how
    // far along the figure (in world units) it begins, for the dashes.
    static void CutStroke(const Figure& world, const std::vector<PointD>& dev, const Box& guard, Figures& out) {
        const std::size_t n = dev.size();
        const std::size_t segments = world.closed ? n : n - 1;
        double along = 0;
        bool open = false;
        for (std::size_t i = 0; i < segments; ++i) {
            const std::size_t j = (i + 1) % n;
            const double len = std::hypot(world.pts[j].x - world.pts[i].x, world.pts[j].y - world.pts[i].y);
            double t0, t1;
            if (ClipSegment(dev[i], dev[j], guard, &t0, &t1)) {
                auto at = [&](double t) { return PointD{dev[i].x + (dev[j].x - dev[i].x) * t, dev[i].y + (dev[j].y - dev[i].y) * t}; };
                if (!open || t0 > 0) {
                    out.push_back({{at(t0)}, false, along + t0 * len, 0, 0});
                    open = true;
                }
                out.back().pts.push_back(at(t1));
                if (t1 < 1) open = false;
            } else {
                open = false;
            }
            along += len;
        }
    }

    Graphics& m_g;
};

bool CheckPoints(const Point* points, int count, int least) { return points && count >= least; }

}  // namespace

// ------------------------------------------------------------ Graphics calls

Status Graphics::DrawLine(const Pen& pen, int x1, int y1, int x2, int y2) {
    Builder b(m_transform);
    b.Move({double(x1), double(y1)});
    b.Line({double(x2), double(y2)});
    return Record(ShapeRenderer(*this).Stroke(pen, std::move(b.Result())));
}

Status Graphics::DrawLines(const Pen& pen, const Point* points, int count) {
    if (!CheckPoints(points, count, 2)) return Record(Status::InvalidParameter);
    Builder b(m_transform);
    b.Move(P(points[0]));
    for (int i = 1; i < count; ++i) b.Line(P(points[i]));
    return Record(ShapeRenderer(*this).Stroke(pen, std::move(b.Result())));
}

Status Graphics::DrawArc(const Pen& pen, const Rect& rect, float startAngle, float sweepAngle) {
    if (!std::isfinite(startAngle) || !std::isfinite(sweepAngle)) return Record(Status::InvalidParameter);
    if (rect.Width <= 0 || rect.Height <= 0) return Status::Ok;
    Builder b(m_transform);
    AddArc(b, rect, startAngle, sweepAngle, true);
    return Record(ShapeRenderer(*this).Stroke(pen, std::move(b.Result())));
}

Status Graphics::DrawBeziers(const Pen& pen, const Point* points, int count) {
    if (!CheckPoints(points, count, 4) || (count - 1) % 3 != 0) return Record(Status::InvalidParameter);
    Builder b(m_transform);
    b.Move(P(points[0]));
    for (int i = 1; i + 2 < count; i += 3) b.Bezier(P(points[i]), P(points[i + 1]), P(points[i + 2]));
    return Record(ShapeRenderer(*this).Stroke(pen, std::move(b.Result())));
}

Status Graphics::DrawCurve(const Pen& pen, const Point* points, int count, float tension) {
    if (!CheckPoints(points, count, 2) || !std::isfinite(tension)) return Record(Status::InvalidParameter);
    Builder b(m_transform);
    Cardinal(b, points, count, tension, false);
    return Record(ShapeRenderer(*this).Stroke(pen, std::move(b.Result())));
}

Status Graphics::DrawClosedCurve(const Pen& pen, const Point* points, int count, float tension) {
    if (!CheckPoints(points, count, 3) || !std::isfinite(tension)) return Record(Status::InvalidParameter);
    Builder b(m_transform);
    Cardinal(b, points, count, tension, true);
    return Record(ShapeRenderer(*this).Stroke(pen, std::move(b.Result())));
}

Status Graphics::FillClosedCurve(const Brush& brush, const Point* points, int count, float tension, FillMode mode) {
    if (!CheckPoints(points, count, 3) || !std::isfinite(tension)) return Record(Status::InvalidParameter);
    Builder b(m_transform);
    Cardinal(b, points, count, tension, true);
    return Record(ShapeRenderer(*this).Fill(brush, std::move(b.Result()), mode));
}

Status Graphics::DrawPolygon(const Pen& pen, const Point* points, int count) {
    if (!CheckPoints(points, count, 2)) return Record(Status::InvalidParameter);
    Builder b(m_transform);
    b.Move(P(points[0]));
    for (int i = 1; i < count; ++i) b.Line(P(points[i]));
    b.Close();
    return Record(ShapeRenderer(*this).Stroke(pen, std::move(b.Result())));
}

Status Graphics::FillPolygon(const Brush& brush, const Point* points, int count, FillMode mode) {
    if (!CheckPoints(points, count, 2)) return Record(Status::InvalidParameter);
    Builder b(m_transform);
    b.Move(P(points[0]));
    for (int i = 1; i < count; ++i) b.Line(P(points[i]));
    b.Close();
    return Record(ShapeRenderer(*this).Fill(brush, std::move(b.Result()), mode));
}

namespace {
void AddRectangle(Builder& b, const Rect& r) {
    const double l = r.X, t = r.Y, rr = double(r.X) + r.Width, bb = double(r.Y) + r.Height;
    b.Move({l, t});
    b.Line({rr, t});
    b.Line({rr, bb});
    b.Line({l, bb});
    b.Close();
}
}  // namespace

Status Graphics::DrawRectangle(const Pen& pen, const Rect& rect) { return DrawRectangles(pen, &rect, 1); }

Status Graphics::DrawRectangles(const Pen& pen, const Rect* rects, int count) {
    if (!rects || count <= 0) return Record(Status::InvalidParameter);
    Builder b(m_transform);
    for (int i = 0; i < count; ++i)
        if (rects[i].Width > 0 && rects[i].Height > 0) AddRectangle(b, rects[i]);
    if (b.Result().empty()) return Status::Ok;
    return Record(ShapeRenderer(*this).Stroke(pen, std::move(b.Result())));
}

Status Graphics::FillRectangle(const Brush& brush, const Rect& rect) {
    if (!m_target) return Record(Status::InvalidParameter);
    if (m_target->Locked()) return Record(Status::WrongState);
    if (rect.Width <= 0 || rect.Height <= 0) return Status::Ok;
    const Matrix& m = m_transform;
    if (m.M12 == 0 && m.M21 == 0 && m.IsInvertible() && Finite(m.Dx) && Finite(m.Dy)) {
        // Axis-aligned in the device: the pixels whose centres lie in
        // [left, right) x [top, bottom), in the rasteriser's 1/256 steps.
        const double x0 = m.M11 * double(rect.X) + m.Dx, x1 = m.M11 * (double(rect.X) + rect.Width) + m.Dx;
        const double y0 = m.M22 * double(rect.Y) + m.Dy, y1 = m.M22 * (double(rect.Y) + rect.Height) + m.Dy;
        auto first = [](double v) {
            // Smallest pixel whose centre is at or after v.
            const double q = std::nearbyint(std::clamp(v, -4e9, 4e9) * 256.0) / 256.0;
            return std::ceil(q);
        };
        const Rect clip = ClipBounds();
        const double l = std::max<double>(first(std::min(x0, x1)), clip.X);
        const double r = std::min<double>(first(std::max(x0, x1)), double(clip.X) + clip.Width);
        const double t = std::max<double>(first(std::min(y0, y1)), clip.Y);
        const double bt = std::min<double>(first(std::max(y0, y1)), double(clip.Y) + clip.Height);
        if (r <= l || bt <= t) return Status::Ok;
        CompositeRect(*m_target,
                      Rect{static_cast<int>(l), static_cast<int>(t), static_cast<int>(r - l), static_cast<int>(bt - t)},
                      brush, m.Inverted());
        return Status::Ok;
    }
    Builder b(m_transform);
    AddRectangle(b, rect);
    return Record(ShapeRenderer(*this).Fill(brush, std::move(b.Result()), FillMode::Winding));
}

namespace {
void AddEllipse(Builder& b, const Rect& r) {
    const double rx = r.Width / 2.0, ry = r.Height / 2.0;
    b.Arc({r.X + rx, r.Y + ry}, rx, ry, 0, 2 * Pi, true);
    b.Close();
}

void AddPie(Builder& b, const Rect& r, double start, double sweep) {
    b.Move({r.X + r.Width / 2.0, r.Y + r.Height / 2.0});
    AddArc(b, r, start, sweep, false);
    b.Close();
}
}  // namespace

Status Graphics::DrawEllipse(const Pen& pen, const Rect& rect) {
    if (rect.Width <= 0 || rect.Height <= 0) return Status::Ok;
    Builder b(m_transform);
    AddEllipse(b, rect);
    return Record(ShapeRenderer(*this).Stroke(pen, std::move(b.Result())));
}

Status Graphics::FillEllipse(const Brush& brush, const Rect& rect) {
    if (rect.Width <= 0 || rect.Height <= 0) return Status::Ok;
    Builder b(m_transform);
    AddEllipse(b, rect);
    return Record(ShapeRenderer(*this).Fill(brush, std::move(b.Result()), FillMode::Winding));
}

Status Graphics::DrawPie(const Pen& pen, const Rect& rect, float startAngle, float sweepAngle) {
    if (!std::isfinite(startAngle) || !std::isfinite(sweepAngle)) return Record(Status::InvalidParameter);
    if (rect.Width <= 0 || rect.Height <= 0) return Status::Ok;
    Builder b(m_transform);
    AddPie(b, rect, startAngle, sweepAngle);
    return Record(ShapeRenderer(*this).Stroke(pen, std::move(b.Result())));
}

Status Graphics::FillPie(const Brush& brush, const Rect& rect, float startAngle, float sweepAngle) {
    if (!std::isfinite(startAngle) || !std::isfinite(sweepAngle)) return Record(Status::InvalidParameter);
    if (rect.Width <= 0 || rect.Height <= 0) return Status::Ok;
    Builder b(m_transform);
    AddPie(b, rect, startAngle, sweepAngle);
    return Record(ShapeRenderer(*this).Fill(brush, std::move(b.Result()), FillMode::Winding));
}

}  // namespace orv::img
