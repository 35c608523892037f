// The region tracks: crop, selection and red-eye.
#include "tracks/RegionTracks.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace orv {

namespace {

// The pointer is this close to an edge, in pixels, to grab it.
constexpr std::int32_t EdgeReach = 4;

}  // namespace

// ---------------------------------------------------------------- region

void CRegionTrack::Reset() {
    Complete = false;
    Handle = -1;
    X1 = Y1 = X2 = Y2 = -1;
    AnchorX = AnchorY = -1;
}

img::Rect CRegionTrack::Region() const {
    return img::Rect{std::min(X1, X2), std::min(Y1, Y2), std::abs(X2 - X1), std::abs(Y2 - Y1)};
}

img::Rect CRegionTrack::Outline() const {
    const std::int32_t left = std::min(X1, X2), top = std::min(Y1, Y2);
    return img::Rect{left, top, std::max(X1, X2) - left, std::max(Y1, Y2) - top};
}

void CRegionTrack::SelectFrame() {
    X1 = Frame.Left;
    Y1 = Frame.Top;
    X2 = Frame.Left + Frame.Width;
    Y2 = Frame.Top + Frame.Height;
}

bool CRegionTrack::InFrame(std::int32_t x, std::int32_t y) const {
    return Inside(img::Rect{Frame.Left, Frame.Top, Frame.Width, Frame.Height}, x, y);
}

bool CRegionTrack::InBounds(std::int32_t x, std::int32_t y) const { return Inside(Bounds, x, y); }

std::int32_t CRegionTrack::HandleAt(std::int32_t x, std::int32_t y) const {
    const std::int32_t r = HandleRadius(m_pen.Width);
    const std::pair<std::int32_t, img::Point> corners[4] = {{0, {X1, Y1}}, {2, {X2, Y1}}, {4, {X2, Y2}}, {6, {X1, Y2}}};
    for (const auto& [i, c] : corners)
        if (x >= c.X - r - 1 && x < c.X + r + 1 && y >= c.Y - r - 1 && y < c.Y + r + 1) return i;
    const bool acrossX = X1 < x && x < X2;
    const bool acrossY = Y1 < y && y < Y2;
    if (acrossX && std::abs(y - Y1) < EdgeReach) return 1;
    if (acrossY && std::abs(x - X2) < EdgeReach) return 3;
    if (acrossX && std::abs(y - Y2) < EdgeReach) return 5;
    if (acrossY && std::abs(x - X1) < EdgeReach) return 7;
    return -1;
}

void CRegionTrack::DragHandle(std::int32_t x, std::int32_t y) {
    if (InFrame(x, y)) {
        MoveHandle(Corners(), Handle, x, y);
        return;
    }
    // Outside the frame a side stops at the frame's edge it was dragged
    // across; the top edge handle goes to the frame's top wherever the
    // pointer has gone.
    const std::int32_t left = Frame.Left, top = Frame.Top;
    const std::int32_t lastX = Frame.Left + Frame.Width - 1, lastY = Frame.Top + Frame.Height - 1;
    switch (Handle) {
        case 0:
            if (x < left) X1 = left;
            if (y < top) Y1 = top;
            break;
        case 1: Y1 = top; break;
        case 2:
            if (x > lastX) X2 = lastX;
            if (y < top) Y1 = top;
            break;
        case 3:
            if (x > lastX) X2 = lastX;
            break;
        case 4:
            if (x > lastX) X2 = lastX;
            if (y > lastY) Y2 = lastY;
            break;
        case 5:
            if (y > lastY) Y2 = lastY;
            break;
        case 6:
            if (x < left) X1 = left;
            if (y > lastY) Y2 = lastY;
            break;
        case 7:
            if (x < left) X1 = left;
            break;
        default: break;
    }
}

void CRegionTrack::Normalise() { NormaliseCorners(Corners(), Handle); }

bool CRegionTrack::KeepInBounds(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    return KeepCornersInside(Corners(), Bounds, x1, y1, x2, y2);
}

void CRegionTrack::MouseDown(std::int32_t, std::int32_t x, std::int32_t y) {
    if (Empty()) {
        // A region starts only on the image.
        if (InFrame(x, y)) {
            X1 = X2 = x;
            Y1 = Y2 = y;
        }
        return;
    }
    Handle = HandleAt(x, y);
    if (Handle < 0 && Inside(Region(), x, y)) AnchorX = x, AnchorY = y;
}

