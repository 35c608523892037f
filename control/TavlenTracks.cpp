// The track objects of the control, one per drawing tool code.
#include <memory>
#include <utility>

#include "control/Tavlen.h"
#include "tracks/BoxTracks.h"
#include "tracks/FreehandTracks.h"
#include "tracks/LineTrack.h"
#include "tracks/MarkerTrack.h"
#include "tracks/PointTracks.h"
#include "tracks/RegionTracks.h"
#include "tracks/TextTrack.h"
#include "view/Navigator.h"
#include "view/RotateControls.h"

namespace orv {

void CTavlen::MakeTracks() {
    m_trackTable.Set(1, std::make_unique<CLineTrack>(m_pen));
    m_trackTable.Set(6, std::make_unique<CArcTrack>(m_pen));
    m_trackTable.Set(8, std::make_unique<CEllipseTrack>(m_pen, m_brush));
    m_trackTable.Set(9, std::make_unique<CPieTrack>(m_pen, m_brush));
    m_trackTable.Set(11, std::make_unique<CRectangleTrack>(m_pen, m_brush));

    // The point lists.
    m_trackTable.Set(2, std::make_unique<CPolylineTrack>(m_pen));
    auto pencil = std::make_unique<CPolylineTrack>(m_pen);
    pencil->HandlesVisible = false;
    m_trackTable.Set(3, std::move(pencil));
    m_trackTable.Set(4, std::make_unique<CCurveTrack>(m_pen));
    m_trackTable.Set(5, std::make_unique<CClosedCurveTrack>(m_pen, m_brush));
    m_trackTable.Set(10, std::make_unique<CPolygonTrack>(m_pen, m_brush));
    m_trackTable.Set(13, std::make_unique<CBezierTrack>(m_pen));

    // The image stamp.
    m_trackTable.Set(16, std::make_unique<CImageTrack>());

    // The regions.
    m_trackTable.Set(17, std::make_unique<CRegionTrack>(m_pen));
    m_trackTable.Set(18, std::make_unique<CSelectionTrack>(m_pen));
    m_trackTable.Set(19, std::make_unique<CRegionTrack>(m_pen));

    // The track point.
    m_trackTable.Set(21, std::make_unique<CMarkerTrack>());

    // The text.
    m_trackTable.Set(14, std::make_unique<CTextTrack>(m_brush));

    // The freehand tools that paint at mouse-up. The eraser keeps the
    // background colour new images have now, whatever is put later.
    m_trackTable.Set(7, std::make_unique<CSprayTrack>(m_pen));
    auto brush = std::make_unique<CStrokeTrack>(m_brush);
    brush->HandlesVisible = false;
    m_trackTable.Set(12, std::move(brush));
    m_trackTable.Set(15, std::make_unique<CEraserTrack>(m_brush, m_engine.BitmapBackColor));

    // The rotate controls of tool 20 (with their captions) and the navigator.
    SetRotateControls(std::make_unique<view::CRotateControls>(m_engine));
    SetNavigator(std::make_unique<view::CScrollWindow>(m_pen));
}

HRESULT ORV_STDCALL CTavlen::SelectAll() {
    return Guarded([&] {
        if (m_engine.Count < 1) return;
        SetPaintStatus(view::SelectionTool);
        // The selection spreads over the image frame; it is not complete
        // until a release, and the view refreshes with the selection's timer.
        if (auto* selection = dynamic_cast<CSelectionTrack*>(Track(view::SelectionTool))) {
            selection->SetImageFrame(m_engine.ImageViewRect());
            selection->SelectFrame();
        }
    });
}

}  // namespace orv
