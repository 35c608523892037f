// Members of the neighbourhood filters, directional blurs, artistic effects
// and distortions: each runs its engine operation and refreshes the view.
#include "control/Tavlen.h"
#include "effects/Effects.h"

namespace orv {

HRESULT ORV_STDCALL CTavlen::Emboss(LONG nValue, LONG Direction) { return Refreshed([&] { fx::Emboss(m_engine, nValue, Direction); }); }
HRESULT ORV_STDCALL CTavlen::Blur(LONG nVal) { return Refreshed([&] { fx::Blur(m_engine, nVal); }); }
HRESULT ORV_STDCALL CTavlen::Average(LONG nAverage, LONG nVal) { return Refreshed([&] { fx::Average(m_engine, nAverage, nVal); }); }
HRESULT ORV_STDCALL CTavlen::GaussianBlur(LONG nVal, LONG B) { return Refreshed([&] { fx::GaussianBlur(m_engine, nVal, B); }); }
HRESULT ORV_STDCALL CTavlen::SmartBlur(LONG nVal, LONG Level) { return Refreshed([&] { fx::SmartBlur(m_engine, nVal, Level); }); }
HRESULT ORV_STDCALL CTavlen::SharpenEdge(LONG Level) { return Refreshed([&] { fx::SharpenEdge(m_engine, Level); }); }
HRESULT ORV_STDCALL CTavlen::Sharpen() { return Refreshed([&] { fx::Sharpen(m_engine); }); }
HRESULT ORV_STDCALL CTavlen::Laplas() { return Refreshed([&] { fx::Laplas(m_engine); }); }
HRESULT ORV_STDCALL CTavlen::Sobel(LONG nType) { return Refreshed([&] { fx::Sobel(m_engine, nType); }); }
HRESULT ORV_STDCALL CTavlen::Minimal(LONG nVal) { return Refreshed([&] { fx::Minimal(m_engine, nVal); }); }
HRESULT ORV_STDCALL CTavlen::Maximal(LONG nVal) { return Refreshed([&] { fx::Maximal(m_engine, nVal); }); }
HRESULT ORV_STDCALL CTavlen::Median(LONG nVal) { return Refreshed([&] { fx::Median(m_engine, nVal); }); }
HRESULT ORV_STDCALL CTavlen::BlurMotion(LONG nVal, LONG Direction) { return Refreshed([&] { fx::BlurMotion(m_engine, nVal, Direction); }); }
HRESULT ORV_STDCALL CTavlen::BlurZoom(LONG nVal, LONG X, LONG Y) { return Refreshed([&] { fx::BlurZoom(m_engine, X, Y, nVal); }); }
HRESULT ORV_STDCALL CTavlen::BlurRadial(LONG X, LONG Y, LONG Angle) { return Refreshed([&] { fx::BlurRadial(m_engine, X, Y, Angle); }); }
HRESULT ORV_STDCALL CTavlen::Aquarelle(LONG nVal) { return Refreshed([&] { fx::Aquarelle(m_engine, nVal); }); }
HRESULT ORV_STDCALL CTavlen::Glow(LONG Level, LONG Radius, LONG Intensity) { return Refreshed([&] { fx::Glow(m_engine, Level, Radius, Intensity); }); }
HRESULT ORV_STDCALL CTavlen::GlowingEdge(LONG Level, LONG Radius, LONG Intensity) { return Refreshed([&] { fx::GlowingEdge(m_engine, Level, Radius, Intensity); }); }
HRESULT ORV_STDCALL CTavlen::SoftFocus(LONG nVal, LONG R1, LONG R2, LONG X, LONG Y) { return Refreshed([&] { fx::SoftFocus(m_engine, nVal, R1, R2, X, Y); }); }
HRESULT ORV_STDCALL CTavlen::FocalBW(LONG R1, LONG R2, LONG X, LONG Y) { return Refreshed([&] { fx::FocalBW(m_engine, R1, R2, X, Y); }); }
HRESULT ORV_STDCALL CTavlen::Twirl(LONG nVal) { return Refreshed([&] { fx::Twirl(m_engine, nVal); }); }
HRESULT ORV_STDCALL CTavlen::Mosaic(LONG nType, LONG nVal) { return Refreshed([&] { fx::Mosaic(m_engine, nType, nVal); }); }
HRESULT ORV_STDCALL CTavlen::Diffuse(LONG nVal) { return Refreshed([&] { fx::Diffuse(m_engine, nVal); }); }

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
                Guarded([&] { fx::UserEffect(m_engine, static_cast<const std::int32_t*>(data), n); });
                SafeArrayUnaccessData(*ppArray);
            }
        }
        UpdateView();
        return S_OK;
    });
}

}  // namespace orv
