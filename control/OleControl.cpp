// The control as an embedded object: extent, activation in place and as the
// UI-active object, its window, drawing, quick activation, its presentation
// as a DIB.
#include "control/OleControl.h"

#include <algorithm>
#include <cstring>

#include "control/ITavlen.h"
#include "platform/ui/Clipboard.h"

namespace orv {

namespace {

bool IsContent(DWORD aspect) { return aspect == DVASPECT_CONTENT; }

img::Rect ToRect(const RECT& r) {
    return {static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(std::max<LONG>(r.right - r.left, 0)),
            static_cast<int>(std::max<LONG>(r.bottom - r.top, 0))};
}

bool Inside(const RECT& r, LONG x, LONG y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

bool IsDibFormat(const FORMATETC& f) {
    return f.cfFormat == CF_DIB && IsContent(f.dwAspect) && (f.tymed & TYMED_HGLOBAL) != 0 &&
           (f.lindex == -1 || f.lindex == 0);
}

}  // namespace

OleControl::OleControl(IUnknown& identity, OleControlOwner& owner, ControlHosting& hosting, IConnectionPoint& events)
    : m_identity(identity), m_owner(owner), m_hosting(hosting), m_events(events) {}

OleControl::~OleControl() { Shutdown(); }

void* OleControl::Find(REFIID riid) {
    if (riid == IID_IOleObject) return static_cast<IOleObject*>(&m_object);
    if (riid == IID_IOleInPlaceObjectWindowless) return static_cast<IOleInPlaceObjectWindowless*>(&m_inPlaceObject);
    if (riid == IID_IOleInPlaceObject) return static_cast<IOleInPlaceObject*>(&m_inPlaceObject);
    if (riid == IID_IOleWindow) return static_cast<IOleWindow*>(&m_inPlaceObject);
    if (riid == IID_IOleInPlaceActiveObject) return static_cast<IOleInPlaceActiveObject*>(&m_activeObject);
    if (riid == IID_IOleControl) return static_cast<IOleControl*>(&m_control);
    if (riid == IID_IViewObjectEx || riid == IID_IViewObject2 || riid == IID_IViewObject)
        return static_cast<IViewObjectEx*>(&m_view);
    if (riid == IID_IQuickActivate) return static_cast<IQuickActivate*>(&m_quick);
    if (riid == IID_IDataObject) return static_cast<IDataObject*>(&m_data);
    return nullptr;
}

void OleControl::Shutdown() {
    InPlaceDeactivate();
    m_viewSink = ComPtr<IAdviseSink>();
    m_adviseSinks.clear();
    SetClientSite(nullptr);
}

void OleControl::SetClientSite(IOleClientSite* site) {
    m_clientSite = ComPtr<IOleClientSite>::Share(site);
}

void OleControl::ViewChanged() {
    if (m_viewSink) m_viewSink->OnViewChange(DVASPECT_CONTENT, -1);
}

HRESULT OleControl::GetWindow(HWND* window) {
    if (!window) return E_POINTER;
    *window = Window();
    return *window ? S_OK : E_FAIL;
}

// ---------------------------------------------------------------- activation

OleControl::Hold::Hold(OleControl& ole) : m_identity(ole.m_identity) { m_identity.AddRef(); }
OleControl::Hold::~Hold() { m_identity.Release(); }

HRESULT ORV_STDCALL OleControl::InPlaceObject::InPlaceDeactivate() {
    const Hold hold(ole);
    return ole.InPlaceDeactivate();
}
HRESULT ORV_STDCALL OleControl::InPlaceObject::UIDeactivate() {
    const Hold hold(ole);
    return ole.UiDeactivate();
}

HRESULT OleControl::InPlaceActivate(bool ui) {
    if (!m_clientSite) return E_UNEXPECTED;
    if (!m_inPlaceActive) {
        ComPtr<IOleInPlaceSite> site;
        if (FAILED(m_clientSite->QueryInterface(IID_IOleInPlaceSite, site.OutVoid())) || !site) return E_NOINTERFACE;
        if (site->CanInPlaceActivate() != S_OK) return E_FAIL;
        HRESULT hr = site->OnInPlaceActivate();
        if (FAILED(hr)) return hr;
        HWND parent = nullptr;
        ComPtr<IOleInPlaceFrame> frame;
        ComPtr<IOleInPlaceUIWindow> document;
        RECT position{}, clip{};
        OLEINPLACEFRAMEINFO frameInfo{};
        frameInfo.cb = sizeof frameInfo;
        hr = site->GetWindow(&parent);
        if (SUCCEEDED(hr)) hr = site->GetWindowContext(frame.Out(), document.Out(), &position, &clip, &frameInfo);
        std::unique_ptr<ui::NativeWindow> window;
        if (SUCCEEDED(hr)) {
            window = ui::CreateNativeWindow(m_messages);
            if (!window) hr = E_OUTOFMEMORY;
        }
        if (SUCCEEDED(hr)) {
            // The control reaches its window from the first message on.
            m_owner.SetWindowSite(window.get());
            if (!window->Create(parent, ToRect(position))) {
                m_owner.SetWindowSite(nullptr);
                hr = E_FAIL;
            }
        }
        if (FAILED(hr)) {
            site->OnInPlaceDeactivate();
            return hr;
        }
        m_window = std::move(window);
        m_inPlaceSite = std::move(site);
        m_frame = std::move(frame);
        m_document = std::move(document);
        m_position = position;
        m_inPlaceActive = true;
    }
    if (ui && !m_uiActive) {
        m_uiActive = true;
        m_inPlaceSite->OnUIActivate();
        if (m_window) m_window->Focus();
        if (m_document) {
            m_document->SetActiveObject(&m_activeObject, nullptr);
            m_document->SetBorderSpace(nullptr);
        }
        if (m_frame) {
            m_frame->SetActiveObject(&m_activeObject, nullptr);
            m_frame->SetBorderSpace(nullptr);
        }
    }
    if (m_window) m_window->Show(true);
    if (m_clientSite) m_clientSite->ShowObject();
    return S_OK;
}

HRESULT OleControl::UiDeactivate() {
    if (!m_uiActive) return S_OK;
    m_uiActive = false;
    if (m_document) m_document->SetActiveObject(nullptr, nullptr);
    if (m_frame) m_frame->SetActiveObject(nullptr, nullptr);
    if (m_inPlaceSite) m_inPlaceSite->OnUIDeactivate(0);
    return S_OK;
}

HRESULT OleControl::InPlaceDeactivate() {
    if (!m_inPlaceActive) return S_OK;
    UiDeactivate();
    m_inPlaceActive = false;
    if (m_window) {
        m_window->Destroy();  // WM_DESTROY reaches the control while its site is still set
        m_owner.SetWindowSite(nullptr);
        m_window.reset();
    }
    ComPtr<IOleInPlaceSite> site = std::move(m_inPlaceSite);
    m_frame = ComPtr<IOleInPlaceFrame>();
    m_document = ComPtr<IOleInPlaceUIWindow>();
    if (site) site->OnInPlaceDeactivate();
    return S_OK;
}

ui::LRESULT OleControl::Messages::WindowProc(ui::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) {
    // A click into an in-place active control makes it the UI-active object,
    // as focus does.
    if ((message == ui::WM_MOUSEACTIVATE || message == ui::WM_SETFOCUS) && m_ole.m_inPlaceActive && !m_ole.m_uiActive) {
        const Hold hold(m_ole);
        m_ole.InPlaceActivate(true);
    }
    return m_ole.m_owner.WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------- extent

HRESULT OleControl::SetExtent(DWORD aspect, const SIZEL* size) {
    if (!size) return E_POINTER;
    if (!IsContent(aspect)) return DV_E_DVASPECT;
    if (size->cx < 0 || size->cy < 0) return E_INVALIDARG;
    const auto cx = static_cast<std::uint32_t>(size->cx), cy = static_cast<std::uint32_t>(size->cy);
    if (cx == m_hosting.ExtentX && cy == m_hosting.ExtentY) return S_OK;
    m_hosting.ExtentX = cx;
    m_hosting.ExtentY = cy;
    m_hosting.Dirty = true;
    ViewChanged();
    return S_OK;
}

HRESULT OleControl::GetExtent(DWORD aspect, SIZEL* size) const {
    if (!size) return E_POINTER;
    if (!IsContent(aspect)) return DV_E_DVASPECT;
    size->cx = static_cast<LONG>(m_hosting.ExtentX);
    size->cy = static_cast<LONG>(m_hosting.ExtentY);
    return S_OK;
}

// ---------------------------------------------------------------- IOleObject

HRESULT ORV_STDCALL OleControl::Object::SetClientSite(IOleClientSite* site) {
    ole.SetClientSite(site);
    return S_OK;
}

HRESULT ORV_STDCALL OleControl::Object::GetClientSite(IOleClientSite** site) {
    if (!site) return E_POINTER;
    *site = ole.m_clientSite.Get();
    if (*site) (*site)->AddRef();
    return S_OK;
}

HRESULT ORV_STDCALL OleControl::Object::Close(DWORD saveOption) {
    const Hold hold(ole);
    ole.InPlaceDeactivate();
    if (ole.m_hosting.Dirty && ole.m_clientSite &&
        (saveOption == OLECLOSE_SAVEIFDIRTY || saveOption == OLECLOSE_PROMPTSAVE))
        ole.m_clientSite->SaveObject();
    // The sinks may unadvise while they are told.
    const auto sinks = ole.m_adviseSinks;
    for (const auto& entry : sinks) entry.second->OnClose();
    return S_OK;
}

HRESULT ORV_STDCALL OleControl::Object::GetMoniker(DWORD, DWORD, IMoniker** moniker) {
    if (moniker) *moniker = nullptr;
    return E_NOTIMPL;
}

HRESULT ORV_STDCALL OleControl::Object::GetClipboardData(DWORD, IDataObject** data) {
    if (data) *data = nullptr;
    return E_NOTIMPL;
}

HRESULT ORV_STDCALL OleControl::Object::DoVerb(LONG verb, MSG*, IOleClientSite* activeSite, LONG, HWND,
                                               const RECT*) {
    const Hold hold(ole);
    // A container may name the site only here.
    if (!ole.m_clientSite && activeSite) ole.SetClientSite(activeSite);
    switch (verb) {
    case OLEIVERB_PRIMARY:
    case OLEIVERB_SHOW:
    case OLEIVERB_OPEN:
    case OLEIVERB_UIACTIVATE:
        return ole.InPlaceActivate(true);
    case OLEIVERB_INPLACEACTIVATE:
        return ole.InPlaceActivate(false);
    case OLEIVERB_HIDE:
        ole.UiDeactivate();
        if (ole.m_window) ole.m_window->Show(false);
        return S_OK;
    case OLEIVERB_DISCARDUNDOSTATE:
        return S_OK;
    default:
        break;
    }
    if (verb < 0) return E_NOTIMPL;
    // A verb the control does not know does what the primary verb does.
    const HRESULT hr = ole.InPlaceActivate(true);
    return FAILED(hr) ? hr : OLEOBJ_S_INVALIDVERB;
}

HRESULT ORV_STDCALL OleControl::Object::EnumVerbs(IEnumOLEVERB** verbs) {
    if (!verbs) return E_POINTER;
    *verbs = nullptr;
    return OLEOBJ_E_NOVERBS;
}

HRESULT ORV_STDCALL OleControl::Object::GetUserClassID(CLSID* clsid) {
    if (!clsid) return E_POINTER;
    *clsid = CLSID_Tavlen;
    return S_OK;
}

HRESULT ORV_STDCALL OleControl::Object::GetUserType(DWORD, LPOLESTR* type) {
    if (!type) return E_POINTER;
    *type = nullptr;
    return OLE_S_USEREG;  // the registry's "Tavlen Class"
}

HRESULT ORV_STDCALL OleControl::Object::SetExtent(DWORD aspect, SIZEL* size) { return ole.SetExtent(aspect, size); }
HRESULT ORV_STDCALL OleControl::Object::GetExtent(DWORD aspect, SIZEL* size) { return ole.GetExtent(aspect, size); }

HRESULT ORV_STDCALL OleControl::Object::Advise(IAdviseSink* sink, DWORD* connection) {
    if (!connection) return E_POINTER;
    *connection = 0;
    if (!sink) return E_INVALIDARG;
    ole.m_adviseSinks.emplace_back(ole.m_nextAdvise, ComPtr<IAdviseSink>::Share(sink));
    *connection = ole.m_nextAdvise++;
    return S_OK;
}

HRESULT ORV_STDCALL OleControl::Object::Unadvise(DWORD connection) {
    auto& sinks = ole.m_adviseSinks;
    const auto it = std::find_if(sinks.begin(), sinks.end(), [&](const auto& e) { return e.first == connection; });
    if (it == sinks.end()) return OLE_E_NOCONNECTION;
    sinks.erase(it);
    return S_OK;
}

HRESULT ORV_STDCALL OleControl::Object::EnumAdvise(IEnumSTATDATA** advise) {
    if (advise) *advise = nullptr;
    return E_NOTIMPL;
}

HRESULT ORV_STDCALL OleControl::Object::GetMiscStatus(DWORD aspect, DWORD* status) {
    if (!status) return E_POINTER;
    // As registered: the class's bits for the content, none for the other aspects.
    *status = IsContent(aspect) ? MiscStatus : 0;
    return S_OK;
}

// ---------------------------------------------------------------- IOleInPlaceObject

HRESULT ORV_STDCALL OleControl::InPlaceObject::SetObjectRects(const RECT* position, const RECT*) {
    if (!position) return E_POINTER;
    if (position->right < position->left || position->bottom < position->top) return E_INVALIDARG;
    ole.m_position = *position;
    if (ole.m_window) ole.m_window->Move(ToRect(*position));
    return S_OK;
}

HRESULT ORV_STDCALL OleControl::InPlaceObject::OnWindowMessage(UINT message, WPARAM wParam, LPARAM lParam,
                                                               LRESULT* result) {
    if (!result) return E_POINTER;
    *result = 0;
    // The control is always windowed: its messages come through its window.
    if (!ole.m_window) return S_FALSE;
    *result = ole.m_owner.WindowProc(message, wParam, lParam);
    return S_OK;
}

HRESULT ORV_STDCALL OleControl::InPlaceObject::GetDropTarget(IDropTarget** target) {
    if (target) *target = nullptr;
    return E_NOTIMPL;  // files are dropped on the window
}

// ---------------------------------------------------------------- IOleControl

HRESULT ORV_STDCALL OleControl::Control::GetControlInfo(CONTROLINFO* info) {
    if (!info) return E_POINTER;
    // No mnemonics and no keys of its own.
    info->hAccel = nullptr;
    info->cAccel = 0;
    info->dwFlags = 0;
    return S_OK;
}

HRESULT ORV_STDCALL OleControl::Control::FreezeEvents(BOOL freeze) {
    ole.m_freezeCount = std::max(0, ole.m_freezeCount + (freeze ? 1 : -1));
    return S_OK;
}

// ---------------------------------------------------------------- IViewObjectEx

HRESULT ORV_STDCALL OleControl::View::Draw(DWORD aspect, LONG, void*, DVTARGETDEVICE*, HDC, HDC draw,
                                           const RECTL* bounds, const RECTL*, ContinueCallback, ULONG_PTR) {
    if (!IsContent(aspect) && aspect != DVASPECT_OPAQUE) return DV_E_DVASPECT;
    if (!draw || !bounds) return E_INVALIDARG;
    if (bounds->right <= bounds->left || bounds->bottom <= bounds->top) return OLE_E_INVALIDRECT;
    const img::Rect target = ToRect(*bounds);
    if (const img::Bitmap* frame = ole.m_owner.RefreshedFrame())
        return ui::DrawOnDevice(draw, target, *frame) ? S_OK : VIEW_E_DRAW;
    // Without a window the view is its background.
    auto plain = img::Bitmap::Create(1, 1, img::PixelFormat::Argb32);
    if (!plain) return E_OUTOFMEMORY;
    plain->SetPixel(0, 0, ole.m_owner.BackgroundColour() | 0xFF000000u);
    return ui::DrawOnDevice(draw, target, *plain) ? S_OK : VIEW_E_DRAW;
}

HRESULT ORV_STDCALL OleControl::View::GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, LOGPALETTE** colours) {
    if (colours) *colours = nullptr;
    return E_NOTIMPL;
}

HRESULT ORV_STDCALL OleControl::View::SetAdvise(DWORD aspects, DWORD flags, IAdviseSink* sink) {
    ole.m_viewSink = ComPtr<IAdviseSink>::Share(sink);
    ole.m_viewAspects = aspects;
    ole.m_viewFlags = flags;
    return S_OK;
}

HRESULT ORV_STDCALL OleControl::View::GetAdvise(DWORD* aspects, DWORD* flags, IAdviseSink** sink) {
    if (aspects) *aspects = ole.m_viewAspects;
    if (flags) *flags = ole.m_viewFlags;
    if (sink) {
        *sink = ole.m_viewSink.Get();
        if (*sink) (*sink)->AddRef();
    }
    return S_OK;
}

HRESULT ORV_STDCALL OleControl::View::GetExtent(DWORD aspect, LONG, DVTARGETDEVICE*, SIZEL* size) {
    return ole.GetExtent(aspect, size);
}

HRESULT ORV_STDCALL OleControl::View::GetViewStatus(DWORD* status) {
    if (!status) return E_POINTER;
    *status = ViewStatus;  // the whole area is painted, opaque
    return S_OK;
}

HRESULT ORV_STDCALL OleControl::View::QueryHitPoint(DWORD aspect, const RECT* bounds, POINT location, LONG,
                                                    DWORD* hitResult) {
    if (!bounds || !hitResult) return E_POINTER;
    if (!IsContent(aspect)) return DV_E_DVASPECT;
    *hitResult = Inside(*bounds, location.x, location.y) ? HITRESULT_HIT : HITRESULT_OUTSIDE;
    return S_OK;
}

HRESULT ORV_STDCALL OleControl::View::QueryHitRect(DWORD aspect, const RECT* bounds, const RECT* location, LONG,
                                                   DWORD* hitResult) {
    if (!bounds || !location || !hitResult) return E_POINTER;
    if (!IsContent(aspect)) return DV_E_DVASPECT;
    const bool overlap = location->left < bounds->right && bounds->left < location->right &&
                         location->top < bounds->bottom && bounds->top < location->bottom;
    *hitResult = overlap ? HITRESULT_HIT : HITRESULT_OUTSIDE;
    return S_OK;
}

// ---------------------------------------------------------------- IQuickActivate

HRESULT ORV_STDCALL OleControl::QuickActivation::QuickActivate(QACONTAINER* container, QACONTROL* control) {
    if (!container || !control) return E_POINTER;
    // Older containers pass a shorter structure; the fields up to the event sink are in every one.
    if (container->cbSize < offsetof(QACONTAINER, dwAmbientFlags) || control->cbSize < sizeof(QACONTROL))
        return E_INVALIDARG;
    ole.SetClientSite(container->pClientSite);
    if (container->pAdviseSink) {
        ole.m_viewSink = ComPtr<IAdviseSink>::Share(container->pAdviseSink);
        ole.m_viewAspects = DVASPECT_CONTENT;
        ole.m_viewFlags = 0;
    }
    control->dwMiscStatus = MiscStatus;
    control->dwViewStatus = ViewStatus;
    control->dwEventCookie = 0;
    control->dwPropNotifyCookie = 0;
    control->dwPointerActivationPolicy = 0;
    if (container->pUnkEventSink) {
        DWORD cookie = 0;
        if (SUCCEEDED(ole.m_events.Advise(container->pUnkEventSink, &cookie))) control->dwEventCookie = cookie;
    }
    return S_OK;
}

HRESULT ORV_STDCALL OleControl::QuickActivation::SetContentExtent(SIZEL* size) {
    return ole.SetExtent(DVASPECT_CONTENT, size);
}
HRESULT ORV_STDCALL OleControl::QuickActivation::GetContentExtent(SIZEL* size) {
    return ole.GetExtent(DVASPECT_CONTENT, size);
}

// ---------------------------------------------------------------- IDataObject

HRESULT ORV_STDCALL OleControl::Data::GetData(FORMATETC* format, STGMEDIUM* medium) {
    if (!format || !medium) return E_POINTER;
    medium->tymed = TYMED_NULL;
    medium->hGlobal = nullptr;
    medium->pUnkForRelease = nullptr;
    if (!IsDibFormat(*format)) return DV_E_FORMATETC;
    // The presentation is what the window shows.
    const img::Bitmap* frame = ole.m_owner.RefreshedFrame();
    if (!frame) return OLE_E_BLANK;
    const std::vector<std::uint8_t> dib = ui::PackDib24(*frame);
    HGLOBAL block = GlobalBlockAlloc(dib.size());
    if (!block) return E_OUTOFMEMORY;
    void* bytes = GlobalBlockLock(block);
    if (!bytes) {
        GlobalBlockFree(block);
        return E_OUTOFMEMORY;
    }
    std::memcpy(bytes, dib.data(), dib.size());
    GlobalBlockUnlock(block);
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = block;
    return S_OK;
}

HRESULT ORV_STDCALL OleControl::Data::QueryGetData(FORMATETC* format) {
    if (!format) return E_POINTER;
    return IsDibFormat(*format) ? S_OK : DV_E_FORMATETC;
}

HRESULT ORV_STDCALL OleControl::Data::GetCanonicalFormatEtc(FORMATETC* format, FORMATETC* canonical) {
    if (!format || !canonical) return E_POINTER;
    *canonical = *format;
    canonical->ptd = nullptr;
    return DATA_S_SAMEFORMATETC;
}

HRESULT ORV_STDCALL OleControl::Data::EnumFormatEtc(DWORD, IEnumFORMATETC** formats) {
    if (formats) *formats = nullptr;
    return E_NOTIMPL;
}

HRESULT ORV_STDCALL OleControl::Data::DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD* connection) {
    if (connection) *connection = 0;
    return OLE_E_ADVISENOTSUPPORTED;
}

HRESULT ORV_STDCALL OleControl::Data::EnumDAdvise(IEnumSTATDATA** advise) {
    if (advise) *advise = nullptr;
    return OLE_E_ADVISENOTSUPPORTED;
}

}  // namespace orv
