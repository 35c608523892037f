#pragma once
// The control as an embedded OLE object: the interfaces through which a
// container sizes it, activates it in place (which gives it its window),
// makes it UI-active, draws it, activates it in one call and reads its
// presentation. Each interface is embedded in the control and its IUnknown
// is the control's. The control is always windowed: in-place activation
// creates a window of the window system as a child of the container's.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "control/Hosting.h"
#include "platform/com/ComPtr.h"
#include "platform/com/ConnectionPoints.h"
#include "platform/com/Embedded.h"
#include "platform/com/Ole.h"
#include "platform/ui/NativeWindow.h"

namespace orv {

// What the OLE side needs of the control.
class OleControlOwner {
public:
    // The control's window entry point and the site it reaches its window through.
    virtual ui::LRESULT WindowProc(ui::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) = 0;
    virtual void SetWindowSite(ui::WindowSite* site) = 0;
    // The view as it is now (rendered afresh), or null without a window.
    virtual const img::Bitmap* RefreshedFrame() = 0;
    // The colour around the image (ARGB32), what a view without a window shows.
    virtual std::uint32_t BackgroundColour() const = 0;

protected:
    ~OleControlOwner() = default;
};

class OleControl {
public:
    // The misc-status bits of the class: recompose on resize, can't link
    // inside, inside-out, activate when visible, set client site first.
    static constexpr DWORD MiscStatus = OLEMISC_RECOMPOSEONRESIZE | OLEMISC_CANTLINKINSIDE | OLEMISC_INSIDEOUT |
                                        OLEMISC_ACTIVATEWHENVISIBLE | OLEMISC_SETCLIENTSITEFIRST;
    static constexpr DWORD ViewStatus = VIEWSTATUS_OPAQUE | VIEWSTATUS_SOLIDBKGND;

    OleControl(IUnknown& identity, OleControlOwner& owner, ControlHosting& hosting, IConnectionPoint& events);
    ~OleControl();
    OleControl(const OleControl&) = delete;
    OleControl& operator=(const OleControl&) = delete;

    // The interface for riid without a reference taken, or null.
    void* Find(REFIID riid);
    // Deactivates and lets go of the container (the control is going away:
    // nothing here takes a reference).
    void Shutdown();

    bool InPlaceActive() const { return m_inPlaceActive; }
    bool UiActive() const { return m_uiActive; }
    // The control's window, or null while it is not in-place active.
    ui::WindowHandle Window() const { return m_window ? m_window->Handle() : nullptr; }

private:
    template <class Interface>
    struct Part : EmbeddedInterface<Interface> {
        explicit Part(OleControl& c) : EmbeddedInterface<Interface>(c.m_identity), ole(c) {}
        OleControl& ole;
    };

    struct Object final : Part<IOleObject> {
        using Part::Part;
        HRESULT ORV_STDCALL SetClientSite(IOleClientSite* site) override;
        HRESULT ORV_STDCALL GetClientSite(IOleClientSite** site) override;
        HRESULT ORV_STDCALL SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
        HRESULT ORV_STDCALL Close(DWORD saveOption) override;
        HRESULT ORV_STDCALL SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
        HRESULT ORV_STDCALL GetMoniker(DWORD, DWORD, IMoniker** moniker) override;
        HRESULT ORV_STDCALL InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
        HRESULT ORV_STDCALL GetClipboardData(DWORD, IDataObject** data) override;
        HRESULT ORV_STDCALL DoVerb(LONG verb, MSG* message, IOleClientSite* activeSite, LONG index, HWND parent,
                                   const RECT* position) override;
        HRESULT ORV_STDCALL EnumVerbs(IEnumOLEVERB** verbs) override;
        HRESULT ORV_STDCALL Update() override { return S_OK; }
        HRESULT ORV_STDCALL IsUpToDate() override { return S_OK; }
        HRESULT ORV_STDCALL GetUserClassID(CLSID* clsid) override;
        HRESULT ORV_STDCALL GetUserType(DWORD form, LPOLESTR* type) override;
        HRESULT ORV_STDCALL SetExtent(DWORD aspect, SIZEL* size) override;
        HRESULT ORV_STDCALL GetExtent(DWORD aspect, SIZEL* size) override;
        HRESULT ORV_STDCALL Advise(IAdviseSink* sink, DWORD* connection) override;
        HRESULT ORV_STDCALL Unadvise(DWORD connection) override;
        HRESULT ORV_STDCALL EnumAdvise(IEnumSTATDATA** advise) override;
        HRESULT ORV_STDCALL GetMiscStatus(DWORD aspect, DWORD* status) override;
        HRESULT ORV_STDCALL SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }
    };

