// The navigator's members: whether it is shown and the colour of its panel.
#include "control/Tavlen.h"

#include "view/Navigator.h"

namespace orv {

namespace {

// The panel is always drawn half transparent, whatever alpha came in.
constexpr std::uint32_t NavigatorAlpha = 0x8C;

}  // namespace

HRESULT ORV_STDCALL CTavlen::get_ScrollWindowVisible(VARIANT_BOOL* pVal) {
    return Guarded([&] {
        if (!pVal) return E_POINTER;
        *pVal = ToVariantBool(m_navigator && m_navigator->Visible());
        return S_OK;
    });
}

HRESULT ORV_STDCALL CTavlen::put_ScrollWindowVisible(VARIANT_BOOL newVal) {
    return Refreshed([&] {
        if (m_navigator) m_navigator->SetVisible(newVal != 0);
    });
}

HRESULT ORV_STDCALL CTavlen::get_ScrollWindowColor(OLE_COLOR* pVal) {
    return Guarded([&] {
        if (!pVal) return E_POINTER;
        *pVal = OleColorFromArgb(m_navigator ? m_navigator->Colour() : view::CScrollWindow::DefaultColour);
        return S_OK;
    });
}

HRESULT ORV_STDCALL CTavlen::put_ScrollWindowColor(OLE_COLOR newVal) {
    return Guarded([&] {
        if (!m_navigator) return;
        m_navigator->SetColour(ArgbFromOleColor(newVal, NavigatorAlpha));
        // The navigator is drawn only while it is shown.
        if (m_navigator->Visible()) UpdateView();
    });
}

}  // namespace orv
