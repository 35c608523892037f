#pragma once
// The container side of in-place activation as the scripting host needs it:
// one object that is the control's client site, its in-place site and the
// frame (which is also the document window) over a host window. It answers
// the minimum: the window and the rectangle the control is to take, no
// menus, no toolbars, no status bar, no ambient properties.
#include <atomic>

#include "platform/com/ComPtr.h"
#include "platform/com/Ole.h"

namespace orv::cli {

class InPlaceSite final : public IOleClientSite, public IOleInPlaceSite, public IOleInPlaceFrame {
public:
    // A new site with one reference for the caller. window is the host
    // window the control is activated in.
    static InPlaceSite* Create(ui::WindowHandle window, const RECT& position);

    // Where the control stands in the host window's client area.
    void SetPosition(const RECT& position) { m_position = position; }
    const RECT& Position() const { return m_position; }
    // Between OnInPlaceActivate and OnInPlaceDeactivate.
    bool InPlaceActive() const { return m_inPlaceActive; }
    bool UiActive() const { return m_uiActive; }
    // The object the control made active (null while there is none).
    IOleInPlaceActiveObject* ActiveObject() const { return m_active.Get(); }

    // IUnknown
    HRESULT ORV_STDCALL QueryInterface(REFIID riid, void** object) override;
    ULONG ORV_STDCALL AddRef() override { return ++m_refs; }
    ULONG ORV_STDCALL Release() override;

    // IOleClientSite
    HRESULT ORV_STDCALL SaveObject() override { return E_NOTIMPL; }
    HRESULT ORV_STDCALL GetMoniker(DWORD, DWORD, IMoniker** moniker) override;
    HRESULT ORV_STDCALL GetContainer(IOleContainer** container) override;
    HRESULT ORV_STDCALL ShowObject() override { return S_OK; }
    HRESULT ORV_STDCALL OnShowWindow(BOOL) override { return S_OK; }
    HRESULT ORV_STDCALL RequestNewObjectLayout() override { return E_NOTIMPL; }

    // IOleWindow, for the site and the frame alike: the host window.
    HRESULT ORV_STDCALL GetWindow(HWND* window) override;
    HRESULT ORV_STDCALL ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

    // IOleInPlaceSite
    HRESULT ORV_STDCALL CanInPlaceActivate() override { return S_OK; }
    HRESULT ORV_STDCALL OnInPlaceActivate() override;
    HRESULT ORV_STDCALL OnUIActivate() override;
    HRESULT ORV_STDCALL GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, RECT* position,
                                         RECT* clip, OLEINPLACEFRAMEINFO* frameInfo) override;
    HRESULT ORV_STDCALL Scroll(SIZE) override { return E_NOTIMPL; }
    HRESULT ORV_STDCALL OnUIDeactivate(BOOL) override;
    HRESULT ORV_STDCALL OnInPlaceDeactivate() override;
    HRESULT ORV_STDCALL DiscardUndoState() override { return E_NOTIMPL; }
    HRESULT ORV_STDCALL DeactivateAndUndo() override { return E_NOTIMPL; }
    // The host decides where the control stands; a wish of its own is refused.
    HRESULT ORV_STDCALL OnPosRectChange(const RECT*) override { return E_NOTIMPL; }

    // IOleInPlaceUIWindow: no toolbars.
    HRESULT ORV_STDCALL GetBorder(RECT* border) override;
    HRESULT ORV_STDCALL RequestBorderSpace(const BORDERWIDTHS* widths) override;
    HRESULT ORV_STDCALL SetBorderSpace(const BORDERWIDTHS* widths) override;
    HRESULT ORV_STDCALL SetActiveObject(IOleInPlaceActiveObject* object, LPCOLESTR name) override;

    // IOleInPlaceFrame: no menus, no status bar, no accelerators.
    HRESULT ORV_STDCALL InsertMenus(HMENU, OLEMENUGROUPWIDTHS*) override { return E_NOTIMPL; }
    HRESULT ORV_STDCALL SetMenu(HMENU shared, HOLEMENU descriptor, HWND activeObject) override;
    HRESULT ORV_STDCALL RemoveMenus(HMENU) override { return E_NOTIMPL; }
    HRESULT ORV_STDCALL SetStatusText(LPCOLESTR) override { return E_NOTIMPL; }
    HRESULT ORV_STDCALL EnableModeless(BOOL) override { return S_OK; }
    HRESULT ORV_STDCALL TranslateAccelerator(MSG*, WORD) override { return S_FALSE; }

private:
    InPlaceSite(ui::WindowHandle window, const RECT& position) : m_window(window), m_position(position) {}
    ~InPlaceSite() = default;

    std::atomic<ULONG> m_refs{1};
    ui::WindowHandle m_window;
    RECT m_position;
    bool m_inPlaceActive = false;
    bool m_uiActive = false;
    ComPtr<IOleInPlaceActiveObject> m_active;
};

}  // namespace orv::cli
