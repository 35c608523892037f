// The spray, brush stroke and eraser tracks, and the nib geometry their
// commits share with them.
#include "tracks/FreehandTracks.h"

#include <cmath>
#include <cstdlib>

#include "platform/crt/Convert.h"
#include "platform/crt/Crt.h"

namespace orv {

namespace {

constexpr std::uint32_t Black = 0xFF000000u;

// v + d, held to the int32 range: an image point mapped from far outside
// the window must not overflow when the tip is laid around it.
int Shift(int v, std::int32_t d) { return ClampToInt32(std::int64_t{v} + d); }

img::Point At(img::Point c, std::int32_t dx, std::int32_t dy) { return {Shift(c.X, dx), Shift(c.Y, dy)}; }

// The dotted black pen of the previews' crosshairs (a dash and a gap of one
// pen width each).
img::Pen DottedPen() {
    img::Pen pen(Black, 1.0f);
    pen.SetDashPattern({1.0f, 1.0f});
    return pen;
}

void Line(img::Graphics& g, const img::Pen& pen, img::Point a, img::Point b) { g.DrawLine(pen, a.X, a.Y, b.X, b.Y); }

// The crosshairs through a square or disc tip, reaching three pixels past it.
void LongCrosshairs(img::Graphics& g, const img::Pen& pen, img::Point m, std::int32_t r) {
    Line(g, pen, At(m, 0, -r - 3), At(m, 0, r + 4));
    Line(g, pen, At(m, -r - 3, 0), At(m, r + 4, 0));
}

}  // namespace

// ---------------------------------------------------------------- nib geometry

bool NibBar(std::int32_t style, img::Point c, std::int32_t r, img::Point ends[2]) {
    switch (style) {
        case NibHorizontal: ends[0] = At(c, -r, 0), ends[1] = At(c, r, 0); return true;
        case NibFalling: ends[0] = At(c, -r, -r), ends[1] = At(c, r, r); return true;
        case NibVertical: ends[0] = At(c, 0, -r), ends[1] = At(c, 0, r); return true;
        case NibRising: ends[0] = At(c, r, -r), ends[1] = At(c, -r, r); return true;
        default: return false;
    }
}

bool NibSweep(std::int32_t style, img::Point p, img::Point q, std::int32_t r, img::Point corners[4]) {
    // The bar at p, then the bar at q taken the other way round, so the four
    // corners run around the swept area.
    std::int32_t dx = 0, dy = 0;
    switch (style) {
        case NibHorizontal: dx = -r, dy = 0; break;
        case NibFalling: dx = r, dy = r; break;
        case NibVertical: dx = 0, dy = r; break;
        case NibRising: dx = -r, dy = r; break;
        default: return false;
    }
    corners[0] = At(p, dx, dy);
    corners[1] = At(p, -dx, -dy);
    corners[2] = At(q, -dx, -dy);
    corners[3] = At(q, dx, dy);
    return true;
}

img::Rect NibSquareAt(img::Point c, std::int32_t r) {
    return img::Rect{Shift(c.X, -r), Shift(c.Y, -r), 2 * r + 1, 2 * r + 1};
}

// ---------------------------------------------------------------- the stamp path

void AppendStampWalk(PointArray& path, img::Point a, img::Point b) {
    // a x + b y + c is the signed distance of (x, y) from the line ab.
    const double ax = a.X, ay = a.Y, bx = b.X, by = b.Y;
    const double length = std::sqrt((ay - by) * (ay - by) + (bx - ax) * (bx - ax));
    const double la = (ay - by) / length, lb = (bx - ax) / length;
    const double lc = -(ax * (ay - by) + ay * (bx - ax)) / length;
    static constexpr img::Point kNeighbours[8] = {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}};

