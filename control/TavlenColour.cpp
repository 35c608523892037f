// Members of the colour adjustments and automatic corrections: each runs its
// engine operation and refreshes the view, whether or not anything changed.
#include "control/Tavlen.h"
#include "effects/Effects.h"

namespace orv {

HRESULT ORV_STDCALL CTavlen::Desaturate() { return Refreshed([&] { fx::Desaturate(m_engine); }); }
HRESULT ORV_STDCALL CTavlen::Saturate(LONG nValue) { return Refreshed([&] { fx::Saturate(m_engine, nValue); }); }
HRESULT ORV_STDCALL CTavlen::Contrast(LONG nValue) { return Refreshed([&] { fx::Contrast(m_engine, nValue); }); }
HRESULT ORV_STDCALL CTavlen::Brightness(LONG nRed, LONG nGreen, LONG nBlue) { return Refreshed([&] { fx::Brightness(m_engine, nRed, nGreen, nBlue); }); }
HRESULT ORV_STDCALL CTavlen::Temperature(LONG nVal) { return Refreshed([&] { fx::Temperature(m_engine, nVal); }); }
HRESULT ORV_STDCALL CTavlen::Lightness(LONG nRedVal, LONG nGreenVal, LONG nBlueVal) { return Refreshed([&] { fx::Lightness(m_engine, nRedVal, nGreenVal, nBlueVal); }); }
HRESULT ORV_STDCALL CTavlen::Noise(LONG nType, LONG nVal) { return Refreshed([&] { fx::Noise(m_engine, nType, nVal); }); }
HRESULT ORV_STDCALL CTavlen::Invert() { return Refreshed([&] { fx::Invert(m_engine); }); }
HRESULT ORV_STDCALL CTavlen::Monochrome(LONG nLevel, OLE_COLOR Color1, OLE_COLOR Color2) { return Refreshed([&] { fx::Monochrome(m_engine, nLevel, ArgbFromOleColor(Color1), ArgbFromOleColor(Color2)); }); }
HRESULT ORV_STDCALL CTavlen::Hue(LONG R, LONG G, LONG B) { return Refreshed([&] { fx::Hue(m_engine, R, G, B); }); }
HRESULT ORV_STDCALL CTavlen::Sepia() { return Refreshed([&] { fx::Sepia(m_engine); }); }
HRESULT ORV_STDCALL CTavlen::Gamma(DOUBLE Level) { return Refreshed([&] { fx::Gamma(m_engine, Level); }); }
HRESULT ORV_STDCALL CTavlen::Autocolor() { return Refreshed([&] { fx::Autocolor(m_engine); }); }
HRESULT ORV_STDCALL CTavlen::Autocontrast() { return Refreshed([&] { fx::Autocontrast(m_engine); }); }
HRESULT ORV_STDCALL CTavlen::Autolevels() { return Refreshed([&] { fx::Autolevels(m_engine); }); }

}  // namespace orv
