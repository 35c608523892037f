#pragma once
// The track objects of the drawing tools, one slot per tool code, behind the
// tool hooks of the view: resets, window bounds and drawing reach the track
// of the code. A slot without a track does nothing. The navigator and the
// rotate controls (owned by the control) take their layout and drawing here.
#include <array>
#include <memory>

#include "tracks/StampTrack.h"
#include "tracks/Track.h"
#include "view/ToolDispatch.h"
#include "view/ToolHooks.h"

namespace orv::view {

class TrackTable : public ToolHooks {
public:
    void Set(std::int32_t code, std::unique_ptr<CTrack> track);
    // Null for a code without a track.
    CTrack* At(std::int32_t code) const;

    void ResetTrack(std::int32_t code) override;
    void SetTrackBounds(std::int32_t code, std::int32_t width, std::int32_t height) override;
    void DrawTrack(std::int32_t code, img::Graphics& g) override;
    void DrawText(img::Graphics& g, const img::Font* font) override;
    void SetImageFrame(std::int32_t code, const ViewRect& frame) override;
    void RemapTrack(std::int32_t code, FunctionRef<IntPoint(IntPoint)> map, std::int32_t clientWidth,
                    std::int32_t clientHeight) override;
    // The freehand tools: the spray's dots, the brush and eraser previews.
    void DrawSprayDots(img::Bitmap& backBuffer) override;
    void DrawCursorPreview(std::int32_t code, img::Graphics& g, img::Point pointer) override;
    // The stamp track (code 16): drawn by itself unzoomed, stretched otherwise.
    void DrawStamp(img::Graphics& g, bool unzoomed) override;

    // The widgets the hooks below reach; null: none. They must outlive their use.
    void SetNavigator(Navigator* navigator) { m_navigator = navigator; }
    void SetRotateControls(RotateControls* controls) { m_rotateControls = controls; }
    void LayoutRotateControl(int part, const img::Rect& rect) override;
    void SetNavigatorWindowSize(std::int32_t width, std::int32_t height) override;
    void DrawRotateControls(img::Graphics& g) override;
    void UpdateNavigatorRect(const CImageEngine& engine) override;
    void DrawNavigator(img::Graphics& g, const img::Bitmap* image, double zoom) override;

private:
    std::array<std::unique_ptr<CTrack>, ToolCodeCount> m_tracks;
    Navigator* m_navigator = nullptr;
    RotateControls* m_rotateControls = nullptr;
};

}  // namespace orv::view
