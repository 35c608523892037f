// Members of the colour adjustments and automatic corrections: each runs its
// engine operation and refreshes the view, whether or not anything changed.
#include "control/Tavlen.h"

namespace orv {

HRESULT ORV_STDCALL CTavlen::Desaturate() { return Refreshed([&] { m_engine.Desaturate(); }); }
HRESULT ORV_STDCALL CTavlen::Saturate(LONG nValue) { return Refreshed([&] { m_engine.Saturate(nValue); }); }
HRESULT ORV_STDCALL CTavlen::Contrast(LONG nValue) { return Refreshed([&] { m_engine.Contrast(nValue); }); }
HRESULT ORV_STDCALL CTavlen::Brightness(LONG nRed, LONG nGreen, LONG nBlue) { return Refreshed([&] { m_engine.Brightness(nRed, nGreen, nBlue); }); }
HRESULT ORV_STDCALL CTavlen::Temperature(LONG nVal) { return Refreshed([&] { m_engine.Temperature(nVal); }); }
HRESULT ORV_STDCALL CTavlen::Lightness(LONG nRedVal, LONG nGreenVal, LONG nBlueVal) { return Refreshed([&] { m_engine.Lightness(nRedVal, nGreenVal, nBlueVal); }); }
HRESULT ORV_STDCALL CTavlen::Noise(LONG nType, LONG nVal) { return Refreshed([&] { m_engine.Noise(nType, nVal); }); }
HRESULT ORV_STDCALL CTavlen::Invert() { return Refreshed([&] { m_engine.Invert(); }); }
HRESULT ORV_STDCALL CTavlen::Monochrome(LONG nLevel, OLE_COLOR Color1, OLE_COLOR Color2) { return Refreshed([&] { m_engine.Monochrome(nLevel, ArgbFromOleColor(Color1), ArgbFromOleColor(Color2)); }); }
HRESULT ORV_STDCALL CTavlen::Hue(LONG R, LONG G, LONG B) { return Refreshed([&] { m_engine.Hue(R, G, B); }); }
HRESULT ORV_STDCALL CTavlen::Sepia() { return Refreshed([&] { m_engine.Sepia(); }); }
HRESULT ORV_STDCALL CTavlen::Gamma(DOUBLE Level) { return Refreshed([&] { m_engine.Gamma(Level); }); }
HRESULT ORV_STDCALL CTavlen::Autocolor() { return Refreshed([&] { m_engine.Autocolor(); }); }
HRESULT ORV_STDCALL CTavlen::Autocontrast() { return Refreshed([&] { m_engine.Autocontrast(); }); }
HRESULT ORV_STDCALL CTavlen::Autolevels() { return Refreshed([&] { m_engine.Autolevels(); }); }

}  // namespace orv