    auto cityBlock = [&](std::int64_t x, std::int64_t y) { return std::llabs(b.X - x) + std::llabs(b.Y - y); };
    img::Point p = a;
    path.Append(p);
    std::int64_t distance = cityBlock(a.X, a.Y);
    // Each step of the walk brings it one pixel nearer b in at least one
    // axis, so it never needs more steps than this.
    const std::int64_t stepLimit = distance;
    double best = length;
    for (std::int64_t steps = 0; p != b; ++steps) {
        bool found = false;
        img::Point next{};
        std::int64_t nextDistance = 0;
        if (steps < stepLimit) {
            for (const img::Point o : kNeighbours) {
                const std::int64_t nx = std::int64_t{p.X} + o.X, ny = std::int64_t{p.Y} + o.Y;
                if (nx < INT32_MIN || nx > INT32_MAX || ny < INT32_MIN || ny > INT32_MAX) continue;
                const double d = std::abs(la * static_cast<double>(nx) + lb * static_cast<double>(ny) + lc);
                const std::int64_t m = cityBlock(nx, ny);
                if (d < best && m <= distance) {
                    best = d;
                    next = {static_cast<int>(nx), static_cast<int>(ny)};
                    nextDistance = m;
                    found = true;
                }
            }
        }
        if (!found) {
            // Straight toward b, one pixel on each axis that still differs.
            next = {p.X + (b.X > p.X) - (b.X < p.X), p.Y + (b.Y > p.Y) - (b.Y < p.Y)};
            nextDistance = cityBlock(next.X, next.Y);
        }
        p = next;
        distance = nextDistance;
        best = 2.0;
        path.Append(p);
    }
}

// ---------------------------------------------------------------- spray

void CSprayTrack::MouseDown(std::int32_t, std::int32_t x, std::int32_t y) {
    CentreX = x;
    CentreY = y;
}

bool CSprayTrack::MouseMove(std::int32_t x, std::int32_t y) {
    CentreX = x;
    CentreY = y;
    return true;
}

void CSprayTrack::MouseUp(std::int32_t, std::int32_t) { CentreX = CentreY = -1; }

std::int32_t CSprayTrack::BurstSize(std::int32_t radius) {
    return TruncToInt32(static_cast<double>(radius) * radius * 0.0981747703125);
}

void CSprayTrack::SprayTick() {
    const std::int32_t r = SprayRadius;
    const std::int32_t n = BurstSize(r);
    if (n < 1) return;
    // 2 / 32767: the draws spread over 0..2R on both axes, and a draw is
    // kept when it falls in the disc of radius R about (R, R).
    constexpr double spread = 6.103701895199438e-05;
    const std::int64_t r2 = std::int64_t{r} * r;
    for (std::int32_t i = 0; i < n; ++i) {
        std::int64_t dx = 0, dy = 0;
        do {
            const int a = crt::Rand();
            const int b = crt::Rand();
            dx = TruncToInt32(static_cast<double>(a) * r * spread);
            dy = TruncToInt32(static_cast<double>(b) * r * spread);
        } while ((dx - r) * (dx - r) + (dy - r) * (dy - r) > r2);
        // The disc sits 5 pixels right of and 9 below the pointer, under the
        // nozzle of the spray cursor.
        const img::Point dot{ClampToInt32(std::int64_t{CentreX} - r + dx + 5),
                             ClampToInt32(std::int64_t{CentreY} - r + dy + 9)};
        m_points.Append(dot);  // skipped when the list cannot grow
    }
}

void CSprayTrack::DrawDots(img::Bitmap& target) const {
    const std::uint32_t colour = m_pen->Color;
    for (std::int32_t i = 0; i < m_points.Count(); ++i) target.SetPixel(m_points[i].X, m_points[i].Y, colour);
}

// ---------------------------------------------------------------- brush stroke

void CStrokeTrack::Reset() {
    CPointTrack::Reset();
    m_stampPath.Clear();
}

bool CStrokeTrack::AppendPoint(std::int32_t x, std::int32_t y) {
    if (!CPointTrack::AppendPoint(x, y)) return false;
    const std::int32_t n = m_points.Count();
    if (n < 2) {
        m_stampPath.Append({x, y});
        return false;
    }
    // The walk starts again at the previous sample, which ends the path so far.
    if (m_stampPath.Count() > 0) m_stampPath.DropLast();
    AppendStampWalk(m_stampPath, m_points[n - 2], m_points[n - 1]);
    return true;
}

