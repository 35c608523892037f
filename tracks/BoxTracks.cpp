// The box tracks: rectangle, ellipse, arc and pie.
#include "tracks/BoxTracks.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace orv {

namespace {

constexpr double DegreesToRadians = 0.0174532925;
constexpr double RadiansToDegrees = 57.29577957855229;
// In radians. DragAngle subtracts from it to turn the 0 to half-turn range of acos into a full
// circle.
constexpr double FullTurn = 6.2831853;

// Handles 0, 6 and 7 lie on the x1 side; their boxes start one pixel further left.
bool OnX1Side(std::int32_t i) { return i == 0 || i == 6 || i == 7; }

}  // namespace

// ---------------------------------------------------------------- box

void CBoxTrack::Reset() {
    Complete = false;
    Handle = -1;
    // The -1 in X1 and Y1 is the mark of an empty track, which MouseDown and Remap test before
    // anything else.
    X1 = Y1 = X2 = Y2 = -1;
    AnchorX = AnchorY = -1;
}

// The corners may be crossed while the box is being drawn: X1 = 50 and X2 = 20 give X 20 and Width
// 30.
img::Rect CBoxTrack::Box() const {
    return img::Rect{std::min(X1, X2), std::min(Y1, Y2), std::abs(X2 - X1), std::abs(Y2 - Y1)};
}

// Moves each side inwards by the whole pen width: a box of 100 x 60 at the origin with a pen of 5
// becomes 90 x 50 at (5, 5).
img::Rect CBoxTrack::Shrunk() const {
    const img::Rect b = Box();
    const std::int32_t p = PenInset();
    return img::Rect{b.X + p, b.Y + p, b.Width - 2 * p, b.Height - 2 * p};
}

// Works from the raw corners, not from Box(), so handle 0 stays with X1, Y1 even while the corners
// are crossed.
img::Point CBoxTrack::HandlePoint(std::int32_t i) const {
    const std::int32_t mx = (X1 + X2) / 2;
    const std::int32_t my = (Y1 + Y2) / 2;
    switch (i) {
        case 0: return {X1, Y1};
        case 1: return {mx, Y1};
        case 2: return {X2, Y1};
        case 3: return {X2, my};
        case 4: return {X2, Y2};
        case 5: return {mx, Y2};
        case 6: return {X1, Y2};
        default: return {X1, my};
    }
}

bool CBoxTrack::InBounds(std::int32_t x, std::int32_t y) const { return Inside(Bounds, x, y); }

void CBoxTrack::Remap(FunctionRef<IntPoint(IntPoint)> map, std::int32_t, std::int32_t) {
    // Without this test the -1 marks would be mapped like real coordinates and an empty track
    // could come back as a shape.
    if (X1 < 0 || Y1 < 0) return;  // empty
    const IntPoint a = map(IntPoint{X1, Y1});
    const IntPoint b = map(IntPoint{X2, Y2});
    // The corners are mapped one by one and not put in order, so a mapping that mirrors leaves
    // them crossed; Box() copes with that.
    X1 = a.X, Y1 = a.Y, X2 = b.X, Y2 = b.Y;
}

void CBoxTrack::DragHandle(std::int32_t x, std::int32_t y) { MoveHandle(Corners(), Handle, x, y); }

void CBoxTrack::Normalise() { NormaliseCorners(Corners(), Handle); }

bool CBoxTrack::KeepInBounds(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    return KeepCornersInside(Corners(), Bounds, x1, y1, x2, y2);
}

