// Accept: the active tool's track drawn into the current image as one
// history step (the crop region cuts the image to it), then the track is
// emptied.
#include <vector>

#include "control/Tavlen.h"
#include "tracks/BoxTracks.h"
#include "tracks/LineTrack.h"
#include "tracks/PointTracks.h"
#include "tracks/RegionTracks.h"

namespace orv {

namespace {

// Tools whose commit runs only with enough points: the shape the user sees
// needs them.
std::int32_t PointsNeeded(std::int32_t code) { return code == 5 ? 3 : 2; }

}  // namespace

void CTavlen::CommitTrack() {
    if (m_engine.Count < 1) return;
    CTrack* track = Track(m_paintStatus);
    if (!track) return;
    switch (m_paintStatus) {
        case 16: CommitStamp(*track); break;
        case 1: CommitLine(*track); break;
        case 2: case 4: case 5: case 10: case 13: CommitPointList(*track); break;
        case 6: case 8: case 9: case 11: CommitBox(*track); break;
        case 17: CommitCrop(*track); break;
        case 14: CommitText(*track); break;
        default: break;  // no commit, or one of its own (freehand tools, selection)
    }
}

IntPoint CTavlen::ToImage(std::int32_t x, std::int32_t y) const { return m_engine.WindowToImage(m_engine.Zoom, x, y); }

void CTavlen::CommitLine(CTrack& track) {
    auto* line = dynamic_cast<CLineTrack*>(&track);
    if (!line) return;
    const IntPoint a = ToImage(line->X[0], line->Y[0]);
    const IntPoint b = ToImage(line->X[1], line->Y[1]);
    // A failed history step leaves the shape out but still empties the track.
    Guarded([&] { m_engine.ImageDrawLine(a.X, a.Y, b.X, b.Y, m_pen.Pen.get()); });
    line->Reset();
}

void CTavlen::CommitPointList(CTrack& track) {
    auto* list = dynamic_cast<CPointTrack*>(&track);
    if (!list) return;
    // The Bezier chain commits its whole segments, from the second point of
    // the list on; the others commit every point.
    std::int32_t first = 0, count = list->Count();
    if (m_paintStatus == 13) {
        auto* bezier = dynamic_cast<CBezierTrack*>(list);
        if (!bezier || bezier->CurveCount < 6) return;
        first = 1;
        count = bezier->CurveCount;
    } else if (count < PointsNeeded(m_paintStatus)) {
        return;
    }
    std::vector<img::Point> points;
    points.reserve(static_cast<std::size_t>(count));  // may throw: nothing is lost, the shape stays
    for (std::int32_t i = first; i < first + count; ++i) {
        const img::Point p = list->PointAt(i);
        const IntPoint q = ToImage(p.X, p.Y);
        points.push_back(img::Point{q.X, q.Y});
    }
    // The filled shapes keep the gradient rectangle their last drawing set,
    // moved to the image position of its corner.
    if ((m_paintStatus == 5 || m_paintStatus == 10) && m_brush.Style == 1) {
        const img::Rect g = m_brush.GradientRect;
        const IntPoint at = ToImage(g.X, g.Y);
        m_brush.SetGradientRect(at.X, at.Y, g.Width, g.Height);
    }
    const img::Pen* pen = m_pen.Pen.get();
    const img::Brush* brush = m_brush.CurrentBrush();
    Guarded([&] {
        switch (m_paintStatus) {
            case 2: m_engine.ImageDrawLines(points.data(), count, pen); break;
            case 4: m_engine.ImageDrawCurve(points.data(), count, pen); break;
            case 5: m_engine.ImageDrawClosedCurve(points.data(), count, pen, brush); break;
            case 10: m_engine.ImageDrawPolygon(points.data(), count, pen, brush, img::FillMode::Alternate); break;
            default: m_engine.ImageDrawBeziers(points.data(), count, pen); break;
        }
    });
    list->Reset();
}

void CTavlen::CommitBox(CTrack& track) {
    auto* boxTrack = dynamic_cast<CBoxTrack*>(&track);
    if (!boxTrack) return;
    // The window box maps corner by corner: its first and its last pixel.
    const img::Rect box = boxTrack->Box();
    const IntPoint first = ToImage(box.X, box.Y);
    const IntPoint last = ToImage(box.X + box.Width - 1, box.Y + box.Height - 1);
    const img::Rect image{first.X, first.Y, last.X - first.X + 1, last.Y - first.Y + 1};
    const std::int32_t p = static_cast<std::int32_t>(m_pen.Width);
    const img::Rect shrunk{image.X + p, image.Y + p, image.Width - 2 * p, image.Height - 2 * p};
    // The gradient takes the image position of the box and keeps its window size.
    if (m_paintStatus != 6 && m_brush.Style == 1) m_brush.SetGradientRect(first.X, first.Y, box.Width, box.Height);

    const img::Pen* pen = m_pen.Pen.get();
    const img::Brush* brush = m_brush.CurrentBrush();
    auto* arc = dynamic_cast<CArcTrack*>(boxTrack);
    Guarded([&] {
        switch (m_paintStatus) {
            case 6:
                if (arc) m_engine.ImageDrawArc(shrunk, arc->StartAngle, arc->SweepAngle, pen);
                break;
            case 8: m_engine.ImageDrawEllipse(shrunk, pen, brush); break;
            case 9:
                if (arc) m_engine.ImageDrawPie(shrunk, arc->StartAngle, arc->SweepAngle, pen, brush);
                break;
            default: m_engine.ImageDrawRectangle(image, pen, brush); break;
        }
    });
    boxTrack->Reset();
}

void CTavlen::CommitCrop(CTrack& track) {
    auto* crop = dynamic_cast<CRegionTrack*>(&track);
    if (!crop) return;
    // Both ends map as points, so the far one is the first pixel past the
    // region; the crop clips to the image and refuses sides below 4.
    const img::Rect r = crop->Region();
    const IntPoint a = ToImage(r.X, r.Y);
    const IntPoint b = ToImage(r.X + r.Width, r.Y + r.Height);
    Guarded([&] {
        m_engine.CropImage(a.X, a.Y, b.X - a.X + 1, b.Y - a.Y + 1);
        m_engine.CentreView();
    });
    crop->Reset();
}

HRESULT ORV_STDCALL CTavlen::Accept() {
    return Guarded([&] {
        Guarded([&] { CommitTrack(); });
        RefreshImageFrames();
        if (m_paintStatus != 0) UpdateView();
    });
}

}  // namespace orv
