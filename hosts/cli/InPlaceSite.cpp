#include "hosts/cli/InPlaceSite.h"

namespace orv::cli {

namespace {

// The frame has no toolbars to make room for.
constexpr HRESULT INPLACE_E_NOTOOLBARS = MakeHresult(0x800401A0u);

}  // namespace

InPlaceSite* InPlaceSite::Create(ui::WindowHandle window, const RECT& position) {
    return new InPlaceSite(window, position);
}

HRESULT ORV_STDCALL InPlaceSite::QueryInterface(REFIID riid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (riid == IID_IUnknown || riid == IID_IOleClientSite) *object = static_cast<IOleClientSite*>(this);
    else if (riid == IID_IOleInPlaceSite || riid == IID_IOleWindow) *object = static_cast<IOleInPlaceSite*>(this);
    else if (riid == IID_IOleInPlaceFrame || riid == IID_IOleInPlaceUIWindow) *object = static_cast<IOleInPlaceFrame*>(this);
    else return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

ULONG ORV_STDCALL InPlaceSite::Release() {
    const ULONG left = --m_refs;
    if (left == 0) delete this;
    return left;
}

HRESULT ORV_STDCALL InPlaceSite::GetMoniker(DWORD, DWORD, IMoniker** moniker) {
    if (moniker) *moniker = nullptr;
    return E_NOTIMPL;
}

HRESULT ORV_STDCALL InPlaceSite::GetContainer(IOleContainer** container) {
    if (!container) return E_POINTER;
    *container = nullptr;
    return E_NOINTERFACE;  // the control stands alone in the host
}

HRESULT ORV_STDCALL InPlaceSite::GetWindow(HWND* window) {
    if (!window) return E_POINTER;
    *window = m_window;
    return m_window ? S_OK : E_FAIL;
}

HRESULT ORV_STDCALL InPlaceSite::OnInPlaceActivate() {
    m_inPlaceActive = true;
    return S_OK;
}

HRESULT ORV_STDCALL InPlaceSite::OnUIActivate() {
    m_uiActive = true;
    return S_OK;
}

HRESULT ORV_STDCALL InPlaceSite::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                                  RECT* position, RECT* clip, OLEINPLACEFRAMEINFO* frameInfo) {
    if (frame) *frame = nullptr;
    if (document) *document = nullptr;
    if (!frame || !document || !position || !clip) return E_POINTER;
    // The frame is the document window as well: no document of its own.
    *frame = static_cast<IOleInPlaceFrame*>(this);
    AddRef();
    *position = m_position;
    *clip = m_position;
    if (frameInfo) {
        // The caller has set cb.
        frameInfo->fMDIApp = 0;
        frameInfo->hwndFrame = m_window;
        frameInfo->haccel = nullptr;
        frameInfo->cAccelEntries = 0;
    }
    return S_OK;
}

HRESULT ORV_STDCALL InPlaceSite::OnUIDeactivate(BOOL) {
    m_uiActive = false;
    return S_OK;
}

HRESULT ORV_STDCALL InPlaceSite::OnInPlaceDeactivate() {
    m_inPlaceActive = false;
    m_uiActive = false;
    m_active = ComPtr<IOleInPlaceActiveObject>();
    return S_OK;
}

HRESULT ORV_STDCALL InPlaceSite::GetBorder(RECT* border) {
    if (!border) return E_POINTER;
    *border = RECT{0, 0, 0, 0};
    return INPLACE_E_NOTOOLBARS;
}

HRESULT ORV_STDCALL InPlaceSite::RequestBorderSpace(const BORDERWIDTHS* widths) {
    if (!widths || (widths->left == 0 && widths->top == 0 && widths->right == 0 && widths->bottom == 0)) return S_OK;
    return INPLACE_E_NOTOOLBARS;
}

HRESULT ORV_STDCALL InPlaceSite::SetBorderSpace(const BORDERWIDTHS* widths) {
    // Null and no space at all are what an object without toolbars asks for.
    if (!widths || (widths->left == 0 && widths->top == 0 && widths->right == 0 && widths->bottom == 0)) return S_OK;
    return OLE_E_INVALIDRECT;
}

HRESULT ORV_STDCALL InPlaceSite::SetActiveObject(IOleInPlaceActiveObject* object, LPCOLESTR) {
    m_active = ComPtr<IOleInPlaceActiveObject>::Share(object);
    return S_OK;
}

HRESULT ORV_STDCALL InPlaceSite::SetMenu(HMENU shared, HOLEMENU, HWND) {
    // Taking the menu away again is all an object without menus asks.
    return shared ? E_NOTIMPL : S_OK;
}

}  // namespace orv::cli