// The press decides what the following moves do. On an empty track it plants both corners and
// drawing begins; otherwise it picks a handle or, inside the box, sets the anchor for moving the
// whole shape. A press elsewhere sets neither, and later moves change nothing.
void CBoxTrack::MouseDown(std::int32_t, std::int32_t x, std::int32_t y) {
    if (X1 < 0 || Y1 < 0) {
        X1 = X2 = x;
        Y1 = Y2 = y;
        return;
    }
    Handle = -1;
    const std::int32_t r = Radius();
    for (std::int32_t i = 0; i < 8; ++i) {
        const img::Point h = HandlePoint(i);
        // The area is half-open: with r = 3 and a handle at 50 it takes 46 to 53. The first match
        // wins, so where handles overlap on a small box the lower index is taken.
        if (x >= h.X - r - 1 && x < h.X + r + 1 && y >= h.Y - r - 1 && y < h.Y + r + 1) {
            Handle = i;
            return;
        }
    }
    if (Inside(Box(), x, y)) AnchorX = x, AnchorY = y;
}

bool CBoxTrack::MouseMove(std::int32_t x, std::int32_t y) {
    // The corners as they were before this step, which KeepInBounds needs to undo a step that
    // leaves the bounds.
    const std::int32_t x1 = X1, y1 = Y1, x2 = X2, y2 = Y2;
    bool changed = false;
    if (Handle >= 0) {
        DragHandle(x, y);
        Normalise();
        changed = true;
    } else if (Complete) {
        if (AnchorX >= 0 && AnchorY >= 0) {
            // The distance is measured from the previous pointer position, not from the press, so
            // the anchor has to follow the pointer after each step.
            const std::int32_t dx = x - AnchorX, dy = y - AnchorY;
            X1 += dx, X2 += dx, Y1 += dy, Y2 += dy;
            KeepInBounds(x1, y1, x2, y2);
            AnchorX = x, AnchorY = y;
            changed = true;
        }
    } else {
        // While drawing, only the second corner follows the pointer. It may lie left of or above
        // the first until MouseUp normalises them.
        X2 = x, Y2 = y;
        changed = true;
    }
    if (!KeepInBounds(x1, y1, x2, y2)) return false;
    return changed;
}

// Finishes whichever action the press began: the drawing, after which Complete turns on the
// handles, the move, whose anchor is cleared, or the drag of a handle, which takes the final
// position.
void CBoxTrack::MouseUp(std::int32_t x, std::int32_t y) {
    const std::int32_t x1 = X1, y1 = Y1, x2 = X2, y2 = Y2;
    if (Handle < 0) {
        if (!Complete) {
            X2 = x, Y2 = y;
            Complete = true;
        } else if (AnchorX >= 0 && AnchorY >= 0) {
            AnchorX = AnchorY = -1;
        }
    } else {
        DragHandle(x, y);
    }
    Normalise();
    KeepInBounds(x1, y1, x2, y2);
}

std::int32_t CBoxTrack::HitCursor(std::int32_t x, std::int32_t y) {
    if (!Complete) return 0;
    // Opposite handles resize along the same line and share a cursor, so the pattern repeats after
    // four: 0 and 4 give 3, 1 and 5 give 1.
    static constexpr std::int32_t kinds[8] = {3, 1, 4, 2, 3, 1, 4, 2};
    const std::int32_t r = Radius();
    for (std::int32_t i = 0; i < 8; ++i) {
        const img::Point h = HandlePoint(i);
        // For r = 3 and a handle at X 50 the area is 7 wide and starts at 47, or at 46 on the x1
        // side.
        const img::Rect hit{h.X - r - (OnX1Side(i) ? 1 : 0), h.Y - r, 2 * r + 1, 2 * r + 1};
        if (Inside(hit, x, y)) return kinds[i];
    }
    // The box comes last because the handles overlap its inside and must win there.
    return Inside(Box(), x, y) ? 5 : 0;
}