    struct InPlaceObject final : Part<IOleInPlaceObjectWindowless> {
        using Part::Part;
        HRESULT ORV_STDCALL GetWindow(HWND* window) override { return ole.GetWindow(window); }
        HRESULT ORV_STDCALL ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
        HRESULT ORV_STDCALL InPlaceDeactivate() override;
        HRESULT ORV_STDCALL UIDeactivate() override;
        HRESULT ORV_STDCALL SetObjectRects(const RECT* position, const RECT* clip) override;
        HRESULT ORV_STDCALL ReactivateAndUndo() override { return E_NOTIMPL; }
        HRESULT ORV_STDCALL OnWindowMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
        HRESULT ORV_STDCALL GetDropTarget(IDropTarget** target) override;
    };

    struct ActiveObject final : Part<IOleInPlaceActiveObject> {
        using Part::Part;
        HRESULT ORV_STDCALL GetWindow(HWND* window) override { return ole.GetWindow(window); }
        HRESULT ORV_STDCALL ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
        // The control has no accelerators of its own.
        HRESULT ORV_STDCALL TranslateAccelerator(MSG*) override { return S_FALSE; }
        HRESULT ORV_STDCALL OnFrameWindowActivate(BOOL) override { return S_OK; }
        HRESULT ORV_STDCALL OnDocWindowActivate(BOOL) override { return S_OK; }
        HRESULT ORV_STDCALL ResizeBorder(const RECT*, IOleInPlaceUIWindow*, BOOL) override { return S_OK; }
        HRESULT ORV_STDCALL EnableModeless(BOOL) override { return S_OK; }
    };

    struct Control final : Part<IOleControl> {
        using Part::Part;
        HRESULT ORV_STDCALL GetControlInfo(CONTROLINFO* info) override;
        HRESULT ORV_STDCALL OnMnemonic(MSG*) override { return E_NOTIMPL; }
        HRESULT ORV_STDCALL OnAmbientPropertyChange(DISPID) override { return S_OK; }
        HRESULT ORV_STDCALL FreezeEvents(BOOL freeze) override;
    };

