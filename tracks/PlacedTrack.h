#pragma once
// The common part of the text and image stamp tracks: an object placed at a
// box of the window that the user drags by pressing inside it. The derived
// tracks own what is placed, its reset and its drawing.
#include "tracks/Track.h"

namespace orv {

class CPlacedTrack : public CTrack {
public:
    void MouseDown(std::int32_t button, std::int32_t x, std::int32_t y) override;
    bool MouseMove(std::int32_t x, std::int32_t y) override;
    void MouseUp(std::int32_t, std::int32_t) override {}
    std::int32_t HoverCursor(std::int32_t x, std::int32_t y) override { return HitCursor(x, y); }
    // Both corners of the box, then the box set again from them.
    void Remap(FunctionRef<IntPoint(IntPoint)> map, std::int32_t clientWidth, std::int32_t clientHeight) override;

    // 5 (move) over the object inside the window, else 0.
    std::int32_t HitCursor(std::int32_t x, std::int32_t y) const;
    void SetRect(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height);
    img::Rect Box() const { return {X, Y, W, H}; }

    // The box of the placed object.
    std::int32_t X = 0, Y = 0, W = 0, H = 0;
    // The last pointer position of a drag.
    std::int32_t AnchorX = -1, AnchorY = -1;

protected:
    // No box, no drag and no handle: what a reset of a placed object starts with.
    void ResetPlacement();
    // The red and white striped frame around the box.
    void DrawFrame(img::Graphics& graphics) const;
};

}  // namespace orv
