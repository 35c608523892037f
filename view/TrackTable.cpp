// The track slots of the drawing tools.
#include "view/TrackTable.h"

#include "tracks/FreehandTracks.h"
#include "tracks/TextTrack.h"

namespace orv::view {

void TrackTable::Set(std::int32_t code, std::unique_ptr<CTrack> track) {
    if (code < 0 || code >= ToolCodeCount) return;
    m_tracks[static_cast<std::size_t>(code)] = std::move(track);
}

CTrack* TrackTable::At(std::int32_t code) const {
    if (code < 0 || code >= ToolCodeCount) return nullptr;
    return m_tracks[static_cast<std::size_t>(code)].get();
}

void TrackTable::ResetTrack(std::int32_t code) {
    if (CTrack* track = At(code)) track->Reset();
}

void TrackTable::SetTrackBounds(std::int32_t code, std::int32_t width, std::int32_t height) {
    if (CTrack* track = At(code)) track->Bounds = img::Rect{0, 0, width, height};
}

void TrackTable::DrawTrack(std::int32_t code, img::Graphics& g) {
    if (CTrack* track = At(code)) track->Draw(g);
}

void TrackTable::DrawText(img::Graphics& g, const img::Font* font) {
    constexpr std::int32_t textTool = 14;
    auto* text = dynamic_cast<CTextTrack*>(At(textTool));
    if (!text) return;
    const LentFont lent(*text, font);
    text->Draw(g);
}

void TrackTable::SetImageFrame(std::int32_t code, const ViewRect& frame) {
    if (CTrack* track = At(code)) track->SetImageFrame(frame);
}

void TrackTable::RemapTrack(std::int32_t code, FunctionRef<IntPoint(IntPoint)> map, std::int32_t clientWidth,
                            std::int32_t clientHeight) {
    if (CTrack* track = At(code)) track->Remap(map, clientWidth, clientHeight);
}

void TrackTable::DrawSprayDots(img::Bitmap& backBuffer) {
    constexpr std::int32_t sprayTool = 7;
    if (auto* spray = dynamic_cast<CSprayTrack*>(At(sprayTool))) spray->DrawDots(backBuffer);
}

void TrackTable::DrawCursorPreview(std::int32_t code, img::Graphics& g, img::Point pointer) {
    if (auto* stroke = dynamic_cast<CStrokeTrack*>(At(code))) stroke->DrawPreview(g, pointer);
}

void TrackTable::DrawStamp(img::Graphics& g, bool unzoomed) {
    constexpr std::int32_t stampTool = 16;
    auto* stamp = dynamic_cast<CImageTrack*>(At(stampTool));
    if (!stamp) return;
    if (unzoomed) stamp->Draw(g);
    else stamp->DrawScaled(g);
}

void TrackTable::LayoutRotateControl(int part, const img::Rect& rect) {
    if (m_rotateControls) m_rotateControls->Layout(part, rect);
}

void TrackTable::SetNavigatorWindowSize(std::int32_t width, std::int32_t height) {
    if (m_navigator) m_navigator->SetWindowSize(width, height);
}

void TrackTable::DrawRotateControls(img::Graphics& g) {
    if (m_rotateControls) m_rotateControls->Draw(g);
}

void TrackTable::UpdateNavigatorRect(const CImageEngine& engine) {
    if (m_navigator) m_navigator->UpdateViewRect(engine);
}

void TrackTable::DrawNavigator(img::Graphics& g, const img::Bitmap* image, double zoom) {
    if (m_navigator) m_navigator->Draw(g, image, zoom);
}

}  // namespace orv::view