void CBoxTrack::DrawBase(img::Graphics& graphics) const {
    const img::Rect box = Box();
    const img::Pen black(0xFF000000u, 1.0f);
    // The product is formed in 64 bits so that large sides cannot overflow. It is 0 when either
    // side is 0, and then no outline is drawn.
    if (static_cast<std::int64_t>(box.Width) * box.Height >= 1) graphics.DrawRectangle(black, box);
    if (!Complete || !HandlesVisible) return;
    img::Rect handles[8];
    for (std::int32_t i = 0; i < 8; ++i) {
        const img::Point h = HandlePoint(i);
        // These handles keep a fixed size of 7 x 7 whatever the pen width, unlike those of the
        // rectangle.
        handles[i] = img::Rect{h.X - (OnX1Side(i) ? 4 : 3), h.Y - 3, 7, 7};
    }
    graphics.DrawRectangles(black, handles, 8);
    // A white frame one pixel outside the black one keeps the handles visible on dark and light
    // images alike.
    for (img::Rect& h : handles) h = img::Rect{h.X - 1, h.Y - 1, 9, 9};
    graphics.DrawRectangles(img::Pen(0xFFFFFFFFu, 1.0f), handles, 8);
}

// ---------------------------------------------------------------- rectangle and ellipse

void CRectangleTrack::Draw(img::Graphics& graphics) {
    const img::Rect box = Box();
    if (static_cast<std::int64_t>(box.Width) * box.Height < 1) return;
    const std::int32_t p = PenInset();
    // The gradient is fitted to the box before CurrentBrush is asked for, so the order of these
    // two lines matters. A null brush means no fill, and the outline is drawn afterwards so that
    // it lies on top.
    if (m_brush->Style == 1) m_brush->SetGradientRect(box.X + p, box.Y + p, box.Width - 2 * p, box.Height - 2 * p);
    if (const img::Brush* brush = m_brush->CurrentBrush()) graphics.FillRectangle(*brush, box);
    if (m_pen.Pen) graphics.DrawRectangle(*m_pen.Pen, box);
    if (!Complete || !HandlesVisible) return;
    const std::int32_t r = Radius();
    img::Rect handles[8];
    for (std::int32_t i = 0; i < 8; ++i) {
        const img::Point h = HandlePoint(i);
        // The same rectangles that HitCursor tests, so what is seen is what reacts. Change both
        // together.
        handles[i] = img::Rect{h.X - r - (OnX1Side(i) ? 1 : 0), h.Y - r, 2 * r + 1, 2 * r + 1};
    }
    graphics.DrawRectangles(img::Pen(0xFF000000u, 1.0f), handles, 8);
    for (img::Rect& h : handles) h = img::Rect{h.X - 1, h.Y - 1, h.Width + 2, h.Height + 2};
    graphics.DrawRectangles(img::Pen(0xFFFFFFFFu, 1.0f), handles, 8);
}

void CEllipseTrack::Draw(img::Graphics& graphics) {
    // Unlike the rectangle, the ellipse is drawn inside the inset box, while DrawBase outlines the
    // full box around it.
    const img::Rect shape = Shrunk();
    if (m_brush->Style == 1) m_brush->SetGradientRect(shape.X, shape.Y, shape.Width, shape.Height);
    if (const img::Brush* brush = m_brush->CurrentBrush()) graphics.FillEllipse(*brush, shape);
    if (m_pen.Pen) graphics.DrawEllipse(*m_pen.Pen, shape);
    DrawBase(graphics);
}

// ---------------------------------------------------------------- arc and pie

void CArcTrack::Reset() {
    DraggingStart = DraggingEnd = false;
    CBoxTrack::Reset();
}

img::Point CArcTrack::Centre() const { return {(X1 + X2) / 2, (Y1 + Y2) / 2}; }

// Takes a point at the given angle on a circle of radius a, then scales it along the same ray onto
// the ellipse. For a 100 x 60 box centred on (50, 30) and 90 degrees, the circle point is (50,
// 80), k is 1500 / 2500 = 0.6, and the handle lands on (50, 60), the bottom of the box.
bool CArcTrack::AngleHandle(float angle, img::Point& handle) const {
    const img::Rect box = Box();
    const std::int32_t a = box.Width / 2, b = box.Height / 2;
    if (a < 2 || b < 2) return false;
    const img::Point c = Centre();
    const double t = angle * DegreesToRadians;
    const std::int32_t px = static_cast<std::int32_t>(a * std::cos(t) + c.X);
    const std::int32_t py = static_cast<std::int32_t>(a * std::sin(t) + c.Y);
    const double dx = px - c.X, dy = py - c.Y;
    const double d = std::sqrt(dx * dx * b * b + dy * dy * a * a);
    if (!(d > 0)) return false;
    const double k = static_cast<double>(a) * b / d;
    handle = {static_cast<std::int32_t>(dx * k + c.X), static_cast<std::int32_t>(dy * k + c.Y)};
    return true;
}

