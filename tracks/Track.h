#pragma once
// The base of the track objects: the editable shape of one drawing tool, held
// in window (client-area) pixels. The control keeps one track per tool code
// and the mouse handlers route the pointer to the track of the active tool.
//
// The virtual operations come in this order: Reset, MouseDown, MouseMove,
// MouseUp, Draw; then the further operations some tools use (the hover cursor
// of the box, point-list, line, text, stamp and region tracks; adding a point
// for the point-list and freehand tracks). The rest are the few facts the
// mouse handlers read from a track.
#include <cstdint>

#include "engine/ImageEngine.h"
#include "platform/imaging/Drawing.h"
#include "platform/imaging/Graphics.h"

namespace orv {

class CTrack {
public:
    // The buttons of MouseDown.
    static constexpr std::int32_t LeftButton = 0;
    static constexpr std::int32_t RightButton = 2;

    virtual ~CTrack() = default;

    // Drops any shape in progress.
    virtual void Reset() = 0;
    virtual void MouseDown(std::int32_t button, std::int32_t x, std::int32_t y) = 0;
    // Whether the shape changed.
    virtual bool MouseMove(std::int32_t x, std::int32_t y) = 0;
    virtual void MouseUp(std::int32_t x, std::int32_t y) = 0;
    // Draws the track over the rendered view, in window coordinates.
    virtual void Draw(img::Graphics& graphics) = 0;

    // The cursor kind to show over (x, y) while no button is down.
    virtual std::int32_t HoverCursor(std::int32_t, std::int32_t) { return 0; }
    virtual void AddPoint(std::int32_t, std::int32_t) {}

    // The second point (line) or second corner (box shapes, regions) is set:
    // both its coordinates are 0 or more. While it is not, a press starts a
    // new shape.
    virtual bool SecondPointSet() const { return false; }
    // The point list of a point-list or freehand track is empty.
    virtual bool PointListEmpty() const { return true; }
    // The spray centre is set (while the button is down).
    virtual bool SprayCentreSet() const { return false; }
    // One step of a timed track: a spray tick, one dash step of the
    // selection outline.
    virtual void Tick() {}
    // Places the point of the track point (the crosshair).
    virtual void PlacePoint(std::int32_t, std::int32_t) {}
    // Moves the stored window points through map after a zoom change, so the
    // shape stays over the same image pixels; clientWidth x clientHeight is
    // the client rectangle (the regions keep their corners inside it).
    virtual void Remap(FunctionRef<IntPoint(IntPoint)> /*map*/, std::int32_t /*clientWidth*/,
                       std::int32_t /*clientHeight*/) {}
    // The rectangle the current image occupies in the window (the regions
    // keep themselves inside it).
    virtual void SetImageFrame(const ViewRect& /*frame*/) {}

    // Index of the handle being dragged, -1 when none (0: the whole object,
    // for the placed tracks and the track point).
    std::int32_t Handle = -1;
    // The shape has been finished by a mouse-up and shows its handles.
    bool Complete = false;
    // The client area; the control sets it on every resize.
    img::Rect Bounds{};
    bool HandlesVisible = true;
};

// Whether (x, y) lies in the rectangle, right and bottom edges excluded.
constexpr bool Inside(const img::Rect& r, std::int32_t x, std::int32_t y) {
    return x >= r.X && std::int64_t{x} < std::int64_t{r.X} + r.Width && y >= r.Y &&
           std::int64_t{y} < std::int64_t{r.Y} + r.Height;
}

// The half side of the square handles for a pen of the width given: 3 up to
// width 1, else the whole part of the width plus 1.
std::int32_t HandleRadius(float penWidth);
// A square handle of radius r around (x, y): black, framed in white.
void DrawHandle(img::Graphics& graphics, std::int32_t x, std::int32_t y, std::int32_t r);

// The two corners of a box-shaped track (box shapes, regions) and the eight
// handles on its outline: 0 (x1, y1), 1 top, 2 (x2, y1), 3 right, 4 (x2, y2),
// 5 bottom, 6 (x1, y2), 7 left.
struct CornerRefs {
    std::int32_t& X1;
    std::int32_t& Y1;
    std::int32_t& X2;
    std::int32_t& Y2;
};
// Moves the sides of the handle to the point.
void MoveHandle(CornerRefs c, std::int32_t handle, std::int32_t x, std::int32_t y);
// Puts the corners in order; the handle held turns with them so that it
// stays under the pointer when the box turns inside out.
void NormaliseCorners(CornerRefs c, std::int32_t& handle);
// Puts back the saved corners when one of them lies outside the bounds;
// whether they were inside.
bool KeepCornersInside(CornerRefs c, const img::Rect& bounds, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                       std::int32_t y2);

}  // namespace orv
