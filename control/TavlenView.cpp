// Zoom members: a zoom step, the re-mapping of the active tool's points when
// the step changed the view, the image frames of the region tools, a refresh.
#include "control/Tavlen.h"

namespace orv {

void CTavlen::ZoomStep(bool changed) {
    if (m_paintStatus != 0 && changed) RemapActiveTrack();
    RefreshImageFrames();
    UpdateView();
}

HRESULT ORV_STDCALL CTavlen::ZoomIn() { return Guarded([&] { ZoomStep(m_engine.ZoomInStep()); }); }
HRESULT ORV_STDCALL CTavlen::ZoomOut() { return Guarded([&] { ZoomStep(m_engine.ZoomOutStep()); }); }
HRESULT ORV_STDCALL CTavlen::ActialSize() { return Guarded([&] { ZoomStep(m_engine.SetZoom(1.0)); }); }
HRESULT ORV_STDCALL CTavlen::ZoomToFit() { return Guarded([&] { ZoomStep(m_engine.FitZoom()); }); }

HRESULT ORV_STDCALL CTavlen::get_Zoom(DOUBLE* pVal) {
    return Guarded([&] {
        if (!pVal) return E_POINTER;
        *pVal = m_engine.Zoom;
        return S_OK;
    });
}

}  // namespace orv
