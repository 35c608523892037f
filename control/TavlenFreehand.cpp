// The freehand tools: what the pencil, spray, brush stroke, eraser and
// red-eye tools paint into the image when the left button is released, and
// the members of their settings. Each commit maps the window points of its
// track to image pixels at the present zoom and makes one history step.
#include <vector>

#include "control/Tavlen.h"
#include "tracks/FreehandTracks.h"
#include "tracks/PointTracks.h"
#include "tracks/RegionTracks.h"

namespace orv {

namespace {

constexpr std::int32_t PencilTool = 3;
constexpr std::int32_t SprayTool = 7;
constexpr std::int32_t BrushTool = 12;
constexpr std::int32_t EraserTool = 15;
constexpr std::int32_t RedEyeTool = 19;

constexpr std::uint32_t Opaque = 0xFF000000u;

template <class Value>
HRESULT Read(CTavlen& control, Value* out, Value value) {
    return control.Guarded([&] {
        if (!out) return E_POINTER;
        *out = value;
        return S_OK;
    });
}

bool InRange(LONG v, std::int32_t low, std::int32_t high) { return v >= low && v <= high; }

}  // namespace

// ---------------------------------------------------------------- commits

void CTavlen::PaintFreehandStroke(std::int32_t code, std::int32_t x, std::int32_t y) {
    if (m_engine.Count < 1) return;
    CTrack* track = Track(code);
    if (!track) return;
    // The spray and the red-eye region take the release first: the spray
    // stops, the region gets its far corner.
    if (code == SprayTool || code == RedEyeTool) track->MouseUp(x, y);
    // Running out of memory drops the stroke, never the reset that follows.
    Guarded([&] {
        switch (code) {
            case PencilTool: CommitPencil(*track); break;
            case SprayTool: CommitSpray(*track); break;
            case BrushTool: CommitBrushStroke(*track); break;
            case EraserTool: CommitEraser(*track); break;
            case RedEyeTool: CommitRedEye(*track); break;
            default: break;
        }
    });
}

void CTavlen::CommitPencil(CTrack& track) {
    auto* pencil = dynamic_cast<CPointTrack*>(&track);
    if (!pencil || pencil->Count() == 0) return;
    std::vector<img::Point> points;
    points.reserve(static_cast<std::size_t>(pencil->Count()));
    for (std::int32_t i = 0; i < pencil->Count(); ++i) {
        const img::Point p = pencil->PointAt(i);
        const IntPoint q = ToImage(p.X, p.Y);
        points.push_back({q.X, q.Y});
    }
    m_engine.ImageDrawLines(points.data(), pencil->Count(), m_pen.Pen.get());
}

void CTavlen::CommitSpray(CTrack& track) {
    auto* spray = dynamic_cast<CSprayTrack*>(&track);
    if (!spray) return;
    std::vector<img::Point> dots;
    dots.reserve(static_cast<std::size_t>(spray->Count()));
    for (std::int32_t i = 0; i < spray->Count(); ++i) {
        const img::Point p = spray->PointAt(i);
        const IntPoint q = ToImage(p.X, p.Y);
        dots.push_back({q.X, q.Y});
    }
    // The step is made also for a press released before the first burst.
    m_engine.BlendPixels(dots.data(), spray->Count(), m_pen.Color);
}

void CTavlen::CommitBrushStroke(CTrack& track) {
    auto* stroke = dynamic_cast<CStrokeTrack*>(&track);
    if (!stroke || stroke->Count() < 1) return;
    const std::int32_t r = stroke->NibSize, style = stroke->NibStyle;
    // A solid brush and a pen of width 1 in brush colour 1 made opaque; the
    // filled shapes go without an outline.
    BrushSettings brush;
    brush.Style = 0;
    brush.Color1 = m_brush.Color1 | Opaque;
    brush.RebuildBrush();
    PenSettings pen;
    pen.Color = brush.Color1;
    pen.Width = 1.0f;
    pen.Style = 0;
    pen.RebuildPen();
    const img::Pen* line = pen.Pen.get();
    const img::Pen* noOutline = nullptr;
    const img::Brush* fill = brush.CurrentBrush();

    auto mapped = [&](img::Point p) {
        const IntPoint q = ToImage(p.X, p.Y);
        return img::Point{q.X, q.Y};
    };
    switch (style) {
        case NibHorizontal: case NibFalling: case NibVertical: case NibRising: {
            const std::int32_t n = stroke->Count();
            if (n == 1) {
                img::Point ends[2];
                NibBar(style, mapped(stroke->PointAt(0)), r, ends);
                m_engine.ImageDrawLine(ends[0].X, ends[0].Y, ends[1].X, ends[1].Y, line);
                break;
            }
            // The tip dragged along the samples like a flat pen held at a
            // fixed angle: the line between two samples and the area the
            // bar sweeps from one to the next.
            std::vector<img::Point> points;
            points.reserve(static_cast<std::size_t>(n));
            for (std::int32_t i = 0; i < n; ++i) points.push_back(mapped(stroke->PointAt(i)));
            m_engine.ImageStrokeSeries([&] {
                for (std::size_t i = 0; i + 1 < points.size(); ++i) {
                    const img::Point p = points[i], q = points[i + 1];
                    m_engine.ImageStrokeLine(p.X, p.Y, q.X, q.Y, line);
                    img::Point quad[4];
                    NibSweep(style, p, q, r, quad);
                    m_engine.ImageStrokePolygon(quad, 4, noOutline, fill, img::FillMode::Alternate);
                }
            });
            break;
        }
        case NibSquare:
        case NibDisc: {
            std::vector<img::Rect> squares;
            squares.reserve(static_cast<std::size_t>(stroke->StampCount()));
            for (std::int32_t i = 0; i < stroke->StampCount(); ++i)
                squares.push_back(NibSquareAt(mapped(stroke->StampAt(i)), r));
            const auto count = static_cast<std::int32_t>(squares.size());
            if (style == NibSquare)
                m_engine.ImageDrawRectangles(squares.data(), count, noOutline, fill);
            else
                m_engine.ImageDrawEllipses(squares.data(), count, noOutline, fill);
            break;
        }
        default:
            break;  // no such tip: nothing is painted
    }
}

void CTavlen::CommitEraser(CTrack& track) {
    auto* eraser = dynamic_cast<CEraserTrack*>(&track);
    if (!eraser || eraser->Count() < 1) return;
    BrushSettings brush;
    brush.Style = 0;
    brush.Color1 = eraser->Colour;
    brush.RebuildBrush();
    std::vector<img::Rect> squares;
    squares.reserve(static_cast<std::size_t>(eraser->StampCount()));
    for (std::int32_t i = 0; i < eraser->StampCount(); ++i) {
        const img::Point p = eraser->StampAt(i);
        const IntPoint q = ToImage(p.X, p.Y);
        squares.push_back(NibSquareAt({q.X, q.Y}, eraser->NibSize));
    }
    m_engine.ImageDrawRectangles(squares.data(), static_cast<std::int32_t>(squares.size()), nullptr,
                                 brush.CurrentBrush());
}

void CTavlen::CommitRedEye(CTrack& track) {
    auto* region = dynamic_cast<CRegionTrack*>(&track);
    if (!region) return;
    // A click or a sliver leaves no region: there is nothing to correct.
    if (region->X1 < 0 || region->Y1 < 0) return;
    // Both corners map as points, so the far one is the first pixel past the region.
    const img::Rect r = region->Region();
    const IntPoint a = ToImage(r.X, r.Y);
    const IntPoint b = ToImage(r.X + r.Width, r.Y + r.Height);
    m_engine.RedEye(a.X, a.Y, b.X - a.X, b.Y - a.Y);
}

// ---------------------------------------------------------------- settings

// The settings live in the tool's track; with another track put in its
// place (tests do) the member reads the default and changes nothing.

HRESULT ORV_STDCALL CTavlen::get_SprayRadius(LONG* pVal) {
    const auto* spray = dynamic_cast<const CSprayTrack*>(Track(SprayTool));
    return Read(*this, pVal, static_cast<LONG>(spray ? spray->SprayRadius : CSprayTrack::DefaultRadius));
}

HRESULT ORV_STDCALL CTavlen::put_SprayRadius(LONG newVal) {
    // The spray's dots show from the next burst on: no refresh.
    return Guarded([&] {
        auto* spray = dynamic_cast<CSprayTrack*>(Track(SprayTool));
        if (spray && InRange(newVal, CSprayTrack::MinRadius, CSprayTrack::MaxRadius)) spray->SprayRadius = newVal;
    });
}

HRESULT ORV_STDCALL CTavlen::get_ToolBrushSize(LONG* pVal) {
    const auto* stroke = dynamic_cast<const CStrokeTrack*>(Track(BrushTool));
    return Read(*this, pVal, static_cast<LONG>(stroke ? stroke->NibSize : CStrokeTrack::DefaultNibSize));
}

HRESULT ORV_STDCALL CTavlen::put_ToolBrushSize(LONG newVal) {
    return Refreshed([&] {
        auto* stroke = dynamic_cast<CStrokeTrack*>(Track(BrushTool));
        if (stroke && InRange(newVal, CStrokeTrack::MinNibSize, CStrokeTrack::MaxNibSize)) stroke->NibSize = newVal;
    });
}

HRESULT ORV_STDCALL CTavlen::get_ToolBrushStyle(LONG* pVal) {
    const auto* stroke = dynamic_cast<const CStrokeTrack*>(Track(BrushTool));
    return Read(*this, pVal, static_cast<LONG>(stroke ? stroke->NibStyle : CStrokeTrack::DefaultNibStyle));
}

HRESULT ORV_STDCALL CTavlen::put_ToolBrushStyle(LONG newVal) {
    return Refreshed([&] {
        auto* stroke = dynamic_cast<CStrokeTrack*>(Track(BrushTool));
        if (stroke && InRange(newVal, NibHorizontal, NibDisc)) stroke->NibStyle = newVal;
    });
}

HRESULT ORV_STDCALL CTavlen::get_EraserSize(LONG* pVal) {
    const auto* eraser = dynamic_cast<const CEraserTrack*>(Track(EraserTool));
    return Read(*this, pVal, static_cast<LONG>(eraser ? eraser->NibSize : CEraserTrack::DefaultSize));
}

HRESULT ORV_STDCALL CTavlen::put_EraserSize(LONG newVal) {
    return Refreshed([&] {
        auto* eraser = dynamic_cast<CEraserTrack*>(Track(EraserTool));
        if (eraser && InRange(newVal, CStrokeTrack::MinNibSize, CStrokeTrack::MaxNibSize)) eraser->NibSize = newVal;
    });
}

}  // namespace orv
