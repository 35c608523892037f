#pragma once
// What the view and the window life cycle ask of the drawing tools, the
// navigator and the rotate controls. The control holds one ToolHooks; the
// default one has no tools behind it yet, so every call leaves the picture
// and the tool state as they are. The track objects, the navigator and the
// rotate controls plug in by overriding these calls.
#include <cstdint>

#include "engine/ImageEngine.h"
#include "platform/imaging/Graphics.h"

namespace orv::view {

class ToolHooks {
public:
    virtual ~ToolHooks() = default;

    // ------------------------------------------------------------ tool state
    // Drops any shape in progress on the track of the tool code.
    virtual void ResetTrack(std::int32_t /*code*/) {}
    // The rectangle the current image occupies in the window, for the tracks
    // that keep it (crop, selection, region).
    virtual void SetImageFrame(std::int32_t /*code*/, const ViewRect& /*frame*/) {}
    // The window size as the bounds of a track, after a resize.
    virtual void SetTrackBounds(std::int32_t /*code*/, std::int32_t /*width*/, std::int32_t /*height*/) {}
    // Moves the stored window points of the active track through map after a
    // zoom change; clientWidth x clientHeight is the client rectangle the
    // crop and selection corners must stay inside.
    virtual void RemapTrack(std::int32_t /*code*/, FunctionRef<IntPoint(IntPoint)> /*map*/,
                            std::int32_t /*clientWidth*/, std::int32_t /*clientHeight*/) {}
    // Lays out one of the rotate controls (0 angle label, 1 slider, 2 APPLY,
    // 3 CANCEL) at a rectangle of the window.
    virtual void LayoutRotateControl(int /*part*/, const img::Rect& /*rect*/) {}
    // The navigator learns the window size.
    virtual void SetNavigatorWindowSize(std::int32_t /*width*/, std::int32_t /*height*/) {}

    // ------------------------------------------------------------ overlays
    // The track's own drawing over the image.
    virtual void DrawTrack(std::int32_t /*code*/, img::Graphics& /*g*/) {}
    // The spray dots, set as single pixels of the back buffer.
    virtual void DrawSprayDots(img::Bitmap& /*backBuffer*/) {}
    // The brush (code 12) or eraser (code 15) preview at the pointer position.
    virtual void DrawCursorPreview(std::int32_t /*code*/, img::Graphics& /*g*/, img::Point /*pointer*/) {}
    // The text track drawn with the font made from the present font
    // settings for this one drawing (null when they name no font).
    virtual void DrawText(img::Graphics& /*g*/, const img::Font* /*font*/) {}
    // The stamp: unzoomed it draws itself; zoomed its bitmap is stretched
    // into its rectangle and its selection frame follows.
    virtual void DrawStamp(img::Graphics& /*g*/, bool /*unzoomed*/) {}
    virtual void DrawRotateControls(img::Graphics& /*g*/) {}
    // The navigator's view rectangle follows the view, just before it is drawn.
    virtual void UpdateNavigatorRect(const CImageEngine& /*engine*/) {}
    // The navigator with the current image (null when the history is empty)
    // at the zoom; it draws nothing while hidden.
    virtual void DrawNavigator(img::Graphics& /*g*/, const img::Bitmap* /*image*/, double /*zoom*/) {}
};

}  // namespace orv::view