std::uint32_t CStrokeTrack::OpaqueBrushColour() const { return m_brush->Color1 | 0xFF000000u; }

void CStrokeTrack::Draw(img::Graphics& g) {
    const std::int32_t n = m_points.Count();
    if (n == 0) return;
    const std::uint32_t colour = OpaqueBrushColour();
    const img::SolidBrush brush(colour);
    const img::Pen pen(colour, 1.0f);
    const std::int32_t s = NibSize;
    switch (NibStyle) {
        case NibHorizontal: case NibFalling: case NibVertical: case NibRising:
            if (n == 1) {
                img::Point ends[2];
                NibBar(NibStyle, m_points[0], s, ends);
                Line(g, pen, ends[0], ends[1]);
                break;
            }
            for (std::int32_t i = 0; i + 1 < n; ++i) {
                Line(g, pen, m_points[i], m_points[i + 1]);
                img::Point quad[4];
                NibSweep(NibStyle, m_points[i], m_points[i + 1], s, quad);
                g.FillPolygon(brush, quad, 4, img::FillMode::Alternate);
            }
            break;
        case NibSquare:
        case NibDisc:
            // A single sample shows only the preview under the pointer.
            if (n < 2) break;
            for (std::int32_t i = 0; i < m_stampPath.Count(); ++i) {
                const img::Rect square = NibSquareAt(m_stampPath[i], s);
                if (NibStyle == NibSquare)
                    g.FillRectangle(brush, square);
                else
                    g.FillEllipse(brush, square);
            }
            break;
        default:
            break;
    }
}

void CStrokeTrack::DrawPreview(img::Graphics& g, img::Point m) const {
    const std::int32_t r = NibSize;
    const std::uint32_t colour = OpaqueBrushColour();
    const img::Pen solid(colour, 1.0f);
    const img::Pen dotted = DottedPen();
    // The bar nibs cross themselves with the axis or axes they do not lie on.
    auto vertical = [&] { Line(g, dotted, At(m, 0, -r), At(m, 0, r + 1)); };
    auto horizontal = [&] { Line(g, dotted, At(m, -r, 0), At(m, r + 1, 0)); };
    img::Point ends[2];
    switch (NibStyle) {
        case NibHorizontal:
            NibBar(NibStyle, m, r, ends);
            Line(g, solid, ends[0], ends[1]);
            vertical();
            break;
        case NibFalling:
        case NibRising:
            NibBar(NibStyle, m, r, ends);
            Line(g, solid, ends[0], ends[1]);
            vertical();
            horizontal();
            break;
        case NibVertical:
            NibBar(NibStyle, m, r, ends);
            Line(g, solid, ends[0], ends[1]);
            horizontal();
            break;
        case NibSquare:
        case NibDisc: {
            const img::SolidBrush fill(colour);
            if (NibStyle == NibSquare)
                g.FillRectangle(fill, NibSquareAt(m, r));
            else
                g.FillEllipse(fill, NibSquareAt(m, r));
            LongCrosshairs(g, dotted, m, r);
            break;
        }
        default:
            break;
    }
}

// ---------------------------------------------------------------- eraser

void CEraserTrack::Draw(img::Graphics& g) {
    if (m_points.Count() == 0) return;
    const img::SolidBrush brush(Colour);
    for (std::int32_t i = 0; i < m_stampPath.Count(); ++i) g.FillRectangle(brush, NibSquareAt(m_stampPath[i], NibSize));
}

void CEraserTrack::DrawPreview(img::Graphics& g, img::Point m) const {
    const img::Rect square = NibSquareAt(m, NibSize);
    g.FillRectangle(img::SolidBrush(Colour), square);
    g.DrawRectangle(img::Pen(Black, 1.0f), square);
    LongCrosshairs(g, DottedPen(), m, NibSize);
}

}  // namespace orv
