// Accept, which draws the active tool's
// track into the current image as one history step.
#include <memory>

#include "control/Tavlen.h"
#include "tracks/BoxTracks.h"
#include "tracks/LineTrack.h"

namespace orv {

void CTavlen::CommitTrack() {
    if (m_engine.Count < 1) return;
    CTrack* track = Track(m_paintStatus);
    if (!track) return;
    const double zoom = m_engine.Zoom;
    const auto toImage = [&](std::int32_t x, std::int32_t y) { return m_engine.WindowToImage(zoom, x, y); };

    if (m_paintStatus == 1) {
        auto* line = dynamic_cast<CLineTrack*>(track);
        if (!line) return;
        const IntPoint a = toImage(line->X[0], line->Y[0]);
        const IntPoint b = toImage(line->X[1], line->Y[1]);
        // A failed history step leaves the shape out but still empties the track.
        Guarded([&] { m_engine.ImageDrawLine(a.X, a.Y, b.X, b.Y, m_pen.Pen.get()); });
        line->Reset();
        return;
    }
    if (m_paintStatus != 6 && m_paintStatus != 8 && m_paintStatus != 9 && m_paintStatus != 11) return;
    auto* boxTrack = dynamic_cast<CBoxTrack*>(track);
    if (!boxTrack) return;

    // The window box maps corner by corner: its first and its last pixel.
    const img::Rect box = boxTrack->Box();
    const IntPoint first = toImage(box.X, box.Y);
    const IntPoint last = toImage(box.X + box.Width - 1, box.Y + box.Height - 1);
    const img::Rect image{first.X, first.Y, last.X - first.X + 1, last.Y - first.Y + 1};
    const std::int32_t p = static_cast<std::int32_t>(m_pen.Width);
    const img::Rect shrunk{image.X + p, image.Y + p, image.Width - 2 * p, image.Height - 2 * p};
    // The gradient takes the image position of the box and keeps its window size.
    if (m_paintStatus != 6 && m_brush.Style == 1) m_brush.SetGradientRect(first.X, first.Y, box.Width, box.Height);

    const img::Pen* pen = m_pen.Pen.get();
    const img::Brush* brush = m_brush.CurrentBrush();
    Guarded([&] {
        switch (m_paintStatus) {
            case 6: {
                auto* arc = dynamic_cast<CArcTrack*>(boxTrack);
                if (arc) m_engine.ImageDrawArc(shrunk, arc->StartAngle, arc->SweepAngle, pen);
                break;
            }
            case 8: m_engine.ImageDrawEllipse(shrunk, pen, brush); break;
            case 9: {
                auto* pie = dynamic_cast<CArcTrack*>(boxTrack);
                if (pie) m_engine.ImageDrawPie(shrunk, pie->StartAngle, pie->SweepAngle, pen, brush);
                break;
            }
            default: m_engine.ImageDrawRectangle(image, pen, brush); break;
        }
    });
    boxTrack->Reset();
}

HRESULT CTavlen::Accept() {
    return Guarded([&] {
        Guarded([&] { CommitTrack(); });
        RefreshImageFrames();
        if (m_paintStatus != 0) UpdateView();
    });
}

}  // namespace orv