bool CRegionTrack::MouseMove(std::int32_t x, std::int32_t y) {
    const std::int32_t x1 = X1, y1 = Y1, x2 = X2, y2 = Y2;
    bool changed = true;
    if (Handle >= 0) {
        DragHandle(x, y);
        Normalise();
    } else if (!Complete) {
        X2 = x, Y2 = y;
    } else if (AnchorX >= 0 && AnchorY >= 0) {
        const std::int32_t width = X2 - X1, height = Y2 - Y1;
        const std::int32_t dx = x - AnchorX, dy = y - AnchorY;
        X1 += dx, X2 += dx, Y1 += dy, Y2 += dy;
        KeepInBounds(x1, y1, x2, y2);
        // Pushed back onto the image, keeping its size: it slides along an
        // edge it runs into.
        const std::int32_t lastX = Frame.Left + Frame.Width - 1, lastY = Frame.Top + Frame.Height - 1;
        if (X1 < Frame.Left) X1 = Frame.Left, X2 = X1 + width;
        if (Y1 < Frame.Top) Y1 = Frame.Top, Y2 = Y1 + height;
        if (X2 > lastX) X2 = lastX, X1 = X2 - width;
        if (Y2 > lastY) Y2 = lastY, Y1 = Y2 - height;
        AnchorX = x, AnchorY = y;
    } else {
        changed = false;
    }
    if (!KeepInBounds(x1, y1, x2, y2)) return false;
    return changed;
}

void CRegionTrack::MouseUp(std::int32_t x, std::int32_t y) {
    if (Empty()) return;
    const std::int32_t x1 = X1, y1 = Y1, x2 = X2, y2 = Y2;
    if (Handle >= 0) {
        // Released off the image, the handle stays where the last move put it.
        if (InFrame(x, y)) DragHandle(x, y);
    } else if (!Complete) {
        X2 = x, Y2 = y;
        Complete = true;
        Normalise();
        // Only the right and bottom are held to the image here; a region
        // drawn toward the left or the top keeps the release point.
        if (X2 > Frame.Left + Frame.Width) X2 = Frame.Left + Frame.Width - 1;
        if (Y2 > Frame.Top + Frame.Height) Y2 = Frame.Top + Frame.Height - 1;
        // A click or a sliver is no region.
        if (static_cast<std::int64_t>(X2 - X1) * (Y2 - Y1) < 9) {
            Reset();
            return;
        }
    } else if (AnchorX >= 0 && AnchorY >= 0) {
        AnchorX = AnchorY = -1;
    }
    Normalise();
    KeepInBounds(x1, y1, x2, y2);
}

std::int32_t CRegionTrack::HitCursor(std::int32_t x, std::int32_t y) const {
    if (!Complete) return 0;
    switch (HandleAt(x, y)) {
        case 0: case 4: return 3;
        case 2: case 6: return 4;
        case 1: case 5: return 1;
        case 3: case 7: return 2;
        default: return Inside(Region(), x, y) ? 5 : 0;
    }
}

void CRegionTrack::Remap(FunctionRef<IntPoint(IntPoint)> map, std::int32_t clientWidth, std::int32_t clientHeight) {
    if (Empty()) return;
    const IntPoint a = map(IntPoint{X1, Y1});
    const IntPoint b = map(IntPoint{X2, Y2});
    const img::Rect client{0, 0, clientWidth, clientHeight};
    // A corner pushed off the client area would leave the region half off
    // the window: the old corners stay instead.
    if (!Inside(client, a.X, a.Y) || !Inside(client, b.X, b.Y)) return;
    X1 = a.X, Y1 = a.Y, X2 = b.X, Y2 = b.Y;
}

void CRegionTrack::Draw(img::Graphics& graphics) {
    const img::Rect outline = Outline();
    const std::int32_t left = outline.X, top = outline.Y;
    const std::int32_t right = left + outline.Width, bottom = top + outline.Height, h = outline.Height;
    if (Complete) {
        const std::int32_t frameRight = Frame.Left + Frame.Width, frameBottom = Frame.Top + Frame.Height;
        const img::Rect bands[4] = {
            {Frame.Left, top, left - Frame.Left, h},
            {Frame.Left, Frame.Top, Frame.Width, top - Frame.Top},
            {right + 1, top, frameRight - right - 1, h},
            {Frame.Left, bottom, Frame.Width, frameBottom - bottom},
        };
        const img::SolidBrush veil(VeilColour);
        for (const img::Rect& band : bands)
            if (band.Width >= 1 && band.Height >= 1) graphics.FillRectangle(veil, band);
    }
    graphics.DrawRectangle(img::Pen(0xFFFFFFFFu, 1.0f), outline);
}

// ---------------------------------------------------------------- selection

void CSelectionTrack::Reset() {
    CRegionTrack::Reset();
    DashOffset = 10000.0f;
}

void CSelectionTrack::Draw(img::Graphics& graphics) {
    const img::Rect outline = Outline();
    graphics.DrawRectangle(img::Pen(0xFFFFFFFFu, 1.0f), outline);
    img::Pen ants(0xFF000000u, 1.0f);
    ants.SetDashPattern({4.0f, 5.0f});
    ants.SetDashOffset(DashOffset);
    graphics.DrawRectangle(ants, outline);
}

}  // namespace orv
