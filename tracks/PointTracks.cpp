// The point-list tracks: polyline and pencil, curve, closed curve, polygon
// and the Bezier chain.
#include "tracks/PointTracks.h"

#include <algorithm>
#include <new>
#include <utility>

namespace orv {

namespace {

// Control points of the Bezier chain are drawn as small yellow discs.
constexpr std::uint32_t ControlPointFill = 0xFFFFFF00u;

}  // namespace

// ---------------------------------------------------------------- the array

std::int32_t PointArray::GrownCapacity(std::int32_t capacity) noexcept {
    if (capacity <= 0) return 1;
    if (capacity > MaxCount / 2) return 0;
    return 2 * capacity;
}

bool PointArray::Append(img::Point p) noexcept {
    if (m_count == m_capacity) {
        const std::int32_t grown = GrownCapacity(m_capacity);
        if (grown == 0) return false;
        std::unique_ptr<img::Point[]> larger(new (std::nothrow) img::Point[static_cast<std::size_t>(grown)]);
        if (!larger) return false;
        std::copy_n(m_points.get(), m_count, larger.get());
        m_points = std::move(larger);
        m_capacity = grown;
    }
    m_points[static_cast<std::size_t>(m_count)] = p;
    ++m_count;
    return true;
}

void PointArray::RemoveAt(std::int32_t i) noexcept {
    img::Point* points = m_points.get();
    std::copy(points + i + 1, points + m_count, points + i);
    --m_count;
}

void PointArray::Clear() noexcept {
    m_points.reset();
    m_count = 0;
    m_capacity = 0;
}

// ---------------------------------------------------------------- the base

void CPointTrack::Reset() {
    Complete = false;
    Handle = -1;
    m_points.Clear();
}

bool CPointTrack::InBounds(std::int32_t x, std::int32_t y) const {
    return Inside(Bounds, x, y);
}

std::int32_t CPointTrack::HitPoint(std::int32_t x, std::int32_t y) const {
    const std::int32_t r = Radius();
    for (std::int32_t i = 0; i < m_points.Count(); ++i) {
        const img::Point& p = m_points[i];
        if (x >= p.X - r && x < p.X + r + 2 && y >= p.Y - r && y < p.Y + r + 2) return i;
    }
    return -1;
}

void CPointTrack::MouseDown(std::int32_t button, std::int32_t x, std::int32_t y) {
    Handle = -1;
    if (button == LeftButton) {
        const std::int32_t hit = HitPoint(x, y);
        if (hit >= 0)
            Handle = hit;
        else
            m_points.Append({x, y});  // also a point equal to the last one
    } else if (button == RightButton) {
        const std::int32_t hit = HitPoint(x, y);
        if (hit >= 0) m_points.RemoveAt(hit);
    }
}

bool CPointTrack::MouseMove(std::int32_t x, std::int32_t y) {
    if (!InBounds(x, y) || Handle < 0 || Handle >= m_points.Count()) return false;
    m_points[Handle] = {x, y};
    return true;
}

void CPointTrack::MouseUp(std::int32_t, std::int32_t) { Handle = -1; }

bool CPointTrack::AppendPoint(std::int32_t x, std::int32_t y) {
    const img::Point p{x, y};
    if (m_points.Count() > 0 && m_points.Last() == p) return false;
    return m_points.Append(p);
}

std::int32_t CPointTrack::HitCursor(std::int32_t x, std::int32_t y) { return HitPoint(x, y) >= 0 ? 6 : 0; }

void CPointTrack::Remap(FunctionRef<IntPoint(IntPoint)> map, std::int32_t, std::int32_t) {
    for (std::int32_t i = 0; i < m_points.Count(); ++i) {
        img::Point& p = m_points[i];
        const IntPoint moved = map(IntPoint{p.X, p.Y});
        p = {moved.X, moved.Y};
    }
}

void CPointTrack::DrawHandles(img::Graphics& graphics) const {
    const std::int32_t r = Radius();
    for (std::int32_t i = 0; i < m_points.Count(); ++i) DrawHandle(graphics, m_points[i].X, m_points[i].Y, r);
}

img::Rect CPointTrack::BoundingBox() const {
    std::int32_t left = m_points[0].X, right = left, top = m_points[0].Y, bottom = top;
    for (std::int32_t i = 1; i < m_points.Count(); ++i) {
        left = std::min(left, m_points[i].X);
        right = std::max(right, m_points[i].X);
        top = std::min(top, m_points[i].Y);
        bottom = std::max(bottom, m_points[i].Y);
    }
    return img::Rect{left, top, right - left + 1, bottom - top + 1};
}

// ---------------------------------------------------------------- the shapes

void CPolylineTrack::Draw(img::Graphics& graphics) {
    if (m_points.Count() >= 2)
        if (const img::Pen* pen = OutlinePen()) graphics.DrawLines(*pen, m_points.Data(), m_points.Count());
    if (HandlesVisible) DrawHandles(graphics);
}

// The curves show their points whatever HandlesVisible says: no curve object
// is made with the handles hidden.
void CCurveTrack::Draw(img::Graphics& graphics) {
    if (m_points.Count() >= 2)
        if (const img::Pen* pen = OutlinePen()) graphics.DrawCurve(*pen, m_points.Data(), m_points.Count(), 0.5f);
    DrawHandles(graphics);
}

void CClosedCurveTrack::Draw(img::Graphics& graphics) {
    const std::int32_t n = m_points.Count();
    if (n >= 3) {
        if (m_brush->Style == 1) {
            // The spline bulges past its points: the gradient spans the
            // bounding box grown by a tenth on every side.
            const img::Rect box = BoundingBox();
            const std::int32_t dx = box.Width / 10, dy = box.Height / 10;
            m_brush->SetGradientRect(box.X - dx, box.Y - dy, box.Width + 2 * dx, box.Height + 2 * dy);
        }
        if (const img::Brush* brush = m_brush->CurrentBrush())
            graphics.FillClosedCurve(*brush, m_points.Data(), n, 0.5f, img::FillMode::Alternate);
        if (const img::Pen* pen = OutlinePen()) graphics.DrawClosedCurve(*pen, m_points.Data(), n, 0.5f);
    }
    DrawHandles(graphics);
}

void CPolygonTrack::Draw(img::Graphics& graphics) {
    const std::int32_t n = m_points.Count();
    if (n >= 3) {
        if (m_brush->Style == 1) {
            const img::Rect box = BoundingBox();
            m_brush->SetGradientRect(box.X, box.Y, box.Width, box.Height);
        }
        if (const img::Brush* brush = m_brush->CurrentBrush())
            graphics.FillPolygon(*brush, m_points.Data(), n, img::FillMode::Alternate);
        if (const img::Pen* pen = OutlinePen()) graphics.DrawPolygon(*pen, m_points.Data(), n);
    }
    if (HandlesVisible) DrawHandles(graphics);
}

// ---------------------------------------------------------------- Bezier

void CBezierTrack::Reset() {
    CPointTrack::Reset();
    CurveCount = -2;
}

void CBezierTrack::MouseDown(std::int32_t button, std::int32_t x, std::int32_t y) {
    Handle = -1;
    if (button != LeftButton) return;
    const std::int32_t hit = HitPoint(x, y);
    if (hit >= 0)
        Handle = hit;
    else
        AppendPoint(x, y);
}

bool CBezierTrack::AppendPoint(std::int32_t x, std::int32_t y) {
    const std::int32_t n = m_points.Count();
    if (!m_points.Append({x, y})) return false;
    // Three points past the last whole segment: (x, y) is an anchor after its
    // incoming control point, and gets the mirror of that point as its
    // outgoing one.
    if (n - CurveCount != 3) return true;
    const img::Point before = m_points[n - 1];
    if (!m_points.Append({2 * x - before.X, 2 * y - before.Y})) {
        // The anchor goes too, so the list keeps the shape of whole
        // anchor-and-control-point groups.
        m_points.DropLast();
        return false;
    }
    CurveCount += 3;
    return true;
}

bool CBezierTrack::MouseMove(std::int32_t x, std::int32_t y) {
    const std::int32_t h = Handle;
    const std::int32_t n = m_points.Count();
    if (!InBounds(x, y) || h < 0 || h >= n) return false;
    const img::Point old = m_points[h];
    m_points[h] = {x, y};
    if ((h + 2) % 3 == 0) {
        // An anchor carries its two control points along.
        const std::int32_t dx = x - old.X, dy = y - old.Y;
        for (const std::int32_t partner : {h - 1, h + 1}) {
            if (partner >= n) continue;
            m_points[partner].X += dx;
            m_points[partner].Y += dy;
        }
    } else {
        // A control point turns its partner on the other side of the anchor
        // into its mirror image: outgoing h has anchor h - 1 and partner
        // h - 2, incoming h has anchor h + 1 and partner h + 2.
        const bool outgoing = (h + 1) % 3 == 0;
        const std::int32_t anchor = outgoing ? h - 1 : h + 1;
        const std::int32_t partner = outgoing ? h - 2 : h + 2;
        if (anchor < n && partner < n) {
            const img::Point a = m_points[anchor];
            m_points[partner] = {2 * a.X - x, 2 * a.Y - y};
        }
    }
    return true;
}

void CBezierTrack::MouseUp(std::int32_t, std::int32_t) { Handle = -1; }

void CBezierTrack::Draw(img::Graphics& graphics) {
    const std::int32_t n = m_points.Count();
    // The first point of the list is an incoming control point, not on the curve.
    if (n >= 6)
        if (const img::Pen* pen = OutlinePen()) graphics.DrawBeziers(*pen, m_points.Data() + 1, CurveCount);

    // The tangent through each anchor, from its incoming to its outgoing control point.
    const img::Pen black(0xFF000000u, 1.0f);
    for (std::int32_t i = 0; i <= n - 3; i += 3)
        graphics.DrawLine(black, m_points[i].X, m_points[i].Y, m_points[i + 2].X, m_points[i + 2].Y);

    const std::int32_t r = Radius();
    const img::SolidBrush yellow(ControlPointFill);
    for (std::int32_t j = 0; j < n; ++j) {
        const img::Point& p = m_points[j];
        if ((j + 2) % 3 != 0) {
            const img::Rect disc{p.X - 3, p.Y - 3, 7, 7};
            graphics.FillEllipse(yellow, disc);
            graphics.DrawEllipse(black, disc);
        } else {
            DrawHandle(graphics, p.X, p.Y, r);
        }
    }
}

}  // namespace orv
