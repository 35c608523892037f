// Members of the colour adjustments and automatic corrections: each runs its
// engine operation and refreshes the view, whether or not anything changed.
#include "control/Tavlen.h"

namespace orv {

HRESULT CTavlen::Desaturate() {
    m_engine.Desaturate();
    UpdateView();
    return S_OK;
}

HRESULT CTavlen::Saturate(LONG nValue) {
    m_engine.Saturate(nValue);
    UpdateView();
    return S_OK;
}

HRESULT CTavlen::Contrast(LONG nValue) {
    m_engine.Contrast(nValue);
    UpdateView();
    return S_OK;
}

HRESULT CTavlen::Brightness(LONG nRed, LONG nGreen, LONG nBlue) {
    m_engine.Brightness(nRed, nGreen, nBlue);
    UpdateView();
    return S_OK;
}

HRESULT CTavlen::Temperature(LONG nVal) {
    m_engine.Temperature(nVal);
    UpdateView();
    return S_OK;
}

HRESULT CTavlen::Lightness(LONG nRedVal, LONG nGreenVal, LONG nBlueVal) {
    m_engine.Lightness(nRedVal, nGreenVal, nBlueVal);
    UpdateView();
    return S_OK;
}

HRESULT CTavlen::Noise(LONG nType, LONG nVal) {
    m_engine.Noise(nType, nVal);
    UpdateView();
    return S_OK;
}

HRESULT CTavlen::Invert() {
    m_engine.Invert();
    UpdateView();
    return S_OK;
}

HRESULT CTavlen::Monochrome(LONG nLevel, OLE_COLOR Color1, OLE_COLOR Color2) {
    m_engine.Monochrome(nLevel, ArgbFromOleColor(Color1), ArgbFromOleColor(Color2));
    UpdateView();
    return S_OK;
}

HRESULT CTavlen::Hue(LONG R, LONG G, LONG B) {
    m_engine.Hue(R, G, B);
    UpdateView();
    return S_OK;
}

HRESULT CTavlen::Sepia() {
    m_engine.Sepia();
    UpdateView();
    return S_OK;
}

HRESULT CTavlen::Gamma(DOUBLE Level) {
    m_engine.Gamma(Level);
    UpdateView();
    return S_OK;
}

HRESULT CTavlen::Autocolor() {
    m_engine.Autocolor();
    UpdateView();
    return S_OK;
}

HRESULT CTavlen::Autocontrast() {
    m_engine.Autocontrast();
    UpdateView();
    return S_OK;
}

HRESULT CTavlen::Autolevels() {
    m_engine.Autolevels();
    UpdateView();
    return S_OK;
}

}  // namespace orv
