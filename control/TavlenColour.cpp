// Members of the colour adjustments and automatic corrections: each runs its
// engine operation and refreshes the view, whether or not anything changed.
#include "control/Tavlen.h"

namespace orv {

HRESULT CTavlen::Desaturate() { return Refreshed([&] { m_engine.Desaturate(); }); }
HRESULT CTavlen::Saturate(LONG nValue) { return Refreshed([&] { m_engine.Saturate(nValue); }); }
HRESULT CTavlen::Contrast(LONG nValue) { return Refreshed([&] { m_engine.Contrast(nValue); }); }
HRESULT CTavlen::Brightness(LONG nRed, LONG nGreen, LONG nBlue) { return Refreshed([&] { m_engine.Brightness(nRed, nGreen, nBlue); }); }
HRESULT CTavlen::Temperature(LONG nVal) { return Refreshed([&] { m_engine.Temperature(nVal); }); }
HRESULT CTavlen::Lightness(LONG nRedVal, LONG nGreenVal, LONG nBlueVal) { return Refreshed([&] { m_engine.Lightness(nRedVal, nGreenVal, nBlueVal); }); }
HRESULT CTavlen::Noise(LONG nType, LONG nVal) { return Refreshed([&] { m_engine.Noise(nType, nVal); }); }
HRESULT CTavlen::Invert() { return Refreshed([&] { m_engine.Invert(); }); }
HRESULT CTavlen::Monochrome(LONG nLevel, OLE_COLOR Color1, OLE_COLOR Color2) { return Refreshed([&] { m_engine.Monochrome(nLevel, ArgbFromOleColor(Color1), ArgbFromOleColor(Color2)); }); }
HRESULT CTavlen::Hue(LONG R, LONG G, LONG B) { return Refreshed([&] { m_engine.Hue(R, G, B); }); }
HRESULT CTavlen::Sepia() { return Refreshed([&] { m_engine.Sepia(); }); }
HRESULT CTavlen::Gamma(DOUBLE Level) { return Refreshed([&] { m_engine.Gamma(Level); }); }
HRESULT CTavlen::Autocolor() { return Refreshed([&] { m_engine.Autocolor(); }); }
HRESULT CTavlen::Autocontrast() { return Refreshed([&] { m_engine.Autocontrast(); }); }
HRESULT CTavlen::Autolevels() { return Refreshed([&] { m_engine.Autolevels(); }); }

}  // namespace orv
