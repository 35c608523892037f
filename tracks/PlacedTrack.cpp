// Dragging a placed object and its striped frame.
#include "tracks/PlacedTrack.h"

#include <memory>

namespace orv {

void CPlacedTrack::ResetPlacement() {
    SetRect(0, 0, 0, 0);
    AnchorX = 0;
    AnchorY = 0;
    Complete = false;
    Handle = -1;
}

void CPlacedTrack::MouseDown(std::int32_t button, std::int32_t x, std::int32_t y) {
    if (button != LeftButton) return;
    Handle = -1;
    if (!Inside(Box(), x, y)) return;
    AnchorX = x;
    AnchorY = y;
    Handle = 0;
}

bool CPlacedTrack::MouseMove(std::int32_t x, std::int32_t y) {
    if (Handle != 0) return false;
    // The object may leave the window: it is not kept inside the bounds.
    X += x - AnchorX;
    Y += y - AnchorY;
    AnchorX = x;
    AnchorY = y;
    return true;
}

std::int32_t CPlacedTrack::HitCursor(std::int32_t x, std::int32_t y) const {
    return Inside(Bounds, x, y) && Inside(Box(), x, y) ? 5 : 0;
}

void CPlacedTrack::SetRect(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height) {
    X = left;
    Y = top;
    W = width;
    H = height;
}

void CPlacedTrack::Remap(FunctionRef<IntPoint(IntPoint)> map, std::int32_t, std::int32_t) {
    const IntPoint topLeft = map(IntPoint{X, Y});
    const IntPoint bottomRight = map(IntPoint{X + W, Y + H});
    SetRect(topLeft.X, topLeft.Y, bottomRight.X - topLeft.X, bottomRight.Y - topLeft.Y);
}

void CPlacedTrack::DrawFrame(img::Graphics& graphics) const {
    constexpr int forwardDiagonal = 2;
    const auto stripes = img::HatchBrush::Create(forwardDiagonal, 0xFFFFFFFFu, 0xFFFF0000u);
    if (!stripes) return;
    graphics.DrawRectangle(img::Pen(*stripes, 3.0f), Box());
}

}  // namespace orv