    struct View final : Part<IViewObjectEx> {
        using Part::Part;
        HRESULT ORV_STDCALL Draw(DWORD aspect, LONG index, void* aspectInfo, DVTARGETDEVICE* target, HDC targetDevice,
                                 HDC draw, const RECTL* bounds, const RECTL* metafileBounds,
                                 ContinueCallback shouldContinue, ULONG_PTR continueArgument) override;
        HRESULT ORV_STDCALL GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, LOGPALETTE** colours) override;
        HRESULT ORV_STDCALL Freeze(DWORD, LONG, void*, DWORD*) override { return E_NOTIMPL; }
        HRESULT ORV_STDCALL Unfreeze(DWORD) override { return E_NOTIMPL; }
        HRESULT ORV_STDCALL SetAdvise(DWORD aspects, DWORD flags, IAdviseSink* sink) override;
        HRESULT ORV_STDCALL GetAdvise(DWORD* aspects, DWORD* flags, IAdviseSink** sink) override;
        HRESULT ORV_STDCALL GetExtent(DWORD aspect, LONG index, DVTARGETDEVICE* target, SIZEL* size) override;
        HRESULT ORV_STDCALL GetRect(DWORD, RECTL*) override { return E_NOTIMPL; }
        HRESULT ORV_STDCALL GetViewStatus(DWORD* status) override;
        HRESULT ORV_STDCALL QueryHitPoint(DWORD aspect, const RECT* bounds, POINT location, LONG closeHint,
                                          DWORD* hitResult) override;
        HRESULT ORV_STDCALL QueryHitRect(DWORD aspect, const RECT* bounds, const RECT* location, LONG closeHint,
                                         DWORD* hitResult) override;
        HRESULT ORV_STDCALL GetNaturalExtent(DWORD, LONG, DVTARGETDEVICE*, HDC, DVEXTENTINFO*, SIZEL*) override {
            return E_NOTIMPL;
        }
    };

    struct QuickActivation final : Part<IQuickActivate> {
        using Part::Part;
        HRESULT ORV_STDCALL QuickActivate(QACONTAINER* container, QACONTROL* control) override;
        HRESULT ORV_STDCALL SetContentExtent(SIZEL* size) override;
        HRESULT ORV_STDCALL GetContentExtent(SIZEL* size) override;
    };

    struct Data final : Part<IDataObject> {
        using Part::Part;
        HRESULT ORV_STDCALL GetData(FORMATETC* format, STGMEDIUM* medium) override;
        HRESULT ORV_STDCALL GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
        HRESULT ORV_STDCALL QueryGetData(FORMATETC* format) override;
        HRESULT ORV_STDCALL GetCanonicalFormatEtc(FORMATETC* format, FORMATETC* canonical) override;
        HRESULT ORV_STDCALL SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
        HRESULT ORV_STDCALL EnumFormatEtc(DWORD, IEnumFORMATETC** formats) override;
        HRESULT ORV_STDCALL DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD* connection) override;
        HRESULT ORV_STDCALL DUnadvise(DWORD) override { return OLE_E_NOCONNECTION; }
        HRESULT ORV_STDCALL EnumDAdvise(IEnumSTATDATA** advise) override;
    };

    // The window's messages pass through here on their way to the control: a
    // click makes an in-place active control UI-active first.
    class Messages final : public ui::MessageTarget {
    public:
        explicit Messages(OleControl& ole) : m_ole(ole) {}
        ui::LRESULT WindowProc(ui::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) override;

    private:
        OleControl& m_ole;
    };

    // Keeps the control alive while the container, called back, may drop
    // its last reference.
    class Hold {
    public:
        explicit Hold(OleControl& ole);
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        IUnknown& m_identity;
    };

    HRESULT GetWindow(HWND* window);
    // Activation in place (and UI activation when ui is set) through the
    // client site's in-place site; the window is created on the way.
    HRESULT InPlaceActivate(bool ui);
    HRESULT InPlaceDeactivate();
    HRESULT UiDeactivate();
    HRESULT SetExtent(DWORD aspect, const SIZEL* size);
    HRESULT GetExtent(DWORD aspect, SIZEL* size) const;
    void SetClientSite(IOleClientSite* site);
    // Tells the view's advise sink that the picture changed.
    void ViewChanged();

    IUnknown& m_identity;
    OleControlOwner& m_owner;
    ControlHosting& m_hosting;
    IConnectionPoint& m_events;

    Object m_object{*this};
    InPlaceObject m_inPlaceObject{*this};
    ActiveObject m_activeObject{*this};
    Control m_control{*this};
    View m_view{*this};
    QuickActivation m_quick{*this};
    Data m_data{*this};
    Messages m_messages{*this};

    ComPtr<IOleClientSite> m_clientSite;
    ComPtr<IOleInPlaceSite> m_inPlaceSite;
    ComPtr<IOleInPlaceFrame> m_frame;
    ComPtr<IOleInPlaceUIWindow> m_document;
    std::unique_ptr<ui::NativeWindow> m_window;
    bool m_inPlaceActive = false;
    bool m_uiActive = false;
    RECT m_position{};
    std::vector<std::pair<DWORD, ComPtr<IAdviseSink>>> m_adviseSinks;
    DWORD m_nextAdvise = 1;
    ComPtr<IAdviseSink> m_viewSink;
    DWORD m_viewAspects = 0;
    DWORD m_viewFlags = 0;
    int m_freezeCount = 0;
};

}  // namespace orv
