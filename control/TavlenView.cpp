// Zoom members: a zoom step, the re-mapping of the active tool's points when
// the step changed the view, the image frames of the region tools, a refresh.
#include "control/Tavlen.h"

namespace orv {

HRESULT CTavlen::ZoomStep(bool changed) {
    if (m_paintStatus != 0 && changed) RemapActiveTrack();
    RefreshImageFrames();
    UpdateView();
    return S_OK;
}

HRESULT CTavlen::ZoomIn() { return ZoomStep(m_engine.ZoomInStep()); }
HRESULT CTavlen::ZoomOut() { return ZoomStep(m_engine.ZoomOutStep()); }
HRESULT CTavlen::ActialSize() { return ZoomStep(m_engine.SetZoom(1.0)); }
HRESULT CTavlen::ZoomToFit() { return ZoomStep(m_engine.FitZoom()); }

HRESULT CTavlen::get_Zoom(DOUBLE* pVal) {
    if (!pVal) return E_POINTER;
    *pVal = m_engine.Zoom;
    return S_OK;
}

}  // namespace orv
