#pragma once
// The tracks of the freehand tools that paint at mouse-up: the spray, which
// gathers random dots around the pointer while the button is held, and the
// brush stroke and eraser, which keep the raw pointer samples and the
// 8-connected stamp path through them. The pencil is a polyline track with
// its handles hidden (PointTracks.h). The commits themselves belong to the
// control; the tracks only collect and show.
#include <cstdint>

#include "tracks/PointTracks.h"
#include "tracks/ToolSettings.h"

namespace orv {

// The shapes of the brush tip: bars of four directions, a square and a disc.
enum NibShape : std::int32_t {
    NibHorizontal = 0,
    NibFalling = 1,   // from top-left to bottom-right
    NibVertical = 2,
    NibRising = 3,    // from top-right to bottom-left
    NibSquare = 4,
    NibDisc = 5,
};

// The two ends of the bar of a bar nib (styles 0..3) of half-size r at (x, y),
// in the order it is drawn; false for the square, the disc and any other style.
bool NibBar(std::int32_t style, img::Point centre, std::int32_t r, img::Point ends[2]);
// The quadrilateral a bar nib sweeps from p to q; false for any style but 0..3.
bool NibSweep(std::int32_t style, img::Point p, img::Point q, std::int32_t r, img::Point corners[4]);
// The square (x - r, y - r, 2r + 1, 2r + 1) a square or disc nib covers.
img::Rect NibSquareAt(img::Point centre, std::int32_t r);

// Extends path by the 8-connected walk from a to b (a != b): a first, then
// one pixel at a time toward b, each step to the neighbour nearest the line
// ab among those that do not take the walk farther from b in city-block
// distance (ties to the earlier of up, up-right, right, down-right, down,
// down-left, left, up-left), ending with b. The walk always ends: should no
// neighbour qualify, or the walk have taken as many steps as the city-block
// distance from a to b, it steps straight toward b. Points the array cannot
// take are dropped and the walk goes on.
void AppendStampWalk(PointArray& path, img::Point a, img::Point b);

// The spray (code 7): while its centre is set, each tick adds a burst of
// dots scattered over a disc a little below and right of the pointer.
class CSprayTrack : public CPointTrack {
public:
    static constexpr std::int32_t DefaultRadius = 16;
    static constexpr std::int32_t MinRadius = 8;
    static constexpr std::int32_t MaxRadius = 50;

    explicit CSprayTrack(PenSettings& pen) : CPointTrack(&pen, nullptr) {}

    // The press and the moves put the centre at the pointer; the release
    // takes it away again.
    void MouseDown(std::int32_t button, std::int32_t x, std::int32_t y) override;
    bool MouseMove(std::int32_t x, std::int32_t y) override;
    void MouseUp(std::int32_t x, std::int32_t y) override;
    // The view sets the dots straight into the back buffer (DrawDots); the
    // track has no drawing of its own.
    void Draw(img::Graphics&) override {}
    bool SprayCentreSet() const override { return CentreX >= 0 && CentreY >= 0; }
    void Tick() override { SprayTick(); }

    // Adds one burst of BurstSize(SprayRadius) dots around the centre, each
    // from two draws or more of the shared generator. A dot the list cannot
    // take is skipped.
    void SprayTick();
    // trunc(R x R x pi / 32): the dots of one burst, 1/32 of the disc's area.
    static std::int32_t BurstSize(std::int32_t radius);
    // Sets every dot that falls inside the bitmap to the pen colour, as it is
    // (no blending; the back buffer has no alpha).
    void DrawDots(img::Bitmap& target) const;

    // Window pixels, 8..50 through SprayRadius.
    std::int32_t SprayRadius = DefaultRadius;
    // The pointer while the button is down; -1 while it is up.
    std::int32_t CentreX = -1, CentreY = -1;
};

// The brush stroke (code 12): the raw samples of the pointer and the
// 8-connected stamp path through them, shown in colour 1 of the brush made
// opaque, in one of the six nib styles.
class CStrokeTrack : public CPointTrack {
public:
    static constexpr std::int32_t DefaultNibStyle = NibRising;
    static constexpr std::int32_t DefaultNibSize = 4;
    static constexpr std::int32_t MinNibSize = 1;
    static constexpr std::int32_t MaxNibSize = 11;

    explicit CStrokeTrack(BrushSettings& brush, std::int32_t nibSize = DefaultNibSize)
        : CPointTrack(nullptr, &brush), NibSize(nibSize) {}

    void Reset() override;
    // Adds the raw sample unless it repeats the last one (false then). The
    // first sample starts the stamp path (false: there is no segment yet);
    // each later one replaces the path's last point by the walk from the
    // previous sample to it (true).
    bool AppendPoint(std::int32_t x, std::int32_t y) override;
    void Draw(img::Graphics& graphics) override;
    // The tip as it would paint, at the pointer, with crosshairs.
    virtual void DrawPreview(img::Graphics& graphics, img::Point pointer) const;

    std::int32_t StampCount() const { return m_stampPath.Count(); }
    std::int32_t StampCapacity() const { return m_stampPath.Capacity(); }
    const img::Point* StampPoints() const { return m_stampPath.Data(); }
    img::Point StampAt(std::int32_t i) const { return m_stampPath[i]; }

    // 0..5 through ToolBrushStyle; any other value draws nothing.
    std::int32_t NibStyle = DefaultNibStyle;
    // The half-size of the tip: window pixels on screen, image pixels when
    // committed. ToolBrushSize (EraserSize for the eraser), 1..11.
    std::int32_t NibSize;

protected:
    // Colour 1 of the brush with alpha 255.
    std::uint32_t OpaqueBrushColour() const;

    PointArray m_stampPath;
};

// The eraser (code 15): a stroke whose square tip paints in its own colour,
// the bitmap background colour when the control was made.
class CEraserTrack : public CStrokeTrack {
public:
    static constexpr std::int32_t DefaultSize = 3;

    CEraserTrack(BrushSettings& brush, std::uint32_t colour) : CStrokeTrack(brush, DefaultSize), Colour(colour) {}

    // A square of the colour at every point of the stamp path.
    void Draw(img::Graphics& graphics) override;
    // The square at the pointer, outlined in black, with dotted crosshairs.
    void DrawPreview(img::Graphics& graphics, img::Point pointer) const override;

    std::uint32_t Colour;
};

}  // namespace orv