bool CArcTrack::UpdateAngleHandles() {
    img::Point start, end;
    // Both points are computed into locals first, so a failure leaves the two stored handles as
    // they were.
    if (!AngleHandle(StartAngle, start) || !AngleHandle(StartAngle + SweepAngle, end)) return false;
    StartHandle = start;
    EndHandle = end;
    return true;
}

bool CArcTrack::Project(std::int32_t x, std::int32_t y, img::Point& handle) const {
    const img::Rect box = Box();
    const std::int32_t a = box.Width / 2, b = box.Height / 2;
    if (a < 1 || b < 1) return false;
    const img::Point c = Centre();
    const double dx = x - c.X, dy = y - c.Y;
    const double d = std::sqrt(dx * dx * b * b + dy * dy * a * a);
    // The pointer is exactly on the centre and gives no direction; the handle keeps its old place.
    if (!(d > 0)) return false;
    const double k = static_cast<double>(a) * b / d;
    handle = {static_cast<std::int32_t>(dx * k + c.X), static_cast<std::int32_t>(dy * k + c.Y)};
    return true;
}

void CArcTrack::DragAngle(std::int32_t x, std::int32_t y) {
    const img::Point c = Centre();
    if (DraggingStart) {
        if (!Project(x, y, StartHandle)) return;
        const double dx = StartHandle.X - c.X, dy = StartHandle.Y - c.Y;
        const double length = std::sqrt(dx * dx + dy * dy);
        if (!(length > 0)) return;
        // The clamp keeps rounding from pushing the ratio past 1, where acos gives NaN. acos
        // covers only 0 to 180, so the sign comes from dy: y grows downwards, and points above the
        // centre get negative angles. SweepAngle is untouched, so the end of the curve turns along
        // with the start.
        double angle = std::acos(std::clamp(dx / length, -1.0, 1.0)) * RadiansToDegrees;
        if (dy < 0) angle = -angle;
        StartAngle = static_cast<float>(angle);
    } else if (DraggingEnd) {
        if (!Project(x, y, EndHandle)) return;
        // Relies on StartHandle being current, which MouseDown ensures by updating both handles
        // before it sets DraggingEnd.
        const double sx = StartHandle.X - c.X, sy = StartHandle.Y - c.Y;
        const double ex = EndHandle.X - c.X, ey = EndHandle.Y - c.Y;
        const double lengths = std::sqrt(sx * sx + sy * sy) * std::sqrt(ex * ex + ey * ey);
        if (!(lengths > 0)) return;
        const double theta = std::acos(std::clamp((ex * sx + ey * sy) / lengths, -1.0, 1.0));
        // The cross product tells on which side of the start the end lies. Start (50, 0) and end
        // (0, -30) from the centre give -1500, so the sweep is 360 - 90 = 270 degrees. If both
        // point the same way the product is 0 and the sweep is a full turn.
        const double sweep = ey * sx - ex * sy > 0 ? theta : FullTurn - theta;
        SweepAngle = static_cast<float>(sweep * RadiansToDegrees);
    }
}

