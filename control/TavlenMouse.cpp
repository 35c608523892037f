// Mouse and timer handling, the tool switch and the cursor of the control.
//
// A press, move or release goes, in this order of precedence, to the
// navigator, the rotate controls, the track of the active tool (the table in
// view/ToolDispatch) or the pan of the view. With no image every handler does
// nothing at all.
#include "control/Tavlen.h"

namespace orv {

namespace {

constexpr unsigned ToolTimer = 1;
constexpr unsigned ToolTimerPeriodMs = 50;
constexpr std::int32_t ArrowCursor = 0;
constexpr std::int32_t BrushCursor = 7;
constexpr std::int32_t PencilCursor = 8;
constexpr std::int32_t PencilTool = 3;
constexpr std::int32_t BrushTool = 12;

}  // namespace

// ---------------------------------------------------------------- switches

void CTavlen::SetPaintStatus(std::int32_t code) {
    const std::int32_t old = m_paintStatus;
    if (view::UsesTimer(old) && HasLiveWindow()) m_site->KillTimer(ToolTimer);
    if (old == BrushTool || old == PencilTool) SetToolCursor(ArrowCursor);
    if (old == view::RotateTool) m_engine.RotatePreview = false;

    m_paintStatus = code;

    if (view::UsesTimer(code) && HasLiveWindow()) m_site->SetTimer(ToolTimer, ToolTimerPeriodMs);
    if (code == BrushTool) SetToolCursor(BrushCursor);
    if (code == PencilTool) SetToolCursor(PencilCursor);
    if (code == view::RotateTool) {
        if (m_rotateControls) m_rotateControls->Enter();
        m_engine.RotatePreview = true;
        m_engine.RotateAngle = 0.0f;
        m_engine.CentreView();
    }
    if (code == view::TrackPointTool) {
        if (CTrack* cross = Track(code)) cross->PlacePoint(cross->Bounds.Width / 2, cross->Bounds.Height / 2);
    }
}

void CTavlen::SetToolCursor(std::int32_t kind) {
    if (kind == m_cursorCode || !HasLiveWindow()) return;
    CaptureMouse();
    m_cursorCode = kind;
    // Kinds from 10 upward (and below 0) name no cursor: only the code is kept.
    if (kind < 0 || kind >= ui::CursorKindCount) return;
    m_site->SetCursorKind(kind);
    if (kind == ArrowCursor) ReleaseMouse();
}

void CTavlen::CaptureMouse() {
    if (!HasLiveWindow()) return;
    if (m_mouseCaptured) m_site->ReleaseMouse();
    m_site->CaptureMouse();
    m_mouseCaptured = true;
}

void CTavlen::ReleaseMouse() {
    if (m_mouseCaptured && m_site) m_site->ReleaseMouse();
    m_mouseCaptured = false;
}

// The navigator takes the mouse only while it is drawn: not while the rotate
// tool, whose buttons lie where it would be, is active.
bool CTavlen::NavigatorShown() const {
    return (m_engine.OverflowX || m_engine.OverflowY) && m_paintStatus != view::RotateTool && m_navigator &&
           m_navigator->Visible();
}

// ---------------------------------------------------------------- handlers

ui::LRESULT CTavlen::OnMouseMessage(ui::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) {
    if (m_engine.Count < 1) return 0;
    const std::int32_t x = ui::XFromLParam(lParam);
    const std::int32_t y = ui::YFromLParam(lParam);
    switch (message) {
        case ui::WM_LBUTTONDOWN: return OnLeftButtonDown(x, y);
        case ui::WM_RBUTTONDOWN: return OnRightButtonDown(x, y);
        case ui::WM_MOUSEMOVE: return OnMouseMove(wParam, x, y);
        case ui::WM_LBUTTONUP: return OnLeftButtonUp(x, y);
        default: return 0;
    }
}

ui::LRESULT CTavlen::OnLeftButtonDown(std::int32_t x, std::int32_t y) {
    if (NavigatorShown()) {
        if (m_navigator->InCloseBox(x, y)) {
            Fire_OnHitCloseScrollWindow();
            return 0;
        }
        if (m_navigator->TakeClick(x, y)) {
            UpdateView();
            return 0;
        }
    }

    CTrack* track = Track(m_paintStatus);
    switch (view::ToolRowFor(m_paintStatus).press) {
        case view::Press::None: break;
        case view::Press::MouseDown:
            if (track) track->MouseDown(CTrack::LeftButton, x, y);
            break;
        case view::Press::MouseDownCaptureNew:
            if (track) {
                track->MouseDown(CTrack::LeftButton, x, y);
                if (!track->SecondPointSet()) CaptureMouse();
            }
            break;
        case view::Press::TrackPoint:
            if (track) {
                track->MouseDown(CTrack::LeftButton, x, y);
                if (track->Handle >= 0) {
                    const IntPoint p = m_engine.WindowToImage(m_engine.Zoom, x, y);
                    Fire_OnTrackPointMouseDown(p.X, p.Y);
                }
            }
            break;
        case view::Press::AddPoint:
            if (track) track->AddPoint(x, y);
            break;
        case view::Press::AddPointRefresh:
            if (track) track->AddPoint(x, y);
            UpdateView();
            break;
        case view::Press::Rotate:
            if (m_rotateControls) {
                switch (m_rotateControls->ButtonDown(x, y)) {
                    case view::RotateControls::Hit::Apply:
                        m_rotateControls->Apply();
                        SetPaintStatus(0);
                        UpdateView();
                        Fire_OnHitApplyRotate();
                        break;
                    case view::RotateControls::Hit::Cancel:
                        SetPaintStatus(0);
                        UpdateView();
                        Fire_OnHitCancelRotate();
                        break;
                    case view::RotateControls::Hit::None: break;
                }
            }
            break;
    }

    if (view::PansView(m_paintStatus)) {
        m_engine.StartPan(x, y);
        if (m_engine.OverflowX || m_engine.OverflowY) CaptureMouse();
    }
    return 0;
}

ui::LRESULT CTavlen::OnRightButtonDown(std::int32_t x, std::int32_t y) {
    if (!view::ToolRowFor(m_paintStatus).rightPress) return 0;
    if (CTrack* track = Track(m_paintStatus)) track->MouseDown(CTrack::RightButton, x, y);
    UpdateView();
    return 0;
}

ui::LRESULT CTavlen::OnMouseMove(ui::WPARAM buttons, std::int32_t x, std::int32_t y) {
    const bool held = (buttons & ui::MK_LBUTTON) != 0;
    if (!held && NavigatorShown() && m_navigator->OnThumbnail(x, y)) {
        ReleaseMouse();
        return 0;
    }

    const view::ToolRow row = view::ToolRowFor(m_paintStatus);
    // Cursor feedback of the freehand tools: their cursor inside the client
    // area, the arrow (and no capture) outside it.
    if (!held && row.moveCursor >= 0) {
        const bool inside = x >= 0 && x < m_engine.ViewWidth && y >= 0 && y < m_engine.ViewHeight;
        SetToolCursor(inside ? row.moveCursor : ArrowCursor);
        if (row.moveCursorRefresh) UpdateView();
    }
    if (m_paintStatus == view::RotateTool && m_rotateControls && m_rotateControls->Hover(x, y)) UpdateView();

    if (held) {
        IntPoint origin;
        if (NavigatorShown() && m_navigator->DragTo(x, y, origin)) {
            m_engine.SetViewOrigin(origin.X, origin.Y);
            UpdateView();
            return 0;
        }
        if (m_engine.PanTo(x, y)) {
            UpdateView();
            return 0;
        }
        CTrack* track = Track(m_paintStatus);
        for (const view::Drag drag : {row.firstDrag, row.secondDrag}) {
            switch (drag) {
                case view::Drag::None: break;
                case view::Drag::MoveRefreshIfChanged:
                    if (track && track->MouseMove(x, y)) UpdateView();
                    break;
                case view::Drag::MoveQuiet:
                    if (track) track->MouseMove(x, y);
                    break;
                case view::Drag::TrackPoint:
                    if (track && track->MouseMove(x, y)) {
                        const IntPoint p = m_engine.WindowToImage(m_engine.Zoom, x, y);
                        Fire_OnTrackPointMouseMove(p.X, p.Y);
                        UpdateView();
                    }
                    break;
                case view::Drag::AddPointRefresh:
                    if (track) track->AddPoint(x, y);
                    UpdateView();
                    break;
            }
        }
        if (m_paintStatus == view::SprayTool) {
            if (track) track->Tick();
            UpdateView();
        }
        if (m_paintStatus == view::RotateTool && m_rotateControls && m_rotateControls->SliderDrag(x, y)) {
            m_engine.RotateAngle = m_rotateControls->Angle();
            UpdateView();
        }
        return 0;
    }

    if ((buttons & ui::MK_RBUTTON) == 0 && row.hoverCursor) {
        if (CTrack* track = Track(m_paintStatus)) SetToolCursor(track->HoverCursor(x, y));
    }
    return 0;
}

ui::LRESULT CTavlen::OnLeftButtonUp(std::int32_t x, std::int32_t y) {
    if (NavigatorShown() && (m_navigator->Dragging() || m_navigator->InCloseBox(x, y))) {
        const bool closing = m_navigator->InCloseBox(x, y);
        m_navigator->ButtonUp(x, y);
        if (closing) UpdateView();
        return 0;
    }
    if (view::PansView(m_paintStatus)) {
        m_engine.EndPan();
        ReleaseMouse();
    }

    CTrack* track = Track(m_paintStatus);
    switch (view::ToolRowFor(m_paintStatus).release) {
        case view::Release::None: break;
        case view::Release::MouseUp:
            if (track) track->MouseUp(x, y);
            break;
        case view::Release::ReleaseIfIncompleteUp:
            if (!track || !track->Complete) ReleaseMouse();
            if (track) track->MouseUp(x, y);
            break;
        case view::Release::TrackPoint:
            if (track) {
                if (track->Handle >= 0) {
                    const IntPoint p = m_engine.WindowToImage(m_engine.Zoom, x, y);
                    Fire_OnTrackPointMouseUp(p.X, p.Y);
                }
                track->MouseUp(x, y);
            }
            break;
        case view::Release::CommitUnlessEmpty:
            if (!track || track->PointListEmpty()) return 0;
            [[fallthrough]];
        case view::Release::Commit:
            PaintFreehandStroke(m_paintStatus, x, y);
            if (track) track->Reset();
            break;
        case view::Release::Rotate:
            if (m_rotateControls) m_rotateControls->ButtonUp();
            break;
    }
    if (m_paintStatus >= 1) UpdateView();
    return 0;
}

ui::LRESULT CTavlen::OnTimerMessage(ui::WPARAM) {
    if (m_engine.Count < 1) return 0;
    if (m_paintStatus == view::SprayTool) {
        CTrack* spray = Track(view::SprayTool);
        if (spray && spray->SprayCentreSet()) {
            spray->Tick();
            UpdateView();
        }
        return 0;
    }
    // The selection outline steps its dashes.
    if (CTrack* selection = Track(view::SelectionTool)) selection->Tick();
    UpdateView();
    return 0;
}

// ---------------------------------------------------------------- members

HRESULT ORV_STDCALL CTavlen::get_PaintStatus(LONG* pVal) {
    return Guarded([&] {
        if (!pVal) return E_POINTER;
        *pVal = m_paintStatus;
        return S_OK;
    });
}

HRESULT ORV_STDCALL CTavlen::put_PaintStatus(LONG newVal) {
    return Guarded([&] {
        if (m_engine.Count < 1) return;
        SetPaintStatus(newVal);
        ResetTracks();
        UpdateView();
    });
}

HRESULT ORV_STDCALL CTavlen::ResetTrack() {
    return Guarded([&] {
        ResetTracks();
        UpdateView();
    });
}

}  // namespace orv
