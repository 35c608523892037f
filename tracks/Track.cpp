// The handle geometry shared by the tracks.
#include "tracks/Track.h"

#include <utility>

namespace orv {

std::int32_t HandleRadius(float penWidth) {
    if (!(penWidth > 1.0f)) return 3;
    return static_cast<std::int32_t>(penWidth) + 1;
}

void DrawHandle(img::Graphics& graphics, std::int32_t x, std::int32_t y, std::int32_t r) {
    const img::Pen black(0xFF000000u, 1.0f);
    const img::Pen white(0xFFFFFFFFu, 1.0f);
    graphics.DrawRectangle(black, img::Rect{x - r, y - r, 2 * r + 1, 2 * r + 1});
    graphics.DrawRectangle(white, img::Rect{x - r - 1, y - r - 1, 2 * r + 3, 2 * r + 3});
}

void MoveHandle(CornerRefs c, std::int32_t handle, std::int32_t x, std::int32_t y) {
    switch (handle) {
        case 0: c.X1 = x, c.Y1 = y; break;
        case 1: c.Y1 = y; break;
        case 2: c.X2 = x, c.Y1 = y; break;
        case 3: c.X2 = x; break;
        case 4: c.X2 = x, c.Y2 = y; break;
        case 5: c.Y2 = y; break;
        case 6: c.X1 = x, c.Y2 = y; break;
        case 7: c.X1 = x; break;
        default: break;
    }
}

void NormaliseCorners(CornerRefs c, std::int32_t& handle) {
    if (c.X1 > c.X2) {
        std::swap(c.X1, c.X2);
        switch (handle) {
            case 0: handle = 2; break;
            case 2: handle = 0; break;
            case 7: handle = 3; break;
            case 3: handle = 7; break;
            case 6: handle = 4; break;
            case 4: handle = 6; break;
            default: break;
        }
    }
    if (c.Y1 > c.Y2) {
        std::swap(c.Y1, c.Y2);
        switch (handle) {
            case 0: handle = 6; break;
            case 6: handle = 0; break;
            case 1: handle = 5; break;
            case 5: handle = 1; break;
            case 2: handle = 4; break;
            case 4: handle = 2; break;
            default: break;
        }
    }
}

bool KeepCornersInside(CornerRefs c, const img::Rect& bounds, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                       std::int32_t y2) {
    if (Inside(bounds, c.X1, c.Y1) && Inside(bounds, c.X2, c.Y2)) return true;
    c.X1 = x1, c.Y1 = y1, c.X2 = x2, c.Y2 = y2;
    return false;
}

}  // namespace orv
