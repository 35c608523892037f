// The track point's cross.
#include "tracks/MarkerTrack.h"

namespace orv {

void CMarkerTrack::Reset() {
    // The cross stays where it is; only the grab ends.
    Complete = false;
    Handle = -1;
}

void CMarkerTrack::MouseDown(std::int32_t, std::int32_t x, std::int32_t y) {
    if (X >= x - Reach && X < x + Reach + 1 && Y >= y - Reach && Y < y + Reach + 1) Handle = 0;
}

bool CMarkerTrack::MouseMove(std::int32_t x, std::int32_t y) {
    if (Handle != 0 || !Inside(Bounds, x, y)) return false;
    X = x;
    Y = y;
    return true;
}

void CMarkerTrack::MouseUp(std::int32_t x, std::int32_t y) {
    MouseMove(x, y);
    Reset();
}

void CMarkerTrack::Draw(img::Graphics& graphics) {
    if (!HandlesVisible) return;
    // Four arms with a gap of five pixels around the centre.
    constexpr std::int32_t gap = 3;
    const img::Pen red(0xFFFF0000u, 2.0f);
    graphics.DrawLine(red, X - Reach, Y, X - gap, Y);
    graphics.DrawLine(red, X, Y - Reach, X, Y - gap);
    graphics.DrawLine(red, X + Reach, Y, X + gap, Y);
    graphics.DrawLine(red, X, Y + Reach, X, Y + gap);
}

void CMarkerTrack::PlacePoint(std::int32_t x, std::int32_t y) {
    X = x;
    Y = y;
}

}  // namespace orv
