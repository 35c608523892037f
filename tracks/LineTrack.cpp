// The line track.
#include "tracks/LineTrack.h"

namespace orv {

void CLineTrack::Reset() {
    Complete = false;
    Handle = -1;
    X = {-1, -1};
    Y = {-1, -1};
}

bool CLineTrack::OnPoint(std::size_t i, std::int32_t x, std::int32_t y) const {
    const std::int32_t r = HandleRadius(m_pen.Width);
    return x >= X[i] - r && x < X[i] + r + 2 && y >= Y[i] - r && y < Y[i] + r + 2;
}

void CLineTrack::MouseDown(std::int32_t, std::int32_t x, std::int32_t y) {
    if (X[0] > -1 && Y[0] > -1) {
        Handle = -1;
        for (std::size_t i = 0; i < 2; ++i) {
            if (OnPoint(i, x, y)) {
                Handle = static_cast<std::int32_t>(i);
                return;
            }
        }
        return;
    }
    X[0] = x;
    Y[0] = y;
}

bool CLineTrack::MouseMove(std::int32_t x, std::int32_t y) {
    if (!Inside(Bounds, x, y)) return false;
    if (Handle >= 0) {
        X[static_cast<std::size_t>(Handle)] = x;
        Y[static_cast<std::size_t>(Handle)] = y;
        return true;
    }
    if (!Complete) {
        X[1] = x;
        Y[1] = y;
        return true;
    }
    return false;
}

void CLineTrack::MouseUp(std::int32_t x, std::int32_t y) {
    if (Inside(Bounds, x, y)) {
        if (Handle >= 0) {
            X[static_cast<std::size_t>(Handle)] = x;
            Y[static_cast<std::size_t>(Handle)] = y;
        } else if (!Complete) {
            X[1] = x;
            Y[1] = y;
            Complete = true;
        }
    } else if (!Complete) {
        Complete = true;
    }
}

void CLineTrack::Draw(img::Graphics& graphics) {
    if (Complete && HandlesVisible) {
        const std::int32_t r = HandleRadius(m_pen.Width);
        DrawHandle(graphics, X[0], Y[0], r);
        DrawHandle(graphics, X[1], Y[1], r);
    }
    if (m_pen.Pen && X[0] >= 0 && Y[0] >= 0 && X[1] >= 0 && Y[1] >= 0)
        graphics.DrawLine(*m_pen.Pen, X[0], Y[0], X[1], Y[1]);
}

std::int32_t CLineTrack::HitCursor(std::int32_t x, std::int32_t y) const {
    if (X[0] < 0 || Y[0] < 0 || X[1] < 0 || Y[1] < 0) return 0;
    return OnPoint(0, x, y) || OnPoint(1, x, y) ? 6 : 0;
}

void CLineTrack::Remap(FunctionRef<IntPoint(IntPoint)> map, std::int32_t, std::int32_t) {
    if (X[0] < 0 || Y[0] < 0) return;  // no line
    for (std::size_t i = 0; i < 2; ++i) {
        if (X[i] < 0 || Y[i] < 0) continue;  // the end of a line just started
        const IntPoint p = map(IntPoint{X[i], Y[i]});
        X[i] = p.X;
        Y[i] = p.Y;
    }
}

}  // namespace orv