void CArcTrack::MouseDown(std::int32_t button, std::int32_t x, std::int32_t y) {
    // The angle handles are tried before those of the box. On an empty track the box has no size,
    // this returns false, and the press starts the drawing.
    if (UpdateAngleHandles()) {
        const std::int32_t r = Radius();
        const auto near = [&](const img::Point& h) {
            return x >= h.X - r && x < h.X + r + 1 && y >= h.Y - r && y < h.Y + r + 1;
        };
        if (near(StartHandle)) {
            DraggingStart = true;
            return;
        }
        if (near(EndHandle)) {
            DraggingEnd = true;
            return;
        }
    }
    CBoxTrack::MouseDown(button, x, y);
}

bool CArcTrack::MouseMove(std::int32_t x, std::int32_t y) {
    if (DraggingStart || DraggingEnd) {
        DragAngle(x, y);
        return true;
    }
    return CBoxTrack::MouseMove(x, y);
}

void CArcTrack::MouseUp(std::int32_t x, std::int32_t y) {
    if (DraggingStart || DraggingEnd)
        DragAngle(x, y);
    else
        CBoxTrack::MouseUp(x, y);
    // Cleared only after the last DragAngle, which reads these flags to know which end to set.
    DraggingStart = DraggingEnd = false;
}

std::int32_t CArcTrack::HitCursor(std::int32_t x, std::int32_t y) {
    const std::int32_t c = CBoxTrack::HitCursor(x, y);
    // Corner handles keep their cursor. The side handles, the inside and the outside give way to
    // an angle handle, whose kind is 6.
    if (c != 0 && c != 1 && c != 2 && c != 5) return c;
    img::Point start, end;
    if (!AngleHandle(StartAngle, start) || !AngleHandle(StartAngle + SweepAngle, end)) return c;
    const std::int32_t R = Radius() + 1;
    for (const img::Point& h : {start, end})
        if (x >= h.X - R && x < h.X + R + 1 && y >= h.Y - R && y < h.Y + R + 1) return 6;
    return c;
}

void CArcTrack::DrawDiamonds(img::Graphics& graphics) {
    if (!UpdateAngleHandles()) return;
    // The same reach that HitCursor uses around each angle handle.
    const std::int32_t R = Radius() + 1;
    const img::Pen black(0xFF000000u, 1.0f);
    // The start is yellow and the end white, so the two can be told apart.
    const std::pair<img::Point, std::uint32_t> diamonds[2] = {{StartHandle, 0xFFFFFF00u}, {EndHandle, 0xFFFFFFFFu}};
    for (const auto& [h, colour] : diamonds) {
        const img::Point corners[4] = {{h.X, h.Y - R}, {h.X + R, h.Y}, {h.X, h.Y + R}, {h.X - R, h.Y}};
        graphics.FillPolygon(img::SolidBrush(colour), corners, 4, img::FillMode::Alternate);
        graphics.DrawPolygon(black, corners, 4);
    }
}

void CArcTrack::Draw(img::Graphics& graphics) {
    const img::Rect box = Box();
    if (static_cast<std::int64_t>(box.Width) * box.Height < 1) return;
    // Does not touch m_brush, which is null for a track built with a pen alone.
    if (m_pen.Pen) graphics.DrawArc(*m_pen.Pen, Shrunk(), StartAngle, SweepAngle);
    DrawBase(graphics);
    DrawDiamonds(graphics);
}

void CPieTrack::Draw(img::Graphics& graphics) {
    const img::Rect box = Box();
    if (static_cast<std::int64_t>(box.Width) * box.Height < 1) return;
    const img::Rect shape = Shrunk();
    if (m_brush->Style == 1) m_brush->SetGradientRect(shape.X, shape.Y, shape.Width, shape.Height);
    if (const img::Brush* brush = m_brush->CurrentBrush()) graphics.FillPie(*brush, shape, StartAngle, SweepAngle);
    if (m_pen.Pen) graphics.DrawPie(*m_pen.Pen, shape, StartAngle, SweepAngle);
    DrawBase(graphics);
    // Drawn last so that the diamonds lie over the shape and the box handles. The call also
    // refreshes the stored angle handles after the box has changed.
    DrawDiamonds(graphics);
}

}  // namespace orv
