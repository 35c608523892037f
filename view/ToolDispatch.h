#pragma once
// What the mouse handlers do with each tool code, and the widgets they ask
// before the tool: the navigator (the scroll window) and the rotate controls.
//
// A press, move or release goes, in this order of precedence, to the
// navigator, the rotate controls, the track of the active tool, or the pan of
// the view (tool 0 and every negative code). The table below says, per tool
// code, which track operation each handler calls and what follows it.
#include <cstdint>
#include <memory>

#include "engine/ImageEngine.h"

namespace orv::view {

// Left button down, by tool.
enum class Press : std::uint8_t {
    None,
    MouseDown,             // mouse down on the track
    MouseDownCaptureNew,   // mouse down; capture while a new shape is started
    TrackPoint,            // mouse down on the crosshair; a grab is reported
    AddPoint,              // add point
    AddPointRefresh,       // add point, then refresh
    Rotate,                // the rotate controls take the click
};

// Mouse move with the left button held, first and second dispatch.
enum class Drag : std::uint8_t {
    None,
    MoveRefreshIfChanged,  // mouse move; refresh when the shape changed
    MoveQuiet,             // mouse move without refresh (the spray centre)
    TrackPoint,            // mouse move on the crosshair; a change is reported
    AddPointRefresh,       // add point, then refresh
};

// Left button up, by tool.
enum class Release : std::uint8_t {
    None,
    MouseUp,               // mouse up on the track
    ReleaseIfIncompleteUp, // release the capture unless the shape is complete, then mouse up
    TrackPoint,            // a grabbed crosshair is reported, then mouse up
    Commit,                // the stroke or region is painted into the image, the track reset
    CommitUnlessEmpty,     // the same, but an empty point list stops the handler
    Rotate,                // the slider drag ends
};

struct ToolRow {
    Press press = Press::None;
    bool rightPress = false;          // right button down goes to the track (then refresh)
    std::int8_t moveCursor = -1;      // cursor kind while moving with no button (-1: none)
    bool moveCursorRefresh = false;   // ... then refresh (the brush and eraser preview)
    Drag firstDrag = Drag::None;
    Drag secondDrag = Drag::None;
    bool hoverCursor = false;         // the track's hover cursor with no button down
    Release release = Release::None;
};

constexpr std::int32_t ToolCodeCount = 22;
constexpr std::int32_t SprayTool = 7;
constexpr std::int32_t SelectionTool = 18;
constexpr std::int32_t RotateTool = 20;
constexpr std::int32_t TrackPointTool = 21;

// The row of a tool code; codes without a tool (0, negative, 22 and up) get
// the empty row.
ToolRow ToolRowFor(std::int32_t code);
// Tool codes that pan the view.
constexpr bool PansView(std::int32_t code) { return code <= 0; }
// Tools with timer 1 running while they are active.
constexpr bool UsesTimer(std::int32_t code) { return code == SprayTool || code == SelectionTool; }

// The navigator shown in the bottom-right corner while the image overflows.
class Navigator {
public:
    virtual ~Navigator() = default;
    virtual bool Visible() const = 0;
    virtual bool InCloseBox(std::int32_t x, std::int32_t y) const = 0;
    virtual bool OnThumbnail(std::int32_t x, std::int32_t y) const = 0;
    // A click on the view rectangle starts a drag: whether it took the click.
    virtual bool TakeClick(std::int32_t x, std::int32_t y) = 0;
    virtual bool Dragging() const = 0;
    // Moves a drag in progress: whether the rectangle moved, and then the
    // image point of its top-left corner.
    virtual bool DragTo(std::int32_t x, std::int32_t y, IntPoint& imageTopLeft) = 0;
    // The button-up: in the close box the navigator hides, else the drag ends.
    virtual void ButtonUp(std::int32_t x, std::int32_t y) = 0;
    // ScrollWindowVisible, and ScrollWindowColor as ARGB.
    virtual void SetVisible(bool visible) = 0;
    virtual std::uint32_t Colour() const = 0;
    virtual void SetColour(std::uint32_t argb) = 0;
    // What the view asks of it: the window size after a resize, the view
    // rectangle taken from the view just before a drawing, and the drawing
    // with the current image (null when there is none) at the zoom.
    virtual void SetWindowSize(std::int32_t /*width*/, std::int32_t /*height*/) {}
    virtual void UpdateViewRect(const CImageEngine& /*engine*/) {}
    virtual void Draw(img::Graphics& /*g*/, const img::Bitmap* /*image*/, double /*zoom*/) {}
};

// The angle slider and the APPLY and CANCEL buttons of the rotate tool.
class RotateControls {
public:
    enum class Hit : std::uint8_t { None, Apply, Cancel };
    virtual ~RotateControls() = default;
    // Entering the tool: the slider at 0 and the angle label "0".
    virtual void Enter() = 0;
    // The angle the slider stands at, in degrees.
    virtual float Angle() const = 0;
    // The slider takes the press; then which button it fell in.
    virtual Hit ButtonDown(std::int32_t x, std::int32_t y) = 0;
    // Rotates the image by the slider's angle for good (APPLY).
    virtual void Apply() = 0;
    // Hover state of the buttons: whether either changed.
    virtual bool Hover(std::int32_t x, std::int32_t y) = 0;
    // A slider drag: whether the angle moved (the label follows it).
    virtual bool SliderDrag(std::int32_t x, std::int32_t y) = 0;
    virtual void ButtonUp() = 0;
    // What the view and the life cycle ask of them: the rectangle of one
    // control (0 angle label, 1 slider, 2 APPLY, 3 CANCEL) after a resize,
    // the drawing, and the slider's thumb picture (null: none).
    virtual void Layout(int /*part*/, const img::Rect& /*rect*/) {}
    virtual void Draw(img::Graphics& /*g*/) {}
    virtual void SetThumb(std::unique_ptr<img::Bitmap> /*thumb*/) {}
};

}  // namespace orv::view
