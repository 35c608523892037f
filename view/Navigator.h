#pragma once
// The navigator (the scroll window): a panel in the bottom-right corner of
// the view while the image does not fit the window, with a thumbnail of the
// whole image, a marker over the part of it that is visible, the zoom as
// "Zoomed to N%" and a close box. Dragging the marker scrolls the view.
//
// The marker is a region track with a veil of its own, bounded by the window
// and held inside the thumbnail. Between drawings it keeps the visible part
// in image pixels (taken from the view before every drawing); the drawing
// turns that into thumbnail pixels, except while the user drags the marker.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/ImageEngine.h"
#include "platform/imaging/Drawing.h"
#include "tracks/RegionTracks.h"
#include "tracks/ToolSettings.h"
#include "view/ToolDispatch.h"

namespace orv::view {

// Where the parts of the navigator go for a view size and an image size.
struct NavigatorLayout {
    img::Rect Panel;      // the panel's main rectangle (its rounded corners lie left of it)
    img::Rect Thumbnail;  // the thumbnail; a side may be 0 for a very thin image
    img::Rect CloseBox;
};
NavigatorLayout LayOutNavigator(std::int32_t viewWidth, std::int32_t viewHeight, std::int32_t imageWidth,
                                std::int32_t imageHeight);

// "Zoomed to N%" with N the whole percent of the zoom.
std::string ZoomText(double zoom);

class CScrollWindow final : public Navigator {
public:
    // Grey at alpha 140.
    static constexpr std::uint32_t DefaultColour = 0x8C787878u;
    // The veil over the thumbnail outside the marker.
    static constexpr std::uint32_t MarkerVeil = 0xA0646464u;
    static constexpr std::uint32_t CloseBoxFill = 0xFF8B0000u;
    static constexpr std::uint32_t LightGrey = 0xFFD3D3D3u;

    // The pen settings are the control's (the marker's handles are sized by them).
    explicit CScrollWindow(PenSettings& pen);
    ~CScrollWindow() override;

    // Navigator
    bool Visible() const override { return m_visible; }
    bool InCloseBox(std::int32_t x, std::int32_t y) const override;
    bool OnThumbnail(std::int32_t x, std::int32_t y) const override;
    bool TakeClick(std::int32_t x, std::int32_t y) override;
    bool Dragging() const override { return m_dragging; }
    bool DragTo(std::int32_t x, std::int32_t y, IntPoint& imageTopLeft) override;
    void ButtonUp(std::int32_t x, std::int32_t y) override;
    void SetVisible(bool visible) override;
    std::uint32_t Colour() const override { return m_colour; }
    void SetColour(std::uint32_t argb) override { m_colour = argb; }
    void SetWindowSize(std::int32_t width, std::int32_t height) override;
    // UpdateNavigatorRect: the visible part of the image from the view.
    void UpdateViewRect(const CImageEngine& engine) override;
    void Draw(img::Graphics& g, const img::Bitmap* image, double zoom) override;

    // What the last drawing laid out (all empty before the first).
    const img::Rect& Thumbnail() const { return m_thumbnail; }
    const img::Rect& CloseBox() const { return m_closeBox; }
    // The visible part in image pixels, as the two corners of the marker.
    struct Corners {
        std::int32_t X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
        friend bool operator==(const Corners&, const Corners&) = default;
    };
    const Corners& ViewCorners() const { return m_view; }
    // The marker in thumbnail pixels, and whether the last drawing showed it.
    const CRegionTrack& Marker() const { return m_marker; }
    bool MarkerShown() const { return m_markerShown; }

private:
    // The image point of the marker's top-left corner; false without a thumbnail.
    bool MarkerImagePoint(IntPoint& p) const;
    void EndDrag(std::int32_t x, std::int32_t y);
    void DrawThumbnail(img::Graphics& g, const img::Bitmap& image);

    bool m_visible = true;
    std::uint32_t m_colour = DefaultColour;
    std::int32_t m_viewWidth = 0, m_viewHeight = 0;
    std::int32_t m_imageWidth = 0, m_imageHeight = 0;
    img::Rect m_thumbnail{};
    CRegionTrack m_marker;
    // The marker's size last drawn, in thumbnail pixels.
    std::int32_t m_markerWidth = 0, m_markerHeight = 0;
    Corners m_view{};
    bool m_dragging = false;
    bool m_markerShown = false;
    img::Rect m_closeBox{};
    // The thumbnail as last made, and the content version of the image it shows.
    std::unique_ptr<img::Bitmap> m_thumbCache;
    std::uint64_t m_thumbVersion = 0;
    std::unique_ptr<img::Font> m_font;
    bool m_fontTried = false;
};

}  // namespace orv::view
