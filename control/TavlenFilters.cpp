// Members of the neighbourhood filters, directional blurs, artistic effects
// and distortions: each runs its engine operation and refreshes the view.
#include "control/Tavlen.h"

namespace orv {

HRESULT ORV_STDCALL CTavlen::Emboss(LONG nValue, LONG Direction) { return Refreshed([&] { m_engine.Emboss(nValue, Direction); }); }
HRESULT ORV_STDCALL CTavlen::Blur(LONG nVal) { return Refreshed([&] { m_engine.Blur(nVal); }); }
HRESULT ORV_STDCALL CTavlen::Average(LONG nAverage, LONG nVal) { return Refreshed([&] { m_engine.Average(nAverage, nVal); }); }
HRESULT ORV_STDCALL CTavlen::GaussianBlur(LONG nVal, LONG B) { return Refreshed([&] { m_engine.GaussianBlur(nVal, B); }); }
HRESULT ORV_STDCALL CTavlen::SmartBlur(LONG nVal, LONG Level) { return Refreshed([&] { m_engine.SmartBlur(nVal, Level); }); }
HRESULT ORV_STDCALL CTavlen::SharpenEdge(LONG Level) { return Refreshed([&] { m_engine.SharpenEdge(Level); }); }
HRESULT ORV_STDCALL CTavlen::Sharpen() { return Refreshed([&] { m_engine.Sharpen(); }); }
HRESULT ORV_STDCALL CTavlen::Laplas() { return Refreshed([&] { m_engine.Laplas(); }); }
HRESULT ORV_STDCALL CTavlen::Sobel(LONG nType) { return Refreshed([&] { m_engine.Sobel(nType); }); }
HRESULT ORV_STDCALL CTavlen::Minimal(LONG nVal) { return Refreshed([&] { m_engine.Minimal(nVal); }); }
HRESULT ORV_STDCALL CTavlen::Maximal(LONG nVal) { return Refreshed([&] { m_engine.Maximal(nVal); }); }
HRESULT ORV_STDCALL CTavlen::Median(LONG nVal) { return Refreshed([&] { m_engine.Median(nVal); }); }
HRESULT ORV_STDCALL CTavlen::BlurMotion(LONG nVal, LONG Direction) { return Refreshed([&] { m_engine.BlurMotion(nVal, Direction); }); }
HRESULT ORV_STDCALL CTavlen::BlurZoom(LONG nVal, LONG X, LONG Y) { return Refreshed([&] { m_engine.BlurZoom(X, Y, nVal); }); }
HRESULT ORV_STDCALL CTavlen::BlurRadial(LONG X, LONG Y, LONG Angle) { return Refreshed([&] { m_engine.BlurRadial(X, Y, Angle); }); }
HRESULT ORV_STDCALL CTavlen::Aquarelle(LONG nVal) { return Refreshed([&] { m_engine.Aquarelle(nVal); }); }
HRESULT ORV_STDCALL CTavlen::Glow(LONG Level, LONG Radius, LONG Intensity) { return Refreshed([&] { m_engine.Glow(Level, Radius, Intensity); }); }
HRESULT ORV_STDCALL CTavlen::GlowingEdge(LONG Level, LONG Radius, LONG Intensity) { return Refreshed([&] { m_engine.GlowingEdge(Level, Radius, Intensity); }); }
HRESULT ORV_STDCALL CTavlen::SoftFocus(LONG nVal, LONG R1, LONG R2, LONG X, LONG Y) { return Refreshed([&] { m_engine.SoftFocus(nVal, R1, R2, X, Y); }); }
HRESULT ORV_STDCALL CTavlen::FocalBW(LONG R1, LONG R2, LONG X, LONG Y) { return Refreshed([&] { m_engine.FocalBW(R1, R2, X, Y); }); }
HRESULT ORV_STDCALL CTavlen::Twirl(LONG nVal) { return Refreshed([&] { m_engine.Twirl(nVal); }); }
HRESULT ORV_STDCALL CTavlen::Mosaic(LONG nType, LONG nVal) { return Refreshed([&] { m_engine.Mosaic(nType, nVal); }); }
HRESULT ORV_STDCALL CTavlen::Diffuse(LONG nVal) { return Refreshed([&] { m_engine.Diffuse(nVal); }); }

HRESULT ORV_STDCALL CTavlen::UserEffect(SAFEARRAY** ppArray) {
    return Guarded([&] {
        // A missing array does nothing at all; an array of any length but 9 or 25
        // changes nothing but still refreshes.
        if (!ppArray || !*ppArray) return S_OK;
        LONG lower = 0, upper = -1;
        SafeArrayGetLBound(*ppArray, 1, &lower);
        SafeArrayGetUBound(*ppArray, 1, &upper);
        const std::int64_t count = static_cast<std::int64_t>(upper) - lower + 1;
        const std::size_t available = static_cast<std::size_t>(SafeArrayElementCount(*ppArray)) * (*ppArray)->cbElements;
        const int n = count == 9 ? 3 : count == 25 ? 5 : 0;
        if (n && available >= static_cast<std::size_t>(count) * sizeof(LONG)) {
            void* data = nullptr;
            if (SUCCEEDED(SafeArrayAccessData(*ppArray, &data)) && data) {
                // The caller's array is unaccessed again even when the effect fails.
                Guarded([&] { m_engine.UserEffect(static_cast<const std::int32_t*>(data), n); });
                SafeArrayUnaccessData(*ppArray);
            }
        }
        UpdateView();
        return S_OK;
    });
}

}  // namespace orv
