#pragma once
// The point-list tracks: a growing list of window points, one per click or
// sample. Clicks add points, a press on a point drags it, a right press
// removes it; each class draws the list as its own shape (polyline, cardinal
// spline, closed filled spline, filled polygon, chain of Bezier segments).
// The freehand tracks (spray, brush stroke, eraser) derive from CPointTrack
// too and read or extend the list through its protected part.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "tracks/ToolSettings.h"
#include "tracks/Track.h"

namespace orv {

// A growable array of points with its count and capacity. When a point is
// added to a full array the capacity doubles (1 from 0); when that cannot be
// done (the allocation fails, or the capacity would pass MaxCount) the point
// is dropped and the array stays as it was. Nothing here throws.
class PointArray {
public:
    // The largest count the array can hold: a capacity in int32 whose size in
    // bytes fits in a ptrdiff_t.
    static constexpr std::int32_t MaxCount =
        PTRDIFF_MAX / sizeof(img::Point) < static_cast<std::size_t>(INT32_MAX)
            ? static_cast<std::int32_t>(PTRDIFF_MAX / sizeof(img::Point))
            : INT32_MAX;

    // The capacity a full array of this capacity grows to: 2 x capacity, 1
    // from 0; 0 when the doubled capacity would pass MaxCount.
    static std::int32_t GrownCapacity(std::int32_t capacity) noexcept;

    PointArray() = default;
    PointArray(const PointArray&) = delete;
    PointArray& operator=(const PointArray&) = delete;

    std::int32_t Count() const noexcept { return m_count; }
    std::int32_t Capacity() const noexcept { return m_capacity; }
    // Null while nothing has been allocated.
    const img::Point* Data() const noexcept { return m_points.get(); }
    img::Point* Data() noexcept { return m_points.get(); }
    img::Point& operator[](std::int32_t i) noexcept { return m_points[static_cast<std::size_t>(i)]; }
    const img::Point& operator[](std::int32_t i) const noexcept { return m_points[static_cast<std::size_t>(i)]; }
    const img::Point& Last() const noexcept { return (*this)[m_count - 1]; }

    // False when the array could not grow: the point is not added.
    bool Append(img::Point p) noexcept;
    // Removes point i (0 <= i < Count); the later points move down by one.
    void RemoveAt(std::int32_t i) noexcept;
    // Drops the last point (Count > 0); the capacity stays.
    void DropLast() noexcept { --m_count; }
    // Frees the array: count and capacity 0.
    void Clear() noexcept;

private:
    std::unique_ptr<img::Point[]> m_points;
    std::int32_t m_count = 0;
    std::int32_t m_capacity = 0;
};

class CPointTrack : public CTrack {
public:
    void Reset() override;
    // Left button: a press on a point takes it for dragging, elsewhere it adds
    // a point (also one equal to the last). Right button: removes the first
    // point hit. Other buttons do nothing.
    void MouseDown(std::int32_t button, std::int32_t x, std::int32_t y) override;
    // Moves the point being dragged while the pointer is inside the bounds.
    bool MouseMove(std::int32_t x, std::int32_t y) override;
    void MouseUp(std::int32_t x, std::int32_t y) override;

    void AddPoint(std::int32_t x, std::int32_t y) override { AppendPoint(x, y); }
    // Adds (x, y) unless it equals the last point; whether it was added.
    virtual bool AppendPoint(std::int32_t x, std::int32_t y);
    // 6 over a point of the list, else 0.
    virtual std::int32_t HitCursor(std::int32_t x, std::int32_t y);

    std::int32_t HoverCursor(std::int32_t x, std::int32_t y) override { return HitCursor(x, y); }
    bool PointListEmpty() const override { return m_points.Count() == 0; }
    void Remap(FunctionRef<IntPoint(IntPoint)> map, std::int32_t clientWidth, std::int32_t clientHeight) override;

