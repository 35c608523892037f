#pragma once
// The box-shaped tracks: the user drags a bounding box, then edits it by its
// eight handles or moves it by a press inside it. The rectangle and the
// ellipse fill and outline the box; the arc and the pie add two angle
// handles for the start and the end of the curve.
#include "tracks/ToolSettings.h"
#include "tracks/Track.h"

namespace orv {

class CBoxTrack : public CTrack {
public:
    void Reset() override;
    void MouseDown(std::int32_t button, std::int32_t x, std::int32_t y) override;
    bool MouseMove(std::int32_t x, std::int32_t y) override;
    void MouseUp(std::int32_t x, std::int32_t y) override;
    std::int32_t HoverCursor(std::int32_t x, std::int32_t y) override { return HitCursor(x, y); }
    bool SecondPointSet() const override { return X2 >= 0 && Y2 >= 0; }
    // Both corners, while the box holds a shape.
    void Remap(FunctionRef<IntPoint(IntPoint)> map, std::int32_t clientWidth, std::int32_t clientHeight) override;

    // The cursor kind over (x, y): a resize kind over a handle, 5 inside the
    // box, 0 elsewhere and while the box is being drawn.
    virtual std::int32_t HitCursor(std::int32_t x, std::int32_t y);

    // The normalised box (left, top, width, height).
    img::Rect Box() const;
    // Where handle i (0..7, clockwise from the x1, y1 corner) sits.
    img::Point HandlePoint(std::int32_t i) const;

    // The corners as the user set them; -1 while empty.
    std::int32_t X1 = -1, Y1 = -1, X2 = -1, Y2 = -1;
    // The last pointer position of a move of the whole box; -1 when none.
    std::int32_t AnchorX = -1, AnchorY = -1;

protected:
    CBoxTrack(PenSettings& pen, BrushSettings* brush) : m_pen(pen), m_brush(brush) {}
    std::int32_t Radius() const { return HandleRadius(m_pen.Width); }
    // The whole part of the pen width, by which the curved shapes shrink.
    std::int32_t PenInset() const { return static_cast<std::int32_t>(m_pen.Width); }
    img::Rect Shrunk() const;
    bool InBounds(std::int32_t x, std::int32_t y) const;
    // The thin outline of the box and its eight small handles.
    void DrawBase(img::Graphics& graphics) const;

    PenSettings& m_pen;
    BrushSettings* m_brush;

private:
    void DragHandle(std::int32_t x, std::int32_t y);
    void Normalise();
    // Puts the corners back when one of them has left the bounds.
    bool KeepInBounds(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
    CornerRefs Corners() { return {X1, Y1, X2, Y2}; }
};

class CRectangleTrack : public CBoxTrack {
public:
    CRectangleTrack(PenSettings& pen, BrushSettings& brush) : CBoxTrack(pen, &brush) {}
    void Draw(img::Graphics& graphics) override;
};

class CEllipseTrack : public CBoxTrack {
public:
    CEllipseTrack(PenSettings& pen, BrushSettings& brush) : CBoxTrack(pen, &brush) {}
    void Draw(img::Graphics& graphics) override;
};

class CArcTrack : public CBoxTrack {
public:
    explicit CArcTrack(PenSettings& pen) : CBoxTrack(pen, nullptr) {}

    void Reset() override;
    void MouseDown(std::int32_t button, std::int32_t x, std::int32_t y) override;
    bool MouseMove(std::int32_t x, std::int32_t y) override;
    void MouseUp(std::int32_t x, std::int32_t y) override;
    void Draw(img::Graphics& graphics) override;
    std::int32_t HitCursor(std::int32_t x, std::int32_t y) override;

    // The point of the ellipse of the box in the direction of the angle
    // (degrees, clockwise from the x axis); false when the box is narrower
    // or lower than 4 pixels.
    bool AngleHandle(float angle, img::Point& handle) const;

    // Degrees; kept across Reset, so a new arc starts with the last angles.
    float StartAngle = 30.0f;
    float SweepAngle = 145.0f;
    img::Point StartHandle{};
    img::Point EndHandle{};
    bool DraggingStart = false;
    bool DraggingEnd = false;

protected:
    CArcTrack(PenSettings& pen, BrushSettings& brush) : CBoxTrack(pen, &brush) {}
    // Recomputes and stores both angle handles; false when there are none.
    bool UpdateAngleHandles();
    void DrawDiamonds(img::Graphics& graphics);

private:
    img::Point Centre() const;
    bool Project(std::int32_t x, std::int32_t y, img::Point& handle) const;
    void DragAngle(std::int32_t x, std::int32_t y);
};

class CPieTrack : public CArcTrack {
public:
    CPieTrack(PenSettings& pen, BrushSettings& brush) : CArcTrack(pen, brush) {}
    void Draw(img::Graphics& graphics) override;
};

}  // namespace orv
