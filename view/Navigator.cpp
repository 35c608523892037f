// The navigator: layout, drawing, the visible part of the image and the
// mouse on the marker and the close box.
#include "view/Navigator.h"

#include <algorithm>
#include <cstdlib>

#include "platform/crt/Convert.h"
#include "view/WidgetText.h"

namespace orv::view {

NavigatorLayout LayOutNavigator(std::int32_t viewWidth, std::int32_t viewHeight, std::int32_t imageWidth,
                                std::int32_t imageHeight) {
    NavigatorLayout l;
    if (imageWidth < 1 || imageHeight < 1) return l;
    // The longer side of the image gets 108 pixels; a very thin image may
    // round its other side down to 0.
    std::int32_t tw, th, pw;
    if (imageWidth > imageHeight) {
        tw = 108;
        th = static_cast<std::int32_t>(std::int64_t{imageHeight} * 108 / imageWidth);
        pw = 128;
    } else {
        th = 108;
        tw = static_cast<std::int32_t>(std::int64_t{imageWidth} * 108 / imageHeight);
        pw = tw >= 95 ? tw + 20 : 115;
    }
    const std::int32_t px = viewWidth - pw - 1, py = viewHeight - th - 51;
    l.Panel = img::Rect{px, py, pw, th + 40};
    l.Thumbnail = img::Rect{px + pw / 2 - tw / 2, py + 20, tw, th};
    l.CloseBox = img::Rect{viewWidth - 20, py + 5, 10, 10};
    return l;
}

std::string ZoomText(double zoom) { return "Zoomed to " + std::to_string(TruncToInt32(zoom * 100.0)) + "%"; }

CScrollWindow::CScrollWindow(PenSettings& pen) : m_marker(pen, MarkerVeil) {}

CScrollWindow::~CScrollWindow() = default;

void CScrollWindow::SetWindowSize(std::int32_t width, std::int32_t height) {
    m_viewWidth = width;
    m_viewHeight = height;
    m_marker.Bounds = img::Rect{0, 0, width, height};
}

void CScrollWindow::SetVisible(bool visible) {
    m_visible = visible;
    // Hidden in the middle of a drag (by the host), the drag is over: the
    // marker follows the view again when it is shown.
    if (!visible) {
        m_dragging = false;
        m_marker.AnchorX = m_marker.AnchorY = -1;
    }
}

void CScrollWindow::UpdateViewRect(const CImageEngine& engine) {
    if (m_dragging) return;
    const ViewRect r = engine.ImageViewRect();
    const double zoom = engine.Zoom;
    const std::int32_t lastX = ClampToInt32(std::int64_t{engine.ViewWidth} - 1);
    const std::int32_t lastY = ClampToInt32(std::int64_t{engine.ViewHeight} - 1);
    IntPoint p1, p2;
    if (engine.OverflowX && engine.OverflowY) {
        p1 = engine.WindowToImage(zoom, 0, 0);
        p2 = engine.WindowToImage(zoom, lastX, lastY);
    } else if (engine.OverflowY) {
        p1 = engine.WindowToImage(zoom, r.Left, 0);
        p2 = engine.WindowToImage(zoom, ClampToInt32(std::int64_t{r.Left} + r.Width), lastY);
    } else {
        p1 = engine.WindowToImage(zoom, 0, r.Top);
        p2 = engine.WindowToImage(zoom, lastX, ClampToInt32(std::int64_t{r.Top} + r.Height));
    }
    m_view = Corners{ClampToInt32(std::int64_t{p1.X} + 1), ClampToInt32(std::int64_t{p1.Y} + 1),
                     ClampToInt32(std::int64_t{p2.X} + 1), ClampToInt32(std::int64_t{p2.Y} + 1)};
    m_marker.Complete = true;
}

void CScrollWindow::Draw(img::Graphics& g, const img::Bitmap* image, double zoom) {
    if (!image || !m_visible) return;
    const std::int32_t iw = image->Width(), ih = image->Height();
    m_imageWidth = iw;
    m_imageHeight = ih;
    const NavigatorLayout l = LayOutNavigator(m_viewWidth, m_viewHeight, iw, ih);
    const std::int32_t px = l.Panel.X, py = l.Panel.Y, pw = l.Panel.Width, ph = l.Panel.Height;
    const std::int32_t tw = l.Thumbnail.Width, th = l.Thumbnail.Height;
    m_thumbnail = l.Thumbnail;
    m_marker.Frame = ViewRect{m_thumbnail.X, m_thumbnail.Y, tw, th};

    // The panel, its two left corners rounded; it keeps 1 pixel from the
    // right edge and 11 from the bottom.
    const img::SolidBrush panel(m_colour);
    g.FillRectangle(panel, l.Panel);
    g.FillRectangle(panel, img::Rect{px - 8, py + 8, 8, ph - 15});
    g.FillPie(panel, img::Rect{px - 8, py, 16, 16}, 180.0f, 90.0f);
    g.FillPie(panel, img::Rect{px - 8, py + ph - 15, 16, 15}, 90.0f, 90.0f);

    DrawThumbnail(g, *image);

    if (!m_fontTried) {
        m_font = WidgetFont(11.0f);
        m_fontTried = true;
    }
    if (m_font) {
        const std::string text = ZoomText(zoom);
        img::RectF box{};
        g.MeasureString(text, *m_font, img::PointF{0, 0}, &box);
        const img::PointF at{static_cast<float>(px + pw / 2) - box.Width * 0.5f,
                             static_cast<float>(m_thumbnail.Y + th + 4)};
        g.DrawString(text, *m_font, img::SolidBrush(0xFFFFFFFFu), at);
    }

    m_closeBox = l.CloseBox;
    const img::Pen grey(LightGrey, 1.0f);
    g.FillRectangle(img::SolidBrush(CloseBoxFill), m_closeBox);
    g.DrawRectangle(grey, m_closeBox);
    const std::int32_t cl = m_closeBox.X, ct = m_closeBox.Y;
    g.DrawLine(grey, cl + 3, ct + 3, cl + 7, ct + 7);
    g.DrawLine(grey, cl + 7, ct + 3, cl + 3, ct + 7);

    // A thumbnail without width or height has no scale to map the marker
    // through: no marker then.
    m_markerShown = tw > 0 && th > 0;
    if (!m_markerShown) return;
    if (!m_dragging) {
        const double sx = static_cast<double>(tw) / iw, sy = static_cast<double>(th) / ih;
        const std::int32_t x1 = TruncToInt32(m_thumbnail.X + m_view.X1 * sx);
        const std::int32_t y1 = TruncToInt32(m_thumbnail.Y + m_view.Y1 * sy);
        const std::int32_t x2 = TruncToInt32(m_thumbnail.X + m_view.X2 * sx);
        const std::int32_t y2 = TruncToInt32(m_thumbnail.Y + m_view.Y2 * sy);
        // The size follows only changes of more than a pixel, so the marker
        // does not flicker by one pixel while the view scrolls.
        if (std::llabs(std::int64_t{x2} - x1 - m_markerWidth) > 1 ||
            std::llabs(std::int64_t{y2} - y1 - m_markerHeight) > 1) {
            m_markerWidth = ClampToInt32(std::int64_t{x2} - x1);
            m_markerHeight = ClampToInt32(std::int64_t{y2} - y1);
        }
        m_marker.X1 = x1;
        m_marker.Y1 = y1;
        m_marker.X2 = ClampToInt32(std::int64_t{x1} + m_markerWidth);
        m_marker.Y2 = ClampToInt32(std::int64_t{y1} + m_markerHeight);
        m_marker.Complete = true;
    }
    // Held inside the thumbnail across; up and down it may reach beyond.
    const img::Rect region = m_marker.Region();
    const std::int64_t thumbRight = std::int64_t{m_thumbnail.X} + tw;
    if (region.X < m_thumbnail.X) m_marker.X1 = m_thumbnail.X;
    if (std::int64_t{region.X} + region.Width > thumbRight) m_marker.X2 = static_cast<std::int32_t>(thumbRight);
    m_marker.Draw(g);
}

// Shrinking the whole image into the thumbnail reads every pixel of it; the
// thumbnail is made once per content of the image and then copied, which
// puts the same pixels into the view as the stretched draw itself would.
void CScrollWindow::DrawThumbnail(img::Graphics& g, const img::Bitmap& image) {
    const std::int32_t tw = m_thumbnail.Width, th = m_thumbnail.Height;
    if (tw <= 0 || th <= 0) return;
    if (!g.Transform().IsIdentity()) {
        g.DrawImage(image, m_thumbnail);
        return;
    }
    const std::uint64_t version = image.ContentVersion();
    if (!m_thumbCache || m_thumbCache->Width() != tw || m_thumbCache->Height() != th || m_thumbVersion != version) {
        m_thumbCache.reset();
        std::unique_ptr<img::Bitmap> thumb = img::Bitmap::Create(tw, th);
        if (!thumb) {
            g.DrawImage(image, m_thumbnail);
            return;
        }
        img::Graphics(thumb.get()).DrawImage(image, img::Rect{0, 0, tw, th});
        m_thumbCache = std::move(thumb);
        m_thumbVersion = version;
    }
    g.DrawImage(*m_thumbCache, m_thumbnail.X, m_thumbnail.Y);
}

bool CScrollWindow::InCloseBox(std::int32_t x, std::int32_t y) const { return Inside(m_closeBox, x, y); }

bool CScrollWindow::OnThumbnail(std::int32_t x, std::int32_t y) const { return Inside(m_thumbnail, x, y); }

bool CScrollWindow::TakeClick(std::int32_t x, std::int32_t y) {
    m_marker.MouseDown(CTrack::LeftButton, x, y);
    // The marker moves; it is never resized.
    m_marker.Handle = -1;
    m_dragging = m_markerShown && Inside(m_marker.Region(), x, y);
    // A press near the marker's edge hits one of the region's handles, which
    // leaves the move without its anchor: anchored here, any press on the
    // marker moves it.
    if (m_dragging) {
        m_marker.AnchorX = x;
        m_marker.AnchorY = y;
    } else {
        m_marker.AnchorX = m_marker.AnchorY = -1;
    }
    return m_dragging;
}

bool CScrollWindow::MarkerImagePoint(IntPoint& p) const {
    const std::int32_t tw = m_thumbnail.Width, th = m_thumbnail.Height;
    if (tw <= 0 || th <= 0) return false;
    const img::Rect r = m_marker.Region();
    p = IntPoint{ClampToInt32((std::int64_t{r.X} - m_thumbnail.X) * m_imageWidth / tw),
                 ClampToInt32((std::int64_t{r.Y} - m_thumbnail.Y) * m_imageHeight / th)};
    return true;
}

bool CScrollWindow::DragTo(std::int32_t x, std::int32_t y, IntPoint& imageTopLeft) {
    if (!m_dragging || !m_marker.MouseMove(x, y)) return false;
    return MarkerImagePoint(imageTopLeft);
}

void CScrollWindow::EndDrag(std::int32_t x, std::int32_t y) {
    if (m_dragging) m_marker.MouseUp(x, y);
    m_dragging = false;
    m_marker.AnchorX = m_marker.AnchorY = -1;
}

void CScrollWindow::ButtonUp(std::int32_t x, std::int32_t y) {
    if (InCloseBox(x, y)) m_visible = false;
    // A drag released over the close box ends too; left running it would
    // freeze the marker once the navigator is shown again.
    EndDrag(x, y);
}

}  // namespace orv::view
