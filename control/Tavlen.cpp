// The control object: life cycle, COM identity, the history and colour members.
#include "control/Tavlen.h"

#include <new>

#include "platform/com/Server.h"
#include "platform/ui/Pictures.h"
#include "view/ViewRender.h"

namespace orv {

// Identifiers fixed for this build; the registry script uses the same values.
const IID IID_ITavlen = {0x6C1E0A52, 0x3B7D, 0x4E29, {0x9A, 0x1F, 0x52, 0x0D, 0x8B, 0x44, 0x17, 0xC3}};
const IID DIID__ITavlenEvents = {0x6C1E0A53, 0x3B7D, 0x4E29, {0x9A, 0x1F, 0x52, 0x0D, 0x8B, 0x44, 0x17, 0xC3}};
const CLSID CLSID_Tavlen = {0x6C1E0A54, 0x3B7D, 0x4E29, {0x9A, 0x1F, 0x52, 0x0D, 0x8B, 0x44, 0x17, 0xC3}};
const GUID LIBID_OrvantaLib = {0x6C1E0A51, 0x3B7D, 0x4E29, {0x9A, 0x1F, 0x52, 0x0D, 0x8B, 0x44, 0x17, 0xC3}};

// The module's bitmap resource of the rotate slider's thumb.
constexpr int RotateThumbBitmap = 205;

// Every live control keeps the server loaded.
CTavlen::CTavlen() { server::Lock(); }
CTavlen::~CTavlen() { server::Unlock(); }

ITavlen* CTavlen::Create() {
    auto* control = new (std::nothrow) CTavlen();
    if (!control) return nullptr;
    if (FAILED(control->FinalConstruct())) {
        delete control;
        return nullptr;
    }
    return control;
}

HRESULT CTavlen::CreateAggregated(IUnknown* outer, IUnknown** inner) {
    if (!inner) return E_POINTER;
    *inner = nullptr;
    if (!outer) return E_INVALIDARG;
    auto* control = new (std::nothrow) CTavlen();
    if (!control) return E_OUTOFMEMORY;
    control->m_outer = outer;
    const HRESULT hr = control->FinalConstruct();
    if (FAILED(hr)) {
        delete control;
        return hr;
    }
    *inner = &control->m_inner;
    return S_OK;
}

HRESULT CTavlen::FinalConstruct() {
    m_backBuffer.reset();
    m_paintStatus = 0;
    m_cursorCode = 0;
    m_mouseCaptured = false;
    m_backColor1 = 0xFF00008Bu;
    // A new control draws with a solid red pen of width 1 and fills solid brown.
    m_pen.RebuildPen();
    m_brush.RebuildBrush();
    try {
        m_fonts.Build();
        MakeTracks();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    // The slider's thumb, bitmap 205 of the module; without it the slider
    // is only its panel.
    std::unique_ptr<img::Bitmap> thumb = ui::LoadModuleBitmap(RotateThumbBitmap);
    if (thumb && thumb->Width() >= 1 && thumb->Height() >= 1) m_rotateControls->SetThumb(std::move(thumb));
    m_clipboardBitmap.reset();
    m_updateSuspended = false;
    return S_OK;
}

void CTavlen::FinalRelease() {
    // What runs from here on may take and drop references of its own (the
    // window's last messages); they no longer reach an aggregating object.
    m_outer = nullptr;
    m_ole.Shutdown();
    m_events.DisconnectAll();
    m_backBuffer.reset();
    m_engine.Empty();
    m_brush.Release();
    m_pen.Release();
    if (m_rotateControls) m_rotateControls->SetThumb(nullptr);
    m_clipboardBitmap.reset();
    std::vector<std::string>().swap(m_fonts.Names);
}

// ---------------------------------------------------------------- IUnknown

HRESULT ORV_STDCALL CTavlen::QueryInterface(REFIID riid, void** object) {
    return m_outer ? m_outer->QueryInterface(riid, object) : m_inner.QueryInterface(riid, object);
}

ULONG ORV_STDCALL CTavlen::AddRef() { return m_outer ? m_outer->AddRef() : m_inner.AddRef(); }

ULONG ORV_STDCALL CTavlen::Release() { return m_outer ? m_outer->Release() : m_inner.Release(); }

HRESULT ORV_STDCALL CTavlen::Inner::QueryInterface(REFIID riid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (riid == IID_IUnknown) {
        *object = static_cast<IUnknown*>(this);
        AddRef();
        return S_OK;
    }
    if (riid == IID_ITavlen || riid == IID_IDispatch) {
        *object = static_cast<ITavlen*>(&m_control);
    } else if (riid == IID_IConnectionPointContainer) {
        *object = static_cast<IConnectionPointContainer*>(&m_control);
    } else if (void* part = m_control.m_hosting.Find(riid)) {
        *object = part;
    } else if (void* ole = m_control.m_ole.Find(riid)) {
        *object = ole;
    } else {
        return E_NOINTERFACE;
    }
    m_control.AddRef();
    return S_OK;
}

ULONG ORV_STDCALL CTavlen::Inner::AddRef() { return ++m_control.m_refs; }

ULONG ORV_STDCALL CTavlen::Inner::Release() {
    const ULONG left = --m_control.m_refs;
    if (left == 0) {
        // References taken while the control is torn down must not bring
        // the count to zero again.
        m_control.m_refs = 1u << 30;
        m_control.FinalRelease();
        delete &m_control;
    }
    return left;
}

// ---------------------------------------------------------------- control operations

void CTavlen::UpdateView() {
    ++m_updateRequests;
    if (m_updateSuspended || !m_hasWindow || !m_site) return;
    // A window sized to nothing has no buffer; it shows nothing until a real size.
    if (!m_backBuffer) return;
    view::ViewState state;
    state.BackColor1 = m_backColor1;
    state.PaintStatus = m_paintStatus;
    state.Fonts = &m_fonts;
    // The brush and eraser previews follow the pointer as it is now.
    if (m_paintStatus == 12 || m_paintStatus == 15) state.Pointer = m_site->CursorPosition();
    view::RenderView(m_engine, *m_backBuffer, state, *m_tools);
    ++m_renderCount;
    m_site->Present(*m_backBuffer);
}

void CTavlen::ResetTracks() {
    // The spray (7) and the rotate controls (20) keep their state.
    static constexpr std::int32_t order[] = {1, 2, 4, 3, 6, 13, 17, 18, 19, 5, 8, 9, 10, 11, 12, 21, 14, 16, 15};
    for (const std::int32_t code : order) m_tools->ResetTrack(code);
}

void CTavlen::RefreshImageFrames() {
    const ViewRect frame = m_engine.ImageViewRect();
    for (const std::int32_t code : {17, 18, 19}) m_tools->SetImageFrame(code, frame);
}

IntPoint CTavlen::ImageToWindow(double zoom, std::int32_t ix, std::int32_t iy) const {
    std::int32_t w = m_engine.ViewWidth, h = m_engine.ViewHeight;
    if (m_site) {
        const img::Rect outer = m_site->WindowRect();
        w = outer.Width;
        h = outer.Height;
    }
    return m_engine.ImageToWindow(zoom, ix, iy, w, h);
}

void CTavlen::RemapActiveTrack() {
    switch (m_paintStatus) {
    case 1: case 2: case 4: case 5: case 6: case 8: case 9: case 10: case 11: case 13: case 14: case 16: case 17:
    case 18:
        break;
    default:
        return;  // tools without stored window points
    }
    // Both mappings use the view centre the zoom step has just set.
    const double previous = m_engine.PreviousZoom, zoom = m_engine.Zoom;
    auto map = [&](IntPoint p) {
        const IntPoint image = m_engine.WindowToImage(previous, p.X, p.Y);
        return ImageToWindow(zoom, image.X, image.Y);
    };
    m_tools->RemapTrack(m_paintStatus, map, m_engine.ViewWidth, m_engine.ViewHeight);
}

// ---------------------------------------------------------------- history members

HRESULT ORV_STDCALL CTavlen::Undo() {
    return Guarded([&] {
        m_engine.Undo();
        RefreshImageFrames();
        UpdateView();
    });
}

HRESULT ORV_STDCALL CTavlen::Redo() {
    return Guarded([&] {
        m_engine.Redo();
        RefreshImageFrames();
        UpdateView();
    });
}

HRESULT ORV_STDCALL CTavlen::get_UndoEnable(VARIANT_BOOL* pVal) {
    return Guarded([&] {
        if (!pVal) return E_POINTER;
        *pVal = ToVariantBool(m_engine.UndoEnable());
        return S_OK;
    });
}

HRESULT ORV_STDCALL CTavlen::get_RedoEnable(VARIANT_BOOL* pVal) {
    return Guarded([&] {
        if (!pVal) return E_POINTER;
        *pVal = ToVariantBool(m_engine.RedoEnable());
        return S_OK;
    });
}

HRESULT ORV_STDCALL CTavlen::get_Modified(VARIANT_BOOL* pVal) {
    return Guarded([&] {
        if (!pVal) return E_POINTER;
        *pVal = ToVariantBool(m_engine.Modified);
        return S_OK;
    });
}

HRESULT ORV_STDCALL CTavlen::get_IsEmpty(VARIANT_BOOL* pVal) {
    return Guarded([&] {
        if (!pVal) return E_POINTER;
        *pVal = ToVariantBool(m_engine.Count < 1);
        return S_OK;
    });
}

HRESULT ORV_STDCALL CTavlen::get_ImageWidth(LONG* pVal) {
    return Guarded([&] {
        if (!pVal) return E_POINTER;
        *pVal = m_engine.CurrentWidth();
        return S_OK;
    });
}

HRESULT ORV_STDCALL CTavlen::get_ImageHeight(LONG* pVal) {
    return Guarded([&] {
        if (!pVal) return E_POINTER;
        *pVal = m_engine.CurrentHeight();
        return S_OK;
    });
}

HRESULT ORV_STDCALL CTavlen::Empty() { return Refreshed([&] { m_engine.Empty(); }); }

HRESULT ORV_STDCALL CTavlen::NewImage(LONG Width, LONG Height) {
    return Guarded([&] {
        Guarded([&] { m_engine.NewImage(Width, Height); });
        RefreshImageFrames();
        ResetTracks();
        UpdateView();
    });
}

HRESULT ORV_STDCALL CTavlen::BeginUpdate() {
    return Guarded([&] { m_updateSuspended = true; });
}

HRESULT ORV_STDCALL CTavlen::EndUpdate() {
    return Guarded([&] {
        m_updateSuspended = false;
        UpdateView();
    });
}

// ---------------------------------------------------------------- colours

HRESULT ORV_STDCALL CTavlen::get_BitmapBackColor(OLE_COLOR* pVal) {
    return Guarded([&] {
        if (!pVal) return E_POINTER;
        *pVal = OleColorFromArgb(m_engine.BitmapBackColor);
        return S_OK;
    });
}

HRESULT ORV_STDCALL CTavlen::put_BitmapBackColor(OLE_COLOR newVal) {
    return Refreshed([&] { m_engine.BitmapBackColor = ArgbFromOleColor(newVal); });
}

HRESULT ORV_STDCALL CTavlen::get_FrameColor(OLE_COLOR* pVal) {
    return Guarded([&] {
        if (!pVal) return E_POINTER;
        *pVal = OleColorFromArgb(m_engine.FrameColor);
        return S_OK;
    });
}

HRESULT ORV_STDCALL CTavlen::put_FrameColor(OLE_COLOR newVal) {
    return Refreshed([&] { m_engine.FrameColor = ArgbFromOleColor(newVal); });
}

HRESULT ORV_STDCALL CTavlen::get_BackColor1(OLE_COLOR* pVal) {
    return Guarded([&] {
        if (!pVal) return E_POINTER;
        *pVal = OleColorFromArgb(m_backColor1);
        return S_OK;
    });
}

HRESULT ORV_STDCALL CTavlen::put_BackColor1(OLE_COLOR newVal) {
    return Refreshed([&] { m_backColor1 = ArgbFromOleColor(newVal); });
}

}  // namespace orv
