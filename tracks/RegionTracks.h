#pragma once
// The region tracks: a rectangle of the image marked by dragging, held inside
// the rectangle the image occupies in the window. The crop and red-eye
// regions veil the image outside them; the selection shows a crawling dashed
// outline. Four corner handles and four edge handles resize a complete
// region, a press inside it moves it.
#include <cstdint>

#include "tracks/ToolSettings.h"
#include "tracks/Track.h"

namespace orv {

class CRegionTrack : public CTrack {
public:
    // White at alpha 180.
    static constexpr std::uint32_t DefaultVeil = 0xB4FFFFFFu;

    explicit CRegionTrack(PenSettings& pen, std::uint32_t veilColour = DefaultVeil)
        : VeilColour(veilColour), m_pen(pen) {}

    void Reset() override;
    void MouseDown(std::int32_t button, std::int32_t x, std::int32_t y) override;
    bool MouseMove(std::int32_t x, std::int32_t y) override;
    void MouseUp(std::int32_t x, std::int32_t y) override;
    // The veil over the image outside the region, then a white outline.
    void Draw(img::Graphics& graphics) override;
    std::int32_t HoverCursor(std::int32_t x, std::int32_t y) override { return HitCursor(x, y); }
    bool SecondPointSet() const override { return X2 >= 0 && Y2 >= 0; }
    void Remap(FunctionRef<IntPoint(IntPoint)> map, std::int32_t clientWidth, std::int32_t clientHeight) override;
    void SetImageFrame(const ViewRect& frame) override { Frame = frame; }

    // The cursor kind over (x, y): a diagonal resize over a corner, a
    // vertical or horizontal resize over an edge, 5 inside the region, 0
    // elsewhere and while the region is not complete. Changes nothing.
    std::int32_t HitCursor(std::int32_t x, std::int32_t y) const;
    // The normalised region (left, top, width, height).
    img::Rect Region() const;
    // Spreads the region over the whole image frame; whether it is complete
    // stays as it was.
    void SelectFrame();

    // The last pointer position of a move of the whole region; -1 when none.
    std::int32_t AnchorX = -1, AnchorY = -1;
    // The rectangle the current image occupies in the window.
    ViewRect Frame{};
    // The two corners; -1 while empty.
    std::int32_t X1 = -1, Y1 = -1, X2 = -1, Y2 = -1;
    // ARGB laid over the image outside the region.
    std::uint32_t VeilColour;

protected:
    // The region's outline (left, top, right - left, bottom - top).
    img::Rect Outline() const;

private:
    bool Empty() const { return X1 < 0 || Y1 < 0; }
    bool InFrame(std::int32_t x, std::int32_t y) const;
    bool InBounds(std::int32_t x, std::int32_t y) const;
    // The handle under (x, y): the first corner hit (0, 2, 4, 6), else the
    // first edge hit (1, 3, 5, 7); -1 when none.
    std::int32_t HandleAt(std::int32_t x, std::int32_t y) const;
    // The held handle follows the pointer inside the image frame; outside it
    // the handle's sides only stop at the frame's edges.
    void DragHandle(std::int32_t x, std::int32_t y);
    // Puts the corners in order; the held handle turns with them so that it
    // stays under the pointer.
    void Normalise();
    // Puts the corners back when one of them has left the bounds.
    bool KeepInBounds(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
    CornerRefs Corners() { return {X1, Y1, X2, Y2}; }

    PenSettings& m_pen;
};

// The selection: drawn with marching ants, also while it is being drawn, and
// without a veil.
class CSelectionTrack : public CRegionTrack {
public:
    explicit CSelectionTrack(PenSettings& pen) : CRegionTrack(pen) {}

    void Reset() override;
    void Draw(img::Graphics& graphics) override;
    // One step of the dashes along the outline.
    void Tick() override { DashOffset -= 1.0f; }

    float DashOffset = 10000.0f;
};

}  // namespace orv