    std::int32_t Count() const { return m_points.Count(); }
    std::int32_t Capacity() const { return m_points.Capacity(); }
    // Null, or the first of Count points.
    const img::Point* Points() const { return m_points.Data(); }
    img::Point PointAt(std::int32_t i) const { return m_points[i]; }

protected:
    // The pen gives the handle radius (radius 3 without one); the brush is
    // for the filled shapes and may be null.
    CPointTrack(PenSettings* pen, BrushSettings* brush) : m_pen(pen), m_brush(brush) {}

    std::int32_t Radius() const { return HandleRadius(m_pen ? m_pen->Width : 1.0f); }
    // The pen for outlines, null when there is none.
    const img::Pen* OutlinePen() const { return m_pen ? m_pen->Pen.get() : nullptr; }
    bool InBounds(std::int32_t x, std::int32_t y) const;
    // Index of the first point whose hit box holds (x, y), scanning from 0;
    // -1 when none does. The hit box of (px, py) is [px - r, px + r + 2) on
    // both axes.
    std::int32_t HitPoint(std::int32_t x, std::int32_t y) const;
    // A square handle at every point.
    void DrawHandles(img::Graphics& graphics) const;
    // (min x, min y, max x - min x + 1, max y - min y + 1); Count > 0.
    img::Rect BoundingBox() const;

    PointArray m_points;
    PenSettings* m_pen;
    BrushSettings* m_brush;
};

// Polyline (code 2) and pencil (code 3, the handles hidden).
class CPolylineTrack : public CPointTrack {
public:
    explicit CPolylineTrack(PenSettings& pen) : CPointTrack(&pen, nullptr) {}
    void Draw(img::Graphics& graphics) override;
};

// An open cardinal spline through the points.
class CCurveTrack : public CPointTrack {
public:
    explicit CCurveTrack(PenSettings& pen) : CPointTrack(&pen, nullptr) {}
    void Draw(img::Graphics& graphics) override;
};

// A closed cardinal spline, filled with the brush and outlined with the pen.
class CClosedCurveTrack : public CPointTrack {
public:
    CClosedCurveTrack(PenSettings& pen, BrushSettings& brush) : CPointTrack(&pen, &brush) {}
    void Draw(img::Graphics& graphics) override;
};

// A polygon filled with the brush (alternate fill) and outlined with the pen.
class CPolygonTrack : public CPointTrack {
public:
    CPolygonTrack(PenSettings& pen, BrushSettings& brush) : CPointTrack(&pen, &brush) {}
    void Draw(img::Graphics& graphics) override;
};

// A chain of cubic Bezier segments. The list runs incoming control point,
// anchor, outgoing control point, incoming, anchor, outgoing, ...: indexes
// 1, 4, 7, ... are the anchors on the curve, 2, 5, 8, ... the outgoing
// control points of the anchor before them, 0, 3, 6, ... the incoming control
// points of the anchor after them. Each click after an incoming control point
// places an anchor and its outgoing control point, the mirror of the incoming
// one through it; dragging keeps the two control points of an anchor mirror
// images. The right button does nothing.
class CBezierTrack : public CPointTrack {
public:
    explicit CBezierTrack(PenSettings& pen) : CPointTrack(&pen, nullptr) {}

    void Reset() override;
    void MouseDown(std::int32_t button, std::int32_t x, std::int32_t y) override;
    bool MouseMove(std::int32_t x, std::int32_t y) override;
    void MouseUp(std::int32_t x, std::int32_t y) override;
    void Draw(img::Graphics& graphics) override;
    // Adds the point, and after an anchor's incoming control point also the
    // mirror of that control point (the anchor's outgoing one). A repeated
    // point is added too. False when the list could not grow: then nothing
    // is added.
    bool AppendPoint(std::int32_t x, std::int32_t y) override;

    // The number of points, counted from list index 1, that make up whole
    // segments (1 + 3 per segment): -2 until the first anchor is placed,
    // then 1, 4, 7, ...
    std::int32_t CurveCount = -2;
};

}  // namespace orv
